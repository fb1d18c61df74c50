#include "AddOn/CommandFunctions.hpp"
#include "AddOn/GuidText.hpp"
#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/PreferenceStore.hpp"
#include "AddOn/TextFormat.hpp"
#include "AddOn/UndoableStep.hpp"
#include "Analysis/AnalysisLuminaire.hpp"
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

// Said in the model's alert: the reader of the photometry that cannot be read.
constexpr const char* kEstimate = "a estimativa da distribuicao";

// The copies hang with the model's own turn in the world, where the calculation reads their TILT factor; for a lamp
// lying horizontal in the luminaire that reading follows the world's y axis, which the zone frame turns. So the model
// in the zone frame carries the factor its copies read as placed, the same at every angle.
Simulation::Luminaire InZoneFrame(const Simulation::Luminaire& model, double floorLevel, double angle) {
    Simulation::Luminaire local = model;
    local.z -= floorLevel;
    local.rotation -= angle;
    if (local.photometry.tiltMode == 1) {
        const double factor = Simulation::LuminaireTiltFactor(model);
        local.photometry.tiltGeometry = 1;
        local.photometry.tiltAngles = {0.0, 180.0};
        local.photometry.tiltFactors = {factor, factor};
    }
    return local;
}

// The one zone among the selected elements; false unless there is exactly one.
bool SelectedZone(const std::vector<API_Guid>& selection, Archicad::ProjectZone& zone) {
    std::vector<std::string> notes;
    std::vector<Archicad::ProjectZone> zones;
    for (Archicad::ProjectZone& candidate : Archicad::ZonesForCalculation(notes)) {
        if (std::find(selection.begin(), selection.end(), candidate.guid) != selection.end()) {
            zones.push_back(std::move(candidate));
        }
    }
    if (zones.size() != 1) {
        return false;
    }
    zone = std::move(zones.front());
    return true;
}

// The luminaires of the zone's storey and the model among them: the first selected element, in selection order, that
// is one of them.
struct ModelChoice {
    std::vector<Simulation::Luminaire> luminaires;
    std::set<API_Guid> storeyLuminaires;          // every add-on luminaire of the storey, on or off: out of the scene
    const Simulation::Luminaire* model = nullptr; // into `luminaires`
    API_Guid guid;
    std::vector<Archicad::LuminaireNote> selectedNotes; // what the reader says of the selected luminaires
};

// `choice` is filled in place: `model` points into its own luminaires.
void ChooseModel(const std::vector<API_Guid>& selection, const Archicad::ProjectZone& zone, ModelChoice& choice) {
    std::vector<std::string> notes;
    std::vector<Archicad::LuminaireNote> luminaireNotes;
    choice.luminaires = Archicad::CollectLuminaires({zone.storey}, choice.storeyLuminaires, notes, &luminaireNotes,
                                                    Archicad::LuminaireReader::Distribution);
    for (const API_Guid& guid : selection) {
        const std::string text = Archicad::GuidText(guid);
        for (const Simulation::Luminaire& l : choice.luminaires) {
            if (l.guidText == text) {
                choice.model = &l;
                choice.guid = guid;
                break;
            }
        }
        if (choice.model != nullptr) {
            break;
        }
    }
    // A selected luminaire the reader left out is named with why: the alert alone would leave the user guessing why
    // the one he chose is no model. The model's values read otherwise are named as the calculation names them.
    for (Archicad::LuminaireNote& note : luminaireNotes)
        if (choice.model != nullptr ? note.guidText == choice.model->guidText
                                    : std::any_of(selection.begin(), selection.end(), [&](const API_Guid& guid) {
                                          return Archicad::GuidText(guid) == note.guidText;
                                      }))
            choice.selectedNotes.push_back(std::move(note));
}

// The alert that ends the command when the model cannot be copied in a grid the estimate chooses; empty when it can.
// A photometry the estimate reads as dark everywhere would have every grid at 0 lx, and the "best" of them, one
// luminaire, would replace the zone's own.
std::string ModelRefusal(const Simulation::Luminaire& model) {
    if (model.pieceLength > 0.0)
        return "Fitas e luminarias lineares seguem um percurso e nao entram numa grade. Selecione uma luminaria "
               "pontual.";
    if (const std::string problem = Simulation::AnalysisLightProblem(model, kEstimate); !problem.empty())
        return "A luminaria selecionada nao serve de modelo: " +
               (model.displayName.empty() ? model.name : model.displayName) + " - " + problem + ".";
    return {};
}

// The zone as a box room: its frame, the ceiling (detected over it, else its height) and the reflectances of the
// surfaces around it (the stored corrections applied).
struct ZoneRoom {
    ZoneOrientationResult oriented;
    std::string ceilingSource;
    bool reflectancesFromModel = false;
};

ZoneRoom RoomOfZone(const Archicad::ProjectZone& zone, const std::set<API_Guid>& leftOut, double workPlane) {
    ZoneRoom result{ZoneOrientation(zone.outline), "altura da Zona", false};
    DistributionRoom& room = result.oriented.room;
    room.ceilingHeight = zone.height;
    Simulation::Scene scene;
    std::vector<Simulation::SurfaceReflectance> rows;
    std::vector<std::string> sceneNotes;
    Archicad::CollectSceneGeometry({zone}, leftOut, workPlane, scene, rows, sceneNotes);
    const Simulation::CeilingDetection ceiling =
        Simulation::DetectCeiling(zone.outline, zone.floorLevel, scene.polygons);
    if (ceiling.found) {
        room.ceilingHeight = ceiling.height;
        result.ceilingSource = "forro do modelo";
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
                                 workPlane, reflectances);
    result.reflectancesFromModel = reflectances.hasCeiling || reflectances.hasWalls || reflectances.hasFloor;
    if (result.reflectancesFromModel) {
        room.ceilingReflectance = reflectances.ceiling;
        room.wallReflectance = reflectances.walls;
        room.floorReflectance = reflectances.floor;
    }
    return result;
}

// The illuminance asked for: the zone's activity's, else 300 lx; with the note that says where it comes from.
struct DesiredIlluminance {
    double lux = 300.0;
    std::string note = " (sem atividade definida: 300 lx)";
};

DesiredIlluminance DesiredIlluminanceOf(const Archicad::ProjectZone& zone) {
    DesiredIlluminance desired;
    std::vector<std::string> taskLines;
    const Simulation::ZoneTaskMap tasks = Archicad::LoadZoneTasks(nullptr, &taskLines);
    for (const std::string& line : taskLines)
        Log::Report(line);
    if (const auto it = tasks.find(Archicad::GuidText(zone.guid)); it != tasks.end() && !it->second.activity.empty()) {
        desired.lux = it->second.requiredEm;
        desired.note = " (da atividade da Zona)";
    }
    return desired;
}

// The dialog's three information texts: the zone, the model, the ceiling and the model's height.
struct InformationTexts {
    std::string zone;
    std::string model;
    std::string height;
};

InformationTexts InformationTextsOf(const Archicad::ProjectZone& zone, const ZoneRoom& zoneRoom,
                                    const Simulation::Luminaire& model, const Simulation::Luminaire& local,
                                    double modelHeight, const DesiredIlluminance& desired) {
    const DistributionRoom& room = zoneRoom.oriented.room;
    const double flux = Photometry::TotalLuminousFlux(model.photometry);
    const Simulation::Point3D centre = Simulation::PhotometricCentre(local);
    return {"Zona " + Archicad::ToUtf8(zone.name) + ": " + FormatFixedComma(room.length, 2) + " x " +
                FormatFixedComma(room.width, 2) + " m (colunas ao longo da parede mais longa)",
            "Modelo: " + (model.displayName.empty() ? std::string("luminária") : model.displayName) + " - " +
                (flux > 0.0 ? FormatFixedComma(flux, 0) : std::string("-")) + " lm, FM " +
                FormatFixedComma(model.settings.maintenanceFactor, 2) + desired.note,
            "Pé-direito " + FormatFixedComma(room.ceilingHeight, 2) + " m (" + zoneRoom.ceilingSource +
                "). Modelo hoje a " + FormatFixedComma(modelHeight, 2) + " m do piso (centro fotométrico " +
                FormatFixedComma(centre.z, 2) + " m)"};
}

// What the user chose in the dialog.
struct DistributionChoice {
    LayoutEstimate chosen;
    bool remove = false;
    double heightChange = 0.0; // of the copies' origin against the model's
};

// False when the dialog was cancelled.
bool AskDistribution(const Simulation::Luminaire& local, const ZoneRoom& zoneRoom, const DesiredIlluminance& desired,
                     double modelHeight, const InformationTexts& texts, DistributionChoice& choice) {
    DistributeDialog dialog(local, zoneRoom.oriented.room, desired.lux, modelHeight, texts.zone, texts.model,
                            texts.height, zoneRoom.reflectancesFromModel);
    if (!dialog.Invoke()) {
        return false;
    }
    choice.chosen = dialog.Chosen();
    choice.remove = dialog.RemoveExisting();
    choice.heightChange = dialog.LuminaireHeight() - modelHeight;
    return true;
}

// The add-on's point luminaires standing in the zone (the model among them when it stands there).
std::vector<API_Guid> LuminairesInZone(const Archicad::ProjectZone& zone) {
    std::vector<API_Guid> inside;
    for (const Archicad::CircuitLuminaire& l : Archicad::CollectCircuitLuminaires({zone.storey})) {
        if (!l.linear && !l.points.empty() && Simulation::PointInPolygon(zone.outline, l.points.front())) {
            inside.push_back(l.guid);
        }
    }
    return inside;
}

// The undoable step's body: a copy of the model at each chosen position, then the removal. `placed` counts the
// copies made.
GSErrCode PlaceCopies(const API_Element& modelElement, API_ElementMemo& memo, const Archicad::ProjectZone& zone,
                      const ZoneOrientationResult& oriented, const DistributionChoice& choice,
                      const std::vector<API_Guid>& doomed, std::int32_t& placed) {
    for (const Simulation::Point2D& p : choice.chosen.positions) {
        const Simulation::Point2D plan = LayoutToPlan(p, oriented.angle, oriented.origin);
        API_Element copy = modelElement;
        copy.header.guid = API_Guid{};
        copy.header.floorInd = zone.storey;
        API_ObjectType object = ElementFields::GetObject(copy);
        object.x = plan.x;
        object.y = plan.y;
        object.level += choice.heightChange;
        ElementFields::SetObject(copy, object);
        if (GSErrCode e = HostCreateElement(&copy, &memo); e != NoError) {
            return e;
        }
        ++placed;
    }
    return doomed.empty() ? NoError : HostDeleteElements(doomed);
}

void ReportDistributed(std::int32_t placed, const Archicad::ProjectZone& zone, const LayoutEstimate& chosen,
                       std::size_t removed) {
    Log::Report("distribuidas " + std::to_string(placed) + " luminaria(s) na zona " + Archicad::ToUtf8(zone.name) +
                ", grade " + std::to_string(chosen.columns) + " x " + std::to_string(chosen.rows) + ", espacamento " +
                FormatFixedComma(chosen.spacingX, 2) + " x " + FormatFixedComma(chosen.spacingY, 2) +
                " m; estimativa Em " + FormatFixedComma(chosen.statistics.mean, 0) + " lx, U0 " +
                FormatFixedComma(chosen.statistics.uniformity, 2) + "; " + std::to_string(removed) +
                " luminaria(s) anterior(es) removida(s)");
}

void RunDistribution() {
    Log::BeginCommandLog("distribuir luminarias");
    FloorPlanGuard guard;
    if (!guard.Switched()) {
        Log::ReportAlert("A Planta Baixa nao pode ser ativada.");
        return;
    }
    const std::vector<API_Guid> selection = Archicad::SelectedElementGuids();
    Archicad::ProjectZone zone;
    if (!SelectedZone(selection, zone)) {
        Log::ReportAlert("Selecione UMA Zona e UMA luminaria Solvane (o modelo a copiar) e rode de novo.");
        return;
    }
    ModelChoice choice;
    ChooseModel(selection, zone, choice);
    for (const std::string& line : Archicad::LuminaireNoteLines(choice.selectedNotes))
        Log::Report(line);
    if (choice.model == nullptr) {
        const std::string leftOut = Archicad::LeftOutSummary(choice.selectedNotes);
        Log::ReportAlert(leftOut.empty() ? "Selecione tambem uma luminaria Solvane ligada, no pavimento da Zona: ela e "
                                           "o modelo copiado na grade."
                                         : "A luminaria selecionada nao serve de modelo: " + leftOut + ".");
        return;
    }
    const Simulation::Luminaire& model = *choice.model;
    if (const std::string refusal = ModelRefusal(model); !refusal.empty()) {
        Log::ReportAlert(refusal);
        return;
    }
    API_Element modelElement;
    modelElement.header.guid = choice.guid;
    if (HostGetElement(&modelElement) != NoError) {
        Log::ReportAlert("A luminaria modelo nao pode ser lida.");
        return;
    }
    const ZoneRoom zoneRoom = RoomOfZone(zone, choice.storeyLuminaires, RememberedDistributeValues().workPlane);
    const Simulation::Luminaire local = InZoneFrame(model, zone.floorLevel, zoneRoom.oriented.angle);
    const double modelHeight = local.settings.flangeDepth + local.z;
    const DesiredIlluminance desired = DesiredIlluminanceOf(zone);
    const InformationTexts texts = InformationTextsOf(zone, zoneRoom, model, local, modelHeight, desired);
    DistributionChoice distribution;
    if (!AskDistribution(local, zoneRoom, desired, modelHeight, texts, distribution) ||
        distribution.chosen.positions.empty()) {
        return;
    }
    const std::vector<API_Guid> doomed = distribution.remove ? LuminairesInZone(zone) : std::vector<API_Guid>{};
    API_ElementMemo memo;
    if (GSErrCode err = HostGetElementMemo(choice.guid, &memo, APIMemoMask_AddPars); err != NoError) {
        HostDisposeElementMemo(&memo);
        Log::CheckApiError("ACAPI_Element_GetMemo", err);
        Log::ReportAlert("Os parametros da luminaria modelo nao puderam ser lidos.");
        return;
    }
    std::int32_t placed = 0;
    const GSErrCode err = Archicad::CallUndoableStep("Solvane: distribuir luminarias", [&]() -> GSErrCode {
        try {
            return PlaceCopies(modelElement, memo, zone, zoneRoom.oriented, distribution, doomed, placed);
        } catch (const std::exception& e) {
            Log::Report(std::string("EXCECAO ao distribuir: ") + e.what());
            return APIERR_GENERAL;
        }
    });
    HostDisposeElementMemo(&memo);
    if (err == NoError) {
        ReportDistributed(placed, zone, distribution.chosen, doomed.size());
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
