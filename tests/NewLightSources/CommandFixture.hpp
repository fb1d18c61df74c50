/*
 * Shared fixture and helpers for the light-source command tests: each test starts from a project
 * with two storeys and one source Object part whose index is kept in `sourcePart`. `PlaceObject`
 * places that part with a box body, `Answers` scripts the host's dialogs and file choices before a
 * command runs, and `Lines` reads the report back. The photometry helpers compare what a part's
 * contract stores with what the IES file itself gives.
 */
#pragma once
// A project for the light-source commands: a storey, a library folder, a source Object part, placed objects with a
// body of their own, scripted answers, and the report lines read back.

#include "LibraryParts/LibraryPartWriter.hpp"
#include "LibraryParts/LibraryTestFixture.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "LightSources/AddIesDialog.hpp"
#include "LightSources/IesFileChoice.hpp"
#include "Photometry/ContractReader.hpp"
#include "Photometry/IesPhotometry.hpp"

#include "api/ElementFields.hpp"
#include "api/LibraryParts.hpp"
#include "project/Json.hpp"
#include "testing/AddOnFixture.hpp"

#include <string>
#include <vector>

namespace NewLightSourcesTest {

// Path of a test IES file under the test data directory macro; the file need not exist.
inline std::string TestIes(const std::string& name) {
    return std::string(SOLVANE_TESTDATA_DIR) + "/ies-external/" + name;
}

// A test IES file as the add-on reads it.
inline Kandelor::Photometry::IesPhotometry ReadTestIes(const std::string& name) {
    // Parsing runs only if the read succeeds; on either failure a non-fatal failure is recorded
    // and the default or partly filled photometry is still returned.
    std::string bytes;
    Kandelor::Photometry::IesPhotometry photometry;
    if (!Kandelor::Commands::ReadWholeFile(IO::Location(TestIes(name)), bytes) ||
        !Kandelor::Photometry::ReadIesText(bytes, photometry).ok)
        ADD_FAILURE() << "cannot read " << name;
    return photometry;
}

// A part's contract gives the file's photometry back: the flux within 0.1 % and the candela table.
inline void ExpectSamePhotometry(const Kandelor::Photometry::IesPhotometry& stored,
                                 const Kandelor::Photometry::IesPhotometry& original) {
    // The flux tolerance is relative, 0.1 % of the original: for 1000 lm the stored flux may
    // differ by up to 1 lm.
    const double flux = Kandelor::Photometry::TotalLuminousFlux(original);
    EXPECT_NEAR(Kandelor::Photometry::TotalLuminousFlux(stored), flux, flux * 0.001);
    // This and the ASSERT_NEAR below return from this helper at the first mismatch, so only the
    // first differing candela value is reported.
    ASSERT_EQ(stored.candela.size(), original.candela.size());
    for (std::size_t h = 0; h < stored.candela.size(); ++h)
        for (std::size_t v = 0; v < stored.candela[h].size(); ++v)
            ASSERT_NEAR(stored.candela[h][v] * stored.candelaMultiplier,
                        original.candela[h][v] * original.candelaMultiplier, 1e-6);
}

// A body 0.2 x 0.2 x 0.1 m standing on the element's origin, in the host's "mesh3d" form.
inline Host::Value BoxMesh(double sx = 0.2, double sy = 0.2, double sz = 0.1) {
    Host::Value mesh = Host::Value::MakeObject();
    // Bit 0 of i picks the x side, bit 1 the y side and bit 2 the height, 0 or sz. For example, i
    // = 5 (binary 101) gives (+sx/2, -sy/2, sz).
    for (int i = 0; i < 8; ++i)
        mesh["vertices"].Push(Host::Value(Host::Value::Array{
            (i & 1) ? sx / 2 : -sx / 2, ((i >> 1) & 1) ? sy / 2 : -sy / 2, ((i >> 2) & 1) ? sz : 0.0}));
    // Bottom, top, then the -y, +y, -x and +x sides; each quad's winding gives an outward-pointing
    // normal, such as -z for the bottom {0, 2, 3, 1}.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        Host::Value p = Host::Value::MakeObject();
        // Each polygon has one loop of four vertex indices into "vertices", with no holes.
        p["loops"] = Host::Value(Host::Value::Array{Host::Value(Host::Value::Array{q[0], q[1], q[2], q[3]})});
        mesh["polygons"].Push(p);
    }
    return mesh;
}

class CommandTest : public Kandelor::Testing::LibraryTest {
protected:
    void SetUp() override {
        // The base setup runs first, so the storeys and the source part are added to the host
        // state it prepares.
        LibraryTest::SetUp();
        // Remembered dialog values would otherwise carry over from an earlier test into this one's
        // dialogs.
        Kandelor::Commands::AddIesDialog::ForgetRememberedValues();
        Host::Fixture::AddStorey(0, 0.0, "Terreo");
        // Storey index 1 sits at 3.0, one storey above index 0 at 0.0.
        Host::Fixture::AddStorey(1, 3.0, "Superior");
        Kandelor::Archicad::LibraryPartDefinition source;
        source.name = GS::UniString("Downlight");
        source.script3D = "BLOCK 0.2, 0.2, 0.1\r\n";
        // This fills sourcePart with the new part's index; if creation fails, ASSERT_EQ ends the
        // setup and the test does not go on.
        ASSERT_EQ(Kandelor::Archicad::CreateLibraryPart(source, sourcePart), NoError);
    }

    // Places an instance of the source part and returns its guid; the default level is 2.7 on
    // storey 0.
    API_Guid PlaceObject(API_ElemTypeID type, double x, double y, double level = 2.7, double angle = 0,
                         bool mirrored = false, std::int16_t storey = 0, API_AttributeIndex layer = 0) {
        Host::Fixture::ElementSpec spec;
        spec.type = type;
        spec.storey = storey;
        spec.layer = layer;
        API_Element element;
        API_ObjectType object;
        object.libInd = sourcePart;
        object.x = x, object.y = y, object.level = level, object.angle = angle, object.mirrored = mirrored;
        ElementFields::SetObject(element, object);
        spec.fields = element.fields;
        // The box body is set on the element itself, beside the fields copied from the object.
        spec.fields["mesh3d"] = BoxMesh();
        return Host::Fixture::AddElement(spec);
    }

    void Answers(const std::string& json) {
        std::string error;
        // A failed ASSERT here ends only this helper, not the calling test, which then runs with
        // no scripted answers.
        ASSERT_TRUE(Host::Fixture::SetAnswers(json, error)) << error;
    }

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const auto& line : Host::Fixture::ReportLines())
            lines.push_back((line.alert ? "! " : "") + line.text);
        return lines;
    }

    // The project's elements as stored (the selection and the library list left out).
    static std::string ElementsState() {
        Host::Value project;
        std::string error;
        // On a parse failure the error text is returned in place of the state, so a comparison of
        // two states fails and shows that text.
        if (!Host::Json::Read(Host::Fixture::ProjectJson(), project, error))
            return error;
        return Host::Json::Write(project["elements"]) + Host::Json::Write(project["attributes"]);
    }

    // The contract of a part's defaults, read back into a photometry.
    static bool ReadPartPhotometry(std::int32_t part, Kandelor::Photometry::IesPhotometry& photometry,
                                   std::vector<Kandelor::Photometry::ContractParameter>* parameters = nullptr) {
        // The two values the host call fills in here are not used.
        double a = 0, b = 0;
        API_AddParType** list = nullptr;
        if (HostGetLibraryPartParams(part, &a, &b, &list) != NoError)
            return false;
        // The contract is converted into its own value before the host list is disposed on the
        // next line.
        const auto contract = Kandelor::Archicad::FromAddPars(list);
        HostDisposeAddPars(&list);
        if (parameters)
            *parameters = contract;
        // False both when the host cannot give the part's parameters and when the contract does
        // not parse as photometry.
        return Kandelor::Photometry::ReadContractParameters(contract, photometry).ok;
    }

    // Index of the part created in SetUp; objects that use it are the test's own placed objects,
    // not command results.
    std::int32_t sourcePart = 0;
};

} // namespace NewLightSourcesTest
