#include "gdl2d/PartParameters.hpp"

#include "api/ElementFields.hpp"
#include "api/GSUniString.hpp"
#include "api/LibraryParts.hpp"
#include "api/ParameterList.hpp"

#include <cctype>
#include <cmath>
#include <cstring>

namespace Gdl2D {

namespace {

constexpr double Pi = 3.141592653589793;

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string FixedText(const char16_t* units, size_t capacity) {
    size_t n = 0;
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
            v.number = p.typeID == APIParT_Angle ? p.value.real * 180.0 / Pi : p.value.real;
        }
        return v;
    }
    const GSHandle array = p.value.array;
    const size_t rows = static_cast<size_t>(std::max(0, p.dim1)), cols = static_cast<size_t>(std::max(0, p.dim2));
    if (!array || rows == 0 || cols == 0)
        return v;
    const size_t bytes = static_cast<size_t>(BMGetHandleSize(array));
    if (!text) {
        if (bytes < rows * cols * sizeof(double))
            return v;
        const auto* values = reinterpret_cast<const double*>(*array);
        for (size_t r = 0; r < rows; ++r) {
            std::vector<Value> row;
            for (size_t c = 0; c < cols; ++c)
                row.push_back(Value{false, values[r * cols + c], {}, {}});
            v.rows.push_back(std::move(row));
        }
        return v;
    }
    const auto* units = reinterpret_cast<const char16_t*>(*array);
    const size_t count = bytes / sizeof(char16_t);
    size_t at = 0;
    for (size_t r = 0; r < rows; ++r) {
        std::vector<Value> row;
        for (size_t c = 0; c < cols; ++c) {
            size_t end = at;
            while (end < count && units[end] != 0)
                ++end;
            row.push_back(Value{true, 0.0, GS::Utf16ToUtf8(std::u16string_view(units + at, end - at)), {}});
            at = std::min(count, end + 1);
        }
        v.rows.push_back(std::move(row));
    }
    return v;
}

void AddParameters(API_AddParType** list, std::map<std::string, Value>& variables) {
    if (!list)
        return;
    const size_t n = static_cast<size_t>(BMGetHandleSize(AddParsAsHandle(list))) / sizeof(API_AddParType);
    for (size_t i = 0; i < n; ++i) {
        const API_AddParType& p = (*list)[i];
        if (p.typeID == APIParT_Separator || p.typeID == APIParT_Title)
            continue;
        const std::string name = Upper(std::string(p.name, strnlen(p.name, API_NameLen)));
        if (!name.empty())
            variables[name] = ParameterValue(p);
    }
}

} // namespace

GSErrCode LoadElementParameters(std::int32_t libIndex, const API_Guid& element, Run& run) {
    double a = 1.0, b = 1.0;
    API_AddParType** defaults = nullptr;
    if (HostGetLibraryPartParams(libIndex, &a, &b, &defaults) == NoError) {
        AddParameters(defaults, run.variables);
        HostDisposeAddPars(&defaults);
    }
    API_ElementMemo memo;
    if (HostGetElementMemo(element, &memo, APIMemoMask_AddPars) == NoError) {
        AddParameters(memo.params, run.variables);
        HostDisposeElementMemo(&memo);
    }
    API_Element placed;
    placed.header.guid = element;
    if (const GSErrCode err = HostGetElement(&placed); err != NoError)
        return err;
    const API_ObjectType object = ElementFields::GetObject(placed);
    run.variables["A"] = Value{false, object.a, {}, {}};
    run.variables["B"] = Value{false, object.b, {}, {}};
    return NoError;
}

} // namespace Gdl2D
