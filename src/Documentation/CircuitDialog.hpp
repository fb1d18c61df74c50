#pragma once
// The circuits dialog: the circuits of the storey, the circuit of the selected luminaires, the keys of the selected
// switches and the settings of the indication lines. It edits its own copy of the rows.

#include "Documentation/CircuitLines.hpp"

#include "api/DG.hpp"

namespace Kandelor::Commands {

class CircuitDialog : public DG::ModalDialog,
                      public DG::PanelObserver,
                      public DG::ButtonItemObserver,
                      public DG::ListBoxObserver,
                      public DG::CompoundItemObserver {
public:
    CircuitDialog(const CircuitAssignments& assignments, const CircuitLineSettings& settings,
                  const GS::UniString& header);
    ~CircuitDialog() override;

    const CircuitAssignments& Assignments() const { return rows; }
    const CircuitLineSettings& Settings() const { return settings; }

    void FillCircuitList(const std::string& keep);
    void RefreshSwitchPanel();
    std::string SelectedCircuitName() const;

    void PanelOpened(const DG::PanelOpenEvent& event) override;
    void ButtonClicked(const DG::ButtonClickEvent& event) override;
    void ListBoxSelectionChanged(const DG::ListBoxSelectionEvent& event) override;

private:
    DG::LeftText headerText;
    DG::SingleSelListBox circuitList;
    DG::TextEdit circuitEdit;
    DG::Button assignButton;
    DG::Button unassignButton;
    DG::LeftText switchText;
    DG::Button linkButton;
    DG::Button unlinkButton;
    DG::CheckBox joinLuminairesCheck;
    DG::PosIntEdit luminairePenEdit;
    DG::CheckBox joinSwitchesCheck;
    DG::PosIntEdit switchPenEdit;
    DG::LengthEdit riseEdit;
    DG::Button applyButton;
    DG::Button cancelButton;

    CircuitAssignments rows;
    CircuitLineSettings settings;
    std::vector<CircuitSummary> summaries;
};

} // namespace Kandelor::Commands
