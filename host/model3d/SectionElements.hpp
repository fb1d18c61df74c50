#pragma once
// The section elements a section, elevation or interior elevation shows: one per model element in its view range,
// kept in step with the model whenever the view's elements are listed.

#include <cstdint>

namespace Host::Model3D {

// Adds the section elements of model elements that came into the view's range and removes those whose element
// left it or is gone. Section elements placed by hand (without the "derived" field) are left alone.
void SyncSectionElements(std::int32_t databaseId);

} // namespace Host::Model3D
