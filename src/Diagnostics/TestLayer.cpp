// The test layer: reproduces what happens to a new layer of the add-on's results in the project's existing layer
// combinations, with a layer and a circle of its own, and reports each combination.

#include "Diagnostics/TestLayer.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/UndoableStep.hpp"

#include "api/Attributes.hpp"
#include "api/DrawingFields.hpp"
#include "api/Report.hpp"
#include "api/ToolDefaults.hpp"
#include "api/Undo.hpp"
#include "api/Windows.hpp"

namespace Kandelor::Diagnostics {

namespace {
constexpr const char* TestLayerName = "Solvane - Teste Isolux";
}

GSErrCode EnsureTestLayer(API_AttributeIndex& layer, bool& created) {
    created = false;
    API_AttributeHeader header;
    header.typeID = API_LayerID;
    header.name = TestLayerName;
    if (HostSearchAttribute(&header) == NoError) {
        layer = header.index;
        return NoError;
    }
    API_Attribute attribute;
    attribute.header.typeID = API_LayerID;
    attribute.header.name = TestLayerName;
    if (const GSErrCode err = HostCreateAttribute(&attribute, nullptr); err != NoError)
        return err;
    layer = attribute.header.index;
    created = true;
    return NoError;
}

GSErrCode CreateTestCircle(API_AttributeIndex layer) {
    API_Element circle;
    circle.header.typeID = API_CircleID;
    if (const GSErrCode err = HostGetElementDefaults(&circle, nullptr); err != NoError)
        return err;
    circle.header.layer = layer;
    API_ArcType arc = ElementFields::GetArc(circle);
    arc.x = 0.0;
    arc.y = 0.0;
    arc.r = 1.0;
    ElementFields::SetArc(circle, arc);
    return HostCreateElement(&circle, nullptr);
}

void ReportLayerCombinations(ReportLineList& lines, API_AttributeIndex layer) {
    std::vector<API_Attribute> combinations;
    if (const GSErrCode err = HostGetAttributesByType(API_LayerCombID, &combinations); err != NoError) {
        ReportLine(lines, "Combinacoes de camadas: nao foi possivel listar (" + Log::ApiErrorName(err) + ")");
        return;
    }
    ReportLine(lines, "Combinacoes de camadas no projeto: " + std::to_string(combinations.size()));
    int visible = 0;
    for (const API_Attribute& combination : combinations) {
        API_AttributeDefs defs;
        std::string status;
        if (const GSErrCode err = HostGetAttributeDefsExt(API_LayerCombID, combination.header.index, &defs);
            err != NoError) {
            status = "nao foi possivel ler (" + Log::ApiErrorName(err) + ")";
        } else if (!defs.layerStats || !defs.layerStats->contains(layer)) {
            status = "camada AUSENTE da combinacao";
        } else if (defs.layerStats->at(layer).lFlags & APILay_Hidden) {
            status = "oculta";
        } else {
            status = "VISIVEL  <-- vazaria para esta combinacao";
            ++visible;
        }
        HostDisposeAttributeDefs(&defs);
        ReportLine(lines, "  \"" + combination.header.name + "\": " + status);
    }
    ReportLine(lines, "Combinacoes onde a camada nova aparece: " + std::to_string(visible));
}

void CreateTestLayer() {
    API_WindowInfo window;
    if (HostGetCurrentWindow(&window) != NoError || window.typeID != APIWind_FloorPlanID) {
        Log::ReportAlert("Rode este diagnostico com a Planta Baixa ativa.");
        return;
    }
    API_AttributeIndex layer = 0;
    bool created = false;
    GSErrCode circleError = NoError;
    const GSErrCode err = Archicad::CallUndoableStep("Solvane: camada de teste", [&]() -> GSErrCode {
        if (const GSErrCode e = EnsureTestLayer(layer, created); e != NoError)
            return e;
        circleError = CreateTestCircle(layer);
        return NoError;
    });
    if (err != NoError) {
        Log::CheckApiError("Criar a camada de teste", err);
        HostShowSessionReport();
        return;
    }
    ReportLineList lines;
    ReportLine(lines, "=== Teste de camada ===");
    ReportLine(lines, std::string("Camada \"") + TestLayerName + "\": " + (created ? "criada agora" : "ja existia"));
    ReportLine(lines, circleError == NoError ? "Circulo de teste (raio 1 m) criado na origem do pavimento atual."
                                             : "Circulo de teste: falhou (" + Log::ApiErrorName(circleError) + ")");
    ReportLayerCombinations(lines, layer);
    ReportLine(lines, "Confira tambem abrindo as Vistas do Mapa de Vistas: o circulo nao deveria aparecer nelas.");
    if (WriteDiagnosticFile(lines, "diagnostico_camada.txt").empty())
        Log::Report("Nao foi possivel gravar o arquivo do diagnostico."); // a report file is never lost silently
    HostShowSessionReport();
}

} // namespace Kandelor::Diagnostics
