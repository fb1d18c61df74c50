#pragma once
// Fixture API of the drawing area: the template attributes of a new project.

#include "api/Attributes.hpp"

namespace Host::Fixture {

struct StandardAttributeIndices {
    API_AttributeIndex solidFill = 0;
    API_AttributeIndex solidLine = 0;
    API_AttributeIndex penTable = 0;
};

// Adds the solid fill, the solid line type and the pen table in effect to the open project (as a project made
// from the host's template has them) and gives their indices.
StandardAttributeIndices AddStandardAttributes();

} // namespace Host::Fixture
