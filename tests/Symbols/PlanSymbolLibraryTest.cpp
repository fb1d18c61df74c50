#include "Photometry/PlanSymbolLibrary.hpp"
#include "Photometry/PlanSymbolData.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace Kandelor::Archicad {
namespace {

constexpr double Q = 0.7071067811865476;
constexpr double Tol = 1e-12;

// One letter a primitive: L line, C circle, A arc, P<n> outline polygon, F<n> filled polygon.
std::string Shape(const PlanSymbol& symbol) {
    std::string text;
    for (const SymbolPrimitive& p : symbol.primitives) {
        if (!text.empty())
            text += ' ';
        switch (p.kind) {
        case SymbolPrimitiveKind::Line:
            text += 'L';
            break;
        case SymbolPrimitiveKind::Circle:
            text += 'C';
            break;
        case SymbolPrimitiveKind::Arc:
            text += 'A';
            break;
        case SymbolPrimitiveKind::Polygon:
            text += (p.filled ? 'F' : 'P') + std::to_string(p.points.size());
            break;
        }
    }
    return text;
}

struct BuiltIn {
    int id;
    const char* name;
    const char* shape;
    int dataRows;
};

const BuiltIn builtIns[] = {
    {0, "Forma real do modelo", "L L L L L L L L C", 9},
    {1, "Círculo", "C", 1},
    {2, "Círculo com X", "C L L", 3},
    {3, "Círculo cheio", "F48", 49},
    {4, "Círculo com ponto", "C F48", 50},
    {5, "Círculo meio cheio", "C F25", 27},
    {6, "Quadrado", "P4", 4},
    {7, "Quadrado com X", "P4 L L", 6},
    {8, "Quadrado com círculo", "P4 C", 5},
    {9, "Retângulo (tubular)", "P4 L", 5},
    {10, "Arandela (meio círculo)", "P25 L", 26},
    {11, "Losango", "P4", 4},
    {12, "Círculo com cruz", "C L L", 3},
    {13, "Círculo duplo", "C C", 2},
    {14, "Sol (raios)", "C L L L L L L L L", 9},
    {15, "Spot direcional", "C L L L", 4},
    {16, "Triângulo", "P3", 3},
    {17, "Triângulo cheio", "F3", 4},
    {18, "Hexágono", "P6", 6},
    {19, "Octógono", "P8", 8},
    {20, "Quadrado cheio", "F4", 5},
    {21, "Quadrado meio cheio", "P4 F3", 8},
    {22, "Quadrado com ponto", "P4 F48", 53},
    {23, "Retângulo com X", "P4 L L", 6},
    {24, "Retângulo cheio", "F4", 5},
    {25, "Dois tubos", "P4 L L", 6},
    {26, "Arandela cheia", "F25", 26},
    {27, "Pendente", "C C F48", 51},
    {28, "Emergência", "P4 F4", 9},
    {29, "Trilho", "P4 C C C", 7},
    {30, "Losango cheio", "F4", 5},
    {31, "Estrela", "L L L L L", 5},
};

TEST(PlanSymbolLibrary, BuiltInTableShapesAndRowCounts) {
    const auto& table = BuiltInPlanSymbols();
    ASSERT_EQ(table.size(), 32u);
    for (size_t i = 0; i < table.size(); ++i) {
        const BuiltIn& expected = builtIns[i];
        const PlanSymbol& symbol = table[i];
        SCOPED_TRACE("built-in " + std::to_string(expected.id));
        EXPECT_EQ(symbol.id, expected.id);
        EXPECT_EQ(symbol.name, expected.name);
        EXPECT_EQ(Shape(symbol), expected.shape);
        EXPECT_EQ(PlanSymbolDataTableOf(symbol).rowCount, expected.dataRows);
        EXPECT_EQ(SymbolDataLineCount(symbol.primitives), expected.dataRows);
        for (const SymbolPrimitive& p : symbol.primitives)
            for (const Point2D& point : SymbolPrimitivePoints(p)) {
                EXPECT_LE(std::fabs(point.x), 1.0 + Tol);
                EXPECT_LE(std::fabs(point.y), 1.0 + Tol);
            }
    }
    EXPECT_EQ(&BuiltInPlanSymbols(), &table); // built once
}

struct KeyPoint {
    int id;
    size_t primitive;
    size_t point;
    double x, y;
};

TEST(PlanSymbolLibrary, BuiltInKeyCoordinates) {
    const double c225 = std::cos(22.5 * 3.141592653589793 / 180), s225 = std::sin(22.5 * 3.141592653589793 / 180);
    const double c234 = std::cos(234 * 3.141592653589793 / 180), s234 = std::sin(234 * 3.141592653589793 / 180);
    const KeyPoint keys[] = {
        {0, 0, 0, -0.8, 0.8},   {0, 0, 1, -0.4, 0.8},   {0, 7, 1, 0.8, -0.4},
        {0, 8, 0, 0, 0},        {2, 1, 0, -Q, -Q},      {2, 1, 1, Q, Q},
        {2, 2, 0, -Q, Q},       {2, 2, 1, Q, -Q},       {3, 0, 0, 1, 0},
        {3, 0, 12, 0, 1},       {4, 1, 0, 0.3, 0},      {5, 1, 0, 0, 1},
        {5, 1, 12, -1, 0},      {5, 1, 24, 0, -1},      {6, 0, 0, -0.8, -0.8},
        {6, 0, 2, 0.8, 0.8},    {7, 2, 0, -0.8, 0.8},   {9, 0, 2, 1, 0.35},
        {9, 1, 0, -1, 0},       {10, 0, 0, 1, 0},       {10, 0, 24, -1, 0},
        {11, 0, 1, 0, 1},       {11, 0, 2, -1, 0},      {12, 2, 0, 0, -1},
        {14, 3, 0, 0, 0.7},     {14, 3, 1, 0, 1},       {14, 6, 1, -Q, -Q},
        {15, 3, 1, 0.8, -0.15}, {16, 0, 0, 0, 1},       {18, 0, 1, 0.5, std::sqrt(3.0) / 2},
        {19, 0, 0, c225, s225}, {21, 1, 2, 0.8, 0.8},   {22, 1, 0, 0.3, 0},
        {23, 1, 1, 1, 0.35},    {24, 0, 0, -1, -0.35},  {25, 1, 0, -1, 0.17},
        {25, 2, 1, 1, -0.17},   {26, 0, 24, -1, 0},     {27, 2, 0, 0.15, 0},
        {28, 1, 2, 0.8, 0},     {28, 1, 3, -0.8, 0},    {29, 0, 1, 1, -0.15},
        {29, 1, 0, -0.6, 0},    {29, 3, 0, 0.6, 0},     {30, 0, 3, 0, -1},
        {31, 0, 0, 0, 1},       {31, 0, 1, c234, s234},
    };
    for (const KeyPoint& key : keys) {
        const PlanSymbol& symbol = BuiltInPlanSymbols()[static_cast<size_t>(key.id)];
        SCOPED_TRACE("built-in " + std::to_string(key.id) + " primitive " + std::to_string(key.primitive) + " point " +
                     std::to_string(key.point));
        ASSERT_LT(key.primitive, symbol.primitives.size());
        ASSERT_LT(key.point, symbol.primitives[key.primitive].points.size());
        const Point2D& p = symbol.primitives[key.primitive].points[key.point];
        EXPECT_NEAR(p.x, key.x, Tol);
        EXPECT_NEAR(p.y, key.y, Tol);
    }

    struct Radius {
        int id;
        size_t primitive;
        double radius;
    } radii[] = {{0, 8, 0.3},   {1, 0, 1},    {8, 1, 0.5},  {13, 1, 0.65},
                 {14, 0, 0.55}, {15, 0, 0.6}, {27, 1, 0.5}, {29, 2, 0.15}};
    for (const Radius& r : radii)
        EXPECT_EQ(BuiltInPlanSymbols()[static_cast<size_t>(r.id)].primitives[r.primitive].radius, r.radius)
            << "built-in " << r.id;
    // The diagonals of "Círculo com X" are the exact double of sqrt(1/2): the default rows of every part.
    EXPECT_EQ(BuiltInPlanSymbols()[2].primitives[1].points[1].x, Q);
}

TEST(PlanSymbolLibrary, FindPrefersBuiltIns) {
    PlanSymbolLibrary library;
    library.customSymbols.push_back({.id = 5, .name = "impostor"});
    library.customSymbols.push_back({.id = 1000, .name = "Mesa"});
    ASSERT_NE(FindPlanSymbol(library, 5), nullptr);
    EXPECT_EQ(FindPlanSymbol(library, 5)->name, "Círculo meio cheio");
    ASSERT_NE(FindPlanSymbol(library, 1000), nullptr);
    EXPECT_EQ(FindPlanSymbol(library, 1000)->name, "Mesa");
    EXPECT_EQ(FindPlanSymbol(library, 32), nullptr);
    EXPECT_EQ(FindPlanSymbol(library, 1001), nullptr);
    EXPECT_TRUE(IsCustomSymbolId(1000));
    EXPECT_FALSE(IsCustomSymbolId(999));
    EXPECT_TRUE(SameSymbolId(7, 7));
    EXPECT_FALSE(SameSymbolId(7, 8));
}

TEST(PlanSymbolLibrary, AddNormalisesAndNeverReusesIds) {
    PlanSymbolLibrary library;
    EXPECT_EQ(AddCustomSymbol(library, "Mesa", {MakeSymbolCircle(0.5, 3, 4)}), 1000);
    EXPECT_EQ(AddCustomSymbol(library, "Ponto", {MakeSymbolLine(1, 1, 1, 1)}), 1001);
    ASSERT_EQ(library.customSymbols.size(), 2u);
    EXPECT_EQ(library.customSymbols[0].primitives[0].radius, 1.0);
    EXPECT_EQ(library.customSymbols[0].primitives[0].points[0].x, 0.0);
    EXPECT_EQ(library.customSymbols[1].primitives[0].points[0].x, 1.0); // not scalable: added as drawn
    EXPECT_TRUE(DeletePlanSymbol(library, 1001));
    EXPECT_EQ(AddCustomSymbol(library, "Outra", {MakeSymbolLine(0, 0, 1, 0)}), 1002);
    EXPECT_EQ(library.nextCustomId, 1003);
}

TEST(PlanSymbolLibrary, AddRefusesWhenIdsRunOut) {
    PlanSymbolLibrary library{.nextCustomId = INT32_MAX};
    EXPECT_EQ(AddCustomSymbol(library, "x", {MakeSymbolLine(0, 0, 1, 0)}), 0);
    EXPECT_TRUE(library.customSymbols.empty());
}

TEST(PlanSymbolLibrary, DeleteAndHide) {
    PlanSymbolLibrary library;
    EXPECT_FALSE(DeletePlanSymbol(library, 0));
    EXPECT_TRUE(DeletePlanSymbol(library, 5));
    EXPECT_TRUE(DeletePlanSymbol(library, 5));
    EXPECT_EQ(library.hiddenIds, (std::set<std::int32_t>{5}));
    EXPECT_FALSE(DeletePlanSymbol(library, 1000));
    EXPECT_FALSE(DeletePlanSymbol(library, 40));
    EXPECT_FALSE(DeletePlanSymbol(library, -1));

    library.customSymbols = {{.id = 1000, .name = "a"}, {.id = 1001, .name = "b"}, {.id = 1000, .name = "c"}};
    EXPECT_TRUE(DeletePlanSymbol(library, 1000));
    ASSERT_EQ(library.customSymbols.size(), 1u);
    EXPECT_EQ(library.customSymbols[0].name, "b");
}

TEST(PlanSymbolLibrary, VisibleSymbols) {
    PlanSymbolLibrary library;
    EXPECT_EQ(VisibleSymbols(library).size(), 32u);
    library.hiddenIds = {3, 7};
    AddCustomSymbol(library, "a", {MakeSymbolLine(0, 0, 1, 0)});
    AddCustomSymbol(library, "b", {MakeSymbolLine(0, 0, 1, 0)});
    const auto visible = VisibleSymbols(library);
    ASSERT_EQ(visible.size(), 32u);
    EXPECT_EQ(visible[3].id, 4);
    EXPECT_EQ(visible[6].id, 8);
    EXPECT_EQ(visible[29].id, 31);
    EXPECT_EQ(visible[30].id, 1000);
    EXPECT_EQ(visible[31].id, 1001);
}

} // namespace
} // namespace Kandelor::Archicad
