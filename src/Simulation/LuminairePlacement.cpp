#include "Simulation/LuminairePlacement.hpp"

#include <algorithm>
#include <cmath>

#include "Simulation/SceneFiles.hpp"

namespace Kandelor::Simulation {

namespace {

// A length factor this close to 1 leaves a piece's photometry as its file gives it.
constexpr double kUnitLengthFactorTolerance = 1e-12;

} // namespace

Point3D LuminaireToWorld(const Luminaire& luminaire, Point3D local, bool directionOnly) {
    const double px = luminaire.mirrored ? -local.x : local.x;
    const double c = std::cos(luminaire.rotation);
    const double s = std::sin(luminaire.rotation);
    Point3D world{px * c - local.y * s, px * s + local.y * c, local.z};
    if (!directionOnly) {
        world.x += luminaire.x;
        world.y += luminaire.y;
        world.z += luminaire.z;
    }
    return world;
}

Point3D PhotometricCentre(const Luminaire& luminaire) {
    return LuminaireToWorld(
        luminaire, {luminaire.settings.centerX, luminaire.settings.centerY, luminaire.settings.centerZ}, false);
}

Photometry::IesPhotometry PiecePhotometry(const Luminaire& luminaire) {
    Photometry::IesPhotometry p = luminaire.photometry;
    if (std::abs(luminaire.lengthFactor - 1.0) < kUnitLengthFactorTolerance)
        return p;
    p.candelaMultiplier *= luminaire.lengthFactor;
    if (p.width >= 0.0 && p.length >= 0.0) {
        if (p.length >= p.width)
            p.length *= luminaire.lengthFactor;
        else
            p.width *= luminaire.lengthFactor;
    }
    return p;
}

void DropDarkHemisphere(Photometry::IesPhotometry& photometry) {
    const std::vector<double>& angles = photometry.verticalAngles;
    if (photometry.photometricType != 1 || angles.size() < 3 || photometry.candela.empty())
        return;
    const auto horizon = std::find(angles.begin(), angles.end(), 90.0);
    if (horizon == angles.begin() || horizon == angles.end() || horizon + 1 == angles.end())
        return;
    const std::size_t at = static_cast<std::size_t>(horizon - angles.begin());
    const auto dark = [&](std::size_t first, std::size_t last) {
        for (const std::vector<double>& row : photometry.candela) {
            if (row.size() != angles.size())
                return false;
            for (std::size_t k = first; k <= last; ++k) {
                if (row[k] != 0.0)
                    return false;
            }
        }
        return true;
    };
    std::size_t keepFirst = 0, keepLast = angles.size() - 1;
    if (dark(at, angles.size() - 1))
        keepLast = at;
    else if (dark(0, at))
        keepFirst = at;
    else
        return;
    const auto keep = [&](const std::vector<double>& values) {
        return std::vector<double>(values.begin() + static_cast<std::ptrdiff_t>(keepFirst),
                                   values.begin() + static_cast<std::ptrdiff_t>(keepLast) + 1);
    };
    for (std::vector<double>& row : photometry.candela)
        row = keep(row);
    photometry.verticalAngles = keep(angles);
}

} // namespace Kandelor::Simulation

namespace Kandelor::Radiance {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kDecimals = 6;
// The converted luminaire is lowered below its photometric centre by half its luminous height plus this much, so
// that its emitting surface does not coincide with a ceiling it is mounted in (metres).
constexpr double kMountingClearance = 0.0005;

std::string Number(double value) {
    return FormatNumber(value, kDecimals);
}

} // namespace

std::vector<std::string> Ies2radArguments(const Simulation::Luminaire& luminaire, const std::string& baseName) {
    const double multiplier = luminaire.settings.maintenanceFactor * luminaire.dimming;
    return {"-dm", "-c", "1", "1", "1", "-m", Number(multiplier), "-o", baseName, baseName + ".ies"};
}

std::vector<std::string> LuminaireSceneFiles(const Simulation::Luminaire& luminaire, const std::string& inputFile) {
    const Photometry::IesPhotometry& p = luminaire.photometry;
    const Photometry::LuminaireSettings& s = luminaire.settings;
    const double drop = -(0.5 * std::abs(p.height) * Photometry::UnitsToMetres(p.unitsType) + kMountingClearance);
    std::vector<std::string> args{"-t", "0", "0", Number(drop)};
    args.insert(args.end(), {"-rz", Number(s.c0Rotation - s.tiltDirection)});
    args.insert(args.end(), {"-ry", Number(-s.tiltAngle)});
    args.insert(args.end(), {"-rz", Number(s.tiltDirection)});
    args.insert(args.end(), {"-t", Number(s.centerX), Number(s.centerY), Number(s.centerZ)});
    if (luminaire.mirrored)
        args.push_back("-mx");
    args.insert(args.end(), {"-rz", Number(luminaire.rotation * 180.0 / kPi)});
    args.insert(args.end(), {"-t", Number(luminaire.x), Number(luminaire.y), Number(luminaire.z)});
    if (luminaire.arrayCountX > 1)
        args.insert(args.end(),
                    {"-a", std::to_string(luminaire.arrayCountX), "-t", Number(luminaire.arraySpacingX), "0", "0"});
    if (luminaire.arrayCountY > 1)
        args.insert(args.end(),
                    {"-a", std::to_string(luminaire.arrayCountY), "-t", "0", Number(luminaire.arraySpacingY), "0"});
    args.push_back(inputFile);
    return args;
}

std::uint64_t LightSourceCount(const Simulation::Luminaire& luminaire) {
    return static_cast<std::uint64_t>(std::max(luminaire.arrayCountX, 1)) *
           static_cast<std::uint64_t>(std::max(luminaire.arrayCountY, 1));
}

std::uint64_t LightSourceCount(const Simulation::Scene& scene) {
    std::uint64_t count = 0;
    for (const Simulation::Luminaire& luminaire : scene.luminaires)
        count += LightSourceCount(luminaire);
    return count;
}

std::vector<std::string> RtracePresetOptions(int preset, const std::string& octree, std::uint64_t lightSources) {
    std::vector<std::string> args{"-h", "-I+", "-dj", "0", "-lr", "8"};
    const std::vector<std::string> direct = Simulation::DirectLightArguments(lightSources);
    args.insert(args.end(), direct.begin(), direct.end());
    switch (preset) {
    case 0:
        args.insert(args.end(), {"-ab", "1", "-ad", "512", "-as", "128", "-ar", "64", "-aa", "0.25", "-lw", "0.005"});
        break;
    case 1:
        args.insert(args.end(), {"-ab", "2", "-ad", "1024", "-as", "512", "-ar", "256", "-aa", "0.15", "-lw", "0.002"});
        break;
    case 2:
        args.insert(args.end(),
                    {"-ab", "3", "-ad", "2048", "-as", "1024", "-ar", "512", "-aa", "0.1", "-lw", "0.0005"});
        break;
    default:
        break;
    }
    args.push_back(octree);
    return args;
}

} // namespace Kandelor::Radiance
