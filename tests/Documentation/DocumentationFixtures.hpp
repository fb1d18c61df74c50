/*
 * Builds test projects in the host fixture for the documentation commands: a freshly reset host
 * with two storeys and a luminaire layer, plus luminaires and switches placed as elements whose
 * memo carries a list of add-on parameters. Param and SymbolDataParam shape each parameter record.
 * AddLuminaire and AddSwitch turn a spec struct into a Host::Fixture::ElementSpec and add it.
 * ElementsOnLayer and ElementParameter read the results back through the host API.
 * StartLuminaireProject resets the host, so it must run before any element is added.
 */
#pragma once
// Projects for the layout and documentation commands: storeys, a layer, luminaires of the add-on with their
// contract and symbol parameters, switches, zones.

#include "api/Attributes.hpp"
#include "api/ElementFields.hpp"
#include "api/Elements.hpp"
#include "api/HostValue.hpp"
#include "api/ParameterList.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace DocumentationTest {

using Host::Value;

// Text parameters carry their content under "text" and every other type under "value", so numeric
// parameters, integers included, are passed as doubles, e.g. Param("kdPlanSymbol",
// APIParT_Integer, 2.0).
inline Value Param(const std::string& name, int type, Value value) {
    Value p = Value::MakeObject();
    p["name"] = name;
    p["type"] = type;
    p[type == APIParT_CString ? "text" : "value"] = std::move(value);
    return p;
}

// A real-number table of 256 rows by 6 columns; the loop pushes 256 * 6 = 1536 zeros so the flat
// values array has exactly dim1 times dim2 entries.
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

// The defaults give a luminaire on storey 0 and layer 1 with symbol and circuit parameters and no
// linear marker; the tests set layer to the index StartLuminaireProject returns.
struct LuminaireSpec {
    std::string catalog;
    std::string description;
    std::string lamp;
    std::string circuit;
    bool symbolParameters = true;
    bool circuitParameter = true;
    // Adds kdLinearVersion, which the plan symbol tests expect to keep a luminaire out of any
    // symbol change.
    bool linear = false;
    double x = 0.0, y = 0.0;
    std::int16_t storey = 0;
    API_AttributeIndex layer = 1;
};

// A fresh host with the storeys "Térreo" (0) and "Superior" (1) and the layer "Luminárias", whose index it returns.
inline API_AttributeIndex StartLuminaireProject() {
    Host::Fixture::ResetHost();
    Host::Fixture::AddStorey(0, 0.0, "Térreo");
    Host::Fixture::AddStorey(1, 3.0, "Superior");
    return Host::Fixture::AddLayer("Luminárias");
}

// The elements of a type on the layer of that name, on one storey when given, in the host's order.
inline std::vector<API_Element> ElementsOnLayer(API_ElemTypeID type, const std::string& layerName,
                                                std::optional<std::int16_t> storey = {}) {
    std::vector<API_Element> found;
    std::vector<API_Guid> guids;
    HostGetElementList(type, &guids);
    for (const API_Guid& g : guids) {
        API_Element e;
        e.header.guid = g;
        HostGetElement(&e);
        API_Attribute layer;
        layer.header.typeID = API_LayerID;
        layer.header.index = e.header.layer;
        // An element whose layer attribute cannot be read is skipped rather than failing the scan;
        // with no storey given, every storey matches.
        if (HostGetAttribute(&layer) == NoError && layer.header.name == layerName &&
            (!storey || e.header.floorInd == *storey))
            found.push_back(e);
    }
    return found;
}

// The record of a placed element's parameter of that name, if it has one: its number or text (an array's handle does
// not outlive the call).
inline std::optional<API_AddParType> ElementParameter(const API_Guid& guid, const char* name) {
    API_ElementMemo memo;
    EXPECT_EQ(HostGetElementMemo(guid, &memo, APIMemoMask_AddPars), NoError);
    std::optional<API_AddParType> found;
    // The record count comes from the handle's byte size divided by one record's size; if the name
    // occurs twice, the last record wins.
    const auto n = BMGetHandleSize(AddParsAsHandle(memo.params)) / GSSize(sizeof(API_AddParType));
    for (GSSize i = 0; i < n; ++i)
        if (std::strcmp((*memo.params)[i].name, name) == 0)
            found = (*memo.params)[i];
    HostDisposeElementMemo(&memo);
    return found;
}

inline API_Guid AddLuminaire(const LuminaireSpec& s) {
    Host::Fixture::ElementSpec spec;
    spec.type = API_LampID;
    spec.storey = s.storey;
    spec.layer = s.layer;
    spec.fields["x"] = s.x;
    spec.fields["y"] = s.y;
    // Luminaires use library index 1, while switches default to 2.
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
    // kdPlanSymbol starts at 2 and kdSymbolCount at 0; the plan symbol tests read 2 back from
    // luminaires the command must leave alone and expect the count to rise on changed ones.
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

namespace DocumentationTest {

// Six module slots A to F: each slot listed in keys becomes module type 4 with its circuit, every
// other slot type 1 with an empty circuit; slots outside 0..5 are never matched.
struct SwitchSpec {
    double boxSize = 1;
    double plateType = 1;
    double position = 0;
    std::vector<std::pair<int, std::string>> keys; // module type 4 with that circuit, by slot
    // Leaves out PotencyF, the sixth slot's power, so that module is incomplete.
    bool withoutPotencyF = false;
    double x = 0.0, y = 0.0;
    std::int16_t storey = 0;
    API_AttributeIndex layer = 1;
    std::int32_t libInd = 2;
};

// Switches are generic objects with fields a and b fixed at 0.08 and 0.02; box size, plate type
// and position go into integer parameters as the spec's doubles, such as 2.9, unchanged.
inline API_Guid AddSwitch(const SwitchSpec& s) {
    Host::Fixture::ElementSpec spec;
    spec.type = API_ObjectID;
    spec.storey = s.storey;
    spec.layer = s.layer;
    spec.fields["x"] = s.x;
    spec.fields["y"] = s.y;
    spec.fields["libInd"] = s.libInd;
    spec.fields["a"] = 0.08;
    spec.fields["b"] = 0.02;
    Value params = Value::MakeArray();
    params.Push(Param("iBoxSize", APIParT_Integer, s.boxSize));
    params.Push(Param("iTypePlate", APIParT_Integer, s.plateType));
    params.Push(Param("iPosition", APIParT_Integer, s.position));
    // Slot i maps to letter "ABCDEF"[i], e.g. slot 4 gives iTypeModulE and CircuitE; if keys names
    // one slot twice, the later entry wins.
    for (int i = 0; i < 6; ++i) {
        const std::string letter(1, "ABCDEF"[i]);
        std::string circuit;
        double type = 1;
        for (const auto& [slot, name] : s.keys) {
            if (slot == i) {
                type = 4;
                circuit = name;
            }
        }
        params.Push(Param("iTypeModul" + letter, APIParT_Integer, type));
        params.Push(Param("Circuit" + letter, APIParT_CString, circuit));
        // Every slot gets a Potency parameter of "100W", except F when withoutPotencyF is set.
        if (!(s.withoutPotencyF && i == 5)) {
            params.Push(Param("Potency" + letter, APIParT_CString, "100W"));
        }
    }
    spec.memo = Value::MakeObject();
    spec.memo["params"] = params;
    return Host::Fixture::AddElement(spec);
}

} // namespace DocumentationTest
