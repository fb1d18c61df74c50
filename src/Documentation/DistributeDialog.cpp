/*
 * Builds and runs the dialog for spreading copies of one luminaire over a Zone, with a live
 * estimate of the layout. Every edit ends in ChooseDistributionGrid. It reads all items into the
 * room record. In automatic mode it runs SearchGrids with the desired Em plus 5 % and an optional
 * U0 of 0,70; in manual mode it runs EstimateLayout on the typed grid. It then writes
 * DistributionEstimateText's result into the estimate item. A process-wide record carries settings
 * between openings: the constructor reads it, and only the "Distribuir" button writes it.
 */
#include "Documentation/DistributeDialog.hpp"

#include "AddOn/AddOnMain.hpp"
#include "AddOn/DialogItems.hpp"
#include "AddOn/TextFormat.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "Photometry/IesPhotometry.hpp"

#include "api/Progress.hpp"
#include "api/Resources.hpp"

#include <algorithm>
#include <cmath>

namespace Kandelor::Commands {

namespace {

constexpr GSResID kDialogId = 32730;
// Caps the copies a grid may hold in the automatic search; the same cap appears in the "nothing
// fits" text.
constexpr std::int32_t kMaxLuminaires = 300;

std::string Count(std::size_t n) {
    return std::to_string(n);
}

} // namespace

// Function-local static: created on first call with the struct's defaults and kept until the
// process ends, so each dialog sees what the last accepted one stored.
DistributeDialogValues& RememberedDistributeValues() {
    static DistributeDialogValues values;
    return values;
}

// in.chosen must point to an estimate; in.emOnly is only dereferenced after a null check. The
// "nothing fits" case is checked before the empty case, so automatic mode explains the limits
// instead of blaming the grid.
std::string DistributionEstimateText(const EstimateTextInput& in) {
    const LayoutEstimate& e = *in.chosen;
    const std::size_t n = e.positions.size();
    if (in.automatic && in.nothingFits) {
        return "Nenhuma grade de até " + std::to_string(kMaxGridCells) + " x " + std::to_string(kMaxGridCells) +
               " e até " + std::to_string(kMaxLuminaires) + " luminárias cabe nesta Zona: use a quantidade manual.";
    }
    if (n == 0) {
        return "Nenhuma posição cai dentro da Zona com essa grade.";
    }
    std::string text = Count(n) + " luminária(s), grade " + std::to_string(e.columns) + " x " + std::to_string(e.rows);
    // Positions outside the outline are dropped, so a count below columns x rows gets a note. For
    // example, 12 positions on a 4 x 4 grid shows the note, since 12 differs from 16.
    if (n != std::size_t(e.columns) * std::size_t(e.rows)) {
        text += " (só as que caem dentro da Zona)";
    }
    // Copies sit at cell centres, so the distance to the box edge is half the spacing. For
    // example, a 1,50 m spacing gives 0,75 m.
    text += ": espaçamento " + FormatFixedComma(e.spacingX, 2) + " x " + FormatFixedComma(e.spacingY, 2) +
            " m, afastamento das paredes " + FormatFixedComma(e.spacingX / 2, 2) + " x " +
            FormatFixedComma(e.spacingY / 2, 2) + " m\n";
    text += "Estimativa na área de tarefa: Em " + FormatFixedComma(e.statistics.mean, 0) + " lx, Emin " +
            FormatFixedComma(e.statistics.min, 0) + " lx, U0 " + FormatFixedComma(e.statistics.uniformity, 2) + "\n";
    // A flux that cannot be computed is shown as "-", never as a total.
    text += "Fluxo instalado " + (in.flux > 0.0 ? FormatFixedComma(double(n) * in.flux, 0) : std::string("-")) + " lm";
    // The area gets a floor of 0,01 m² so a degenerate box cannot divide by zero. For example, 10
    // copies of 36 W in a 4 x 5 m box give 360 W and 18,0 W/m².
    if (in.watts > 0.0) {
        text += ", potência " + FormatFixedComma(double(n) * in.watts, 0) + " W (" +
                FormatFixedComma(double(n) * in.watts / std::max(in.roomArea, 0.01), 1) + " W/m² da caixa)";
    }
    if (in.automatic) {
        // Shows the same 1.05 factor that ChooseDistributionGrid passes to SearchGrids as its
        // target.
        text += "\nMeta da escolha: " + FormatFixedComma(1.05 * in.desiredEm, 0) +
                " lx (5% de folga sobre a Em desejada: a estimativa não vê janelas nem mobiliário)";
        if (!e.meetsRequest) {
            text += "\nNenhuma grade de até 300 luminárias atinge o pedido: mostrando a de maior Em.";
        } else if (in.uniformity && in.emOnly != nullptr && !in.emOnly->positions.empty() &&
                   in.emOnly->positions.size() < n) {
            text += "\nSó pela Em bastariam " + Count(in.emOnly->positions.size()) + " (Em " +
                    FormatFixedComma(in.emOnly->statistics.mean, 0) + " lx, U0 " +
                    FormatFixedComma(in.emOnly->statistics.uniformity, 2) +
                    "): a quantidade foi decidida pelo U0 0,70.";
        }
    }
    // Below 1,2 m between the copies and the work plane, the text warns why many copies are
    // needed.
    if (in.heightAboveWorkPlane < 1.2) {
        text += "\nLuminárias a só " + FormatFixedComma(in.heightAboveWorkPlane, 2) +
                " m do plano de trabalho: cada uma ilumina uma mancha pequena e a uniformidade pede muitas.";
    }
    return text;
}

// Each item is bound by its resource item number, and these must match the dialog resource.
// `building` starts true from its member initializer, so any grid computation reached while the
// body fills the items returns at once.
DistributeDialog::DistributeDialog(const Simulation::Luminaire& modelLuminaire, const DistributionRoom& startRoom,
                                   double desiredEm, double startModelHeight, const std::string& zoneText,
                                   const std::string& modelText, const std::string& heightText,
                                   bool reflectancesFromModel)
    : DG::ModalDialog(HostGetOwnResourceModule(), kDialogId), zoneInfo(*this, 2), modelInfo(*this, 3),
      heightInfo(*this, 4), emEdit(*this, 7), uniformityCheck(*this, 8), workPlaneEdit(*this, 10),
      ceilingEdit(*this, 12), ceilingReflectanceEdit(*this, 14), wallReflectanceEdit(*this, 15),
      floorReflectanceEdit(*this, 16), modePopUp(*this, 19), columnsEdit(*this, 21), rowsEdit(*this, 23),
      estimateText(*this, 24), removeCheck(*this, 25), distributeButton(*this, 27), cancelButton(*this, 28),
      heightEdit(*this, 30), model(modelLuminaire), room(startRoom), modelHeight(startModelHeight) {
    ObserveDialog(*this);
    const DistributeDialogValues& remembered = RememberedDistributeValues();
    zoneInfo.SetText(Archicad::ToUniString(zoneText));
    modelInfo.SetText(Archicad::ToUniString(modelText));
    heightInfo.SetText(Archicad::ToUniString(heightText));
    emEdit.SetValue(desiredEm);
    uniformityCheck.SetState(remembered.requireUniformity);
    workPlaneEdit.SetValue(remembered.workPlane);
    ceilingEdit.SetValue(room.ceilingHeight);
    // Reflectances come from the model when the caller says so; otherwise they come from the
    // remembered values.
    ceilingReflectanceEdit.SetValue(reflectancesFromModel ? room.ceilingReflectance : remembered.ceilingReflectance);
    wallReflectanceEdit.SetValue(reflectancesFromModel ? room.wallReflectance : remembered.wallReflectance);
    floorReflectanceEdit.SetValue(reflectancesFromModel ? room.floorReflectance : remembered.floorReflectance);
    // Replaces the resource's own item with two entries; Automatic() relies on the first one being
    // number 1.
    modePopUp.DeleteItem(0);
    modePopUp.AppendItem();
    modePopUp.SetItemText(1, Archicad::ToUniString("Automática: a menor que atinge a Em desejada"));
    modePopUp.AppendItem();
    modePopUp.SetItemText(2, Archicad::ToUniString("Manual: colunas x linhas"));
    modePopUp.SelectItem(remembered.automatic ? 1 : 2);
    // The starting manual grid aims at about 1,5 m spacing, with at least one cell. For example,
    // 7,4 m gives 5 columns, and 0,5 m rounds to 0 and becomes 1.
    columnsEdit.SetValue(std::max(static_cast<std::int32_t>(std::lround(room.length / 1.5)), 1));
    rowsEdit.SetValue(std::max(static_cast<std::int32_t>(std::lround(room.width / 1.5)), 1));
    removeCheck.SetState(remembered.removeExisting);
    // Height starts at the ceiling, and followCeiling keeps it there while only the ceiling is
    // edited.
    heightEdit.SetValue(room.ceilingHeight);
    building = false;
    // Runs once, after `building` is cleared, to fill the first estimate.
    ChooseDistributionGrid();
}

DistributeDialog::~DistributeDialog() {
    UnbindDialog(*this);
}

void DistributeDialog::ChooseDistributionGrid() {
    if (building) {
        return;
    }
    const bool automatic = Automatic();
    // In automatic mode the grid edits are greyed out, because the search writes them.
    columnsEdit.SetStatus(!automatic);
    rowsEdit.SetStatus(!automatic);
    room.workPlaneHeight = workPlaneEdit.GetValue();
    // Keeps the ceiling at least 0,1 m above the work plane. For example, a work plane of 0,75
    // with a ceiling typed as 0,50 uses 0,85.
    room.ceilingHeight = std::max(ceilingEdit.GetValue(), room.workPlaneHeight + 0.1);
    room.ceilingReflectance = ceilingReflectanceEdit.GetValue();
    room.wallReflectance = wallReflectanceEdit.GetValue();
    room.floorReflectance = floorReflectanceEdit.GetValue();
    const double desired = emEdit.GetValue();
    Simulation::Luminaire copy = model;
    // Moves a copy by the difference between the typed height and the model's height, leaving
    // `model` unchanged for the next call.
    copy.z += heightEdit.GetValue() - modelHeight;
    bool nothingFits = false;
    bool cancelled = false;
    if (automatic) {
        const double required = uniformityCheck.IsChecked() ? 0.70 : 0.0;
        // A large zone takes a while: the search shows its progress and the user may stop it.
        bool windowOpen = false;
        SearchControl control;
        // Cancellation is polled only once the progress window is open, so only a search that
        // reports progress can be stopped.
        control.cancelled = [&windowOpen] { return windowOpen && HostIsProcessCanceled() == APIERR_CANCEL; };
        std::int32_t shown = -1;
        // The window opens on the first progress report, so a search too short to report never
        // shows one.
        control.progress = [&](double fraction) {
            if (!windowOpen) {
                windowOpen = true;
                HostOpenProcessWindow(Archicad::ToUniString("Solvane: distribuir luminárias"), 1);
                HostSetProcessPhase(Archicad::ToUniString("estimando as grades"), 100, true);
            }
            const auto percent = static_cast<std::int32_t>(std::clamp(fraction, 0.0, 1.0) * 100.0);
            // Sends a value only when the whole percent changes.
            if (percent != shown) {
                shown = percent;
                HostSetProcessValue(percent);
            }
        };
        GridSearch search = SearchGrids(copy, room, 1.05 * desired, required, kMaxLuminaires, control);
        if (windowOpen) {
            HostCloseProcessWindow();
        }
        cancelled = search.cancelled;
        chosen = std::move(search.chosen);
        // Without the uniformity requirement, the Em-only estimate is the chosen one.
        emOnly = uniformityCheck.IsChecked() ? std::move(search.emOnly) : chosen;
        nothingFits = !cancelled && chosen.columns < 1;
        // The grid edits change only when a grid was found; otherwise they keep their last values.
        if (chosen.columns >= 1) {
            columnsEdit.SetValue(chosen.columns);
            rowsEdit.SetValue(chosen.rows);
        }
    } else {
        chosen = EstimateLayout(copy, room, columnsEdit.GetValue(), rowsEdit.GetValue());
    }
    EstimateTextInput input;
    input.chosen = &chosen;
    input.emOnly = &emOnly;
    input.automatic = automatic;
    input.uniformity = uniformityCheck.IsChecked();
    input.desiredEm = desired;
    // Flux and watts come from the unmoved model; only the height above the work plane uses the
    // moved copy.
    input.flux = Photometry::TotalLuminousFlux(model.photometry);
    input.watts = model.inputWatts;
    input.roomArea = room.length * room.width;
    input.heightAboveWorkPlane = copy.z - room.workPlaneHeight;
    input.nothingFits = nothingFits;
    estimateText.SetText(Archicad::ToUniString(
        cancelled ? "Estimativa interrompida: mude um valor para refazê-la, ou use a quantidade manual."
                  : DistributionEstimateText(input)));
    // Distributing is possible only when some position falls inside the Zone.
    distributeButton.SetStatus(!chosen.positions.empty());
}

void DistributeDialog::PanelOpened(const DG::PanelOpenEvent&) {
    SetTitle(Archicad::ToUniString("Solvane: distribuir luminárias na Zona"));
}

void DistributeDialog::RealEditChanged(const DG::RealEditChangeEvent& event) {
    const std::int16_t id = event.GetSource()->GetId();
    // Editing the height stops it from following the ceiling. Editing the ceiling (12) drags the
    // height with it until then.
    if (id == 30) {
        followCeiling = false;
    } else if (id == 12 && followCeiling) {
        heightEdit.SetValue(ceilingEdit.GetValue());
    }
    ChooseDistributionGrid();
}

void DistributeDialog::PosIntEditChanged(const DG::PosIntEditChangeEvent&) {
    // In automatic mode the grid edits are disabled and set by the search, so they do not trigger
    // a recompute.
    if (!Automatic()) {
        ChooseDistributionGrid();
    }
}

void DistributeDialog::PopUpChanged(const DG::PopUpChangeEvent&) {
    ChooseDistributionGrid();
}

void DistributeDialog::CheckItemChanged(const DG::CheckItemChangeEvent& event) {
    // Only the uniformity box (8) affects the estimate; the remove box is read only by the caller.
    if (event.GetSource()->GetId() == 8) {
        ChooseDistributionGrid();
    }
}

void DistributeDialog::ButtonClicked(const DG::ButtonClickEvent& event) {
    switch (event.GetSource()->GetId()) {
    case 27: {
        // Recomputes so Chosen() matches the current items before closing. The Em, the height and
        // the grid are not remembered.
        ChooseDistributionGrid();
        DistributeDialogValues& remembered = RememberedDistributeValues();
        remembered.workPlane = workPlaneEdit.GetValue();
        remembered.ceilingReflectance = ceilingReflectanceEdit.GetValue();
        remembered.wallReflectance = wallReflectanceEdit.GetValue();
        remembered.floorReflectance = floorReflectanceEdit.GetValue();
        remembered.requireUniformity = uniformityCheck.IsChecked();
        remembered.removeExisting = removeCheck.IsChecked();
        remembered.automatic = Automatic();
        PostCloseRequest(Accept);
        break;
    }
    case 28:
        // Closing by Cancel leaves the remembered values untouched.
        PostCloseRequest(Cancel);
        break;
    default:
        break;
    }
}

} // namespace Kandelor::Commands
