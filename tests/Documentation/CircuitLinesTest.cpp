/*
 * Checks how circuit indication lines are laid out: within each circuit the luminaires are joined
 * by a spanning tree of chords, each switch key is joined to a luminaire of its circuit, and each
 * chord becomes a circular arc whose rise is limited to a share of the chord. It also checks that
 * the line settings are written as keyed text and read back, with out-of-range values clamped and
 * bad headers refused.
 */
#include "Documentation/CircuitLines.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace Kandelor::Commands;
using Kandelor::Simulation::Point2D;

namespace {

// Builds a luminaire row from its points and circuit name; more than one point makes a linear
// luminaire.
CircuitLuminaire At(std::vector<Point2D> points, const std::string& circuit) {
    CircuitLuminaire row;
    row.points = std::move(points);
    row.circuit = circuit;
    return row;
}

// Compares both chord ends within 1e-12.
void ExpectChord(const IndicationChord& c, Point2D from, Point2D to) {
    EXPECT_NEAR(c.from.x, from.x, 1e-12);
    EXPECT_NEAR(c.from.y, from.y, 1e-12);
    EXPECT_NEAR(c.to.x, to.x, 1e-12);
    EXPECT_NEAR(c.to.y, to.y, 1e-12);
}

} // namespace

TEST(IndicationChords, SpanningTreePerCircuitAndSwitchKeys) {
    CircuitAssignments a;
    // Circuit names are trimmed, so " b" joins "b"; the row with no points and the blank circuit "
    // " get no chord.
    a.luminaires = {At({{0, 0}}, "a"), At({{1, 0}}, "a"), At({{3, 0}}, "a"),
                    // a linear luminaire is reached at its nearer end
                    At({{10, 5}, {14, 5}}, " b"), At({{15, 5}}, "b"), At({}, "b"), At({{0, 9}}, "  ")};
    CircuitSwitch s;
    s.position = {16, 0};
    s.plate.iTypePlate = 3;
    s.plate.modules[0] = {4, "a", ""};
    s.plate.modules[1] = {4, "b", ""};
    s.plate.modules[2] = {4, "nenhuma", ""};
    a.switches = {s};

    const IndicationChords chords = CircuitChords(a);
    ASSERT_EQ(chords.luminaireChords.size(), 3u);
    ExpectChord(chords.luminaireChords[0], {0, 0}, {1, 0});
    ExpectChord(chords.luminaireChords[1], {1, 0}, {3, 0});
    // (14, 5) lies 1 from (15, 5) while (10, 5) lies 5 away, so the linear luminaire is joined at
    // that end.
    ExpectChord(chords.luminaireChords[2], {14, 5}, {15, 5});
    ASSERT_EQ(chords.switchChords.size(), 2u); // no chord for a circuit without luminaires
    // From the switch at (16, 0), key "a" reaches (3, 0), the nearest of its luminaires at 13, and
    // key "b" reaches (15, 5) at about 5.10 rather than (14, 5) at about 5.39.
    ExpectChord(chords.switchChords[0], {16, 0}, {3, 0});
    ExpectChord(chords.switchChords[1], {16, 0}, {15, 5});

    // Equal distances: the earlier row is joined first.
    CircuitAssignments tie;
    // From (0, 0) both other rows lie 2 away, and the earlier row (0, 2) is chosen.
    tie.luminaires = {At({{0, 0}}, "a"), At({{0, 2}}, "a"), At({{2, 0}}, "a")};
    const IndicationChords t = CircuitChords(tie);
    ASSERT_EQ(t.luminaireChords.size(), 2u);
    ExpectChord(t.luminaireChords[0], {0, 0}, {0, 2});
}

TEST(IndicationArcs, ArcThroughChordAndItsRise) {
    struct Case {
        Point2D from, to;
        double rise, radius;
    };
    // The radius follows R = (L²/4 + h²) / (2h) for chord length L and rise h: L = 1 and h = 0.1
    // give 0.26 / 0.2 = 1.3; a rise of 2 is cut to 0.4 * 1 = 0.4; the last chord has L = 5, so
    // L²/4 = 6.25.
    const std::vector<Case> cases = {
        {{0, 0}, {1, 0}, 0.15, (0.25 + 0.0225) / 0.3},
        {{0, 0}, {1, 0}, 2.0, (0.25 + 0.16) / 0.8}, // limited to 40 % of the chord
        {{0, 0}, {1, 0}, 0.1, 1.3},
        {{2, 3}, {-1, 7}, 0.3, (6.25 + 0.09) / 0.6},
    };
    for (const Case& c : cases) {
        const CircuitArc arc = ArcFromChord({c.from, c.to}, c.rise);
        EXPECT_NEAR(arc.radius, c.radius, 1e-9);
        EXPECT_LE(arc.beginAngle, arc.endAngle);
        // Both ends on the circle, at the arc's begin and end angles.
        EXPECT_NEAR(arc.centre.x + arc.radius * std::cos(arc.beginAngle), c.from.x, 1e-9);
        EXPECT_NEAR(arc.centre.y + arc.radius * std::sin(arc.beginAngle), c.from.y, 1e-9);
        EXPECT_NEAR(arc.centre.x + arc.radius * std::cos(arc.endAngle), c.to.x, 1e-9);
        EXPECT_NEAR(arc.centre.y + arc.radius * std::sin(arc.endAngle), c.to.y, 1e-9);
        // Its middle lies the (limited) rise from the chord's midpoint.
        const double mid = (arc.beginAngle + arc.endAngle) / 2.0;
        const double L = std::hypot(c.to.x - c.from.x, c.to.y - c.from.y);
        const double h = std::min(c.rise, 0.4 * L);
        EXPECT_NEAR(std::hypot(arc.centre.x + arc.radius * std::cos(mid) - (c.from.x + c.to.x) / 2,
                               arc.centre.y + arc.radius * std::sin(mid) - (c.from.y + c.to.y) / 2),
                    h, 1e-9);
    }
    const CircuitArc arc = ArcFromChord({{0, 0}, {1, 0}}, 0.1);
    // The centre sits R - h = 1.2 from the chord's midpoint, on the side away from the arc's
    // middle, which lies at (0.5, -0.1).
    EXPECT_NEAR(arc.centre.x, 0.5, 1e-12);
    EXPECT_NEAR(arc.centre.y, 1.2, 1e-12);
    const double mid = (arc.beginAngle + arc.endAngle) / 2.0;
    EXPECT_NEAR(arc.centre.y + arc.radius * std::sin(mid), -0.1, 1e-12); // passes (0.5, -0.1)
}

TEST(CircuitLineSettingsText, FormatParseAndClamp) {
    // Defaults are written one key per line, with the rise in whole millimetres: 0.15 m becomes
    // 150.
    EXPECT_EQ(FormatCircuitLineSettings({}),
              "KandelorCircuitLines 1\njoinLuminaires 1\njoinSwitches 1\narcRiseMm 150\nluminairePen 1\nswitchPen 1\n");
    CircuitLineSettings s;
    s.arcRise = 0.1234;
    s.joinSwitches = false;
    s.switchPen = 7;
    CircuitLineSettings back;
    ASSERT_TRUE(ParseCircuitLineSettings(FormatCircuitLineSettings(s), back));
    // 0.1234 m is written as 123 mm, so it reads back as 0.123.
    EXPECT_DOUBLE_EQ(back.arcRise, 0.123);
    EXPECT_FALSE(back.joinSwitches);
    EXPECT_EQ(back.switchPen, 7);

    struct Case {
        std::string text;
        bool ok;
        double rise;
        std::int32_t pen;
    };
    // A rise of 5 mm reads as 0.01 m and 3000 mm as 2.0 m; pens 0 and 999 become 1 and 255; a
    // number that cannot be read stops parsing and leaves the rest at defaults; unknown keys are
    // skipped and a repeated key keeps its last value; a wrong name, version or empty text fails
    // and leaves the defaults 0.15 and 1.
    const std::vector<Case> cases = {
        {"KandelorCircuitLines 1 arcRiseMm 5", true, 0.01, 1},
        {"KandelorCircuitLines 1\narcRiseMm 3000", true, 2.0, 1},
        {"KandelorCircuitLines 1 luminairePen 0", true, 0.15, 1},
        {"KandelorCircuitLines 1 luminairePen 999", true, 0.15, 255},
        {"KandelorCircuitLines 1 luminairePen 99999999999999999999", true, 0.15, 1}, // unreadable: stops
        {"KandelorCircuitLines 1 arcRiseMm 150.5 luminairePen 9", true, 0.15, 1},    // stops at ".5"
        {"KandelorCircuitLines 1 other 3 luminairePen 4 luminairePen 5", true, 0.15, 5},
        {"KandelorCircuitLines 2 luminairePen 9", false, 0.15, 1},
        {"Outro 1 luminairePen 9", false, 0.15, 1},
        {"", false, 0.15, 1},
    };
    for (const Case& c : cases) {
        CircuitLineSettings parsed;
        EXPECT_EQ(ParseCircuitLineSettings(c.text, parsed), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(parsed.arcRise, c.rise) << c.text;
        EXPECT_EQ(parsed.luminairePen, c.pen) << c.text;
    }
}
