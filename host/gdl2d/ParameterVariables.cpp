/*
 * Turns the host's list of add-on parameters into script variables keyed by upper-case name.
 * AddParameterVariables walks the list, skips separators, titles and nameless entries, and stores
 * what ParameterValue makes of each, overwriting any variable of the same name. ParameterValue
 * gives a text or a number for a simple parameter and, for an array, rows of columns read from the
 * packed handle data.
 */
#include "gdl2d/ParameterVariables.hpp"

#include "api/GSUniString.hpp"
#include "library/ParameterSection.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace Gdl2D {
namespace {

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Stops at the first zero unit or at capacity, so an unterminated buffer is cut at its capacity.
std::string FixedText(const char16_t* units, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && units[n] != 0)
        ++n;
    return GS::Utf16ToUtf8(std::u16string_view(units, n));
}

Value ParameterValue(const API_AddParType& p) {
    Value v;
    const bool text = p.typeID == APIParT_CString;
    if (p.typeMod != API_ParArray) {
        if (text) {
            v.isText = true;
            v.text = FixedText(p.value.uStr, API_UAddParStrLen);
        } else {
            // The host keeps angles in radians; scripts take them in degrees.
            v.number = p.typeID == APIParT_Angle ? p.value.real * 180.0 / 3.141592653589793 : p.value.real;
        }
        return v;
    }
    // From here on the handle holds exactly rows x cols values.
    const GSHandle array = p.value.array;
    // A missing, empty or non-fitting array gives a plain number 0 with no rows.
    if (!array || p.dim1 <= 0 || p.dim2 <= 0 || !HostLibrary::ArrayValuesFit(p))
        return v;
    const auto rows = static_cast<std::size_t>(p.dim1), cols = static_cast<std::size_t>(p.dim2);
    v.rows.reserve(rows);
    if (!text) {
        // Numbers are stored row by row: in a 2x3 array, row 1, column 2 sits at 1*3+2 = 5.
        const auto* values = reinterpret_cast<const double*>(*array);
        for (std::size_t r = 0; r < rows; ++r) {
            std::vector<Value> row;
            row.reserve(cols);
            for (std::size_t c = 0; c < cols; ++c)
                row.push_back(Value{false, values[r * cols + c], {}, {}});
            v.rows.push_back(std::move(row));
        }
        return v;
    }
    const auto* units = reinterpret_cast<const char16_t*>(*array);
    const auto count = static_cast<std::size_t>(BMGetHandleSize(array)) / sizeof(char16_t);
    std::size_t at = 0;
    // Texts lie one after another, each ending in a zero. For "AB\0C\0" with 1x3 cells the cells
    // are "AB", "C" and "", because at is clamped to the end.
    for (std::size_t r = 0; r < rows; ++r) {
        std::vector<Value> row;
        row.reserve(cols);
        for (std::size_t c = 0; c < cols; ++c) {
            std::size_t end = at;
            while (end < count && units[end] != 0)
                ++end;
            row.push_back(Value{true, 0.0, GS::Utf16ToUtf8(std::u16string_view(units + at, end - at)), {}});
            at = std::min(count, end + 1);
        }
        v.rows.push_back(std::move(row));
    }
    return v;
}

} // namespace

void AddParameterVariables(API_AddParType** list, std::map<std::string, Value>& variables) {
    if (!list)
        return;
    const auto n = static_cast<std::size_t>(BMGetHandleSize(AddParsAsHandle(list))) / sizeof(API_AddParType);
    for (std::size_t i = 0; i < n; ++i) {
        const API_AddParType& p = (*list)[i];
        if (p.typeID == APIParT_Separator || p.typeID == APIParT_Title)
            continue;
        // The name is read up to API_NameLen units, so an unterminated name is cut there.
        const std::string name = Upper(std::string(p.name, strnlen(p.name, API_NameLen)));
        if (!name.empty())
            variables[name] = ParameterValue(p);
    }
}

} // namespace Gdl2D
