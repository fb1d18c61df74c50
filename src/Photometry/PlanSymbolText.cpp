#include "Photometry/PlanSymbolText.hpp"

#include <algorithm>
#include <cstdint>
#include <locale>
#include <sstream>

namespace Kandelor::Archicad {

namespace {

constexpr const char* Header = "KDSYMBOLS 1";

// 12 significant digits in general notation, the text of printf's %.12g.
void Imbue(std::ios_base& stream) {
    stream.imbue(std::locale::classic());
    stream.precision(12);
}

void WritePoint(std::ostream& stream, const Point2D& p) {
    stream << ' ' << p.x << ' ' << p.y;
}

void WritePrimitive(std::ostream& stream, const SymbolPrimitive& primitive) {
    switch (primitive.kind) {
    case SymbolPrimitiveKind::Line:
        stream << 'L';
        for (size_t i = 0; i < 2; ++i)
            WritePoint(stream, i < primitive.points.size() ? primitive.points[i] : Point2D{});
        break;
    case SymbolPrimitiveKind::Circle:
        stream << 'C';
        WritePoint(stream, primitive.points.empty() ? Point2D{} : primitive.points[0]);
        stream << ' ' << primitive.radius;
        break;
    case SymbolPrimitiveKind::Polygon:
        stream << "P " << (primitive.filled ? 1 : 0) << ' ' << primitive.points.size();
        for (const Point2D& p : primitive.points)
            WritePoint(stream, p);
        break;
    case SymbolPrimitiveKind::Arc:
        stream << 'A';
        WritePoint(stream, primitive.points.empty() ? Point2D{} : primitive.points[0]);
        stream << ' ' << primitive.radius << ' ' << primitive.startAngle << ' ' << primitive.endAngle;
        break;
    }
    stream << '\n';
}

// Lines as std::getline gives them: a text ending in a line feed has no empty last line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

template <typename T> bool ReadNumbers(std::istream& stream, std::initializer_list<T*> numbers) {
    for (T* number : numbers)
        if (!(stream >> *number))
            return false;
    return true;
}

// One primitive line of the last symbol; false when a number is missing or malformed.
bool ReadPrimitive(const std::string& word, std::istream& stream, PlanSymbol& symbol) {
    if (word == "L") {
        double x1, y1, x2, y2;
        if (!ReadNumbers(stream, {&x1, &y1, &x2, &y2}))
            return false;
        symbol.primitives.push_back(MakeSymbolLine(x1, y1, x2, y2));
    } else if (word == "C") {
        double cx, cy, r;
        if (!ReadNumbers(stream, {&cx, &cy, &r}))
            return false;
        symbol.primitives.push_back(MakeSymbolCircle(r, cx, cy));
    } else if (word == "A") {
        double cx, cy, r, start, end;
        if (!ReadNumbers(stream, {&cx, &cy, &r, &start, &end}))
            return false;
        symbol.primitives.push_back(SymbolPrimitive{
            .kind = SymbolPrimitiveKind::Arc, .points = {{cx, cy}}, .radius = r, .startAngle = start, .endAngle = end});
    } else {
        std::int32_t flag = 0;
        std::uint64_t count = 0;
        if (!(stream >> flag >> count))
            return false;
        // The count is only trusted as far as the line holds pairs: nothing is reserved from it.
        std::vector<Point2D> points;
        for (std::uint64_t i = 0; i < count; ++i) {
            Point2D p;
            if (!(stream >> p.x >> p.y))
                return false;
            points.push_back(p);
        }
        symbol.primitives.push_back(MakeSymbolPolygon(points, flag != 0));
    }
    return true;
}

} // namespace

void WritePlanSymbolText(std::ostream& stream, const PlanSymbol& symbol) {
    // A line feed in a name would end the symbol line and make the whole library unreadable at the next load.
    std::string name = symbol.name;
    std::replace(name.begin(), name.end(), '\n', ' ');
    stream << "symbol " << symbol.id << ' ' << name << '\n';
    for (const SymbolPrimitive& primitive : symbol.primitives)
        WritePrimitive(stream, primitive);
}

std::string WritePlanSymbolLibrary(const PlanSymbolLibrary& library) {
    std::ostringstream stream;
    Imbue(stream);
    stream << Header << '\n';
    stream << "next " << library.nextCustomId << '\n';
    for (std::int32_t id : library.hiddenIds)
        stream << "hidden " << id << '\n';
    for (const PlanSymbol& symbol : library.customSymbols)
        WritePlanSymbolText(stream, symbol);
    return stream.str();
}

bool ParsePlanSymbolLibrary(const std::string& text, PlanSymbolLibrary& library) {
    const std::vector<std::string> lines = SplitLines(text);
    if (lines.empty() || lines[0] != Header)
        return false;

    PlanSymbolLibrary read;
    bool symbolSeen = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::istringstream stream(lines[i]);
        Imbue(stream);
        std::string word;
        stream >> word;

        if (word == "next") {
            // A next id below the custom range would hand out built-in ids.
            if (!(stream >> read.nextCustomId) || !IsCustomSymbolId(read.nextCustomId))
                return false;
        } else if (word == "hidden") {
            std::int32_t id = 0;
            if (!(stream >> id))
                return false;
            read.hiddenIds.insert(id);
        } else if (word == "symbol") {
            PlanSymbol symbol;
            if (!(stream >> symbol.id) || !IsCustomSymbolId(symbol.id))
                return false;
            const bool taken = std::any_of(read.customSymbols.begin(), read.customSymbols.end(),
                                           [&](const PlanSymbol& other) { return other.id == symbol.id; });
            if (taken)
                return false;
            stream.get(); // the one blank between id and name; the name keeps any further blank
            std::getline(stream, symbol.name);
            read.customSymbols.push_back(std::move(symbol));
            symbolSeen = true;
        } else if (!symbolSeen) {
            continue; // lines before the first symbol that are not understood are not fatal
        } else if (word == "L" || word == "C" || word == "A" || word == "P") {
            if (!ReadPrimitive(word, stream, read.customSymbols.back()))
                return false;
        } else {
            return false;
        }
    }

    // Ids are handed out from nextCustomId: it must lie beyond every id already in use.
    for (const PlanSymbol& symbol : read.customSymbols)
        if (symbol.id >= read.nextCustomId)
            read.nextCustomId = symbol.id < INT32_MAX ? symbol.id + 1 : symbol.id;

    library = std::move(read);
    return true;
}

} // namespace Kandelor::Archicad
