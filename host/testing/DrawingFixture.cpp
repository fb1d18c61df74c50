#include "testing/DrawingFixture.hpp"

#include "project/StandardAttributes.hpp"

namespace Host::Fixture {

StandardAttributeIndices AddStandardAttributes() {
    Project& project = TheProject();
    Host::AddStandardAttributes(project);
    StandardAttributeIndices indices;
    for (const auto& a : project.model.attributes) {
        if (a.type == 3 && a.name == "Sólido")
            indices.solidFill = a.index;
        if (a.type == 2 && a.name == "Linha contínua")
            indices.solidLine = a.index;
        if (a.type == 9 && a.name == "Padrão")
            indices.penTable = a.index;
    }
    return indices;
}

} // namespace Host::Fixture
