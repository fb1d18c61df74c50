/*
 * Turns a simulation scene into the text of Radiance input files: material definitions, polygon
 * geometry and the sensor point lists, with every number written in fixed notation through
 * std::to_chars, never in exponent form. NonFiniteElement is the check to run before writing: it
 * names the first material, polygon, luminaire, plane or loose point holding a number that is not
 * finite. WriteGeometry names materials with the same identifiers WriteMaterials gives them, built
 * from each material's index and sanitized name, so both files must come from the same scene.
 * BoundOctree looks at the same geometry plus the luminaires' opening boxes to choose an oconv
 * resolution argument, or a refusal when calculation points are too close together.
 */
#include "Simulation/SceneFiles.hpp"

#include "Simulation/LuminairePlacement.hpp"
#include "Simulation/PolygonPieces.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <map>
#include <string_view>
#include <system_error>

namespace Kandelor::Radiance {

namespace {

// Coordinates keep six decimals, so their smallest step is 1e-6, the same as kLeastPointSpacing;
// material numbers keep four.
constexpr int kCoordinateDecimals = 6;
constexpr int kMaterialDecimals = 4;

std::string Coordinate(double value) {
    return FormatNumber(value, kCoordinateDecimals);
}

// FormatNumber's text appended in place: a scene of many vertices writes millions of them.
void AppendCoordinate(std::string& text, double value) {
    // 400 bytes hold the 309 integer digits of the largest double plus sign, point and six
    // decimals; if to_chars fails anyway, a lone '0' is written.
    char buffer[400];
    const auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, kCoordinateDecimals);
    if (ec != std::errc()) {
        text += '0';
        return;
    }
    const std::string_view number(buffer, static_cast<std::size_t>(ptr - buffer));
    // Only the exact text of a negative value that rounds to zero loses its sign: -1e-9 prints
    // "-0.000000" and is written "0.000000".
    text += number == "-0.000000" ? number.substr(1) : number;
}

// Shared by WriteMaterials and WriteGeometry: material 2 named "Wood oak" gives "m2_Wood_oak". The
// index keeps names that sanitize alike apart, so "a-b" and "a b" still get different identifiers.
std::string MaterialIdentifier(std::size_t index, const Simulation::Material& material) {
    std::string id = "m";
    id += std::to_string(index);
    id += '_';
    id += SanitizeName(material.name);
    return id;
}

// One sensor per line: position, then direction, six numbers separated by single spaces.
void AppendSensorLine(std::string& text, double x, double y, double z, double dx, double dy, double dz) {
    text += Coordinate(x) + " " + Coordinate(y) + " " + Coordinate(z) + " " + Coordinate(dx) + " " + Coordinate(dy) +
            " " + Coordinate(dz) + "\n";
}

// Returns false at the first NaN or infinite value; an empty list gives true.
bool AllFinite(std::initializer_list<double> values) {
    for (double v : values) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// Checks the grid's origin, steps and height and the plane's origin, axis and normal; the point
// counts are not checked here.
bool GridFinite(const Simulation::CalculationPlane& plane) {
    const Simulation::CalculationGrid& g = plane.grid;
    return AllFinite({g.x0, g.y0, g.dx, g.dy, g.z, plane.originX, plane.originY, plane.axisX, plane.axisY,
                      plane.normalX, plane.normalY});
}

// The box of some points.
class Extent {
public:
    // Widens the box to take in p; because the start corners are inverted, the first point sets
    // both corners.
    void Add(const Simulation::Point3D& p) {
        low_ = {std::min(low_.x, p.x), std::min(low_.y, p.y), std::min(low_.z, p.z)};
        high_ = {std::max(high_.x, p.x), std::max(high_.y, p.y), std::max(high_.z, p.z)};
        ++count_;
    }
    std::size_t Count() const { return count_; }
    // The largest side; 0 for nothing added.
    double Side() const { return count_ == 0 ? 0.0 : std::max({high_.x - low_.x, high_.y - low_.y, high_.z - low_.z}); }

private:
    // Inverted start values that any finite point replaces; Side relies on count_, not on these,
    // to recognise an empty box.
    Simulation::Point3D low_{1e300, 1e300, 1e300};
    Simulation::Point3D high_{-1e300, -1e300, -1e300};
    std::size_t count_ = 0;
};

// A surface in its plane: its offset along the plane's normal, and its box across two axes of the plane.
struct PlaneFace {
    double offset = 0.0;
    // Inverted start, so the first projected vertex sets both bounds on each axis.
    double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
};

// The area where more faces of one plane than an octree cell holds may lie one over the other: where the boxes of
// that many cover a square of a raster of at most 256 x 256 over them all.
double StackedArea(std::vector<PlaneFace>::const_iterator first, std::vector<PlaneFace>::const_iterator last) {
    constexpr std::size_t kStack = 7; // one more than oconv keeps in a cell
    constexpr double kSide = 256.0;
    // Union box of all the run's faces across the two plane axes.
    double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
    for (auto f = first; f != last; ++f) {
        for (int q = 0; q < 2; ++q) {
            low[q] = std::min(low[q], f->low[q]);
            high[q] = std::max(high[q], f->high[q]);
        }
    }
    // Square side: the longer side of the box over 256, never below 1e-9, so degenerate faces
    // still give a raster. Example: a 12.8 by 6.4 box gives squares of 0.05 and a raster of 256 by
    // 128.
    const double square = std::max({(high[0] - low[0]) / kSide, (high[1] - low[1]) / kSide, 1e-9});
    const auto count = [&](int q) {
        // Clamped to 1..256 squares per axis; an axis of zero width gets one square.
        return static_cast<std::size_t>(std::clamp(std::ceil((high[q] - low[q]) / square), 1.0, kSide));
    };
    const std::size_t nu = count(0), nv = count(1);
    // One byte per square is enough because every count stops rising at kStack.
    std::vector<std::uint8_t> cover(nu * nv, 0);
    const auto index = [&](double value, int q, std::size_t n) {
        // Index of the square holding value, clamped into the raster so a box's high edge lands in
        // the last square rather than one past it.
        return std::min(n - 1, static_cast<std::size_t>(std::max(0.0, std::floor((value - low[q]) / square))));
    };
    for (auto f = first; f != last; ++f) {
        const std::size_t u0 = index(f->low[0], 0, nu), u1 = index(f->high[0], 0, nu);
        const std::size_t v0 = index(f->low[1], 1, nv), v1 = index(f->high[1], 1, nv);
        // Every square the face's box touches, edges included, gains one, so the box stands for
        // the face.
        for (std::size_t v = v0; v <= v1; ++v) {
            for (std::size_t u = u0; u <= u1; ++u) {
                std::uint8_t& c = cover[v * nu + u];
                c = static_cast<std::uint8_t>(std::min<std::size_t>(c + 1u, kStack));
            }
        }
    }
    // Only squares reached by kStack boxes count: with squares of 0.05, 100 such squares give an
    // area of 0.25.
    return static_cast<double>(std::count(cover.begin(), cover.end(), kStack)) * square * square;
}

} // namespace

// True only if every placement, setting and photometric number, and every angle and candela value,
// is finite; empty angle or candela lists pass.
bool LuminaireNumbersFinite(const Simulation::Luminaire& l) {
    const Photometry::IesPhotometry& p = l.photometry;
    const Photometry::LuminaireSettings& s = l.settings;
    if (!AllFinite({l.x,
                    l.y,
                    l.z,
                    l.rotation,
                    l.dimming,
                    l.arraySpacingX,
                    l.arraySpacingY,
                    l.lengthFactor,
                    s.maintenanceFactor,
                    s.c0Rotation,
                    s.tiltAngle,
                    s.tiltDirection,
                    s.centerX,
                    s.centerY,
                    s.centerZ,
                    p.width,
                    p.length,
                    p.height,
                    p.lumensPerLamp,
                    p.candelaMultiplier,
                    p.ballastFactor,
                    p.inputWatts}))
        return false;
    // Both angle lists, walked through pointers so one loop serves both.
    for (const std::vector<double>* list : {&p.verticalAngles, &p.horizontalAngles}) {
        for (double v : *list) {
            if (!std::isfinite(v))
                return false;
        }
    }
    for (const std::vector<double>& row : p.candela) {
        for (double v : row) {
            if (!std::isfinite(v))
                return false;
        }
    }
    return true;
}

// Checks in a fixed order (materials, polygon vertices, luminaires, planes, loose points) and
// returns at the first non-finite number. Polygons are named "p" plus their scene index, the name
// WriteGeometry gives them; loose points are counted from 1.
std::string NonFiniteElement(const Simulation::Scene& scene) {
    for (std::size_t i = 0; i < scene.materials.size(); ++i) {
        const Simulation::Material& m = scene.materials[i];
        if (!AllFinite({m.r, m.g, m.b, m.frontReflectance, m.backReflectance}))
            return "material " + m.name;
    }
    for (std::size_t k = 0; k < scene.polygons.size(); ++k) {
        for (const Simulation::Point3D& v : scene.polygons[k].vertices) {
            if (!AllFinite({v.x, v.y, v.z}))
                return "superficie p" + std::to_string(k);
        }
    }
    for (const Simulation::Luminaire& l : scene.luminaires) {
        if (!LuminaireNumbersFinite(l))
            return "luminaria " + l.name;
    }
    for (const Simulation::CalculationPlane& plane : scene.planes) {
        if (!GridFinite(plane))
            return "plano de calculo " + plane.name;
    }
    for (std::size_t i = 0; i < scene.loosePoints.size(); ++i) {
        const Simulation::SensorPoint& s = scene.loosePoints[i];
        if (!AllFinite({s.x, s.y, s.z, s.dx, s.dy, s.dz}))
            return "ponto avulso " + std::to_string(i + 1);
    }
    return {};
}

void AppendNumber(std::string& text, double value, int decimals) {
    char buffer[400]; // the largest double in fixed notation needs 309 digits plus the decimals
    const auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
    if (ec != std::errc()) {
        text += '0';
        return;
    }
    const std::string_view number(buffer, static_cast<std::size_t>(ptr - buffer));
    // The sign is dropped only from the two texts "-0.000000" and "-0": -0.4 at zero decimals
    // prints "-0" and is written "0".
    text += number == "-0.000000" || number == "-0" ? number.substr(1) : number;
}

std::string FormatNumber(double value, int decimals) {
    std::string text;
    AppendNumber(text, value, decimals);
    return text;
}

// Keeps the length of the name: a UTF-8 letter of two bytes becomes "__", and "Sala-1" becomes
// "Sala_1".
std::string SanitizeName(const std::string& name) {
    if (name.empty())
        return "x";
    std::string out = name;
    for (char& c : out) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit)
            c = '_';
    }
    return out;
}

// One primitive per material, in scene order, so index i has the identifier that WriteGeometry
// uses for polygons of material i.
std::string WriteMaterials(const Simulation::Scene& scene) {
    std::string text = "# Solvane: superficies difusas (plastic sem especular) e vidros (glass)\n";
    for (std::size_t i = 0; i < scene.materials.size(); ++i) {
        const Simulation::Material& m = scene.materials[i];
        const std::string id = MaterialIdentifier(i, m);
        const std::string rgb = FormatNumber(m.r, kMaterialDecimals) + " " + FormatNumber(m.g, kMaterialDecimals) +
                                " " + FormatNumber(m.b, kMaterialDecimals);
        if (!m.glass) {
            // Plastic with five real arguments: the colour, then zero specularity and zero
            // roughness, so the surface is purely diffuse.
            text += "void plastic " + id + "\n0\n0\n5 " + rgb + " 0 0\n\n";
        } else if (!Simulation::IsOneSidedGlass(m)) {
            // Glass with three real arguments, the colour as its transmissivity.
            text += "void glass " + id + "\n0\n0\n3 " + rgb + "\n\n";
        } else {
            // Specular reflection only on the side the polygon's normal faces; transmission on both; no diffuse part.
            for (const auto& [suffix, reflectance] :
                 {std::pair<const char*, double>{"", m.frontReflectance}, {"_ext", m.backReflectance}}) {
                // The unsuffixed primitive reflects frontReflectance and the "_ext" one
                // backReflectance; WriteGeometry picks "_ext" for polygons marked as exterior
                // faces.
                std::string e = "if(Rdot,";
                e += FormatNumber(reflectance, kMaterialDecimals);
                e += ",0)";
                // Ten strings: the reflectance expression for red, green and blue, the colour as
                // transmission, three zero transmission terms and the default function file ".";
                // then nine zero reals, so nothing is diffuse.
                text += "void BRTDfunc " + id + suffix + "\n10 " + e + " " + e + " " + e + " " + rgb +
                        " 0 0 0 .\n0\n9 0 0 0 0 0 0 0 0 0\n\n";
            }
        }
    }
    return text;
}

// Polygons with fewer than three vertices or a material index outside the scene's list are left
// out; the rest keep their scene index k in their name.
std::string WriteGeometry(const Simulation::Scene& scene, const Simulation::ScenePieces* pieces) {
    // Cuts pieces only when none are given; otherwise own stays empty and is never used.
    const Simulation::ScenePieces own = pieces ? Simulation::ScenePieces() : Simulation::PiecesOfScene(scene);
    if (!pieces)
        pieces = &own;
    std::string text = "# Solvane: geometria do ambiente\n";
    for (std::size_t k = 0; k < scene.polygons.size(); ++k) {
        const Simulation::ScenePolygon& p = scene.polygons[k];
        if (p.vertices.size() < 3 || p.material < 0 || static_cast<std::size_t>(p.material) >= scene.materials.size())
            continue;
        const Simulation::Material& m = scene.materials[static_cast<std::size_t>(p.material)];
        std::string head = MaterialIdentifier(static_cast<std::size_t>(p.material), m);
        // Exterior faces of one-sided glass take the "_ext" material, the one carrying the back
        // reflectance.
        if (p.exteriorFace && Simulation::IsOneSidedGlass(m))
            head += "_ext";
        head += " polygon p" + std::to_string(k) + "\n0\n0\n";
        // A polygon of many vertices goes as pieces of few, each under the polygon's own name: the octree cannot
        // hold it whole, and every ray meeting its cells would test all its vertices.
        const auto write = [&](const std::vector<Simulation::Point3D>& piece) {
            // The real argument count is three per vertex, for example 12 for a quad.
            text += head + std::to_string(3 * piece.size()) + "\n";
            for (const Simulation::Point3D& v : piece) {
                text += '\t';
                AppendCoordinate(text, v.x);
                text += ' ';
                AppendCoordinate(text, v.y);
                text += ' ';
                AppendCoordinate(text, v.z);
                text += '\n';
            }
            text += "\n";
        };
        // Polygons of at most kPieceVertices vertices, or whose index has no entry in pieces, are
        // written whole; the others are written as their pieces, each named p<k>.
        if (p.vertices.size() <= Simulation::kPieceVertices || k >= pieces->size())
            write(p.vertices);
        else
            for (const std::vector<Simulation::Point3D>& piece : (*pieces)[k])
                write(piece);
    }
    return text;
}

// Builds the extent oconv will see, refuses grids whose points are too close together, then picks
// a cell size. If stacked coplanar faces would fill too many of the finest cells, it coarsens the
// resolution.
OctreeBound BoundOctree(const Simulation::Scene& scene, const std::vector<Simulation::OpeningBox>& lightSources) {
    constexpr double kDefaultResolution = 16384.0; // oconv's own
    constexpr std::size_t kObjectsPerCell = 6;     // oconv's own: a cell holding more is split
    OctreeBound bound;
    Extent cube; // what oconv gets
    for (const Simulation::ScenePolygon& polygon : scene.polygons) {
        for (const Simulation::Point3D& v : polygon.vertices)
            cube.Add(v);
    }
    for (const Simulation::OpeningBox& box : lightSources) {
        // The eight corners of each oriented box: bit i of corner picks plus or minus the half
        // extent along axis i, so corner 5 (binary 101) is centre + h0 a0 - h1 a1 + h2 a2.
        for (int corner = 0; corner < 8; ++corner) {
            Simulation::Point3D p = box.centre;
            for (int i = 0; i < 3; ++i) {
                const double s = (corner >> i & 1) != 0 ? box.half[i] : -box.half[i];
                p = {p.x + s * box.axes[i].x, p.y + s * box.axes[i].y, p.z + s * box.axes[i].z};
            }
            cube.Add(p);
        }
    }

    // Points the point files would write as one (a model in the wrong unit): the calculation cannot tell them apart.
    for (const Simulation::CalculationPlane& plane : scene.planes) {
        const Simulation::CalculationGrid& g = plane.grid;
        // A single row or column has no spacing to check; a step below 1e-6 would print
        // neighbouring points alike at six decimals.
        if ((g.nx > 1 && std::abs(g.dx) < kLeastPointSpacing) || (g.ny > 1 && std::abs(g.dy) < kLeastPointSpacing)) {
            bound.refusal = plane.name +
                            ": pontos de calculo a menos de 1 micrometro uns dos outros, abaixo da precisao dos "
                            "arquivos da cena; confira a unidade de medida do modelo";
            // The refusal returns before any bound is computed, with no arguments.
            return bound;
        }
    }
    // Nothing to bound: no arguments, and oconv's default stands.
    if (cube.Count() == 0)
        return bound;
    const double extent = cube.Side();
    // The cell oconv's default resolution would give, but never below kFinestOctreeCell: an extent
    // of 100 gives 100/16384, about 0.0061, which is raised to 0.02.
    double cell = std::max(kFinestOctreeCell, extent / kDefaultResolution);

    // Surfaces stack more than a cell holds only where seven of one plane lie one over the other.
    std::map<std::array<long long, 3>, std::vector<PlaneFace>> planes;
    for (const Simulation::ScenePolygon& polygon : scene.polygons) {
        const std::vector<Simulation::Point3D>& v = polygon.vertices;
        Simulation::Point3D n;
        // Newell's method: summing over the edges gives a normal whose length is twice the area,
        // even for slightly non-planar rings.
        for (std::size_t i = 0; i < v.size(); ++i) {
            const Simulation::Point3D& a = v[i];
            const Simulation::Point3D& b = v[(i + 1) % v.size()];
            n = {n.x + (a.y - b.y) * (a.z + b.z), n.y + (a.z - b.z) * (a.x + b.x), n.z + (a.x - b.x) * (a.y + b.y)};
        }
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // Degenerate, collinear and non-finite faces are skipped.
        if (v.size() < 3 || !(length > 0.0) || !std::isfinite(length))
            continue;
        n = {n.x / length, n.y / length, n.z / length};
        // One orientation per plane: its first non-zero component positive.
        if (n.x < -1e-9 || (std::abs(n.x) <= 1e-9 && (n.y < -1e-9 || (std::abs(n.y) <= 1e-9 && n.z < 0.0))))
            n = {-n.x, -n.y, -n.z};
        // A normal of (0.7071, 0, 0.7071) gives the key {707, 0, 707}.
        const std::array<long long, 3> key{std::llround(n.x * 1e3), std::llround(n.y * 1e3), std::llround(n.z * 1e3)};
        // Two axes across the normal, the plane's own.
        const Simulation::Point3D u =
            std::abs(n.x) < 0.9 ? Simulation::Point3D{0.0, -n.z, n.y} : Simulation::Point3D{n.z, 0.0, -n.x};
        const double ul = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
        const Simulation::Point3D e1{u.x / ul, u.y / ul, u.z / ul};
        // e2 = n x e1, completing an orthonormal pair in the plane.
        const Simulation::Point3D e2{n.y * e1.z - n.z * e1.y, n.z * e1.x - n.x * e1.z, n.x * e1.y - n.y * e1.x};
        PlaneFace face;
        // The plane's distance from the origin along n, taken at the first vertex.
        face.offset = n.x * v[0].x + n.y * v[0].y + n.z * v[0].z;
        for (const Simulation::Point3D& p : v) {
            const double c[2] = {e1.x * p.x + e1.y * p.y + e1.z * p.z, e2.x * p.x + e2.y * p.y + e2.z * p.z};
            for (int q = 0; q < 2; ++q) {
                face.low[q] = std::min(face.low[q], c[q]);
                face.high[q] = std::max(face.high[q], c[q]);
            }
        }
        planes[key].push_back(face);
    }
    double stacked = 0.0; // area where surfaces may lie more than a cell holds one over the other
    for (auto& [key, faces] : planes) {
        std::sort(faces.begin(), faces.end(),
                  [](const PlaneFace& a, const PlaneFace& b) { return a.offset < b.offset; });
        // Runs of faces whose offsets lie within a cell of the next: they share cells.
        for (std::size_t first = 0; first < faces.size();) {
            std::size_t last = first + 1;
            // With cells of 0.02, offsets 0, 0.01 and 0.025 form one run, because each step stays
            // below a cell even though the run spans more than one.
            while (last < faces.size() && faces[last].offset - faces[last - 1].offset < cell)
                ++last;
            // Only runs of more than kObjectsPerCell faces can overfill a cell.
            if (last - first > kObjectsPerCell)
                stacked += StackedArea(faces.begin() + static_cast<std::ptrdiff_t>(first),
                                       faces.begin() + static_cast<std::ptrdiff_t>(last));
            first = last;
        }
    }
    // oconv halves cells until they are no larger than the extent over the resolution: the finest cells are the
    // extent over the next power of two.
    double resolution = std::ceil(extent / cell);
    // 5000 rounds up to 8192, giving finest cells of about 0.0122.
    const double finest = extent / std::exp2(std::ceil(std::log2(std::max(resolution, 1.0))));
    // Coarsens to the power of two at or below the extent over the side of a cell that lets the
    // stacked area fill kMostStackedCells: a stacked area of 400 gives a side of 0.02, 100/0.02 =
    // 5000, floored to 4096.
    if (stacked / (finest * finest) > kMostStackedCells)
        resolution = std::exp2(std::floor(std::log2(extent / std::sqrt(stacked / kMostStackedCells))));
    // Only resolutions below oconv's default are passed; otherwise the default stands.
    if (resolution >= 1.0 && resolution < kDefaultResolution)
        bound.arguments = {"-r", std::to_string(static_cast<int>(resolution))};
    return bound;
}

// On vertical planes the grid's x runs along the plane's horizontal axis from its origin and the
// grid's y is height, facing the plane's normal. Horizontal planes put their points at grid.z,
// facing up or down. Planes are written in scene order.
std::string WriteSensors(const Simulation::Scene& scene) {
    std::string text;
    for (const Simulation::CalculationPlane& plane : scene.planes) {
        for (const Simulation::Point2D& p : Simulation::GridPoints(plane.grid)) {
            if (plane.vertical)
                AppendSensorLine(text, plane.originX + p.x * plane.axisX, plane.originY + p.x * plane.axisY, p.y,
                                 plane.normalX, plane.normalY, 0.0);
            else
                AppendSensorLine(text, p.x, p.y, plane.grid.z, 0.0, 0.0, plane.facesDown ? -1.0 : 1.0);
        }
    }
    return text;
}

// One line per loose point, in scene order, each with its own direction.
std::string WriteLoosePoints(const Simulation::Scene& scene) {
    std::string text;
    for (const Simulation::SensorPoint& s : scene.loosePoints)
        AppendSensorLine(text, s.x, s.y, s.z, s.dx, s.dy, s.dz);
    return text;
}

} // namespace Kandelor::Radiance

namespace Kandelor::Simulation {

// Glass is one-sided when its front reflectance is zero or more; a negative value leaves it
// ordinary glass.
bool IsOneSidedGlass(const Material& material) {
    return material.glass && material.frontReflectance >= 0.0;
}

} // namespace Kandelor::Simulation
