#include "Photometry/PlanSymbolLibrary.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kandelor::Archicad {

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double Q = 0.7071067811865476; // sqrt(1/2): the diagonals of the unit circle

SymbolPrimitive Circle(double radius, double x = 0.0, double y = 0.0) {
    return MakeSymbolCircle(radius, x, y);
}
SymbolPrimitive Line(double x1, double y1, double x2, double y2) {
    return MakeSymbolLine(x1, y1, x2, y2);
}
SymbolPrimitive Outline(const std::vector<Point2D>& points) {
    return MakeSymbolPolygon(points, false);
}
SymbolPrimitive Filled(const std::vector<Point2D>& points) {
    return MakeSymbolPolygon(points, true);
}
std::vector<Point2D> Rect(double a, double b) {
    return RectanglePoints(a, b);
}
std::vector<Point2D> Reg(std::int32_t n, double startDeg) {
    return RegularPolygonPoints(n, startDeg);
}
std::vector<Point2D> Circ(double radius) {
    return CirclePolygonPoints(radius, 0.0, 0.0);
}
std::vector<Point2D> UnitArc(double startDeg, double sweepDeg) {
    return ArcPoints(1.0, startDeg, sweepDeg, 0.0, 0.0);
}

std::vector<SymbolPrimitive> SunRays() {
    std::vector<SymbolPrimitive> primitives{Circle(0.55)};
    for (int i = 0; i < 8; ++i) {
        const double a = i * Pi * 0.25;
        primitives.push_back(Line(0.7 * std::cos(a), 0.7 * std::sin(a), std::cos(a), std::sin(a)));
    }
    return primitives;
}

std::vector<SymbolPrimitive> Pentagram() {
    const std::vector<Point2D> p = Reg(5, 90.0);
    std::vector<SymbolPrimitive> primitives;
    for (size_t i = 0; i < 5; ++i)
        primitives.push_back(Line(p[i].x, p[i].y, p[(i + 2) % 5].x, p[(i + 2) % 5].y));
    return primitives;
}

} // namespace

std::vector<PlanSymbol> BuildBuiltInPlanSymbols() {
    return {
        {0,
         "Forma real do modelo",
         {Line(-0.8, 0.8, -0.4, 0.8), Line(-0.8, 0.8, -0.8, 0.4), Line(0.8, 0.8, 0.4, 0.8), Line(0.8, 0.8, 0.8, 0.4),
          Line(-0.8, -0.8, -0.4, -0.8), Line(-0.8, -0.8, -0.8, -0.4), Line(0.8, -0.8, 0.4, -0.8),
          Line(0.8, -0.8, 0.8, -0.4), Circle(0.3)}},
        {1, "Círculo", {Circle(1.0)}},
        {2, "Círculo com X", {Circle(1.0), Line(-Q, -Q, Q, Q), Line(-Q, Q, Q, -Q)}},
        {3, "Círculo cheio", {Filled(Circ(1.0))}},
        {4, "Círculo com ponto", {Circle(1.0), Filled(Circ(0.3))}},
        {5, "Círculo meio cheio", {Circle(1.0), Filled(UnitArc(90.0, 180.0))}},
        {6, "Quadrado", {Outline(Rect(0.8, 0.8))}},
        {7, "Quadrado com X", {Outline(Rect(0.8, 0.8)), Line(-0.8, -0.8, 0.8, 0.8), Line(-0.8, 0.8, 0.8, -0.8)}},
        {8, "Quadrado com círculo", {Outline(Rect(0.8, 0.8)), Circle(0.5)}},
        {9, "Retângulo (tubular)", {Outline(Rect(1.0, 0.35)), Line(-1.0, 0.0, 1.0, 0.0)}},
        {10, "Arandela (meio círculo)", {Outline(UnitArc(0.0, 180.0)), Line(-1.0, 0.0, 1.0, 0.0)}},
        {11, "Losango", {Outline(Reg(4, 0.0))}},
        {12, "Círculo com cruz", {Circle(1.0), Line(-1.0, 0.0, 1.0, 0.0), Line(0.0, -1.0, 0.0, 1.0)}},
        {13, "Círculo duplo", {Circle(1.0), Circle(0.65)}},
        {14, "Sol (raios)", SunRays()},
        {15,
         "Spot direcional",
         {Circle(0.6), Line(0.6, 0.0, 1.0, 0.0), Line(1.0, 0.0, 0.8, 0.15), Line(1.0, 0.0, 0.8, -0.15)}},
        {16, "Triângulo", {Outline(Reg(3, 90.0))}},
        {17, "Triângulo cheio", {Filled(Reg(3, 90.0))}},
        {18, "Hexágono", {Outline(Reg(6, 0.0))}},
        {19, "Octógono", {Outline(Reg(8, 22.5))}},
        {20, "Quadrado cheio", {Filled(Rect(0.8, 0.8))}},
        {21, "Quadrado meio cheio", {Outline(Rect(0.8, 0.8)), Filled({{-0.8, -0.8}, {0.8, -0.8}, {0.8, 0.8}})}},
        {22, "Quadrado com ponto", {Outline(Rect(0.8, 0.8)), Filled(Circ(0.3))}},
        {23, "Retângulo com X", {Outline(Rect(1.0, 0.35)), Line(-1.0, -0.35, 1.0, 0.35), Line(-1.0, 0.35, 1.0, -0.35)}},
        {24, "Retângulo cheio", {Filled(Rect(1.0, 0.35))}},
        {25, "Dois tubos", {Outline(Rect(1.0, 0.5)), Line(-1.0, 0.17, 1.0, 0.17), Line(-1.0, -0.17, 1.0, -0.17)}},
        {26, "Arandela cheia", {Filled(UnitArc(0.0, 180.0))}},
        {27, "Pendente", {Circle(1.0), Circle(0.5), Filled(Circ(0.15))}},
        {28, "Emergência", {Outline(Rect(0.8, 0.8)), Filled({{-0.8, -0.8}, {0.8, -0.8}, {0.8, 0.0}, {-0.8, 0.0}})}},
        {29,
         "Trilho",
         {Outline(Rect(1.0, 0.15)), Circle(0.15, -0.6, 0.0), Circle(0.15, 0.0, 0.0), Circle(0.15, 0.6, 0.0)}},
        {30, "Losango cheio", {Filled(Reg(4, 0.0))}},
        {31, "Estrela", Pentagram()},
    };
}

const std::vector<PlanSymbol>& BuiltInPlanSymbols() {
    static const std::vector<PlanSymbol> table = BuildBuiltInPlanSymbols();
    return table;
}

bool IsCustomSymbolId(std::int32_t id) {
    return id >= FirstCustomSymbolId;
}

bool SameSymbolId(std::int32_t a, std::int32_t b) {
    return a == b;
}

const PlanSymbol* FindPlanSymbol(const PlanSymbolLibrary& library, std::int32_t id) {
    for (const PlanSymbol& symbol : BuiltInPlanSymbols())
        if (symbol.id == id)
            return &symbol;
    for (const PlanSymbol& symbol : library.customSymbols)
        if (symbol.id == id)
            return &symbol;
    return nullptr;
}

std::int32_t AddCustomSymbol(PlanSymbolLibrary& library, const std::string& name,
                             const std::vector<SymbolPrimitive>& primitives) {
    // The id space is exhausted only by a hand-made stored text; giving the last id twice would make two symbols
    // indistinguishable, so nothing is added and 0 (never a custom id) comes back.
    if (library.nextCustomId == std::numeric_limits<std::int32_t>::max() || !IsCustomSymbolId(library.nextCustomId))
        return 0;
    PlanSymbol symbol{.id = library.nextCustomId, .name = name, .primitives = primitives};
    library.nextCustomId += 1;
    NormalizeSymbol(symbol.primitives); // a symbol that cannot be scaled is kept as drawn
    library.customSymbols.push_back(std::move(symbol));
    return library.customSymbols.back().id;
}

bool DeletePlanSymbol(PlanSymbolLibrary& library, std::int32_t id) {
    if (id == 0)
        return false; // the model's own drawing can be neither deleted nor hidden
    if (IsCustomSymbolId(id)) {
        const size_t before = library.customSymbols.size();
        std::erase_if(library.customSymbols, [id](const PlanSymbol& symbol) { return symbol.id == id; });
        return library.customSymbols.size() < before;
    }
    if (FindPlanSymbol(library, id) == nullptr)
        return false;
    library.hiddenIds.insert(id);
    return true;
}

std::vector<PlanSymbol> VisibleSymbols(const PlanSymbolLibrary& library) {
    std::vector<PlanSymbol> visible;
    for (const PlanSymbol& symbol : BuiltInPlanSymbols())
        if (!library.hiddenIds.contains(symbol.id))
            visible.push_back(symbol);
    visible.insert(visible.end(), library.customSymbols.begin(), library.customSymbols.end());
    return visible;
}

} // namespace Kandelor::Archicad
