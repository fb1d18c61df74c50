// The plan symbol of a placed twin: found by the luminaire type key, never when the key is empty.
#include "Catalog/CatalogTool.hpp"

#include "LibraryParts/ParameterLists.hpp"

#include "api/ElementFields.hpp"
#include "api/Memory.hpp"
#include "library/ParameterValues.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <gtest/gtest.h>

using namespace Kandelor;
using Photometry::ContractParameter;
using Photometry::ContractParameterType;

namespace {

ContractParameter Text(const char* name, const std::string& text) {
    ContractParameter p;
    p.name = name;
    p.type = ContractParameterType::String;
    p.text = text;
    return p;
}

ContractParameter SymbolData(double value) {
    ContractParameter p;
    p.name = "kdSymbolData";
    p.type = ContractParameterType::RealArray;
    p.rows = 1;
    p.columns = 1;
    p.values = {value};
    return p;
}

API_AddParType** List(const std::vector<ContractParameter>& parameters) {
    API_AddParType** list =
        HandleAsAddPars(BMAllocateHandle(GSSize(parameters.size() * sizeof(API_AddParType)), ALLOCATE_CLEAR, 0));
    for (std::size_t i = 0; i < parameters.size(); ++i)
        Archicad::ToAddPar(parameters[i], (*list)[i]);
    return list;
}

void PlaceLamp(const std::vector<ContractParameter>& parameters) {
    API_AddParType** list = List(parameters);
    Host::Fixture::ElementSpec spec;
    spec.type = API_LampID;
    spec.memo = Host::Value::MakeObject();
    spec.memo["params"] = HostLibrary::AddParsToValue(list);
    HostDisposeAddPars(&list);
    Host::Fixture::AddElement(spec);
}

double SymbolValue(const std::vector<ContractParameter>& symbol) {
    for (const auto& p : symbol)
        if (p.name == "kdSymbolData" && !p.values.empty())
            return p.values[0];
    return -1;
}

} // namespace

TEST(CatalogTool, PlanSymbolComesFromAPlacedLuminaireOfTheSameType) {
    Host::Fixture::ResetHost();
    Host::Fixture::NewProject();
    // An unidentified luminaire with a symbol, one of another type, one of the type without symbol data, then the
    // twin.
    PlaceLamp({Text("kdIesFileName", ""), SymbolData(1)});
    PlaceLamp({Text("kdLuminaire", "Outro"), SymbolData(2)});
    PlaceLamp({Text("kdLuminaire", "Spot"), Text("kdLamp", "LED")});
    PlaceLamp({Text("kdLuminaire", "Spot"), Text("kdLamp", "LED"), SymbolData(4)});

    API_AddParType** part = List({Text("kdLuminaire", "Spot"), Text("kdLamp", "LED")});
    EXPECT_EQ(SymbolValue(Commands::ReadPlacedLuminaires(part)), 4);
    HostDisposeAddPars(&part);

    // A part without any identification has no twin, although unidentified luminaires are placed.
    API_AddParType** anonymous = List({Text("kdCatalog", ""), Text("kdIesFileName", "")});
    EXPECT_TRUE(Commands::ReadPlacedLuminaires(anonymous).empty());
    HostDisposeAddPars(&anonymous);
    Host::Fixture::ResetHost();
}
