#include "Catalog/CatalogTool.hpp"

#include "AddOn/Log.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "Photometry/ContractReader.hpp"
#include "Photometry/LuminaireTypeKey.hpp"

#include "api/ElementFields.hpp"
#include "api/Elements.hpp"
#include "api/LibraryParts.hpp"
#include "api/ToolDefaults.hpp"

namespace Kandelor::Commands {

namespace {

const std::vector<std::string> TypeKeyNames = {"kdCatalog", "kdLuminaire", "kdLamp", "kdIesFileName"};
const std::vector<std::string> PlanSymbolNames = {"kdPlanSymbol", "kdPlanSymbolSize", "kdSymbolFill", "kdSymbolCount",
                                                  "kdSymbolData"};

std::string ToolName(API_ElemTypeID type) {
    return type == API_LampID ? "Lampada" : "Objeto";
}

} // namespace

std::string ContractParameterText(const std::vector<Photometry::ContractParameter>& parameters, const char* name) {
    const Photometry::ContractParameter* p = Photometry::FindContractParameter(parameters, name);
    return p != nullptr ? p->text : std::string();
}

std::string LibraryPartTypeKey(API_AddParType** parameters) {
    std::vector<Photometry::ContractParameter> p = Archicad::FromAddPars(parameters, TypeKeyNames);
    const std::string catalog = ContractParameterText(p, "kdCatalog");
    const std::string luminaire = ContractParameterText(p, "kdLuminaire");
    const std::string lamp = ContractParameterText(p, "kdLamp");
    const std::string ies = ContractParameterText(p, "kdIesFileName");
    if (catalog.empty() && luminaire.empty() && lamp.empty() && ies.empty())
        return "";
    return Photometry::LuminaireTypeKey(catalog, luminaire, lamp, ies);
}

std::vector<Photometry::ContractParameter> ReadPlacedLuminaires(API_AddParType** parameters) {
    const std::string key = LibraryPartTypeKey(parameters);
    // A part without identification has no twin: every unidentified luminaire would match it.
    if (key.empty())
        return {};
    for (API_ElemTypeID type : {API_LampID, API_ObjectID}) {
        std::vector<API_Guid> guids;
        if (HostGetElementList(type, &guids) != NoError)
            continue;
        for (const API_Guid& guid : guids) {
            API_ElementMemo memo;
            if (HostGetElementMemo(guid, &memo, APIMemoMask_AddPars) != NoError || memo.params == nullptr) {
                HostDisposeElementMemo(&memo);
                continue;
            }
            std::vector<Photometry::ContractParameter> symbol;
            if (LibraryPartTypeKey(memo.params) == key)
                symbol = Archicad::FromAddPars(memo.params, PlanSymbolNames);
            HostDisposeElementMemo(&memo);
            if (Photometry::FindContractParameter(symbol, "kdSymbolData") != nullptr)
                return symbol;
        }
    }
    return {};
}

GSErrCode SetToolDefaultsToPart(std::int32_t libraryPartIndex, API_ElemTypeID elementType, bool withParameters) {
    const std::string tool = ToolName(elementType);
    API_Element element;
    element.header.typeID = elementType;
    API_ElementMemo memo;
    if (GSErrCode error = HostGetElementDefaults(&element, &memo); error != NoError) {
        HostDisposeElementMemo(&memo);
        return Log::CheckApiError("ferramenta " + tool + ": ACAPI_Element_GetDefaults", error);
    }
    double a = 0.0, b = 0.0;
    API_AddParType** partList = nullptr;
    if (HostGetLibraryPartParams(libraryPartIndex, &a, &b, &partList) != NoError) {
        a = b = 0.0;
        HostDisposeAddPars(&partList);
    } else if (partList != nullptr) {
        if (withParameters) {
            std::vector<Photometry::ContractParameter> symbol = ReadPlacedLuminaires(partList);
            if (!symbol.empty()) {
                Archicad::ApplyContractParameters(partList, symbol);
                Log::Report("Catalogo online: simbolo em planta copiado de uma luminaria do mesmo tipo ja colocada.");
            }
            HostDisposeAddPars(&memo.params);
            memo.params = partList;
        } else {
            HostDisposeAddPars(&partList);
        }
    }
    API_ObjectType object = ElementFields::GetObject(element);
    object.libInd = libraryPartIndex;
    object.a = a > 1e-6 ? a : 1.0;
    object.b = b > 1e-6 ? b : 1.0;
    ElementFields::SetObject(element, object);
    GSErrCode error = HostChangeElementDefaults(element, withParameters ? &memo : nullptr, {"libInd", "a", "b"},
                                                withParameters ? APIMemoMask_AddPars : 0);
    HostDisposeElementMemo(&memo);
    if (error != NoError)
        return Log::CheckApiError("ferramenta " + tool + (withParameters ? " (com parametros)" : " (so a peca)") +
                                      ": ACAPI_Element_ChangeDefaults",
                                  error);
    error = HostSetToolBoxMode(elementType);
    if (error != NoError)
        Log::CheckApiError("ferramenta " + tool + ": ACAPI_Toolbox_SetToolBoxMode", error);
    return error;
}

GSErrCode ActivateToolWithPart(std::int32_t libraryPartIndex) {
    if (SetToolDefaultsToPart(libraryPartIndex, API_LampID, true) == NoError)
        return NoError;
    if (SetToolDefaultsToPart(libraryPartIndex, API_LampID, false) == NoError)
        return NoError;
    return SetToolDefaultsToPart(libraryPartIndex, API_ObjectID, true);
}

} // namespace Kandelor::Commands
