/*
 * Edits engine settings in a modal dialog. UpdateControls writes the settings into the controls
 * while the updating flag mutes change events. The edit and pop-up handlers read the controls back
 * through ReadEdits, which clamps the values and redetects the profile. ShowAdvanced hides or
 * shows the value rows and moves the warnings and buttons to fit. lastProfile remembers the last
 * preset chosen for the back-to-profile button, and every preset change keeps the user's process
 * count.
 */
#include "Commands/EngineDialog.hpp"

#include "AddOn/AddOnMain.hpp"
#include "AddOn/DialogItems.hpp"
#include "Commands/EngineSettingsStore.hpp"

#include "api/Resources.hpp"

#include <cmath>

namespace Kandelor::Commands {

namespace {

// The numbers are the item ids of dialog resource 32650, so they must follow that layout.
enum Item : std::int16_t {
    ProfileGroup = 1,
    AdvancedGroup = 2,
    ProfileLabel = 3,
    ProfilePopUp = 4,
    Description = 5,
    Estimate = 6,
    ShowAdvancedCheck = 7,
    FirstAdvanced = 8, // label, edit and help text per value, items 8 to 28
    LastAdvanced = 28,
    Warnings = 29,
    BackToProfile = 30,
    OkButton = 31,
    CancelButton = 32,
};

struct ValueRow {
    const char* label;
    const char* help;
};

// The seven rows are in the same order as the values array in UpdateControls and the row numbers
// in ReadEdits.
const ValueRow ValueRows[7] = {
    {"Reflexões da luz:", "Quantas vezes a luz rebate nas superfícies. 2 = interiores comuns; 0 = só luz direta. É o "
                          "que mais pesa no tempo."},
    {"Raios por ponto:", "Raios que estimam a luz refletida. Mais raios = menos manchas; o tempo cresce junto."},
    {"Raios extras nas transições:", "Refina onde a luz muda rápido: cantos, sombras, bordas de fachos."},
    {"Resolução da luz refletida:", "Detalhe da luz refletida; importa em salas grandes."},
    {"Tolerância de interpolação:",
     "Quanto a luz refletida é reaproveitada entre pontos vizinhos. Menor = mais preciso e mais lento."},
    {"Limite de contribuição:", "Raios que contribuem menos que isso são descartados. Raramente precisa mudar."},
    {"Processos em paralelo:", "0 = automático (núcleos do computador menos 2). O resultado não muda, só o tempo."},
};

std::int16_t EditItem(int row) {
    // Row r has its label at 8+3r, its edit at 9+3r and its help at 10+3r. Row 6 ends with help
    // item 28, which is LastAdvanced.
    return std::int16_t(FirstAdvanced + 3 * row + 1);
}

GS::UniString Text(const std::string& utf8) {
    return GS::UniString(utf8, GS::CC_UTF8);
}

std::int32_t Rounded(double value) {
    // Values outside ±2e9 saturate, so 3e9 gives 2000000000. NaN fails both comparisons and gives
    // -2000000000.
    if (!(value > -2.0e9 && value < 2.0e9))
        return value > 0 ? 2000000000 : -2000000000;
    return std::int32_t(std::lround(value));
}

Simulation::EngineSettings PresetKeepingProcesses(int profile, std::int32_t processes) {
    Simulation::EngineSettings preset = Simulation::ProfilePreset(profile);
    // The process count survives a preset change; per the help text it changes only the time, not
    // the result.
    preset.processes = processes;
    return preset;
}

} // namespace

EngineDialog::EngineDialog(const Simulation::EngineSettings& initial)
    : DG::ModalDialog(HostGetOwnResourceModule(), ResourceId), settings(initial) {
    items = BindDialog(*this);

    // The profile is redetected from the values, so the profile stored with the settings is not
    // trusted.
    settings.profile = Simulation::DetectProfile(settings);
    // When the values match no preset, the back-to-profile target falls back to Design.
    lastProfile = settings.profile == Simulation::Custom ? Simulation::Design : settings.profile;

    DG::StaticText(*this, ProfileLabel).SetText(Text("Perfil de cálculo:"));
    DG::CheckBox showAdvanced(*this, ShowAdvancedCheck);
    for (int row = 0; row < 7; ++row) {
        DG::StaticText(*this, std::int16_t(FirstAdvanced + 3 * row)).SetText(Text(ValueRows[row].label));
        DG::StaticText(*this, std::int16_t(FirstAdvanced + 3 * row + 2)).SetText(Text(ValueRows[row].help));
    }
    DG::PopUp popUp(*this, ProfilePopUp);
    popUp.DeleteItem(0);
    // Profiles are appended in order, so profile p is pop-up item p+1; UpdateControls and
    // PopUpChanged both rely on that.
    for (int profile = 0; profile <= Simulation::Custom; ++profile) {
        popUp.AppendItem();
        popUp.SetItemText(popUp.GetItemCount(), Text(Simulation::ProfileName(profile)));
    }
    UpdateControls();
    // The advanced rows start open only when the values fit no preset.
    showAdvanced.SetState(settings.profile == Simulation::Custom);
    ShowAdvanced(showAdvanced.IsChecked());
}

EngineDialog::~EngineDialog() {
    UnbindDialog(*this);
}

void EngineDialog::UpdateControls() {
    // Setting the pop-up and the edits raises change events. Without this flag, the handlers would
    // read the edits back while they are only partly written.
    updating = true;
    DG::PopUp(*this, ProfilePopUp).SelectItem(std::int16_t(settings.profile + 1));
    DG::StaticText(*this, Description).SetText(Text(Simulation::ProfileDescription(settings.profile)));
    const double values[7] = {
        double(settings.ambientBounces),    double(settings.ambientDivisions), double(settings.ambientSupersamples),
        double(settings.ambientResolution), settings.ambientAccuracy,          settings.limitWeight,
        double(settings.processes)};
    for (int row = 0; row < 7; ++row)
        DG::RealEdit(*this, EditItem(row)).SetValue(values[row]);
    DG::Button(*this, BackToProfile).SetStatus(settings.profile == Simulation::Custom);
    updating = false;

    DG::StaticText(*this, Estimate).SetText(Text(TimeEstimateText(settings, LoadLastRun())));
    DG::StaticText(*this, Warnings).SetText(Text(WarningsText(settings)));
}

void EngineDialog::ReadEdits() {
    auto value = [this](int row) { return DG::RealEdit(*this, EditItem(row)).GetValue(); };
    Simulation::EngineSettings read = settings;
    read.ambientBounces = Rounded(value(0));
    read.ambientDivisions = Rounded(value(1));
    read.ambientSupersamples = Rounded(value(2));
    read.ambientResolution = Rounded(value(3));
    read.ambientAccuracy = value(4);
    read.limitWeight = value(5);
    read.processes = Rounded(value(6));
    // Clamping comes before detection. A hand edit that lands exactly on a preset therefore shows
    // that preset in the pop-up.
    settings = Simulation::ClampEngineSettings(read);
    settings.profile = Simulation::DetectProfile(settings);
}

void EngineDialog::ShowAdvanced(bool show) {
    DG::GroupBox(*this, AdvancedGroup).SetVisibility(show);
    for (std::int16_t item = FirstAdvanced; item <= LastAdvanced; ++item)
        DG::StaticText(*this, item).SetVisibility(show);
    // Pixel positions for the two layouts: advanced open and closed.
    const std::int32_t warningsTop = show ? 456 : 196;
    const std::int32_t buttonsTop = show ? 510 : 250;
    DG::StaticText warnings(*this, Warnings);
    DG::Rect rect = warnings.GetRect();
    warnings.Move(15 - rect.left, warningsTop - rect.top);
    const std::pair<std::int16_t, std::int32_t> buttons[] = {{BackToProfile, 15}, {OkButton, 400}, {CancelButton, 515}};
    for (auto [item, left] : buttons) {
        DG::Button button(*this, item);
        DG::Rect r = button.GetRect();
        button.Move(left - r.left, buttonsTop - r.top);
    }
    SetClientSize(GetClientWidth(), show ? 544 : 284);
}

void EngineDialog::PanelOpened(const DG::PanelOpenEvent&) {
    SetTitle(Text("Solvane: configurações do motor de simulação (Radiance)"));
    ShowAdvanced(DG::CheckBox(*this, ShowAdvancedCheck).IsChecked());
}

void EngineDialog::ButtonClicked(const DG::ButtonClickEvent& event) {
    switch (event.GetSource()->GetId()) {
    case BackToProfile:
        settings = PresetKeepingProcesses(lastProfile, settings.processes);
        UpdateControls();
        break;
    case OkButton:
        // The edits are read once more on OK, so the last typed values are taken into the accepted
        // settings.
        ReadEdits();
        PostCloseRequest(Accept);
        break;
    case CancelButton:
        PostCloseRequest(Cancel);
        break;
    default:
        break;
    }
}

void EngineDialog::RealEditChanged(const DG::RealEditChangeEvent&) {
    if (updating)
        return;
    ReadEdits();
    UpdateControls();
}

void EngineDialog::PopUpChanged(const DG::PopUpChangeEvent&) {
    if (updating)
        return;
    int profile = DG::PopUp(*this, ProfilePopUp).GetSelectedItem() - 1;
    // Choosing Custom changes no value. Detection runs again, so if the values still match a
    // preset the pop-up goes back to it, and the advanced rows open.
    if (profile == Simulation::Custom) {
        settings.profile = Simulation::DetectProfile(settings);
        DG::CheckBox(*this, ShowAdvancedCheck).Check();
        ShowAdvanced(true);
    } else if (profile >= 0 && profile < Simulation::Custom) {
        settings = PresetKeepingProcesses(profile, settings.processes);
        lastProfile = profile;
    }
    UpdateControls();
}

void EngineDialog::CheckItemChanged(const DG::CheckItemChangeEvent& event) {
    if (event.GetSource()->GetId() == ShowAdvancedCheck)
        ShowAdvanced(DG::CheckBox(*this, ShowAdvancedCheck).IsChecked());
}

void EditEngineSettings() {
    EngineDialog dialog(LoadEngineSettings());
    if (dialog.Invoke())
        SaveEngineSettings(dialog.Settings());
}

} // namespace Kandelor::Commands
