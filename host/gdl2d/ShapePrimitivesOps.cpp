#include "api/ShapePrimitives.hpp"

#include "api/ElementFields.hpp"
#include "api/GSUniString.hpp"
#include "api/LibraryParts.hpp"
#include "api/ParameterList.hpp"
#include "gdl2d/GdlInterpreter.hpp"
#include "gdl2d/ShapePrimitivesState.hpp"
#include "project/Project.hpp"

#include <cctype>
#include <cmath>
#include <cstring>

namespace {

constexpr double Pi = 3.141592653589793;
// The 2D script section of a part.
constexpr std::uint32_t Script2DSection = API_SectionCode("2DSC");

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

Gdl2D::Value ParameterValue(const API_AddParType& p) {
    Gdl2D::Value v;
    const bool text = p.typeID == APIParT_CString;
    if (p.typeMod != API_ParArray) {
        if (text) {
            v.isText = true;
            v.text = FixedText(p.value.uStr, API_UAddParStrLen);
        } else {
            v.number = p.value.real;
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
            std::vector<Gdl2D::Value> row;
            for (size_t c = 0; c < cols; ++c)
                row.push_back(Gdl2D::Value{false, values[r * cols + c], {}, {}});
            v.rows.push_back(std::move(row));
        }
        return v;
    }
    const auto* units = reinterpret_cast<const char16_t*>(*array);
    const size_t count = bytes / sizeof(char16_t);
    size_t at = 0;
    for (size_t r = 0; r < rows; ++r) {
        std::vector<Gdl2D::Value> row;
        for (size_t c = 0; c < cols; ++c) {
            size_t end = at;
            while (end < count && units[end] != 0)
                ++end;
            row.push_back(Gdl2D::Value{true, 0.0, GS::Utf16ToUtf8(std::u16string_view(units + at, end - at)), {}});
            at = std::min(count, end + 1);
        }
        v.rows.push_back(std::move(row));
    }
    return v;
}

void AddParameters(API_AddParType** list, std::map<std::string, Gdl2D::Value>& variables) {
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

Gdl2D::Value FromHost(const Host::Value& value) {
    Gdl2D::Value v;
    if (value.IsString()) {
        v.isText = true;
        v.text = value.AsString();
    } else {
        v.number = value.AsNumber();
    }
    return v;
}

} // namespace

namespace Host::Gdl2DState {

std::string& LastMessage() {
    static std::string message;
    return message;
}

} // namespace Host::Gdl2DState

GSErrCode HostGetShapePrimitives(std::int32_t libIndex, const API_Guid& element, std::int32_t gdlContext,
                                 ShapePrimsProc callback) {
    Host::Gdl2DState::LastMessage().clear();
    if (!callback)
        return APIERR_BADPARS;
    if (Host::SwitchedOff("HostGetShapePrimitives"))
        return APIERR_NOTOFFERED;
    const Host::ElementRecord* record = Host::FindElement(element);
    if (!record)
        return APIERR_BADID;
    if (record->head.typeID != API_ObjectID && record->head.typeID != API_LampID)
        return APIERR_BADPARS;

    GSHandle section = nullptr;
    GS::UniString text;
    if (const GSErrCode err = HostGetLibraryPartSection(libIndex, {Script2DSection, 0}, &section, &text);
        err != NoError)
        return err;
    BMKillHandle(&section);
    const std::string script = GS::Utf16ToUtf8(text.ToUStr());

    Gdl2D::Run run;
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
    run.variables["A"] = Gdl2D::Value{false, object.a, {}, {}};
    run.variables["B"] = Gdl2D::Value{false, object.b, {}, {}};
    run.variables["GLOB_SCALE"] = Gdl2D::Value{false, double(Host::TheProject().floorPlanScale), {}, {}};
    run.variables["GLOB_SEO_TOOL_MODE"] = Gdl2D::Value{};
    run.variables["GLOB_CONTEXT"] = Gdl2D::Value{false, double(gdlContext), {}, {}};
    run.variables["GLOB_VIEW_TYPE"] = Gdl2D::Value{false, 2.0, {}, {}};
    run.variables["SYMB_MIRRORED"] = Gdl2D::Value{false, object.mirrored ? 1.0 : 0.0, {}, {}};
    run.variables["SYMB_ROTANGLE"] = Gdl2D::Value{false, object.angle * 180.0 / Pi, {}, {}};
    for (const auto& [name, fields] : Host::TheProject().areas["libraryGlobals"].AsObject())
        for (const auto& [field, value] : fields.AsObject())
            run.libraryGlobals[name][field] = FromHost(value);
    run.placement = {object.x, object.y, object.angle, object.mirrored};

    const Gdl2D::Result result = Gdl2D::Interpret(
        script, run,
        [callback](const API_Primitive& p, const std::vector<API_Coord>* coords, const std::vector<std::int32_t>* ends,
                   const std::vector<API_PolyArc>* arcs) { return callback(p, coords, ends, arcs); });
    Host::Gdl2DState::LastMessage() = result.error;
    return result.code;
}
