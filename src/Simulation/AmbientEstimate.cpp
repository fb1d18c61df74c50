#include "Simulation/AmbientEstimate.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <string_view>
#include <system_error>

#include "Simulation/EngineSettings.hpp"
#include "Simulation/RadianceOutput.hpp"
#include "Simulation/SceneFiles.hpp"
#include "Simulation/ToolInvocation.hpp"

namespace Kandelor::Simulation {

namespace {

// How far a ray's origin lies off its point, along the point's direction: off the surface it may lie on, inside the
// room.
constexpr double kInset = 0.25;
// Rays per origin point at least: fewer origins, each looking all around.
constexpr std::size_t kRaysPerOrigin = 8;
// Rays of the estimate: as many as bring its error to a couple of per cent, within a bound on rays times light
// sources (about a second of rtrace); never fewer than the least that still finds every surface of a room.
constexpr std::size_t kMostProbeRays = 65536;
constexpr std::size_t kLeastProbeRays = 2048;
constexpr std::uint64_t kProbeRaySources = 524288;
// A room of mirrors would keep its light for ever; the balance is held finite.
constexpr double kHighestMeanReflectance = 0.95;
// Incidence cosines below this count as this.
constexpr double kLeastCosine = 0.25;
// rtrace's distance for a ray that meets nothing is huge; anything beyond this is taken as such.
constexpr double kFarAway = 1e9;
// Regions of the unevenness test: blocks of 3 x 3 x 3 cells around each cell holding origins, the cells at least this
// large and grown until the blocks hold this many rays on average; a region's estimate must stand this many of its
// standard errors off the whole's to count.
constexpr double kLeastRegionCell = 0.5;
constexpr double kMostRegionCell = 4.0;
constexpr std::size_t kRegionRays = 512;
constexpr double kRegionSignificance = 3.0;

bool ReadPoint(const std::string& line, double (&numbers)[6]) {
    std::string_view rest(line);
    for (double& n : numbers) {
        if (!Radiance::ReadNumber(rest, n))
            return false;
    }
    return true;
}

// The polygon a surface identifier "p<index>" names; -1 for any other surface (a luminaire's) and for "*", no hit.
std::int64_t PolygonIndex(std::string_view name, std::size_t polygons) {
    if (name.size() < 2 || name.front() != 'p')
        return -1;
    std::size_t index = 0;
    const auto [ptr, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), index);
    if (ec != std::errc() || ptr != name.data() + name.size() || index >= polygons)
        return -1;
    return static_cast<std::int64_t>(index);
}

} // namespace

std::size_t AmbientProbeRayCount(std::uint64_t lightSources) {
    const std::uint64_t rays = kProbeRaySources / std::max<std::uint64_t>(lightSources, 1);
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(rays, kLeastProbeRays, kMostProbeRays));
}

std::string AmbientProbeRays(const std::string& pointsText, std::size_t rayCount) {
    std::vector<Point3D> all;
    for (const std::string& line : NonEmptyLines(pointsText)) {
        double p[6];
        if (!ReadPoint(line, p))
            continue;
        const double length = std::sqrt(p[3] * p[3] + p[4] * p[4] + p[5] * p[5]);
        const double step = length > 0.0 ? kInset / length : 0.0;
        all.push_back({p[0] + step * p[3], p[1] + step * p[4], p[2] + step * p[5]});
    }
    if (all.empty() || rayCount == 0)
        return {};
    const std::size_t wanted = std::max<std::size_t>(rayCount / kRaysPerOrigin, 1);
    std::vector<Point3D> origins;
    if (all.size() <= wanted) {
        origins = std::move(all);
    } else {
        for (std::size_t i = 0; i < wanted; ++i)
            origins.push_back(all[i * all.size() / wanted]);
    }

    // A Fibonacci lattice on the sphere, dealt out to the origins in turn: each origin gets directions from zenith to
    // nadir.
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    std::string text;
    for (std::size_t k = 0; k < rayCount; ++k) {
        const double dz = 1.0 - (2.0 * static_cast<double>(k) + 1.0) / static_cast<double>(rayCount);
        const double radius = std::sqrt(std::max(0.0, 1.0 - dz * dz));
        const double angle = golden * static_cast<double>(k);
        const Point3D& o = origins[k % origins.size()];
        for (double v : {o.x, o.y, o.z, radius * std::cos(angle), radius * std::sin(angle)})
            text += Radiance::FormatNumber(v, 6) + " ";
        text += Radiance::FormatNumber(dz, 6) + "\n";
    }
    return text;
}

std::vector<std::string> AmbientProbeArguments(const std::vector<std::string>& rtraceArguments) {
    std::vector<std::string> args;
    for (std::size_t i = 0; i + 1 < rtraceArguments.size(); ++i) {
        const std::string& a = rtraceArguments[i];
        if (a == "-I+" || a == "-I")
            continue;
        if (a == "-ab" || a == "-av" || a == "-af") {
            // Direct light only, with no ambient value of its own: the probe measures what the value will be.
            i += a == "-av" ? 3 : 1;
            continue;
        }
        args.push_back(a);
    }
    args.insert(args.end(), {"-ab", "0", "-ovLNs"});
    if (!rtraceArguments.empty())
        args.push_back(rtraceArguments.back());
    return args;
}

namespace {

// What one probe ray found: where it started, the area its hit stands for (0 for a miss), and at a diffuse hit the
// first reflection of the direct light and the reflectance.
struct ProbeSample {
    Point3D origin;
    double weight = 0.0;
    double reflected[3] = {0.0, 0.0, 0.0};
    double reflectance[3] = {0.0, 0.0, 0.0};
    double luminance = 0.0; // of the first reflection, for the spread
};

// False when the output does not hold one valid line per ray.
bool ReadProbe(const std::string& output, const std::string& rays, const Scene& scene,
               std::vector<ProbeSample>& samples) {
    samples.clear();
    const std::vector<std::string> rayLines = NonEmptyLines(rays);
    const std::vector<std::string> lines = NonEmptyLines(output);
    if (rayLines.empty() || lines.size() != rayLines.size())
        return false;
    samples.reserve(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        double ray[6];
        if (!ReadPoint(rayLines[k], ray))
            return false;
        std::string_view rest(lines[k]);
        double hit[7]; // r g b, distance, normal
        for (double& h : hit) {
            if (!Radiance::ReadNumber(rest, h))
                return false;
        }
        ProbeSample& sample = samples.emplace_back();
        sample.origin = {ray[0], ray[1], ray[2]};
        const std::size_t start = rest.find_first_not_of(" \t");
        const std::string_view name = start == std::string_view::npos
                                          ? std::string_view()
                                          : rest.substr(start, rest.find_first_of(" \t\r", start) - start);
        if (name.empty() || name == "*" || !(hit[3] < kFarAway))
            continue;
        // Each hit stands for the area it samples: a ray meets a patch dA at distance d and incidence cos t with a
        // probability proportional to cos t dA / d2, so weighing it by d2 / cos t gives every surface its area's
        // share, wherever the origins lie. The incidence is held off grazing so that no single ray dominates.
        const double cosine = std::abs(ray[3] * hit[4] + ray[4] * hit[5] + ray[5] * hit[6]);
        sample.weight = hit[3] * hit[3] / std::max(cosine, kLeastCosine);
        const std::int64_t polygon = PolygonIndex(name, scene.polygons.size());
        if (polygon < 0)
            continue;
        const std::int32_t m = scene.polygons[static_cast<std::size_t>(polygon)].material;
        if (m < 0 || static_cast<std::size_t>(m) >= scene.materials.size())
            continue;
        const Material& material = scene.materials[static_cast<std::size_t>(m)];
        // Light through a pane leaves the room: glass counts as an opening.
        if (material.glass)
            continue;
        const double rho[3] = {material.r, material.g, material.b};
        for (int c = 0; c < 3; ++c) {
            sample.reflected[c] = std::max(hit[c], 0.0);
            sample.reflectance[c] = std::clamp(rho[c], 0.0, 1.0);
        }
        sample.luminance = Radiance::IlluminanceFromRgb(sample.reflected[0], sample.reflected[1], sample.reflected[2]);
    }
    return true;
}

// The flux balance over some of the samples, and its standard error over its value.
AmbientValue Balance(const std::vector<ProbeSample>& samples, const std::vector<std::size_t>* subset,
                     double& relativeError) {
    relativeError = 0.0;
    double reflected[3] = {0.0, 0.0, 0.0};
    double reflectance[3] = {0.0, 0.0, 0.0};
    double area = 0.0, weighted = 0.0;
    std::size_t rays = 0, hits = 0;
    const auto each = [&](const auto& visit) {
        if (subset == nullptr) {
            for (const ProbeSample& s : samples)
                visit(s);
        } else {
            for (const std::size_t k : *subset)
                visit(samples[k]);
        }
    };
    each([&](const ProbeSample& s) {
        ++rays;
        if (!(s.weight > 0.0))
            return;
        ++hits;
        area += s.weight;
        weighted += s.weight * s.luminance;
        for (int c = 0; c < 3; ++c) {
            reflected[c] += s.weight * s.reflected[c];
            reflectance[c] += s.weight * s.reflectance[c];
        }
    });
    if (hits == 0 || !(area > 0.0))
        return {}; // nothing around the points: no reflected light to estimate
    // The mean over the hits is a ratio of sums; its variance, to first order, is that of the weighted deviations.
    const double mean = weighted / area;
    double spread = 0.0;
    each([&](const ProbeSample& s) {
        if (s.weight > 0.0)
            spread += s.weight * s.weight * (s.luminance - mean) * (s.luminance - mean);
    });
    relativeError = mean > 0.0 ? std::sqrt(spread) / area / mean : 0.0;
    // A ray into the void passes an opening with nothing beyond: it counts as an average hit that returns nothing.
    area *= static_cast<double>(rays) / static_cast<double>(hits);
    double result[3];
    for (int c = 0; c < 3; ++c) {
        const double meanReflectance = std::min(reflectance[c] / area, kHighestMeanReflectance);
        result[c] = reflected[c] / area / (1.0 - meanReflectance);
    }
    return {result[0], result[1], result[2]};
}

} // namespace

namespace {

// The largest factor by which a region's flux balance differs from the whole's, beyond their spreads; 1 for none.
double Unevenness(const std::vector<ProbeSample>& samples, double whole, double wholeError) {
    if (samples.empty() || !(whole > 0.0))
        return 1.0;
    // Regions of blocks of cells: the cell grows until a block holds rays enough to tell a region's light.
    Point3D low{1e300, 1e300, 1e300};
    for (const ProbeSample& s : samples)
        low = {std::min(low.x, s.origin.x), std::min(low.y, s.origin.y), std::min(low.z, s.origin.z)};
    for (double cell = kLeastRegionCell;; cell *= 2.0) {
        std::map<std::array<std::int64_t, 3>, std::vector<std::size_t>> cells;
        for (std::size_t k = 0; k < samples.size(); ++k) {
            const Point3D& o = samples[k].origin;
            cells[{static_cast<std::int64_t>((o.x - low.x) / cell), static_cast<std::int64_t>((o.y - low.y) / cell),
                   static_cast<std::int64_t>((o.z - low.z) / cell)}]
                .push_back(k);
        }
        std::vector<std::vector<std::size_t>> regions;
        std::size_t raysInRegions = 0;
        for (const auto& [key, members] : cells) {
            std::vector<std::size_t>& region = regions.emplace_back();
            for (std::int64_t dx = -1; dx <= 1; ++dx) {
                for (std::int64_t dy = -1; dy <= 1; ++dy) {
                    for (std::int64_t dz = -1; dz <= 1; ++dz) {
                        const auto found = cells.find({key[0] + dx, key[1] + dy, key[2] + dz});
                        if (found != cells.end())
                            region.insert(region.end(), found->second.begin(), found->second.end());
                    }
                }
            }
            raysInRegions += region.size();
        }
        if (raysInRegions < kRegionRays * regions.size() && cell < kMostRegionCell)
            continue;
        double factor = 1.0;
        for (const std::vector<std::size_t>& region : regions) {
            if (region.size() < kRegionRays / 2)
                continue; // too few rays to tell
            double error = 0.0;
            const double local = AmbientIlluminance(Balance(samples, &region, error));
            // Only a difference that stands out of the region's own spread counts.
            if (std::abs(local - whole) <= kRegionSignificance * std::hypot(error * local, wholeError * whole))
                continue;
            factor = std::max(factor, local > 0.0 ? std::max(local / whole, whole / local) : kFarAway);
        }
        return factor;
    }
}

} // namespace

bool AmbientFromProbe(const std::string& output, const std::string& rays, const Scene& scene, AmbientValue& value,
                      double* relativeError, double* unevenness) {
    value = {};
    if (relativeError != nullptr)
        *relativeError = 0.0;
    if (unevenness != nullptr)
        *unevenness = 1.0;
    std::vector<ProbeSample> samples;
    if (!ReadProbe(output, rays, scene, samples))
        return false;
    double error = 0.0;
    value = Balance(samples, nullptr, error);
    if (relativeError != nullptr)
        *relativeError = error;
    if (unevenness != nullptr)
        *unevenness = Unevenness(samples, AmbientIlluminance(value), error);
    return true;
}

double AmbientIlluminance(const AmbientValue& value) {
    return std::numbers::pi * Radiance::IlluminanceFromRgb(value.r, value.g, value.b);
}

std::vector<std::string> WithMoreBounces(std::vector<std::string> arguments) {
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        int bounces = 0;
        const std::string& n = arguments[i + 1];
        if (arguments[i] != "-ab" || std::from_chars(n.data(), n.data() + n.size(), bounces).ec != std::errc())
            continue;
        arguments[i + 1] = std::to_string(bounces + kUnevenExtraBounces);
    }
    return arguments;
}

std::vector<std::string> WithAmbientValue(std::vector<std::string> arguments, const AmbientValue& value) {
    const std::ptrdiff_t at = arguments.empty() ? 0 : static_cast<std::ptrdiff_t>(arguments.size()) - 1;
    arguments.insert(arguments.begin() + at,
                     {"-av", FormatEngineNumber(value.r), FormatEngineNumber(value.g), FormatEngineNumber(value.b)});
    return arguments;
}

} // namespace Kandelor::Simulation
