/*
 * Exercises the circuit model for luminaires and switches: natural ordering and trimming of
 * circuit names, the slot layout each box size and plate type offers, and reshaping a selected
 * switch's plate when keys are added or removed. Refusals must leave every switch unchanged. It
 * also covers assigning a circuit to selected luminaire rows, summarizing circuits across
 * luminaires and switch keys, and suggesting the next circuit name. Helpers build keys, plates and
 * rows so each test states only the slots and circuits it needs.
 */
#include "Documentation/CircuitModel.hpp"

#include <gtest/gtest.h>

using namespace Kandelor::Commands;

namespace {

// A module of type 4 with a circuit and an optional power; this file uses it as a switch key.
SwitchModule Key(const std::string& circuit, const std::string& power = "") {
    return {4, circuit, power};
}

// Places each given module at its slot index; slots not listed keep their default module.
SwitchPlate Plate(std::int32_t box, std::int32_t type, std::vector<std::pair<int, SwitchModule>> modules) {
    SwitchPlate plate;
    plate.iBoxSize = box;
    plate.iTypePlate = type;
    for (auto& [slot, module] : modules) {
        plate.modules[slot] = module;
    }
    return plate;
}

// Only selected switches are touched by the add and remove calls.
CircuitSwitch Selected(SwitchPlate plate) {
    CircuitSwitch row;
    row.plate = std::move(plate);
    row.selected = true;
    return row;
}

// The row sits at the origin; hasCircuitParameter false marks a row whose circuit is never
// changed.
CircuitLuminaire Luminaire(const std::string& circuit, bool selected, bool hasParameter = true) {
    CircuitLuminaire row;
    row.points = {{0, 0}};
    row.circuit = circuit;
    row.selected = selected;
    row.hasCircuitParameter = hasParameter;
    return row;
}

} // namespace

TEST(CircuitNames, NaturalOrderTable) {
    struct Case {
        std::string a, b;
        bool less;
    };
    // Runs of digits compare by value: c2 precedes c10, c007 precedes c8, and a01 and a1 are equal
    // so neither is less; the empty name precedes any other, a prefix precedes its extension, and
    // Z precedes a.
    const std::vector<Case> cases = {
        {"c2", "c10", true},   {"c10", "c2", false},    {"a9", "a10", true},      {"a01", "a1", false},
        {"a1", "a01", false},  {"", "x", true},         {"x", "", false},         {"Z", "a", true},
        {"x1y", "x01z", true}, {"\xC3\xA1", "a", true}, {"a", "\xC3\xA1", false}, {"a", "ab", true},
        {"b2", "b2", false},   {"c007", "c8", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
    }
    // Spaces, tabs, carriage returns and line feeds are trimmed from both ends.
    EXPECT_EQ(TrimSpaces(" \t b \r\n"), "b");
}

TEST(SwitchPlates, SlotsAndPlateForModules) {
    // Box 1 type 3 gives one row of slots 0..2; box 2 gives two rows whose slots are 0, 1 and 3,
    // 4; box 1 type 4 offers one slot and type 0 none.
    EXPECT_EQ(SwitchModuleSlots(1, 3), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(SwitchModuleSlots(2, 2), (std::vector<std::int32_t>{0, 1, 3, 4}));
    EXPECT_EQ(SwitchModuleSlots(2, 5), (std::vector<std::int32_t>{0, 1, 3, 4}));
    EXPECT_EQ(SwitchModuleSlots(1, 4), (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(SwitchModuleSlots(1, 0).empty());
    EXPECT_EQ(SwitchModuleSlots(3, 9).size(), 3u); // one row, clamped to three

    // Every box and plate type gives a plate that offers at least n positions, and two rows never shrink to one.
    for (std::int32_t box : {0, 1, 2, 3}) {
        for (std::int32_t type : {0, 1, 2, 3, 4, 5}) {
            for (std::int32_t n = 0; n <= 6; ++n) {
                const PlateShape s = PlateForModules(box, type, n);
                EXPECT_GE(SwitchModuleSlots(s.boxSize, s.plateType).size(), std::size_t(n))
                    << box << " " << type << " " << n;
                if (box == 2) {
                    EXPECT_EQ(s.boxSize, 2);
                }
            }
        }
    }
}

TEST(SwitchPlates, AddingAndRemovingKeysRebuildsThePlate) {
    // One row of three keys gains a fourth: two rows of two.
    CircuitAssignments a;
    // Four keys exceed one row of three, so the plate becomes box 2 type 2 and the keys move to
    // slots 0, 1, 3 and 4, while slots 2 and 5 get type 1 modules.
    a.switches = {Selected(Plate(1, 3, {{0, Key("a")}, {1, Key("b")}, {2, Key("c")}}))};
    std::int32_t count = 0;
    std::string message;
    ASSERT_TRUE(AddCircuitToSelectedSwitches(a, "d", count, message));
    EXPECT_EQ(count, 1);
    const SwitchPlate& p = a.switches[0].plate;
    EXPECT_EQ(p.iBoxSize, 2);
    EXPECT_EQ(p.iTypePlate, 2);
    EXPECT_EQ(p.modules[0].circuit, "a");
    EXPECT_EQ(p.modules[1].circuit, "b");
    EXPECT_EQ(p.modules[3].circuit, "c");
    EXPECT_EQ(p.modules[4].circuit, "d");
    EXPECT_EQ(p.modules[2].type, 1);
    EXPECT_EQ(p.modules[5].type, 1);
    EXPECT_TRUE(a.switches[0].changed);

    // Plate 4 with one key: 5 with a second, 3 with a third.
    CircuitAssignments b;
    // Plate type 4 offers a single slot, so a second key changes it to type 5 and a third to box 1
    // type 3.
    b.switches = {Selected(Plate(1, 4, {{0, Key("a")}}))};
    ASSERT_TRUE(AddCircuitToSelectedSwitches(b, "b", count, message));
    EXPECT_EQ(b.switches[0].plate.iTypePlate, 5);
    ASSERT_TRUE(AddCircuitToSelectedSwitches(b, "c", count, message));
    EXPECT_EQ(b.switches[0].plate.iBoxSize, 1);
    EXPECT_EQ(b.switches[0].plate.iTypePlate, 3);

    // Two rows of two keep two rows with one or two modules left.
    CircuitAssignments c;
    c.switches = {Selected(Plate(2, 2, {{0, Key("a")}, {1, Key("b")}, {3, Key("c")}}))};
    // With two modules left the plate keeps box 2 and drops to type 1; removing a circuit that no
    // switch has returns 0.
    EXPECT_EQ(RemoveCircuitFromSelectedSwitches(c, "c"), 1);
    EXPECT_EQ(c.switches[0].plate.iBoxSize, 2);
    EXPECT_EQ(c.switches[0].plate.iTypePlate, 1);
    EXPECT_EQ(RemoveCircuitFromSelectedSwitches(c, "zz"), 0);

    // Two keys of one circuit become one, with the later slot's power; an empty gap closes.
    CircuitAssignments d;
    // " a " trims to "a", so the two "a" keys merge keeping the later power 200W, the empty slot
    // closes, and with "b" added the two keys fit plate type 2.
    d.switches = {Selected(Plate(1, 3, {{0, Key("a", "100W")}, {1, SwitchModule{}}, {2, Key(" a ", "200W")}}))};
    ASSERT_TRUE(AddCircuitToSelectedSwitches(d, "b", count, message));
    EXPECT_EQ(d.switches[0].plate.iTypePlate, 2);
    EXPECT_EQ(d.switches[0].plate.modules[0].circuit, "a");
    EXPECT_EQ(d.switches[0].plate.modules[0].power, "200W");
    EXPECT_EQ(d.switches[0].plate.modules[1].circuit, "b");
}

TEST(SwitchPlates, RefusalsChangeNothing) {
    CircuitAssignments a;
    // Five keys plus one module of type 7 fill all six slots, so a seventh module cannot fit.
    SwitchPlate full = Plate(
        2, 3,
        {{0, Key("a")}, {1, Key("b")}, {2, Key("c")}, {3, Key("d")}, {4, Key("e")}, {5, SwitchModule{7, "", ""}}});
    CircuitSwitch other = Selected(Plate(1, 1, {{0, Key("x")}}));
    a.switches = {other, Selected(full)};
    const CircuitAssignments before = a;
    std::int32_t count = -1;
    std::string message;
    // The refusal is all or nothing: the first switch, which has room, is left unchanged and count
    // is reset to 0.
    EXPECT_FALSE(AddCircuitToSelectedSwitches(a, "f", count, message));
    EXPECT_EQ(message, "O interruptor comportaria 7 modulos, e a placa aceita no maximo 6.");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(a.switches[0].plate.iTypePlate, before.switches[0].plate.iTypePlate); // the first switch too
    EXPECT_FALSE(a.switches[0].changed);
    // Only the type 7 module is counted as other.
    EXPECT_EQ(OtherModuleCount(full), 1);

    // A name that is blank after trimming is refused.
    EXPECT_FALSE(AddCircuitToSelectedSwitches(a, "  ", count, message));
    EXPECT_EQ(message, "Escolha um circuito.");
}

TEST(CircuitRows, AssignSummarizeAndSuggest) {
    CircuitAssignments a;
    a.luminaires = {Luminaire("", true), Luminaire("", true, false), Luminaire("c10", false), Luminaire("c2", false)};
    // " b " is trimmed to "b"; of the two selected rows only the one with a circuit parameter
    // changes, so the count is 1, and a repeat with "b" finds nothing to change.
    EXPECT_EQ(AssignCircuitToSelected(a, " b "), 1);
    EXPECT_EQ(a.luminaires[0].circuit, "b");
    EXPECT_TRUE(a.luminaires[0].changed);
    EXPECT_FALSE(a.luminaires[1].changed); // no circuit parameter: never changed
    EXPECT_EQ(AssignCircuitToSelected(a, "b"), 0);

    a.switches = {Selected(Plate(1, 2, {{0, Key("b")}, {1, Key("c2")}}))};
    // Summaries are ordered naturally, b, c2, c10, and count both luminaires and switch keys per
    // circuit: b has one of each.
    const std::vector<CircuitSummary> rows = SummarizeCircuits(a);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "b");
    EXPECT_EQ(rows[0].luminaires, 1);
    EXPECT_EQ(rows[0].switches, 1);
    EXPECT_EQ(rows[1].name, "c2");
    EXPECT_EQ(rows[2].name, "c10");

    struct Case {
        std::vector<CircuitLuminaire> rows;
        std::string suggestion;
    };
    std::vector<CircuitLuminaire> allLetters;
    for (char c = 'a'; c <= 'z'; ++c) {
        allLetters.push_back(Luminaire(std::string(1, c), false));
    }
    allLetters.push_back(Luminaire("c1", false));
    // Only "x" in use gives "a"; selected rows all named "b" after trimming give "b"; selected "a"
    // and "b" give "c"; "a" and a blank give "b"; "A" leaves "a" free; with every lowercase letter
    // and c1 taken the suggestion is c2.
    const std::vector<Case> cases = {
        {{Luminaire("x", false)}, "a"},
        {{Luminaire("b", true), Luminaire(" b", true), Luminaire("a", false)}, "b"},
        {{Luminaire("a", true), Luminaire("b", true)}, "c"},
        {{Luminaire("a", true), Luminaire("", true)}, "b"},
        {{Luminaire("A", false)}, "a"},
        {allLetters, "c2"},
    };
    for (const Case& c : cases) {
        CircuitAssignments s;
        s.luminaires = c.rows;
        EXPECT_EQ(SuggestCircuitName(s), c.suggestion);
    }
}
