#pragma once

// How deep the reflected light is traced, and how fine its cache is.
//
// rtrace stops following reflected light after the bounces it is given (-ab) and lets a constant (-av) stand for
// everything beyond. No constant holds everywhere: the far leg of a corridor lit at one end, a room beyond an open
// doorway or a slot beside a column receives a small share of the room's reflected light, and any value the room's
// average would give lights them by factors. So nothing stands for the light beyond the last bounce: the bounces go on
// until what is left is below the profile's own limit weight. rtrace halves an ambient ray's weight at every bounce
// and drops the rays lighter than -lw; the Design profile (-lw 0.002) thus traces eight bounces, after which what a
// room of mean reflectance 0.6 keeps is under 2 % of its reflected light. Each bounce after the third costs little:
// its rays mostly find the values the earlier ones cached.
//
// The cache's finest spacing (-ar) is the octree's size over the resolution; a group traced in a scene that holds the
// whole building would space its values by the building. Each group's resolution is scaled so that its spacing is
// that of a room-sized scene: its own extent, or 20 m for a smaller room, over the profile's resolution. A room thus
// reads the same inside a site of 500 m as in a floor of 20 m.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Simulation/EngineSettings.hpp"
#include "Simulation/SimulationRecords.hpp"

namespace Kandelor::Simulation {

// The settings' range of bounces ends here.
inline constexpr std::int32_t kMostBounces = 8;
// rtrace's own limit weight when none is given.
inline constexpr double kDefaultLimitWeight = 0.002;

// The bounces traced for `bounces` asked with the limit weight `limitWeight`: none for none, else as many as the
// weight lets a ray take, never fewer than asked and at most `kMostBounces`.
std::int32_t TracedBounces(std::int32_t bounces, double limitWeight);
std::int32_t TracedBounces(const EngineSettings& settings);
// The same for an rtrace argument list, read from its "-ab" and "-lw"; 0 without "-ab".
std::int32_t TracedBounces(const std::vector<std::string>& rtraceArguments);

// What the report's engine line and the methodology sheet add to the engine's summary when more bounces are traced
// than the settings ask: empty when as many.
std::string TracedBouncesText(const EngineSettings& settings);

// The resolution for a group whose points and luminaires span `groupExtent` (largest side of their bounding box, in
// metres) inside a scene that spans `sceneExtent`: `resolution` scaled by their ratio, the group taken as at least
// 20 m, never coarser than `resolution` and at most 2^20.
std::int32_t GroupAmbientResolution(std::int32_t resolution, double sceneExtent, double groupExtent);

// rtrace reuses a cached value wherever the value's own view allowed, without looking for what lies between: a point
// close to a luminaire, a column or a wall took the room's light from a neighbour that sees the room. Points are
// therefore traced from the most enclosed view to the most open one: an enclosed point computes its own value before
// an open neighbour's exists, and its value, whose radius is as short as its view, is not taken by open ones. A
// point's view is measured as rtrace spaces its values, by the harmonic mean of the distances rays over its
// hemisphere travel. A pane counts where it stands: a point close behind one takes no value from the far side (the
// points on the far side of a pane are traced with a cache of their own), and a luminaire is dark to reflected light.
// A point inside solid geometry (most of its rays meet the back of a surface: inside a body, a wall that overlaps into
// the room) sees nothing of the room: its value, dark and even, would spread to its neighbours, and it is traced
// with a cache of its own.
inline constexpr int kViewRaysPerSide = 8; // a grid of 8 x 8 directions per point

struct PointView {
    double distance = 0.0; // harmonic mean, metres
    double opaque = 0.0;   // the same with panes seen through: how narrow its opaque surroundings are
    bool inside = false;
    bool slot = false;        // see kSlotView
    bool byLuminaire = false; // see kLuminaireShare
};

// rtrace's input for the view probe of the points ("x y z dx dy dz" lines): kViewRaysPerSide squared rays per point,
// cosine-weighted over its hemisphere; a line that is not a point gets rays straight up from the origin.
std::string ViewProbeRays(const std::vector<std::string>& points);
// The rtrace arguments of the probe in `octree`: each ray's direction, distance to its first hit, the hit's normal and
// surface.
std::vector<std::string> ViewProbeArguments(const std::string& octree);
// Each point's view from the probe's output; false unless it holds a valid line per ray of `pointCount` points.
bool ReadViews(const std::string& output, std::size_t pointCount, const Scene& scene, std::vector<PointView>& views);
// The positions 0 .. n-1 ordered from the most enclosed view (shortest distance) to the most open one; ties keep
// their order.
std::vector<std::size_t> EnclosedFirst(const std::vector<PointView>& views);

// A point whose opaque surroundings are nearer than this (panes seen through), and whose rays hardly leave them
// (at most an eighth run further than 0.5 m), lies in a slot: beside a column, in a narrow gap between walls. The
// room's cache, spaced for the room, interpolates across the slot's steep fall of light and read such points up to
// 60 % high; they are traced with a cache of their own, spaced at a quarter of the slot's view, at least 1 cm. A
// room's corner (a quarter of its rays reach the room) is no slot, nor is a point that sees a pane (a window's frame,
// a reveal): the room's cache reads those right, and a slot's finer cache would cost the frames of a glazed floor
// several times the room's time.
inline constexpr double kSlotView = 0.15;
inline constexpr double kSlotOpenRun = 0.5;
inline constexpr double kSlotOpenShare = 0.125;
// A point closed in by a luminaire (an eighth of its rays or more meet one nearer than kSlotView: the ceiling above
// a suspended run, a wall behind a bracket) is traced with a cache of its own: the luminaire is dark to reflected
// light, and the room's cache, whose least spacing is wider than the gap, handed such a point's dark value to a
// neighbour beside the luminaire (27 % low), or the neighbour's to it. The room's spacing serves that cache: such
// points read alike, and a slot's finer spacing cost a room's ceiling above a run three times as much for the same
// values.
inline constexpr double kLuminaireShare = 0.125;
// The resolution (-ar) that spaces that cache in a scene spanning `sceneExtent` when the shortest view among the
// slot's points is `leastView`: never coarser than `resolution`, at most 2^20.
std::int32_t SlotAmbientResolution(std::int32_t resolution, double sceneExtent, double leastView);

// The value after `option` in an rtrace argument list; empty when the option is not there.
std::string OptionValue(const std::vector<std::string>& arguments, const std::string& option);
// The arguments with the value after `option` replaced; unchanged when the option is not there.
std::vector<std::string> WithOptionValue(std::vector<std::string> arguments, const std::string& option,
                                         const std::string& value);

} // namespace Kandelor::Simulation
