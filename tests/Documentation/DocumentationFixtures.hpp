#pragma once
// Projects for the layout and documentation commands: storeys, a layer, luminaires of the add-on with their
// contract and symbol parameters, switches, zones.

#include "api/HostValue.hpp"
#include "api/ParameterList.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <string>
#include <vector>

namespace DocumentationTest {

using Host::Value;

inline Value Param(const std::string& name, int type, Value value) {
    Value p = Value::MakeObject();
    p["name"] = name;
    p["type"] = type;
    p[type == APIParT_CString ? "text" : "value"] = std::move(value);
    return p;
}

inline Value SymbolDataParam() {
    Value p = Value::MakeObject();
    p["name"] = "kdSymbolData";
    p["type"] = static_cast<int>(APIParT_RealNum);
    p["dim1"] = 256;
    p["dim2"] = 6;
    Value values = Value::MakeArray();
    for (int i = 0; i < 256 * 6; ++i) {
        values.Push(0.0);
    }
    p["values"] = values;
    return p;
}

struct LuminaireSpec {
    std::string catalog;
    std::string description;
    std::string lamp;
    std::string circuit;
    bool symbolParameters = true;
    bool circuitParameter = true;
    bool linear = false;
    double x = 0.0, y = 0.0;
    std::int16_t storey = 0;
    API_AttributeIndex layer = 1;
};

inline API_Guid AddLuminaire(const LuminaireSpec& s) {
    Host::Fixture::ElementSpec spec;
    spec.type = API_LampID;
    spec.storey = s.storey;
    spec.layer = s.layer;
    spec.fields["x"] = s.x;
    spec.fields["y"] = s.y;
    spec.fields["libInd"] = 1;
    Value params = Value::MakeArray();
    params.Push(Param("kdContractVersion", APIParT_Integer, 7.0));
    params.Push(Param("kdCatalog", APIParT_CString, s.catalog));
    params.Push(Param("kdLuminaire", APIParT_CString, s.description));
    params.Push(Param("kdLamp", APIParT_CString, s.lamp));
    params.Push(Param("kdIesFileName", APIParT_CString, "teste.ies"));
    if (s.circuitParameter) {
        params.Push(Param("kdCircuit", APIParT_CString, s.circuit));
    }
    if (s.linear) {
        params.Push(Param("kdLinearVersion", APIParT_Integer, 1.0));
    }
    if (s.symbolParameters) {
        params.Push(Param("kdPlanSymbol", APIParT_Integer, 2.0));
        params.Push(Param("kdPlanSymbolSize", APIParT_RealNum, 4.0));
        params.Push(Param("kdSymbolFill", APIParT_Integer, 0.0));
        params.Push(Param("kdSymbolCount", APIParT_Integer, 0.0));
        params.Push(SymbolDataParam());
    }
    spec.memo = Value::MakeObject();
    spec.memo["params"] = params;
    return Host::Fixture::AddElement(spec);
}

} // namespace DocumentationTest
