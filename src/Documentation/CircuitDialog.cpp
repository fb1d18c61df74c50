#include "Documentation/CircuitDialog.hpp"

#include "AddOn/AddOnMain.hpp"
#include "AddOn/DialogItems.hpp"
#include "AddOn/Log.hpp"
#include "LibraryParts/ParameterLists.hpp"

#include "api/Resources.hpp"

namespace Kandelor::Commands {

namespace {
constexpr GSResID kDialogId = 32690;
}

CircuitDialog::CircuitDialog(const CircuitAssignments& assignments, const CircuitLineSettings& startSettings,
                             const GS::UniString& header)
    : DG::ModalDialog(HostGetOwnResourceModule(), kDialogId), headerText(*this, 1), circuitList(*this, 3),
      circuitEdit(*this, 6), assignButton(*this, 7), unassignButton(*this, 8), switchText(*this, 10),
      linkButton(*this, 11), unlinkButton(*this, 12), joinLuminairesCheck(*this, 14), luminairePenEdit(*this, 16),
      joinSwitchesCheck(*this, 17), switchPenEdit(*this, 19), riseEdit(*this, 21), applyButton(*this, 22),
      cancelButton(*this, 23), rows(assignments), settings(startSettings) {
    ObserveDialog(*this);
    circuitList.SetTabFieldCount(3);
    circuitList.SetTabFieldProperties(1, 0, 170, DG::SingleSelListBox::Left, DG::SingleSelListBox::EndTruncate);
    circuitList.SetTabFieldProperties(2, 170, 335, DG::SingleSelListBox::Right, DG::SingleSelListBox::NoTruncate);
    circuitList.SetTabFieldProperties(3, 335, 500, DG::SingleSelListBox::Right, DG::SingleSelListBox::NoTruncate);
    circuitList.SetHeaderItemText(1, Archicad::ToUniString("Circuito"));
    circuitList.SetHeaderItemText(2, Archicad::ToUniString("Luminárias"));
    circuitList.SetHeaderItemText(3, Archicad::ToUniString("Interruptores"));
    headerText.SetText(header);
    joinLuminairesCheck.SetState(settings.joinLuminaires);
    joinSwitchesCheck.SetState(settings.joinSwitches);
    luminairePenEdit.SetValue(settings.luminairePen);
    switchPenEdit.SetValue(settings.switchPen);
    riseEdit.SetValue(settings.arcRise);
    circuitEdit.SetText(Archicad::ToUniString(SuggestCircuitName(rows)));
    bool editable = false;
    for (const CircuitLuminaire& l : rows.luminaires) {
        editable |= l.selected && l.hasCircuitParameter;
    }
    assignButton.SetStatus(editable);
    unassignButton.SetStatus(editable);
    FillCircuitList({});
}

CircuitDialog::~CircuitDialog() {
    UnbindDialog(*this);
}

void CircuitDialog::FillCircuitList(const std::string& keep) {
    summaries = SummarizeCircuits(rows);
    circuitList.DeleteItem(0);
    for (std::size_t i = 0; i < summaries.size(); ++i) {
        circuitList.AppendItem();
        const auto row = static_cast<std::int16_t>(i + 1);
        circuitList.SetTabItemText(row, 1, Archicad::ToUniString(summaries[i].name));
        circuitList.SetTabItemText(row, 2, Archicad::ToUniString(std::to_string(summaries[i].luminaires)));
        circuitList.SetTabItemText(row, 3, Archicad::ToUniString(std::to_string(summaries[i].switches)));
    }
    for (std::size_t i = 0; i < summaries.size(); ++i) {
        if (summaries[i].name == keep) {
            circuitList.SelectItem(static_cast<std::int16_t>(i + 1));
        }
    }
    RefreshSwitchPanel();
}

std::string CircuitDialog::SelectedCircuitName() const {
    const std::int16_t row = circuitList.GetSelectedItem();
    if (row < 1 || row > static_cast<std::int16_t>(summaries.size())) {
        return {};
    }
    return summaries[row - 1].name;
}

void CircuitDialog::RefreshSwitchPanel() {
    std::int32_t count = 0;
    const CircuitSwitch* single = nullptr;
    for (const CircuitSwitch& s : rows.switches) {
        if (s.selected) {
            ++count;
            single = &s;
        }
    }
    std::string text;
    if (count == 0) {
        text = "Nenhum interruptor selecionado. Feche, selecione um Electrical Switch BRA na planta e abra de novo.";
    } else if (count == 1) {
        const std::vector<std::string> circuits = SwitchCircuits(single->plate);
        text = "Teclas: ";
        if (circuits.empty()) {
            text += "nenhuma";
        }
        for (std::size_t i = 0; i < circuits.size(); ++i) {
            text += (i > 0 ? ", " : "") + circuits[i];
        }
        if (const std::int32_t others = OtherModuleCount(single->plate); others >= 1) {
            text += "; outros modulos mantidos: " + std::to_string(others);
        }
        text += ".";
    } else {
        text = std::to_string(count) + " interruptores selecionados: o circuito vale para todos (paralelo).";
    }
    text += " Escolha o circuito na lista acima.";
    switchText.SetText(Archicad::ToUniString(text));
    const bool enabled = count > 0 && !SelectedCircuitName().empty();
    linkButton.SetStatus(enabled);
    unlinkButton.SetStatus(enabled);
}

void CircuitDialog::PanelOpened(const DG::PanelOpenEvent&) {
    SetTitle(Archicad::ToUniString("Circuitos e Interruptores"));
}

void CircuitDialog::ListBoxSelectionChanged(const DG::ListBoxSelectionEvent&) {
    const std::string name = SelectedCircuitName();
    if (!name.empty()) {
        circuitEdit.SetText(Archicad::ToUniString(name));
    }
    RefreshSwitchPanel();
}

void CircuitDialog::ButtonClicked(const DG::ButtonClickEvent& event) {
    switch (event.GetSource()->GetId()) {
    case 7: {
        const std::string name = TrimSpaces(Archicad::ToUtf8(circuitEdit.GetText()));
        if (name.empty()) {
            Log::ReportAlert("Digite o nome do circuito. Para tirar as luminarias de um circuito, use Retirar do "
                             "circuito.");
            return;
        }
        AssignCircuitToSelected(rows, name);
        FillCircuitList(name);
        break;
    }
    case 8: {
        const std::string kept = SelectedCircuitName();
        AssignCircuitToSelected(rows, {});
        FillCircuitList(kept);
        break;
    }
    case 11: {
        const std::string name = SelectedCircuitName();
        std::int32_t count = 0;
        std::string message;
        if (!AddCircuitToSelectedSwitches(rows, name, count, message)) {
            Log::ReportAlert(message);
            return;
        }
        FillCircuitList(name);
        break;
    }
    case 12: {
        const std::string name = SelectedCircuitName();
        RemoveCircuitFromSelectedSwitches(rows, name);
        FillCircuitList(name);
        break;
    }
    case 22:
        settings.joinLuminaires = joinLuminairesCheck.IsChecked();
        settings.joinSwitches = joinSwitchesCheck.IsChecked();
        settings.luminairePen = luminairePenEdit.GetValue();
        settings.switchPen = switchPenEdit.GetValue();
        settings.arcRise = riseEdit.GetValue();
        settings = ClampCircuitLineSettings(settings);
        PostCloseRequest(Accept);
        break;
    case 23:
        PostCloseRequest(Cancel);
        break;
    default:
        break;
    }
}

} // namespace Kandelor::Commands
