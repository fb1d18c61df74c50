#pragma once
// The section elements a section, elevation or interior elevation shows: one per model element in its view range,
// kept in step with the model whenever the view's elements are listed.

#include <cstdint>
#include <optional>

namespace Host {
struct DatabaseRecord;
}

namespace Host::Model3D {

// Where a section-type view stands and looks, in plan: its cut line (for an interior elevation, its own segment) from
// (ax, ay) along the unit direction (dx, dy), and the unit normal (nx, ny) towards what it looks at, as far as
// `reach` metres (the depth point nearest the line's middle; 0 when the view has no depth).
struct ViewFrame {
    double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
    double dx = 1.0, dy = 0.0, nx = 0.0, ny = 1.0;
    double reach = 0.0;
};
std::optional<ViewFrame> SectionViewFrame(const DatabaseRecord& database);

// Adds the section elements of model elements that came into the view's range and removes those whose element
// left it or is gone. Section elements placed by hand (without the "derived" field) are left alone.
void SyncSectionElements(std::int32_t databaseId);

} // namespace Host::Model3D
