/*
 * A modal dialog that edits the lighting calculation settings, seeded from a process-wide
 * remembered copy so each opening starts from the last accepted values. The constructor fills
 * every control from that copy and hides the options that do not apply to the mode. UpdateControls
 * enables or disables controls from the check boxes and the mode, and runs again on every check
 * change. Calculate goes through AcceptIfValid, which reads the controls into a local copy and
 * validates it. Only when all checks pass does it store the copy in the dialog and in the
 * remembered settings and close with Accept.
 */
#include "Commands/CalculationDialog.hpp"

#include "AddOn/AddOnMain.hpp"
#include "AddOn/DialogItems.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"
#include "Commands/EngineDialog.hpp"

#include "api/Resources.hpp"

namespace Kandelor {

// Function-local static: one instance for the whole process, built with CalculationSettings
// defaults on the first call and shared by every dialog opened afterwards.
CalculationSettings& RememberedCalculationSettings() {
    static CalculationSettings remembered;
    return remembered;
}

} // namespace Kandelor

namespace Kandelor::Commands {

namespace {

// These values are the item ids of the dialog resource, so they must match it. The gaps are ids
// that this code never touches.
enum Item : std::int16_t {
    Header = 1,
    WorkPlaneLabel = 6,
    WorkPlaneEdit = 7,
    WallOffsetEdit = 9,
    BorderLabel = 10,
    BorderEdit = 11,
    ReviewCheck = 12,
    ColouredCheck = 13,
    SurfacesCheck = 14,
    FacesViewerCheck = 15,
    VerifyCheck = 16,
    UgrCheck = 17,
    IsolinesCheck = 18,
    LabelsCheck = 19,
    ValuesCheck = 21,
    SpacingLabel = 22,
    SpacingEdit = 23,
    FalseColourCheck = 25,
    PaletteLabel = 26,
    PalettePopUp = 27,
    LegendCheck = 28,
    Map3DCheck = 29,
    LevelsEdit = 31,
    EngineButton = 33,
    CalculateButton = 34,
    CancelButton = 35,
};

GS::UniString Text(const std::string& utf8) {
    return GS::UniString(utf8, GS::CC_UTF8);
}

} // namespace

// sectionMode and wallsMode both set notPlan, so walls mode also counts as a non-plan mode.
CalculationDialog::CalculationDialog(const GS::UniString& header, bool sectionMode, bool wallsMode)
    : DG::ModalDialog(HostGetOwnResourceModule(), ResourceId), notPlan(sectionMode || wallsMode), walls(wallsMode),
      settings(RememberedCalculationSettings()) {
    // The binding made here is released by UnbindDialog in the destructor.
    items = BindDialog(*this);

    DG::StaticText(*this, Header).SetText(header);
    DG::LengthEdit(*this, WorkPlaneEdit).SetValue(settings.workPlaneHeight);
    DG::LengthEdit(*this, WallOffsetEdit).SetValue(settings.wallOffset);
    DG::LengthEdit(*this, BorderEdit).SetValue(settings.statisticsBorder);
    DG::CheckBox(*this, ReviewCheck).SetState(settings.reviewReflectances);
    DG::CheckBox(*this, ColouredCheck).SetState(settings.colouredReflection);
    DG::CheckBox(*this, VerifyCheck).SetState(settings.verifyStandard);
    DG::CheckBox(*this, FacesViewerCheck).SetState(settings.verticalPlaneFacesViewer);
    DG::CheckBox(*this, SurfacesCheck).SetState(settings.calculateSurfaces);
    DG::CheckBox(*this, UgrCheck).SetState(settings.calculateUgr);
    DG::PopUp palette(*this, PalettePopUp);
    // The resource's first pop-up item is deleted and one item is appended per scheme, so 1-based
    // item k stands for the 0-based palette index k-1. Palette 0 selects item 1, and AcceptIfValid
    // subtracts the 1 back.
    palette.DeleteItem(0);
    for (const char* name : Simulation::PaletteSchemeNames()) {
        palette.AppendItem();
        palette.SetItemText(palette.GetItemCount(), Text(name));
    }
    palette.SelectItem(std::int16_t(settings.drawing.palette + 1));
    const Archicad::DrawingOptions& drawing = settings.drawing;
    DG::CheckBox(*this, FalseColourCheck).SetState(drawing.falseColour);
    DG::CheckBox(*this, Map3DCheck).SetState(drawing.colourMap3D);
    DG::CheckBox(*this, LegendCheck).SetState(drawing.legend);
    DG::CheckBox(*this, IsolinesCheck).SetState(drawing.isolines);
    DG::CheckBox(*this, LabelsCheck).SetState(drawing.isolineLabels);
    DG::CheckBox(*this, ValuesCheck).SetState(drawing.values);
    DG::LengthEdit(*this, SpacingEdit).SetValue(drawing.valueSpacing);
    DG::TextEdit(*this, LevelsEdit).SetText(Text(Simulation::FormatIlluminanceLevels(drawing.levels)));

    // The facing-viewer option is shown only for a section, that is, neither plan nor walls.
    // Surfaces and UGR are shown only in plan mode.
    DG::CheckBox(*this, FacesViewerCheck).SetVisibility(notPlan && !walls);
    DG::CheckBox(*this, SurfacesCheck).SetVisibility(PlanMode());
    DG::CheckBox(*this, UgrCheck).SetVisibility(PlanMode());
    UpdateControls();
}

CalculationDialog::~CalculationDialog() {
    UnbindDialog(*this);
}

// The palette, its label and the legend follow the false-colour box. The 3D map needs both false
// colour and plan mode.
void CalculationDialog::UpdateControls() {
    const bool falseColour = DG::CheckBox(*this, FalseColourCheck).IsChecked();
    for (std::int16_t item : {PaletteLabel, PalettePopUp, LegendCheck})
        DG::Item(*this, item).SetStatus(falseColour);
    DG::Item(*this, Map3DCheck).SetStatus(falseColour && PlanMode());
    // The mode is fixed for the dialog's lifetime, so these controls stay disabled on every pass
    // and are never re-enabled here.
    if (!PlanMode())
        for (std::int16_t item : {WorkPlaneLabel, WorkPlaneEdit, BorderLabel, BorderEdit, VerifyCheck})
            DG::Item(*this, item).Disable();
    DG::Item(*this, LabelsCheck).SetStatus(DG::CheckBox(*this, IsolinesCheck).IsChecked());
    const bool values = DG::CheckBox(*this, ValuesCheck).IsChecked();
    DG::Item(*this, SpacingLabel).SetStatus(values);
    DG::Item(*this, SpacingEdit).SetStatus(values);
}

// Walls is tested first because walls mode also sets notPlan.
void CalculationDialog::PanelOpened(const DG::PanelOpenEvent&) {
    if (walls)
        SetTitle(Text("Solvane: calcular paredes (Elevacao Interior ativa)"));
    else if (notPlan)
        SetTitle(Text("Solvane: calcular plano vertical (corte ativo)"));
    else
        SetTitle(Text("Solvane: calcular iluminacao"));
}

void CalculationDialog::CheckItemChanged(const DG::CheckItemChangeEvent&) {
    UpdateControls();
}

void CalculationDialog::ButtonClicked(const DG::ButtonClickEvent& event) {
    switch (event.GetSource()->GetId()) {
    case CancelButton:
        PostCloseRequest(Cancel);
        break;
    case EngineButton:
        EditEngineSettings();
        break;
    case CalculateButton:
        AcceptIfValid();
        break;
    default:
        break;
    }
}

void CalculationDialog::AcceptIfValid() {
    Archicad::DrawingOptions drawing;
    drawing.scale = 0.0;
    drawing.falseColour = DG::CheckBox(*this, FalseColourCheck).IsChecked();
    drawing.colourMap3D = DG::CheckBox(*this, Map3DCheck).IsChecked();
    drawing.palette = DG::PopUp(*this, PalettePopUp).GetSelectedItem() - 1;
    drawing.legend = DG::CheckBox(*this, LegendCheck).IsChecked();
    drawing.isolines = DG::CheckBox(*this, IsolinesCheck).IsChecked();
    drawing.isolineLabels = DG::CheckBox(*this, LabelsCheck).IsChecked();
    drawing.values = DG::CheckBox(*this, ValuesCheck).IsChecked();
    drawing.valueSpacing = DG::LengthEdit(*this, SpacingEdit).GetValue();
    // At least one representation must be chosen. This check runs before any of the calculation
    // settings are read.
    if (!drawing.falseColour && !drawing.isolines && !drawing.values) {
        Log::ReportAlert("Escolha ao menos uma representacao: mapa de cor falsa, curvas isolux ou valores.");
        return;
    }
    // The negated comparison also rejects a NaN spacing. The spacing only matters when values are
    // drawn.
    if (drawing.values && !(drawing.valueSpacing > 0.0)) {
        Log::ReportAlert("O espacamento dos valores precisa ser maior que zero.");
        return;
    }
    std::string levelsError;
    if (!Simulation::ParseIlluminanceLevels(Utf8FromUniString(DG::TextEdit(*this, LevelsEdit).GetText()),
                                            drawing.levels, levelsError)) {
        Log::ReportAlert("Niveis de iluminancia: " + levelsError +
                         ".\nExemplo: 50; 100; 150; 200; 300; 500; 750; 1000");
        return;
    }

    // Starting from the current settings keeps every field this dialog does not show at its
    // previous value.
    CalculationSettings read = settings;
    read.wallOffset = DG::LengthEdit(*this, WallOffsetEdit).GetValue();
    read.reviewReflectances = DG::CheckBox(*this, ReviewCheck).IsChecked();
    read.colouredReflection = DG::CheckBox(*this, ColouredCheck).IsChecked();
    read.verticalPlaneFacesViewer = DG::CheckBox(*this, FacesViewerCheck).IsChecked();
    if (PlanMode()) {
        // Outside plan mode these controls are hidden or disabled: the values the dialog started with pass through.
        read.workPlaneHeight = DG::LengthEdit(*this, WorkPlaneEdit).GetValue();
        read.statisticsBorder = DG::LengthEdit(*this, BorderEdit).GetValue();
        read.verifyStandard = DG::CheckBox(*this, VerifyCheck).IsChecked();
        read.calculateSurfaces = DG::CheckBox(*this, SurfacesCheck).IsChecked();
        read.calculateUgr = DG::CheckBox(*this, UgrCheck).IsChecked();
    }
    // The threshold sits just below 0.01, so a 1 cm entry that reads back a little under 0.01
    // still passes.
    if (read.wallOffset < 0.009999999) {
        Log::ReportAlert("O afastamento dos pontos da parede precisa ser de pelo menos 1 cm.");
        return;
    }
    if (read.workPlaneHeight < 0.0) {
        Log::ReportAlert("A altura do plano de trabalho nao pode ser negativa.");
        return;
    }
    // The border band must be at least the point offset: offset 0.05 with border 0.03 is rejected.
    // Outside plan mode the border is the carried-over value, so the rejection can concern a
    // disabled control.
    if (read.wallOffset > read.statisticsBorder) {
        Log::ReportAlert("A faixa de borda das estatisticas nao pode ser menor que o afastamento dos pontos.");
        return;
    }
    // Nothing is stored until every check has passed. A rejected Calculate leaves both the
    // dialog's settings and the remembered copy unchanged.
    read.drawing = std::move(drawing);
    settings = read;
    RememberedCalculationSettings() = settings;
    PostCloseRequest(DG::ModalDialog::Accept);
}

} // namespace Kandelor::Commands
