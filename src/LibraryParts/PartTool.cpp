#include "LibraryParts/PartTool.hpp"

#include "api/ElementFields.hpp"
#include "api/LibraryParts.hpp"
#include "api/ToolDefaults.hpp"

namespace Kandelor::Archicad {

GSErrCode ArmToolWithPart(API_ElemTypeID type, std::int32_t part, double a, double b,
                          const std::function<void(API_AddParType**)>& adjust) {
    API_Element element{};
    element.header.typeID = type;
    API_ElementMemo memo{};
    GSErrCode err = HostGetElementDefaults(&element, &memo);
    if (err != NoError) {
        HostDisposeElementMemo(&memo);
        return err;
    }
    API_ObjectType object = ElementFields::GetObject(element);
    object.libInd = part;
    object.a = a;
    object.b = b;
    ElementFields::SetObject(element, object);
    double partA = 0.0, partB = 0.0;
    API_AddParType** parameters = nullptr;
    if (HostGetLibraryPartParams(part, &partA, &partB, &parameters) == NoError && parameters != nullptr) {
        if (adjust)
            adjust(parameters);
        HostDisposeAddPars(&memo.params);
        memo.params = parameters;
    }
    err = HostChangeElementDefaults(element, &memo, {"libInd", "a", "b"}, APIMemoMask_AddPars);
    HostDisposeElementMemo(&memo);
    if (err != NoError)
        return err;
    return HostSetToolBoxMode(type);
}

} // namespace Kandelor::Archicad
