// Generated scenes of the floor benchmarks: floors of offices in a row and open halls, with cu-3 downlights.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Photometry/ExternalIesFiles.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Simulation/SimulationRecords.hpp"

namespace Bench {

// Dimensions in metres: office interior, storey clear height, wall thickness and slab thickness.
inline constexpr double kOfficeWidth = 4.5, kOfficeDepth = 5.0, kHeight = 2.8, kWall = 0.15, kSlab = 0.2;

inline void Box(std::vector<Kandelor::Simulation::ScenePolygon>& out, std::int32_t material, double x0, double y0,
                double z0, double x1, double y1, double z1) {
    using Kandelor::Simulation::Point3D;
    // Corners 0 to 3 form the bottom face (z0) and corners 4 to 7 the top face (z1), in the same
    // order around.
    const Point3D p[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                          {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    // The vertex order makes each face's normal point out of the box when x0 < x1, y0 < y1 and z0
    // < z1.
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& f : faces)
        out.push_back({material, {p[f[0]], p[f[1]], p[f[2]], p[f[3]]}, false});
}

inline Kandelor::Photometry::IesPhotometry Downlight() {
    namespace P = Kandelor::Photometry;
    P::IesPhotometry photometry;
    // Parsed again on each call, so Offices and Hall read the file once and copy the result into
    // every luminaire.
    P::ReadIesText(P::Testing::ReadWholeFile(P::Testing::ExternalIesFolder() / "cu-3.ies"), photometry);
    return photometry;
}

// Floor, ceiling and outer walls of a length x depth box (inside measures), its materials, nothing else.
inline Kandelor::Simulation::Scene Shell(double length, double depth) {
    Kandelor::Simulation::Scene scene;
    // The material arguments of the Box calls index this list by position: 0 floor, 1 wall, 2
    // ceiling.
    scene.materials = {{.name = "Piso", .r = 0.2, .g = 0.2, .b = 0.2},
                       {.name = "Parede", .r = 0.5, .g = 0.5, .b = 0.5},
                       {.name = "Teto", .r = 0.7, .g = 0.7, .b = 0.7}};
    // The slabs cover the outer footprint, walls included, and the floor slab lies below z = 0.
    // The inside measures therefore start at kWall on both axes.
    Box(scene.polygons, 0, 0, 0, -kSlab, length + 2 * kWall, depth + 2 * kWall, 0);
    Box(scene.polygons, 2, 0, 0, kHeight, length + 2 * kWall, depth + 2 * kWall, kHeight + kSlab);
    Box(scene.polygons, 1, 0, 0, 0, length + 2 * kWall, kWall, kHeight);
    Box(scene.polygons, 1, 0, depth + kWall, 0, length + 2 * kWall, depth + 2 * kWall, kHeight);
    // The side walls span only between the front and back walls, so no two wall boxes overlap.
    Box(scene.polygons, 1, 0, kWall, 0, kWall, depth + kWall, kHeight);
    Box(scene.polygons, 1, length + kWall, kWall, 0, length + 2 * kWall, depth + kWall, kHeight);
    return scene;
}

inline void AddDownlight(Kandelor::Simulation::Scene& scene, const Kandelor::Photometry::IesPhotometry& photometry,
                         double x, double y) {
    Kandelor::Simulation::Luminaire lum;
    // Names are numbered by the count of luminaires already in the scene, giving L1, L2 and so on
    // across the whole scene in the order they were added.
    lum.name = "L" + std::to_string(scene.luminaires.size() + 1);
    lum.photometry = photometry;
    lum.x = x;
    lum.y = y;
    // 1 cm below the ceiling's underside at kHeight.
    lum.z = kHeight - 0.01;
    scene.luminaires.push_back(lum);
}

// N offices of 4.5 x 5 m in a row, each closed by its walls, with 5 downlights and a work plane; `spacing` 0 lets
// the grid choose.
inline Kandelor::Simulation::Scene Offices(int offices, double spacing) {
    using namespace Kandelor::Simulation;
    const Kandelor::Photometry::IesPhotometry photometry = Downlight();
    // The shell's length holds every office plus the partitions between them. For two offices this
    // is 2 × 4.65 − 0.15 = 9.15, which is 9.0 of office and one 0.15 partition.
    Scene scene = Shell(offices * (kOfficeWidth + kWall) - kWall, kOfficeDepth);
    for (int o = 1; o < offices; ++o) {
        // Partition o runs from x = o·4.65 to o·4.65 + 0.15, which is flush with the end of office
        // o−1's interior.
        const double x = o * (kOfficeWidth + kWall);
        Box(scene.polygons, 1, x, kWall, 0, x + kWall, kOfficeDepth + kWall, kHeight);
    }
    for (int o = 0; o < offices; ++o) {
        const double x0 = o * (kOfficeWidth + kWall) + kWall, y0 = kWall;
        // The offsets lie inside the 4.5 × 5 interior: four downlights in a rectangle and one at
        // the centre (2.25, 2.5).
        const double spots[5][2] = {{1.1, 1.25}, {3.4, 1.25}, {2.25, 2.5}, {1.1, 3.75}, {3.4, 3.75}};
        for (const auto& s : spots)
            AddDownlight(scene, photometry, x0 + s[0], y0 + s[1]);
        CalculationPlane plane;
        plane.name = "Sala " + std::to_string(o + 1);
        const Polygon2D outline{
            {{x0, y0}, {x0 + kOfficeWidth, y0}, {x0 + kOfficeWidth, y0 + kOfficeDepth}, {x0, y0 + kOfficeDepth}}, {}};
        plane.grid = CalculationGridFor(outline, 0.0, GridOptions{.spacing = spacing});
        scene.planes.push_back(plane);
    }
    return scene;
}

// One open hall of length x depth with a column every 10 m and a downlight every `pitch` metres both ways, and a
// work plane over all of it.
inline Kandelor::Simulation::Scene Hall(double length, double depth, double pitch, double spacing) {
    using namespace Kandelor::Simulation;
    const Kandelor::Photometry::IesPhotometry photometry = Downlight();
    Scene scene = Shell(length, depth);
    // Columns are 0.4 m square on a 10 m grid. Positions within 1 m of the far wall are skipped: a
    // length of 25 gives x = 10 and 20, while 20.5 gives only 10.
    for (double x = 10.0; x < length - 1.0; x += 10.0) {
        for (double y = 10.0; y < depth - 1.0; y += 10.0)
            Box(scene.polygons, 1, kWall + x - 0.2, kWall + y - 0.2, 0, kWall + x + 0.2, kWall + y + 0.2, kHeight);
    }
    // Counts are rounded to the nearest integer, so for length 20 and pitch 3, nx = 7. Each
    // downlight sits at the centre of one of nx × ny equal cells. A pitch over twice the length
    // gives zero luminaires along that side.
    const int nx = static_cast<int>(length / pitch + 0.5), ny = static_cast<int>(depth / pitch + 0.5);
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j)
            AddDownlight(scene, photometry, kWall + (i + 0.5) * length / nx, kWall + (j + 0.5) * depth / ny);
    }
    CalculationPlane plane;
    plane.name = "Galpao";
    const Polygon2D outline{
        {{kWall, kWall}, {kWall + length, kWall}, {kWall + length, kWall + depth}, {kWall, kWall + depth}}, {}};
    // The plane covers the whole interior and runs through the columns' footprints.
    plane.grid = CalculationGridFor(outline, 0.0, GridOptions{.spacing = spacing});
    scene.planes.push_back(plane);
    return scene;
}

} // namespace Bench
