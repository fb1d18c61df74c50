#include "Simulation/ReflectedLight.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string_view>
#include <system_error>

#include "Simulation/RadianceOutput.hpp"
#include "Simulation/SceneFiles.hpp"
#include "Simulation/ToolInvocation.hpp"

namespace Kandelor::Simulation {

namespace {

// The profile's resolution spaces the cache of a scene this large or, for a larger room, of the room: finer spacings
// cost two to three times as much for the few points near glass and luminaires that read closer.
constexpr double kRoomScene = 20.0;
constexpr double kMostResolution = 1 << 20;

} // namespace

std::int32_t TracedBounces(std::int32_t bounces, double limitWeight) {
    if (bounces <= 0)
        return 0;
    if (!(limitWeight > 0.0) || !(limitWeight < 1.0))
        limitWeight = kDefaultLimitWeight;
    // rtrace weighs an ambient ray at half its parent's: bounce k carries 0.5^k, and rays under -lw are dropped.
    const double deepest = std::floor(std::log(limitWeight) / std::log(0.5) + 1e-9);
    const auto weighed = static_cast<std::int32_t>(std::clamp(deepest, 0.0, static_cast<double>(kMostBounces)));
    return std::max(bounces, weighed);
}

std::int32_t TracedBounces(const EngineSettings& settings) {
    const EngineSettings s = ClampEngineSettings(settings);
    return TracedBounces(s.ambientBounces, s.limitWeight);
}

std::int32_t TracedBounces(const std::vector<std::string>& rtraceArguments) {
    const std::string ab = OptionValue(rtraceArguments, "-ab");
    std::int32_t bounces = 0;
    if (ab.empty() || std::from_chars(ab.data(), ab.data() + ab.size(), bounces).ec != std::errc())
        return 0;
    const std::string lw = OptionValue(rtraceArguments, "-lw");
    double limitWeight = kDefaultLimitWeight;
    if (!lw.empty() && std::from_chars(lw.data(), lw.data() + lw.size(), limitWeight).ec != std::errc())
        limitWeight = kDefaultLimitWeight;
    return TracedBounces(bounces, limitWeight);
}

std::string TracedBouncesText(const EngineSettings& settings) {
    const std::int32_t traced = TracedBounces(settings);
    if (traced == ClampEngineSettings(settings).ambientBounces)
        return {};
    return "; calculadas " + std::to_string(traced) +
           " reflexões, até o peso-limite do perfil, sem valor constante além da última";
}

std::int32_t GroupAmbientResolution(std::int32_t resolution, double sceneExtent, double groupExtent) {
    if (!(sceneExtent > 0.0) || !(groupExtent > 0.0) || !std::isfinite(sceneExtent))
        return resolution;
    const double ratio = sceneExtent / std::max(groupExtent, kRoomScene);
    const double scaled = std::round(static_cast<double>(resolution) * std::max(ratio, 1.0));
    return static_cast<std::int32_t>(std::min(scaled, kMostResolution));
}

std::int32_t SlotAmbientResolution(std::int32_t resolution, double sceneExtent, double leastView) {
    if (!(sceneExtent > 0.0) || !std::isfinite(sceneExtent) || !(leastView >= 0.0))
        return resolution;
    const double spacing = std::max(0.25 * leastView, 0.01);
    const double fine = std::ceil(sceneExtent / spacing);
    return static_cast<std::int32_t>(std::min(std::max(fine, static_cast<double>(resolution)), kMostResolution));
}

namespace {

// The probe's directions over the hemisphere of `w` (unit), as text after the point's coordinates.
std::array<std::string, kViewRaysPerSide * kViewRaysPerSide> HemisphereDirections(const double (&w)[3]) {
    // Any axis not along w gives the hemisphere's frame.
    const double a[3] = {std::abs(w[0]) < 0.6 ? 1.0 : 0.0, std::abs(w[0]) < 0.6 ? 0.0 : 1.0, 0.0};
    double u[3] = {a[1] * w[2] - a[2] * w[1], a[2] * w[0] - a[0] * w[2], a[0] * w[1] - a[1] * w[0]};
    const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& c : u)
        c /= ul;
    const double v[3] = {w[1] * u[2] - w[2] * u[1], w[2] * u[0] - w[0] * u[2], w[0] * u[1] - w[1] * u[0]};
    std::array<std::string, kViewRaysPerSide * kViewRaysPerSide> directions;
    for (int i = 0; i < kViewRaysPerSide; ++i) {
        for (int j = 0; j < kViewRaysPerSide; ++j) {
            const double s = (i + 0.5) / kViewRaysPerSide;
            const double phi = 2.0 * std::numbers::pi * (j + 0.5) / kViewRaysPerSide;
            const double r = std::sqrt(s), up = std::sqrt(1.0 - s);
            std::string& text = directions[static_cast<std::size_t>(i * kViewRaysPerSide + j)];
            for (int c = 0; c < 3; ++c) {
                text += ' ';
                Radiance::AppendNumber(text, r * std::cos(phi) * u[c] + r * std::sin(phi) * v[c] + up * w[c], 6);
            }
            text += '\n';
        }
    }
    return directions;
}

} // namespace

std::string ViewProbeRays(const std::vector<std::string>& points) {
    std::string text;
    text.reserve(points.size() * kViewRaysPerSide * kViewRaysPerSide * 64);
    // The points of a plane share their normal: its directions are written once.
    double lastNormal[3] = {0.0, 0.0, 0.0};
    std::array<std::string, kViewRaysPerSide * kViewRaysPerSide> directions;
    std::string origin;
    for (const std::string& line : points) {
        std::string_view rest(line);
        double p[6] = {0, 0, 0, 0, 0, 0};
        bool read = true;
        for (double& v : p)
            read = read && Radiance::ReadNumber(rest, v);
        const double length = std::sqrt(p[3] * p[3] + p[4] * p[4] + p[5] * p[5]);
        if (!read || !(length > 0.0)) {
            for (int k = 0; k < kViewRaysPerSide * kViewRaysPerSide; ++k)
                text += "0 0 0 0 0 1\n";
            continue;
        }
        const double w[3] = {p[3] / length, p[4] / length, p[5] / length};
        if (directions[0].empty() || w[0] != lastNormal[0] || w[1] != lastNormal[1] || w[2] != lastNormal[2]) {
            directions = HemisphereDirections(w);
            std::copy(std::begin(w), std::end(w), std::begin(lastNormal));
        }
        origin.clear();
        for (int c = 0; c < 3; ++c) {
            if (c > 0)
                origin += ' ';
            Radiance::AppendNumber(origin, p[c], 6);
        }
        for (const std::string& direction : directions) {
            text += origin;
            text += direction;
        }
    }
    return text;
}

std::vector<std::string> ViewProbeArguments(const std::string& octree) {
    return {"-h", "-ab", "0", "-odLNs", octree};
}

namespace {

// A ray leaving the scene goes this far.
constexpr double kFar = 1e3;
constexpr double kNear = 0.001;

// The index of a surface of the scene's geometry ("p<index>"); every other surface a probe ray meets is a luminaire's.
bool SceneSurfaceIndex(std::string_view name, std::size_t& index) {
    if (name.size() < 2 || name.front() != 'p')
        return false;
    const auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), index);
    return ec == std::errc() && end == name.data() + name.size();
}

bool IsSceneSurface(std::string_view name) {
    std::size_t index = 0;
    return SceneSurfaceIndex(name, index);
}

// Whether the surface a probe ray met is a pane of the scene's.
bool IsPane(std::string_view name, const Scene& scene) {
    std::size_t index = 0;
    if (!SceneSurfaceIndex(name, index) || index >= scene.polygons.size())
        return false;
    const std::int32_t m = scene.polygons[index].material;
    return m >= 0 && static_cast<std::size_t>(m) < scene.materials.size() &&
           scene.materials[static_cast<std::size_t>(m)].glass;
}

} // namespace

bool ReadViews(const std::string& output, std::size_t pointCount, const Scene& scene, std::vector<PointView>& views) {
    constexpr std::size_t rays = kViewRaysPerSide * kViewRaysPerSide;
    views.assign(pointCount, {});
    // One line per ray, read in place: a floor's probe is gigabytes of text.
    std::string_view all(output);
    const auto nextLine = [&all](std::string_view& line) {
        while (!all.empty()) {
            const std::size_t end = all.find('\n');
            line = all.substr(0, end);
            all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (!line.empty())
                return true;
        }
        return false;
    };
    for (std::size_t k = 0; k < pointCount; ++k) {
        double inverse = 0.0, opaqueInverse = 0.0;
        std::size_t back = 0, open = 0, panes = 0, luminaire = 0;
        for (std::size_t r = 0; r < rays; ++r) {
            std::string_view rest;
            if (!nextLine(rest))
                return false;
            double v[7];
            for (double& x : v) {
                if (!Radiance::ReadNumber(rest, x))
                    return false;
            }
            const std::size_t start = rest.find_first_not_of(" \t");
            const std::string_view name = start == std::string_view::npos
                                              ? std::string_view()
                                              : rest.substr(start, rest.find_first_of(" \t\r", start) - start);
            const bool missed = name.empty() || name == "*" || !(v[3] < kFar);
            const double distance = missed ? kFar : std::max(v[3], kNear);
            inverse += 1.0 / distance;
            const bool pane = !missed && IsPane(name, scene);
            const bool ofScene = !missed && IsSceneSurface(name);
            luminaire += !missed && !ofScene && distance < kSlotView ? 1 : 0;
            panes += pane ? 1 : 0;
            const double opaque = missed || pane ? kFar : distance;
            opaqueInverse += 1.0 / opaque;
            open += opaque > kSlotOpenRun ? 1 : 0;
            // A luminaire's back is no solid: a point above a suspended panel is not inside anything.
            back += ofScene && v[0] * v[4] + v[1] * v[5] + v[2] * v[6] > 0.0 ? 1 : 0;
        }
        views[k].distance = static_cast<double>(rays) / inverse;
        views[k].opaque = static_cast<double>(rays) / opaqueInverse;
        views[k].slot = views[k].opaque < kSlotView && static_cast<double>(open) <= kSlotOpenShare * rays && panes == 0;
        views[k].byLuminaire = luminaire > 0 && static_cast<double>(luminaire) >= kLuminaireShare * rays;
        views[k].inside = 2 * back > rays;
    }
    std::string_view extra;
    return !nextLine(extra);
}

std::vector<std::size_t> EnclosedFirst(const std::vector<PointView>& views) {
    std::vector<std::size_t> order(views.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return views[a].distance < views[b].distance; });
    return order;
}

std::string OptionValue(const std::vector<std::string>& arguments, const std::string& option) {
    const auto found = std::find(arguments.begin(), arguments.end(), option);
    return found != arguments.end() && found + 1 != arguments.end() ? *(found + 1) : std::string();
}

std::vector<std::string> WithOptionValue(std::vector<std::string> arguments, const std::string& option,
                                         const std::string& value) {
    const auto found = std::find(arguments.begin(), arguments.end(), option);
    if (found != arguments.end() && found + 1 != arguments.end())
        *(found + 1) = value;
    return arguments;
}

} // namespace Kandelor::Simulation
