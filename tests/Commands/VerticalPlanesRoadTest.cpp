// The section plane and the walls of an interior elevation in a building of two storeys with furniture: only what
// the view sees is calculated, no point lies inside a solid, and the wall summaries stand clear of each other.

#include "AddOn/CommandFunctions.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Scene/SceneProject.hpp"
#include "project/Project.hpp"

#include "api/Windows.hpp"

#include <cstdio>
#include <optional>

namespace K = Kandelor;

namespace {

using SceneTest::Rect;

struct PlaneLine {
    double ev = 0.0, min = 0.0, max = 0.0, u0 = 0.0;
    int points = 0;
};

// "<name...>: Ev 123 lx, Ev min 45 lx, Ev max 678 lx, U0 0.36 (120 pontos)..." of a plane whose name starts so.
std::optional<PlaneLine> ReadPlaneLine(const std::string& line, const std::string& name) {
    const std::size_t colon = line.find(": Ev ");
    if (line.rfind(name, 0) != 0 || colon == std::string::npos || line.find(':') != colon)
        return std::nullopt;
    PlaneLine p;
    if (std::sscanf(line.c_str() + colon, ": Ev %lf lx, Ev min %lf lx, Ev max %lf lx, U0 %lf (%d pontos", &p.ev, &p.min,
                    &p.max, &p.u0, &p.points) != 5)
        return std::nullopt;
    return p;
}

// The ground floor's "Sala", an L of 4 x 4 m whose west side steps in by 1 m at y = 2 (two walls face west), 2.8 m
// high between white walls, floor and ceiling; above it, on the storey at 3 m, the "Escritorio" of the same outline.
// A downlight over each. The tests add a table or a cabinet.
class VerticalPlanesRoadTest : public CommandsTest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        StartCalculationProject();
        Host::Fixture::AddStorey(1, 3.0, "Superior");
        // One bounce off white surfaces: the wall and plane above the downlights get light, so only a point inside
        // a solid reads 0 lx.
        UseQuickEngine(1);
        Host::Value white = Host::Value::MakeObject();
        white["surfaceRGB"] = SceneTest::Array({0.9, 0.9, 0.9});
        white["transparency"] = 0;
        white["diffuse"] = 100;
        const API_AttributeIndex surface = Host::Fixture::AddAttribute(API_MaterialID, "Branco", white);
        const std::vector<std::pair<double, double>> outline = {{0, 0}, {4, 0}, {4, 4}, {1, 4}, {1, 2}, {0, 2}};
        SceneTest::AddZone("Sala", {outline}, 2.8, 0);
        SceneTest::AddZone("Escritorio", {outline}, 2.8, 1);
        SceneTest::AddWall(-0.1, -0.2, -0.1, 2.1, 0.2, 2.8, surface);
        SceneTest::AddWall(0.9, 1.9, 0.9, 4.2, 0.2, 2.8, surface);
        SceneTest::AddSlab(Rect(-0.2, -0.2, 4.2, 4.2), -0.2, 0.2, surface);
        SceneTest::AddSlab(Rect(-0.2, -0.2, 4.2, 4.2), 2.8, 0.2, surface);
        auto parameters = SceneTest::LuminaireParameters("cu-3.ies");
        SceneTest::PlaceWithParameters(parameters, 2.0, 2.0, 2.6, 0);
        SceneTest::PlaceWithParameters(parameters, 2.0, 2.0, 2.6, 1);
    }
    // A view marker on the storey and its database, made the active window.
    static std::int32_t View(API_WindowTypeID type, const char* name, std::vector<std::pair<double, double>> line,
                             std::vector<std::pair<double, double>> depth, std::int16_t storey) {
        const std::int32_t id =
            SceneTest::AddView(type, name, SceneTest::Points(line), SceneTest::Points(depth), {}, storey);
        if (type == APIWind_InteriorElevationID)
            SceneTest::AddOwnSegment(id);
        Host::Fixture::SetCurrentWindow(type, id);
        return id;
    }
    static void Run(void (*command)()) {
        Answer(R"({"dialogs": [{"dialog": 32620, "actions": [{"item": 12, "check": false}, {"press": 34}]}]})");
        command();
    }
    static std::string Joined() {
        std::string all;
        for (const std::string& line : Lines())
            all += line + "\n";
        return all;
    }
    // "N ponto(s) dentro de pilares, ..." of the log: N, or -1 without the line.
    static long SolidPoints() {
        for (const std::string& line : Lines())
            if (line.find(" ponto(s) dentro de pilares, paredes e corpos fechados, ou junto a suas faces, deixado(s) "
                          "fora do calculo") != std::string::npos)
                return std::stol(line);
        return -1;
    }
    static std::vector<PlaneLine> PlaneLines(const std::string& name) {
        std::vector<PlaneLine> found;
        for (const std::string& line : Lines())
            if (auto p = ReadPlaneLine(line, name))
                found.push_back(*p);
        return found;
    }
    // The summary texts drawn in the active window: bottom, top (model metres at the drawing scale) and text.
    struct Block {
        double bottom = 0.0, top = 0.0;
        std::string text;
    };
    static std::vector<Block> SummaryBlocks(const std::string& part, double scale) {
        std::vector<Block> blocks;
        std::vector<API_Guid> guids;
        HostGetElementList(API_TextID, &guids);
        for (const API_Guid& guid : guids) {
            API_Element element;
            element.header.guid = guid;
            API_ElementMemo memo;
            if (HostGetElement(&element) != NoError ||
                HostGetElementMemo(guid, &memo, APIMemoMask_Paragraphs) != NoError)
                continue;
            const std::string text = GS::Utf16ToUtf8(ElementFields::GetParagraphs(memo.parts).text);
            HostDisposeElementMemo(&memo);
            const API_TextType t = ElementFields::GetText(element);
            if (text.find(part) != std::string::npos)
                blocks.push_back({t.y, t.y + t.height * scale / 1000.0, text});
        }
        return blocks;
    }
};

TEST_F(VerticalPlanesRoadTest, WallsOfTheElevationsStoreyOnlyWithoutPointsInFurnitureAndSummariesApart) {
    SceneTest::AddBoxObject(1.3, 3.3, 0.0, 0.6); // a cabinet against the north-west wall (x = 1)
    // Seen from inside the Sala, looking west at its two west walls.
    View(APIWind_InteriorElevationID, "Sala - paredes oeste", {{3.5, 4}, {3.5, 0}}, {{-0.1, 4}, {-0.1, 0}}, 0);
    Run(K::Commands::CalculateInteriorElevationWalls);
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    for (const std::string& line : Lines())
        EXPECT_EQ(line.rfind("Escritorio", 0), std::string::npos)
            << "the upper storey's walls are not in sight: " << line;
    const std::vector<PlaneLine> walls = PlaneLines("Sala - parede ");
    ASSERT_EQ(walls.size(), 2u) << Joined();
    for (const PlaneLine& wall : walls)
        EXPECT_GE(wall.min, 1.0) << "no point inside the cabinet reads 0 lx\n" << Joined();
    // The cabinet covers 0.6 m x 0.6 m of the 2 m x 2.8 m wall at x = 1, and keeps the points off by the wall
    // offset (less 5 mm) beside and above it.
    const int full = std::max(walls[0].points, walls[1].points); // the wall at x = 0, with nothing before it
    const int before = std::min(walls[0].points, walls[1].points);
    EXPECT_NEAR(1.0 - double(before) / double(full), (0.6 + 2 * 0.045) * (0.6 + 0.045) / (2.0 * 2.8), 0.03) << Joined();
    EXPECT_EQ(SolidPoints(), full - before) << Joined(); // the two walls are as long

    // Each wall's summary (title and verdict) stands clear of the next one above it.
    std::int32_t scale = 0;
    ASSERT_EQ(HostGetDrawingScale(&scale), NoError);
    std::vector<Block> blocks = SummaryBlocks("parede vista", double(scale));
    ASSERT_EQ(blocks.size(), 2u);
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.bottom < b.bottom; });
    EXPECT_GE(blocks[1].bottom, blocks[0].top) << blocks[0].text << "\n  under\n" << blocks[1].text;

    // The same line seen from the upper storey's marker: the Escritorio only.
    Host::Fixture::ClearReport();
    View(APIWind_InteriorElevationID, "Escritorio - paredes oeste", {{3.5, 4}, {3.5, 0}}, {{-0.1, 4}, {-0.1, 0}}, 1);
    Run(K::Commands::CalculateInteriorElevationWalls);
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    EXPECT_EQ(PlaneLines("Escritorio - parede ").size(), 2u) << Joined();
    EXPECT_TRUE(PlaneLines("Sala - parede ").empty());
}

// A section through the meeting table: the points inside the 0.75 m box are left out, as the work plane leaves out
// those inside a column, so Ev min and U0 are the room's and not the inside of the table's.
TEST_F(VerticalPlanesRoadTest, SectionPlaneLeavesOutThePointsInsideTheTable) {
    View(APIWind_SectionID, "Corte A", {{-1, 1.5}, {5, 1.5}}, {{-1, 5}, {5, 5}}, 0);
    Run(K::Commands::CalculateSectionPlane);
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    const std::vector<PlaneLine> without = PlaneLines("Sala");
    ASSERT_EQ(without.size(), 1u);
    EXPECT_EQ(SolidPoints(), -1) << Joined(); // the walls and slabs around the Zone take none of its points

    Host::Fixture::ClearReport();
    SceneTest::AddBoxObject(2.0, 1.5, 0.0, 0.75);
    View(APIWind_SectionID, "Corte B", {{-1, 1.5}, {5, 1.5}}, {{-1, 5}, {5, 5}}, 0);
    Run(K::Commands::CalculateSectionPlane);
    ASSERT_TRUE(Alerts().empty()) << Alerts().front();
    const std::vector<PlaneLine> with = PlaneLines("Sala");
    ASSERT_EQ(with.size(), 1u);
    EXPECT_GE(with[0].min, 1.0) << Joined();
    // The box spans 0.75 m of the line and stands 0.75 m high, the points kept off it by the wall offset (less
    // 5 mm): about 0.67 m2 of a 4 x 2.8 m plane.
    const double share = 1.0 - double(with[0].points) / double(without[0].points);
    EXPECT_NEAR(share, (0.75 + 2 * 0.045) * (0.75 + 0.045) / (4.0 * 2.8), 0.03)
        << with[0].points << " of " << without[0].points;
    EXPECT_EQ(SolidPoints(), without[0].points - with[0].points) << Joined();
}

} // namespace
