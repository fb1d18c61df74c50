/*
 * Declares the record kept between openings of the dialog, the inputs of the estimate text, and
 * the dialog class. The class observes its own items: any change of an edit, the pop-up or the
 * uniformity box recomputes the estimate through ChooseDistributionGrid. After the dialog is
 * accepted, the caller reads the grid, the remove choice and the height.
 */
#pragma once
// The distribution dialog: requirement, room, quantity (automatic or a typed grid) and height of the copies, with
// a live estimate of the chosen grid.

#include "Documentation/DistributionLayout.hpp"

#include "api/DG.hpp"

#include <string>

namespace Kandelor::Commands {

// What the dialog remembers until the host quits (updated on "Distribuir").
struct DistributeDialogValues {
    // Defaults used until the first accepted dialog stores other values.
    double workPlane = 0.75;
    double ceilingReflectance = 0.7;
    double wallReflectance = 0.5;
    double floorReflectance = 0.2;
    bool requireUniformity = true;
    bool removeExisting = true;
    bool automatic = true;
};
DistributeDialogValues& RememberedDistributeValues();

// The estimate text of the dialog.
struct EstimateTextInput {
    // Must point to an estimate; DistributionEstimateText dereferences it without a check.
    const LayoutEstimate* chosen = nullptr;
    // May be null; the text then leaves out the Em-only comparison.
    const LayoutEstimate* emOnly = nullptr;
    bool automatic = true;
    bool uniformity = false;
    double desiredEm = 0.0;
    double flux = 0.0; // of one luminaire; not above 0 when it cannot be computed
    double watts = 0.0;
    double roomArea = 0.0;
    double heightAboveWorkPlane = 0.0;
    bool nothingFits = false; // automatic mode found no grid within the limits
};
std::string DistributionEstimateText(const EstimateTextInput& input);

class DistributeDialog : public DG::ModalDialog,
                         public DG::PanelObserver,
                         public DG::ButtonItemObserver,
                         public DG::RealEditObserver,
                         public DG::PosIntEditObserver,
                         public DG::PopUpObserver,
                         public DG::CheckItemObserver,
                         public DG::CompoundItemObserver {
public:
    DistributeDialog(const Simulation::Luminaire& model, const DistributionRoom& room, double desiredEm,
                     double modelHeight, const std::string& zoneText, const std::string& modelText,
                     const std::string& heightText, bool reflectancesFromModel);
    ~DistributeDialog() override;

    // Accessors give the last computed grid and the current item states, so they match what was
    // shown when "Distribuir" closed the dialog.
    const LayoutEstimate& Chosen() const { return chosen; }
    bool RemoveExisting() const { return removeCheck.IsChecked(); }
    double LuminaireHeight() const { return heightEdit.GetValue(); }
    void ChooseDistributionGrid();

    void PanelOpened(const DG::PanelOpenEvent& event) override;
    void ButtonClicked(const DG::ButtonClickEvent& event) override;
    void RealEditChanged(const DG::RealEditChangeEvent& event) override;
    void PosIntEditChanged(const DG::PosIntEditChangeEvent& event) override;
    void PopUpChanged(const DG::PopUpChangeEvent& event) override;
    void CheckItemChanged(const DG::CheckItemChangeEvent& event) override;

private:
    // Item 1 of the pop-up is the automatic mode, as the constructor builds it.
    bool Automatic() const { return modePopUp.GetSelectedItem() == 1; }

    DG::LeftText zoneInfo;
    DG::LeftText modelInfo;
    DG::LeftText heightInfo;
    DG::RealEdit emEdit;
    DG::CheckBox uniformityCheck;
    DG::RealEdit workPlaneEdit;
    DG::RealEdit ceilingEdit;
    DG::RealEdit ceilingReflectanceEdit;
    DG::RealEdit wallReflectanceEdit;
    DG::RealEdit floorReflectanceEdit;
    DG::PopUp modePopUp;
    DG::PosIntEdit columnsEdit;
    DG::PosIntEdit rowsEdit;
    DG::LeftText estimateText;
    DG::CheckBox removeCheck;
    DG::Button distributeButton;
    DG::Button cancelButton;
    DG::RealEdit heightEdit;

    // Stays at the model's own height; each computation shifts a copy by heightEdit minus
    // modelHeight.
    Simulation::Luminaire model;
    DistributionRoom room;
    double modelHeight = 0.0;
    LayoutEstimate chosen;
    // Meaningful only after an automatic search; the text reads it only in automatic mode.
    LayoutEstimate emOnly;
    // True until the height edit is changed by hand.
    bool followCeiling = true;
    // True until the constructor has filled every item, so ChooseDistributionGrid does nothing
    // before then.
    bool building = true;
};

} // namespace Kandelor::Commands
