#include "Commands/ScheduleRows.hpp"
#include "Commands/CommandsTestSupport.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Scene/SceneProject.hpp"
#include "Simulation/LuminairePlacement.hpp"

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

} // namespace
