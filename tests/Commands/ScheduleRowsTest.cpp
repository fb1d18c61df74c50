#include "Commands/ScheduleRows.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Photometry/PhotometryRange.hpp"
#include "Scene/SceneProject.hpp"
#include "Simulation/LuminairePlacement.hpp"

#include <cmath>
#include <functional>
#include <limits>

namespace K = Kandelor;
namespace S = Kandelor::Simulation;

namespace {

using ScheduleRowsTest = CommandsTest::HostTest;

S::Luminaire Luminaire(const std::string& ies, const std::string& name, double x, double y, double z) {
    S::Luminaire luminaire;
    luminaire.photometry = SceneTest::TestIes(ies);
    luminaire.displayName = name;
    luminaire.typeKey = name;
    luminaire.inputWatts = 20.0;
    luminaire.x = x;
    luminaire.y = y;
    luminaire.z = z;
    return luminaire;
}

TEST_F(ScheduleRowsTest, TypeCodesAreBijectiveBase26) {
    const std::pair<int, const char*> cases[] = {{0, "A"},    {25, "Z"},    {26, "AA"}, {27, "AB"},
                                                 {701, "ZZ"}, {702, "AAA"}, {-1, ""}};
    for (auto [index, code] : cases)
        EXPECT_EQ(K::Commands::ScheduleTypeCode(index), code) << index;
    EXPECT_EQ(K::Commands::JoinWithCommas({"A", "C", "AA"}), "A, C, AA");
}

TEST_F(ScheduleRowsTest, GroupsByPhotometryAndIdentityAndCountsStripsOncePerElement) {
    std::vector<S::Luminaire> luminaires;
    for (int i = 0; i < 3; ++i)
        luminaires.push_back(Luminaire("cu-3.ies", "Downlight", i, 0, 2.8));
    luminaires.push_back(Luminaire("cu-1.ies", "Downlight", 0, 1, 2.8)); // same identity, other photometry
    luminaires.back().dimming = 0.5;
    for (int i = 0; i < 5; ++i) { // one strip collected as five pieces of 1.2 m
        S::Luminaire piece = Luminaire("cu-3.ies", "Fita", i * 1.2, 2, 2.8);
        piece.pieceLength = 1.2;
        piece.guidText = "FITA-1";
        luminaires.push_back(piece);
    }
    const K::Commands::ScheduleGrouping grouping = K::Commands::GroupScheduleRows(luminaires);
    ASSERT_EQ(grouping.rows.size(), 3u);
    EXPECT_EQ(grouping.rows[0].code, "A");
    EXPECT_EQ(grouping.rows[0].count, 3);
    EXPECT_EQ(grouping.rows[1].code, "B");
    EXPECT_TRUE(grouping.rows[1].dimmed);
    EXPECT_NEAR(grouping.rows[1].totalFlux, 0.5 * grouping.rows[1].flux, 1e-9);
    const K::Commands::ScheduleRow& strip = grouping.rows[2];
    EXPECT_TRUE(strip.linear);
    EXPECT_EQ(strip.count, 1);
    EXPECT_NEAR(strip.metres, 6.0, 1e-12);
    EXPECT_EQ(grouping.pointCount, 4);
    EXPECT_EQ(grouping.rowOfLuminaire, (std::vector<std::int32_t>{0, 0, 0, 1, 2, 2, 2, 2, 2}));
    EXPECT_NEAR(grouping.totalPower, 3 * 20.0 + 0.5 * 20.0 + strip.totalPower, 1e-9);

    // A flux that cannot be computed stays out of every total.
    std::vector<S::Luminaire> unknown = {luminaires[0]};
    unknown[0].photometry.photometricType = 3;
    const K::Commands::ScheduleGrouping missing = K::Commands::GroupScheduleRows(unknown);
    EXPECT_FALSE(K::Commands::FluxKnown(missing.rows[0]));
    EXPECT_TRUE(missing.fluxMissing);
    EXPECT_EQ(missing.totalFlux, 0.0);

    // The schedule lists a part of negative light, which the calculation refuses: its count and power, and no flux,
    // also where its sum stays positive.
    std::vector<S::Luminaire> negative = {luminaires[0], luminaires[0]};
    negative[0].photometry.candelaMultiplier = -1.0;
    negative[1].typeKey = "Outra";
    negative[1].photometry.candela[0][1] = -1.0;
    ASSERT_GT(K::Photometry::TotalLuminousFlux(negative[1].photometry), 0.0);
    const K::Commands::ScheduleGrouping listed = K::Commands::GroupScheduleRows(negative);
    ASSERT_EQ(listed.rows.size(), 2u);
    for (const K::Commands::ScheduleRow& row : listed.rows) {
        EXPECT_FALSE(K::Commands::FluxKnown(row)) << row.code;
        EXPECT_EQ(row.count, 1) << row.code;
    }
    EXPECT_EQ(listed.pointCount, 2);
    EXPECT_EQ(listed.totalFlux, 0.0);
    EXPECT_NEAR(listed.totalPower, 40.0, 1e-9);
}

TEST_F(ScheduleRowsTest, ZoneTallyCountsEachLuminaireInTheFirstZoneOnly) {
    std::vector<S::Luminaire> luminaires = {Luminaire("cu-3.ies", "A", 1.0, 1.0, 2.8),
                                            Luminaire("cu-3.ies", "A", 3.0, 1.0, 2.8),
                                            Luminaire("cu-3.ies", "A", 9.0, 9.0, 2.8)};
    const K::Commands::ScheduleGrouping grouping = K::Commands::GroupScheduleRows(luminaires);
    S::Polygon2D room{{{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {}};
    S::Polygon2D overlapping{{{2, 0}, {6, 0}, {6, 2}, {2, 2}}, {}};
    std::vector<bool> taken(luminaires.size(), false);
    std::int32_t again = 0;
    const double top = S::PhotometricCentre(luminaires[0]).z;
    auto first = K::Commands::AssignLuminairesToZones(room, 0.0, top, grouping, luminaires, &taken, &again);
    auto second = K::Commands::AssignLuminairesToZones(overlapping, 0.0, top, grouping, luminaires, &taken, &again);
    EXPECT_EQ(first.count, 2);
    EXPECT_EQ(second.count, 0);
    EXPECT_EQ(again, 1);
    EXPECT_DOUBLE_EQ(first.area, 8.0);
    auto below = K::Commands::AssignLuminairesToZones(room, 0.0, top - 0.001, grouping, luminaires);
    EXPECT_EQ(below.count, 0); // the centre must lie between the two heights

    S::Polygon2D withHole{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{{1, 1}, {1, 2}, {2, 2}, {2, 1}}}};
    EXPECT_DOUBLE_EQ(S::PolygonAreaWithHoles(withHole), 15.0);
    EXPECT_DOUBLE_EQ(S::ShoelaceArea({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), -1.0);
}

// A cell shows a number only while its column holds it, and never more digits than a double carries: a value written
// whole over the row, or past its precision, reads "-" instead. Ordinary values keep their texts.
TEST_F(ScheduleRowsTest, ACellShowsANumberOnlyWhileItsColumnHoldsIt) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int decimals;
        double width; // mm
        const char* suffix;
        const char* cell;
    } cases[] = {
        {0.8, 2, 12, "", "0,80"},
        {1.5, 2, 12, "", "1,50"},        // a maintenance factor out of range, shown as written
        {-0.8, 2, 12, "", "-0,80"},      // and a negative one
        {9999.99, 2, 12, "", "9999,99"}, // seven characters fill the 9 mm a 12 mm column leaves its text
        {99999.99, 2, 12, "", "-"},
        {1e300, 2, 12, "", "-"},
        {1234.56, 2, 12, "", "1234,56"}, // a kilometre of strip in "Qtd."
        {2660.4, 0, 19, "/m", "2660/m"},
        {13348.2, 0, 19, "", "13348"},
        {1e13, 0, 19, "", "-"},
        {9999999999999.0, 0, 19, "", "9999999999999"},
        {99999999999.0, 0, 19, "/m", "99999999999/m"},
        {999999999999.0, 0, 19, "/m", "-"},
        {999999999999999.0, 0, 200, "", "999999999999999"}, // fifteen digits are the value's
        {1e15, 0, 200, "", "-"},                            // the sixteenth would be its rounding's
        {99999999999999.9, 1, 200, "", "99999999999999,9"},
        {99999999999999.96, 1, 200, "", "-"},
        {nan, 0, 200, "", "-"},
        {inf, 0, 200, "", "-"},
        {-inf, 1, 200, "", "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(K::Commands::ScheduleCell(c.value, c.decimals, c.width, c.suffix), c.cell)
            << c.value << " with " << c.decimals << " decimals in " << c.width << " mm";
}

// What the schedule cannot show of a row reads "-" and stays out of its totals and of the rooms' flux and power,
// counted: a light beyond what the calculation accepts, a flux or a power wider than their columns, a power not given
// (also a negative one, which would otherwise lower the totals).
TEST_F(ScheduleRowsTest, ARowReadAsADashStaysOutOfTheTotalsAndTheRooms) {
    S::Luminaire ordinary = Luminaire("cu-3.ies", "Comum", 1.0, 1.0, 2.8);
    const double flux = K::Photometry::TotalLuminousFlux(ordinary.photometry);
    ASSERT_GT(flux, 1000.0);
    const auto typed = [&](const char* name, const std::function<void(S::Luminaire&)>& change) {
        S::Luminaire luminaire = ordinary;
        luminaire.displayName = luminaire.typeKey = name;
        change(luminaire);
        return luminaire;
    };
    std::vector<S::Luminaire> luminaires = {
        ordinary,
        typed("Alem do limite", [](S::Luminaire& l) { l.photometry.candelaMultiplier = 1e30; }),
        // Within the calculation's bound, but a flux of 1e20 lm: no column shows it.
        typed("Fluxo largo", [](S::Luminaire& l) { l.photometry.candelaMultiplier = 1e16; }),
        typed("Potencia larga", [](S::Luminaire& l) { l.inputWatts = 1e300; }),
        typed("Potencia negativa", [](S::Luminaire& l) { l.inputWatts = -50.0; }),
        typed("Potencia nan", [](S::Luminaire& l) { l.inputWatts = std::numeric_limits<double>::quiet_NaN(); }),
    };
    luminaires.push_back(luminaires[1]); // two luminaires of the type beyond the bound
    ASSERT_TRUE(
        K::Photometry::PhotometryLightProblem(luminaires[2].photometry, K::Photometry::kContractFieldNames).empty());
    const K::Commands::ScheduleGrouping grouping = K::Commands::GroupScheduleRows(luminaires);
    ASSERT_EQ(grouping.rows.size(), 6u);
    const auto& rows = grouping.rows;
    EXPECT_TRUE(K::Commands::FluxCounted(rows[0]));
    EXPECT_TRUE(K::Commands::PowerCounted(rows[0]));
    EXPECT_FALSE(K::Commands::FluxKnown(rows[1]));
    EXPECT_TRUE(K::Commands::FluxKnown(rows[2]));
    EXPECT_FALSE(K::Commands::FluxShown(rows[2]));
    for (std::size_t r = 3; r < 6; ++r) {
        EXPECT_TRUE(K::Commands::FluxCounted(rows[r])) << rows[r].model;
        EXPECT_FALSE(K::Commands::PowerShown(rows[r])) << rows[r].model;
    }
    EXPECT_NEAR(grouping.totalFlux, 4 * flux, 1e-9 * flux);
    EXPECT_NEAR(grouping.totalPower, 4 * 20.0, 1e-9); // the light refused or too wide keeps its power
    EXPECT_EQ(grouping.fluxLeftOut, 3);               // two beyond the bound, one too wide
    EXPECT_EQ(grouping.powerLeftOut, 3);              // too wide, negative, not a number
    EXPECT_TRUE(grouping.powerMissing);

    // The rooms take the same rows: all of them lie in one.
    const S::Polygon2D room{{{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {}};
    const auto tally = K::Commands::AssignLuminairesToZones(room, 0.0, 3.0, grouping, luminaires);
    EXPECT_EQ(tally.count, 7);
    EXPECT_NEAR(tally.flux, grouping.totalFlux, 1e-9 * flux);
    EXPECT_NEAR(tally.power, grouping.totalPower, 1e-9);

    // The values given but too wide are named with their type and value; the refused light is named where the
    // luminaires are read.
    EXPECT_EQ(
        K::Commands::UnshownValueLines(grouping, true),
        (std::vector<std::string>{"tipo C (Fluxo largo): a coluna de fluxo nao comporta 1.33e+20 lm e mostra \"-\"",
                                  "tipo D (Potencia larga): a coluna de potencia nao comporta 1e+300 W e mostra "
                                  "\"-\""}));
}

} // namespace
