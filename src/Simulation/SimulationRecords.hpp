#pragma once

// What crosses the boundary of the Radiance simulation: the scene that goes in, the options of one run, the result
// that comes out, the progress stages and the callbacks through which the caller watches and stops a run.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Photometry/IesPhotometry.hpp"
#include "Photometry/LuminaireRecords.hpp"
#include "Simulation/CalculationGrid.hpp"
#include "Simulation/EngineSettings.hpp"
#include "Simulation/GridStatistics.hpp"

namespace Kandelor::Simulation {

// Far beyond any building, survey coordinates included (a UTM northing stays below 10 000 km): a luminaire or a
// surface placed further out (metres from the project origin) comes from a damaged file, and would vanish in the
// scene's rounding or swamp the room.
constexpr double kMaxModelCoordinate = 1.0e7;

struct Point3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct Material {
    std::string name;
    double r = 0.0; // per channel: reflectance of an opaque surface, transmissivity of glass
    double g = 0.0;
    double b = 0.0;
    bool glass = false;
    double frontReflectance = -1.0; // one-sided glass when 0 or more; negative: plain glass
    double backReflectance = 0.0;
};

struct ScenePolygon {
    std::int32_t material = 0; // position in Scene::materials; out of range leaves the polygon out
    std::vector<Point3D> vertices;
    bool exteriorFace = false;
};

// A single measuring point and the direction its measuring surface faces.
struct SensorPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double dx = 0.0;
    double dy = 0.0;
    double dz = 1.0;
};

// One placed luminaire, or one piece of a linear luminaire. A local point (px, py, pz) lies in the model at
// (qx cos r - py sin r + x, qx sin r + py cos r + y, pz + z), r = rotation, qx = -px when mirrored, else px.
struct Luminaire {
    std::string name; // short identifier used in error texts
    std::string displayName;
    std::string guidText;
    std::string manufacturer;
    std::string lamp;
    std::string typeKey;
    double inputWatts = 0.0;
    Photometry::IesPhotometry photometry;
    Photometry::LuminaireSettings settings;
    double dimming = 1.0; // share of the full light output, 0..1
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double rotation = 0.0; // radians, counter-clockwise seen from above
    bool mirrored = false;
    std::int32_t arrayCountX = 1;
    std::int32_t arrayCountY = 1;
    double arraySpacingX = 0.0;
    double arraySpacingY = 0.0;
    double lengthFactor = 1.0; // linear piece length over the length measured in its IES file
    double pieceLength = 0.0;
};

// The plan footprint of a solid element standing in the rooms (a column), between two levels: nothing is measured
// inside it.
struct SolidFootprint {
    std::vector<Point2D> outline; // convex, counter-clockwise
    double bottom = 0.0;
    double top = 0.0;
};

// A closed body of the model (a wall, a slab, a piece of furniture, a beam): its faces, each one ring (holes bridged
// in), the closed shell each face belongs to (faces joined by an edge are one shell), what each shell adds to the
// matter inside it, and its bounding box.
struct SolidBody {
    std::vector<std::vector<Point3D>> faces;
    std::vector<std::uint32_t> shellOfFace; // empty: one shell
    // Per shell: +1 encloses matter, -1 a cavity (the air inside a hollow body); a point is in matter where the
    // shells around it add up above 0. Empty: every shell +1.
    std::vector<std::int8_t> shellWinding;
    Point3D min;
    Point3D max;
};

struct Scene {
    std::vector<Material> materials;
    std::vector<ScenePolygon> polygons;
    std::vector<SolidFootprint> solids;
    std::vector<SolidBody> bodies;
    std::vector<Luminaire> luminaires;
    std::vector<CalculationPlane> planes;
    std::vector<SensorPoint> loosePoints;
};

struct SimulationOptions {
    std::int32_t quality = 1; // rtrace preset 0, 1 or 2 when useEngineSettings is false
    std::filesystem::path workFolder;
    std::filesystem::path binFolder; // holds ies2rad, xform, oconv and rtrace
    std::filesystem::path libFolder; // second entry of RAYPATH
    std::int32_t processCount = 0;   // 0 or less: the run chooses
    bool useEngineSettings = false;
    EngineSettings engine;
    // Planes traced apart, each with the luminaires of its enclosures only, when walls cut the scene into several;
    // off, every point weighs every luminaire (the whole-floor reference of tests and benchmarks).
    bool splitByEnclosure = true;
    // Points of one rtrace job of the view probe; 0: the run's own choice (tests make it small to see many jobs).
    std::size_t probePoints = 0;
};

struct ZoneResult {
    std::string name;
    std::vector<double> illuminance; // lux per calculated point of the plane, in grid order
    GridStatistics statistics;
};

struct SimulationResult {
    bool ok = false;
    bool cancelled = false;
    bool busy = false; // another run held the working folder: nothing was touched
    std::string error;
    std::vector<ZoneResult> zones;
    std::vector<double> looseIlluminance;
    std::vector<double> looseDirectIlluminance;
    std::vector<std::string> log;
};

enum class SimulationStage : std::int32_t { Preparation = 0, Seed = 1, Points = 2, Observers = 3 };

using CancelCallback = std::function<bool()>;
using LogCallback = std::function<void(const std::string&)>;
using ProgressCallback = std::function<void(SimulationStage, double)>;

} // namespace Kandelor::Simulation
