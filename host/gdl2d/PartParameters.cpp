#include "gdl2d/PartParameters.hpp"

#include "api/ElementFields.hpp"
#include "api/GSUniString.hpp"
#include "api/LibraryParts.hpp"
#include "api/ParameterList.hpp"
#include "gdl2d/ParameterVariables.hpp"

#include <cctype>
#include <cmath>
#include <cstring>

namespace Gdl2D {

GSErrCode LoadElementParameters(std::int32_t libIndex, const API_Guid& element, Run& run) {
    double a = 1.0, b = 1.0;
    API_AddParType** defaults = nullptr;
    if (HostGetLibraryPartParams(libIndex, &a, &b, &defaults) == NoError) {
        AddParameterVariables(defaults, run.variables);
        HostDisposeAddPars(&defaults);
    }
    API_ElementMemo memo;
    if (HostGetElementMemo(element, &memo, APIMemoMask_AddPars) == NoError) {
        AddParameterVariables(memo.params, run.variables);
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
