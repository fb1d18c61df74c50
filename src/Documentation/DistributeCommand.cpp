#include "AddOn/CommandFunctions.hpp"
#include "AddOn/GuidText.hpp"
#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/PreferenceStore.hpp"
#include "AddOn/TextFormat.hpp"
#include "AddOn/UndoableStep.hpp"
#include "Analysis/ZoneTaskStorage.hpp"
#include "Documentation/DistributeDialog.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Simulation/LuminairePlacement.hpp"
#include "Simulation/ProjectLuminaires.hpp"
#include "Simulation/ProjectZones.hpp"
#include "Simulation/SceneGeometry.hpp"
#include "Simulation/SurfacePanels.hpp"
#include "Simulation/SurfaceReflectance.hpp"

#include "api/ElementFields.hpp"
#include "api/Undo.hpp"

#include <algorithm>
#include <exception>

namespace Kandelor::Commands {

namespace {

// The room frame's luminaire: height from the zone floor, rotation relative to the zone.
Simulation::Luminaire InZoneFrame(const Simulation::Luminaire& model, double floorLevel, double angle) {
    Simulation::Luminaire local = model;
    local.z -= floorLevel;
    local.rotation -= angle;
    return local;
}

void RunDistribution() {
    Log::BeginCommandLog("distribuir luminarias");
    FloorPlanGuard guard;
    if (!guard.Switched()) {
        Log::ReportAlert("A Planta Baixa nao pode ser ativada.");
        return;
    }
    const std::vector<API_Guid> selection = Archicad::SelectedElementGuids();
    std::vector<std::string> notes;
    std::vector<Archicad::ProjectZone> zones;
    for (Archicad::ProjectZone& zone : Archicad::ZonesForCalculation(notes)) {
        if (std::find(selection.begin(), selection.end(), zone.guid) != selection.end()) {
            zones.push_back(std::move(zone));
        }
    }
    if (zones.size() != 1) {
        Log::ReportAlert("Selecione UMA Zona e UMA luminaria Solvane (o modelo a copiar) e rode de novo.");
        return;
    }
    const Archicad::ProjectZone& zone = zones.front();
    std::set<API_Guid> storeyLuminaires;
    std::vector<Archicad::LuminaireNote> luminaireNotes;
    const std::vector<Simulation::Luminaire> luminaires = Archicad::CollectLuminaires(
        {zone.storey}, storeyLuminaires, notes, &luminaireNotes, Archicad::LuminaireReader::Distribution);
    const Simulation::Luminaire* model = nullptr;
    API_Guid modelGuid;
    for (const API_Guid& guid : selection) {
        const std::string text = Archicad::GuidText(guid);
        for (const Simulation::Luminaire& l : luminaires) {
            if (l.guidText == text) {
                model = &l;
                modelGuid = guid;
                break;
            }
        }
        if (model != nullptr) {
            break;
        }
    }
    // A selected luminaire the reader left out is named with why: the alert alone would leave the user guessing why
    // the one he chose is no model. The model's values read otherwise are named as the calculation names them.
    std::vector<Archicad::LuminaireNote> selectedNotes;
    for (Archicad::LuminaireNote& note : luminaireNotes)
        if (model != nullptr ? note.guidText == model->guidText
                             : std::any_of(selection.begin(), selection.end(), [&](const API_Guid& guid) {
                                   return Archicad::GuidText(guid) == note.guidText;
                               }))
            selectedNotes.push_back(std::move(note));
    for (const std::string& line : Archicad::LuminaireNoteLines(selectedNotes))
        Log::Report(line);
    if (model == nullptr) {
        const std::string leftOut = Archicad::LeftOutSummary(selectedNotes);
        Log::ReportAlert(leftOut.empty() ? "Selecione tambem uma luminaria Solvane ligada, no pavimento da Zona: ela e "
                                           "o modelo copiado na grade."
                                         : "A luminaria selecionada nao serve de modelo: " + leftOut + ".");
        return;
    }
    if (model->pieceLength > 0.0) {
        Log::ReportAlert("Fitas e luminarias lineares seguem um percurso e nao entram numa grade. Selecione uma "
                         "luminaria pontual.");
        return;
    }
    API_Element modelElement;
    modelElement.header.guid = modelGuid;
    if (HostGetElement(&modelElement) != NoError) {
        Log::ReportAlert("A luminaria modelo nao pode ser lida.");
        return;
    }
    ZoneOrientationResult oriented = ZoneOrientation(zone.outline);
    DistributionRoom& room = oriented.room;
    room.ceilingHeight = zone.height;
    std::string ceilingSource = "altura da Zona";
    const DistributeDialogValues& remembered = RememberedDistributeValues();

    Simulation::Scene scene;
    std::vector<Simulation::SurfaceReflectance> rows;
    std::vector<std::string> sceneNotes;
    Archicad::CollectSceneGeometry({zone}, storeyLuminaires, remembered.workPlane, scene, rows, sceneNotes);
    const Simulation::CeilingDetection ceiling =
        Simulation::DetectCeiling(zone.outline, zone.floorLevel, scene.polygons);
    if (ceiling.found) {
        room.ceilingHeight = ceiling.height;
        ceilingSource = "forro do modelo";
    }
    const std::vector<std::uint8_t> stored = Archicad::ReadPreferenceRecord("KDREFL01");
    if (!stored.empty()) {
        Simulation::ReflectanceTable table;
        if (Simulation::ReadReflectanceTable(std::string(stored.begin(), stored.end()), table)) {
            Simulation::ApplyReflectanceTable(rows, table);
        }
    }
    scene.materials = Simulation::SceneMaterials(rows, false);
    Simulation::RoomReflectanceValues reflectances;
    reflectances.ceiling = 0.7;
    reflectances.walls = 0.5;
    reflectances.floor = 0.2;
    Simulation::RoomReflectances(scene, zone.minX, zone.minY, zone.maxX, zone.maxY, zone.floorLevel, room.ceilingHeight,
                                 remembered.workPlane, reflectances);
    const bool fromModel = reflectances.hasCeiling || reflectances.hasWalls || reflectances.hasFloor;
    if (fromModel) {
        room.ceilingReflectance = reflectances.ceiling;
        room.wallReflectance = reflectances.walls;
        room.floorReflectance = reflectances.floor;
    }
    const Simulation::Luminaire local = InZoneFrame(*model, zone.floorLevel, oriented.angle);
    const Simulation::Point3D centre = Simulation::PhotometricCentre(local);
    const double modelHeight = local.settings.flangeDepth + local.z;

    double desiredEm = 300.0;
    std::string emNote = " (sem atividade definida: 300 lx)";
    std::vector<std::string> taskLines;
    const Simulation::ZoneTaskMap tasks = Archicad::LoadZoneTasks(nullptr, &taskLines);
    for (const std::string& line : taskLines)
        Log::Report(line);
    if (const auto it = tasks.find(Archicad::GuidText(zone.guid)); it != tasks.end() && !it->second.activity.empty()) {
        desiredEm = it->second.requiredEm;
        emNote = " (da atividade da Zona)";
    }
    const double flux = Photometry::TotalLuminousFlux(model->photometry);
    const std::string zoneText = "Zona " + Archicad::ToUtf8(zone.name) + ": " + FormatFixedComma(room.length, 2) +
                                 " x " + FormatFixedComma(room.width, 2) + " m (colunas ao longo da parede mais longa)";
    const std::string modelText =
        "Modelo: " + (model->displayName.empty() ? std::string("luminária") : model->displayName) + " - " +
        (flux > 0.0 ? FormatFixedComma(flux, 0) : std::string("-")) + " lm, FM " +
        FormatFixedComma(model->settings.maintenanceFactor, 2) + emNote;
    const std::string heightText = "Pé-direito " + FormatFixedComma(room.ceilingHeight, 2) + " m (" + ceilingSource +
                                   "). Modelo hoje a " + FormatFixedComma(modelHeight, 2) +
                                   " m do piso (centro fotométrico " + FormatFixedComma(centre.z, 2) + " m)";
    LayoutEstimate chosen;
    bool remove = false;
    double heightChange = 0.0;
    {
        DistributeDialog dialog(local, room, desiredEm, modelHeight, zoneText, modelText, heightText, fromModel);
        if (!dialog.Invoke()) {
            return;
        }
        chosen = dialog.Chosen();
        remove = dialog.RemoveExisting();
        heightChange = dialog.LuminaireHeight() - modelHeight;
    }
    if (chosen.positions.empty()) {
        return;
    }
    std::vector<API_Guid> doomed;
    if (remove) {
        for (const Archicad::CircuitLuminaire& l : Archicad::CollectCircuitLuminaires({zone.storey})) {
            if (!l.linear && !l.points.empty() && Simulation::PointInPolygon(zone.outline, l.points.front())) {
                doomed.push_back(l.guid);
            }
        }
    }
    API_ElementMemo memo;
    if (GSErrCode err = HostGetElementMemo(modelGuid, &memo, APIMemoMask_AddPars); err != NoError) {
        HostDisposeElementMemo(&memo);
        Log::CheckApiError("ACAPI_Element_GetMemo", err);
        Log::ReportAlert("Os parametros da luminaria modelo nao puderam ser lidos.");
        return;
    }
    std::int32_t placed = 0;
    const GSErrCode err = Archicad::CallUndoableStep("Solvane: distribuir luminarias", [&]() -> GSErrCode {
        try {
            for (const Simulation::Point2D& p : chosen.positions) {
                const Simulation::Point2D plan = LayoutToPlan(p, oriented.angle, oriented.origin);
                API_Element copy = modelElement;
                copy.header.guid = API_Guid{};
                copy.header.floorInd = zone.storey;
                API_ObjectType object = ElementFields::GetObject(copy);
                object.x = plan.x;
                object.y = plan.y;
                object.level += heightChange;
                ElementFields::SetObject(copy, object);
                if (GSErrCode e = HostCreateElement(&copy, &memo); e != NoError) {
                    return e;
                }
                ++placed;
            }
            return doomed.empty() ? NoError : HostDeleteElements(doomed);
        } catch (const std::exception& e) {
            Log::Report(std::string("EXCECAO ao distribuir: ") + e.what());
            return APIERR_GENERAL;
        }
    });
    HostDisposeElementMemo(&memo);
    if (err == NoError) {
        Log::Report("distribuidas " + std::to_string(placed) + " luminaria(s) na zona " + Archicad::ToUtf8(zone.name) +
                    ", grade " + std::to_string(chosen.columns) + " x " + std::to_string(chosen.rows) +
                    ", espacamento " + FormatFixedComma(chosen.spacingX, 2) + " x " +
                    FormatFixedComma(chosen.spacingY, 2) + " m; estimativa Em " +
                    FormatFixedComma(chosen.statistics.mean, 0) + " lx, U0 " +
                    FormatFixedComma(chosen.statistics.uniformity, 2) + "; " + std::to_string(doomed.size()) +
                    " luminaria(s) anterior(es) removida(s)");
    } else {
        Log::CheckApiError("distribuir luminarias", err);
        Log::ReportAlert("As luminarias nao puderam ser distribuidas (camada travada ou oculta?). Nada foi alterado.");
    }
}

} // namespace

void DistributeLuminaires() {
    try {
        RunDistribution();
    } catch (const std::exception& e) {
        Log::ReportAlert(std::string("EXCECAO em distribuir luminarias: ") + e.what());
    }
}

} // namespace Kandelor::Commands
