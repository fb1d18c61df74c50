#include "LibraryParts/ElementMeshReader.hpp"

#include "LibraryParts/LibraryTestFixture.hpp"
#include "api/ElementFields.hpp"
#include "api/Library.hpp"
#include "api/LibraryParts.hpp"
#include "library/PartFile.hpp"
#include "project/Json.hpp"

#include <gtest/gtest.h>

using namespace Kandelor::Archicad;

namespace {

class PartMesh : public Kandelor::Testing::LibraryTest {};

} // namespace

// A lamp without a mesh of its own takes the mesh its library part keeps.
TEST_F(PartMesh, LampTakesTheMeshOfItsPart) {
    const std::string mesh = R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]],
        "polygons": [{"loops": [[0, 2, 1]]}, {"loops": [[0, 1, 3]]}, {"loops": [[0, 3, 2]]}, {"loops": [[1, 2, 3]]}]})";
    HostLibrary::PartFile part;
    part.type = 4;
    part.name = u"Pendente";
    part.parentUnId = "{11111111-1111-1111-1111-111111111111}-{00000000-0000-0000-0000-000000000000}";
    part.sections = {{HostLibrary::FourCC("MESH"), 0, mesh}};
    const auto folder = env.root / "pecas";
    Host::Fixture::WritePart(folder, u"pendente", part);
    ASSERT_EQ(HostAddLibrary(IO::Location(folder)), NoError);
    API_LibPart found{};
    std::copy(part.name.begin(), part.name.end(), found.docu_UName);
    ASSERT_EQ(HostSearchLibraryPart(found), NoError);
    HostFreeLocation(found.location);

    Host::Fixture::AddStorey(0, 0.0, "Terreo");
    Host::Fixture::ElementSpec spec;
    spec.type = API_LampID;
    API_Element element;
    API_ObjectType object;
    object.libInd = found.index;
    object.x = 5.0;
    object.level = 2.5;
    ElementFields::SetObject(element, object);
    spec.fields = element.fields;
    ElementMesh read;
    ASSERT_EQ(ReadElementMesh(Host::Fixture::AddElement(spec), read, nullptr), NoError);
    EXPECT_EQ(read.points.size(), 4u);
    EXPECT_EQ(read.polygons.size(), 4u);
    EXPECT_NEAR(read.points[1].x, 6.0, 1e-12);
    EXPECT_NEAR(read.points[3].z, 3.5, 1e-12);

    // A part without a mesh gives a lamp without geometry.
    spec.fields["libInd"] = 0;
    EXPECT_EQ(ReadElementMesh(Host::Fixture::AddElement(spec), read, nullptr), APIERR_NO3D);
}
