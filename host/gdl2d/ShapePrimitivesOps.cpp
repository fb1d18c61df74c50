#include "api/ShapePrimitives.hpp"

#include "api/ElementFields.hpp"
#include "api/GSUniString.hpp"
#include "api/LibraryParts.hpp"
#include "api/ParameterList.hpp"
#include "gdl2d/GdlInterpreter.hpp"
#include "gdl2d/PartParameters.hpp"
#include "gdl2d/ShapePrimitivesState.hpp"
#include "project/Project.hpp"

#include <cctype>
#include <cmath>
#include <cstring>

namespace {

constexpr double Pi = 3.141592653589793;
// The 2D script section of a part.
constexpr std::uint32_t Script2DSection = API_SectionCode("2DSC");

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

GSErrCode ShapePrimitivesAtScale(std::int32_t libIndex, const API_Guid& element, std::int32_t gdlContext, double scale,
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
    if (const GSErrCode err = Gdl2D::LoadElementParameters(libIndex, element, run); err != NoError)
        return err;
    API_Element placed;
    placed.header.guid = element;
    if (const GSErrCode err = HostGetElement(&placed); err != NoError)
        return err;
    const API_ObjectType object = ElementFields::GetObject(placed);
    run.variables["GLOB_SCALE"] = Gdl2D::Value{false, scale, {}, {}};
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

} // namespace Host::Gdl2DState

GSErrCode HostGetShapePrimitives(std::int32_t libIndex, const API_Guid& element, std::int32_t gdlContext,
                                 ShapePrimsProc callback) {
    return Host::Gdl2DState::ShapePrimitivesAtScale(libIndex, element, gdlContext,
                                                    double(Host::TheProject().floorPlanScale), callback);
}
