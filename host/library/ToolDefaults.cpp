#include "api/ToolDefaults.hpp"

#include "api/DimensionFields.hpp"
#include "api/DrawingFields.hpp"
#include "api/ElementFields.hpp"
#include "library/LibraryHost.hpp"
#include "project/MemoCodecs.hpp"
#include "project/Project.hpp"

#include <algorithm>

namespace {

Host::Value& Defaults(API_ElemTypeID type) {
    return Host::TheProject().areas["toolDefaults"][std::to_string(type)];
}

bool InMask(const std::vector<std::string>& mask, const std::string& field) {
    return mask.empty() || std::find(mask.begin(), mask.end(), field) != mask.end() ||
           std::find(mask.begin(), mask.end(), std::string()) != mask.end();
}

// The drawing tools start from their typed defaults; stored defaults override them field by field.
void SetDrawingToolDefaults(API_Element& element) {
    switch (element.header.typeID) {
    case API_TextID:
        ElementFields::SetText(element, ElementFields::GetText(element));
        break;
    case API_HatchID:
        ElementFields::SetHatch(element, ElementFields::GetHatch(element));
        break;
    case API_LineID:
        ElementFields::SetLine(element, ElementFields::GetLine(element));
        break;
    case API_PolyLineID:
        ElementFields::SetPolyLine(element, ElementFields::GetPolyLine(element));
        break;
    case API_ArcID:
    case API_CircleID:
        ElementFields::SetArc(element, ElementFields::GetArc(element));
        break;
    case API_MorphID:
        ElementFields::SetMorph(element, ElementFields::GetMorph(element));
        break;
    default:
        break;
    }
}

} // namespace

GSErrCode HostGetElementDefaults(API_Element* element, API_ElementMemo* memo) {
    if (element == nullptr)
        return APIERR_BADPARS;
    if (Host::SwitchedOff("HostGetElementDefaults"))
        return APIERR_NOTOFFERED;
    const API_ElemTypeID type = element->header.typeID;
    const Host::Project& project = Host::TheProject();
    const Host::Value& stored = project.areas["toolDefaults"][std::to_string(type)];
    element->header = API_ElemHead{};
    element->header.typeID = type;
    element->header.floorInd = Host::TheProject().currentStorey;
    element->header.layer = static_cast<API_AttributeIndex>(stored["layer"].AsInt(0));
    element->fields = stored["fields"].IsObject() ? stored["fields"] : Host::Value::MakeObject();
    if (type == API_ObjectID || type == API_LampID)
        ElementFields::SetObject(*element, ElementFields::GetObject(*element));
    SetDrawingToolDefaults(*element);
    if (memo != nullptr) {
        *memo = API_ElementMemo{};
        if (GSErrCode err = Host::LoadMemo(stored["memo"], APIMemoMask_All, *memo); err != NoError)
            return err;
    }
    if (type == API_DimensionID)
        ElementFields::CompleteDimensionDefaults(*element, memo);
    return NoError;
}

GSErrCode HostChangeElementDefaults(const API_Element& element, const API_ElementMemo* memo,
                                    const std::vector<std::string>& fieldMask, API_MemoMask memoMask) {
    const API_ElemTypeID type = element.header.typeID;
    if (Host::SwitchedOff("HostChangeElementDefaults") ||
        Host::SwitchedOff("HostChangeElementDefaults:" + std::to_string(type)))
        return APIERR_NOTOFFERED;
    if ((type == API_ObjectID || type == API_LampID) && InMask(fieldMask, "libInd")) {
        const HostLibrary::LoadedPart* part =
            HostLibrary::PartAt(HostLibrary::Library(), element.fields["libInd"].AsInt());
        if (part == nullptr || part->missing)
            return APIERR_BADINDEX;
        const bool accepted = part->part.type == 5 || (type == API_ObjectID && part->part.type == 4);
        if (!accepted)
            return APIERR_BADPARS;
    }
    const Host::Project& project = Host::TheProject();
    Host::Value updated = project.areas["toolDefaults"][std::to_string(type)];
    Host::Value& fields = updated["fields"];
    for (const auto& [name, value] : element.fields.AsObject())
        if (InMask(fieldMask, name))
            fields[name] = value;
    if (memo != nullptr && memoMask != 0) {
        if (GSErrCode err = Host::StoreMemo(*memo, memoMask, updated["memo"]); err != NoError)
            return err;
    }
    Defaults(type) = updated;
    return NoError;
}

GSErrCode HostSetToolBoxMode(API_ElemTypeID type) {
    if (Host::SwitchedOff("HostSetToolBoxMode"))
        return APIERR_NOTOFFERED;
    Host::TheProject().areas["toolboxMode"] = static_cast<int>(type);
    return NoError;
}
