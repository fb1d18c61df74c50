#pragma once
// The dimensions dialog: axes and/or dimension chains, the offsets of the dimension lines, the axis pen and the
// same-axis tolerance; it can send the user to the Dimension tool's own settings.

#include "Documentation/DimensionGeometry.hpp"

#include "api/DG.hpp"

namespace Kandelor::Commands {

// What the dialog remembers until the host quits.
struct DimensionDialogValues {
    bool axes = true;
    bool dimensions = true;
    double horizontalOffset = 0.3;
    double verticalOffset = 0.3;
};
DimensionDialogValues& RememberedDimensionValues();

class DimensionDialog : public DG::ModalDialog,
                        public DG::PanelObserver,
                        public DG::ButtonItemObserver,
                        public DG::CompoundItemObserver {
public:
    DimensionDialog(const GS::UniString& information, const DimensionStyle& style);
    ~DimensionDialog() override;

    const DimensionStyle& Style() const { return style; }
    bool ToolSettingsAsked() const { return toolSettingsAsked; }
    void ReadValues();

    void PanelOpened(const DG::PanelOpenEvent& event) override;
    void ButtonClicked(const DG::ButtonClickEvent& event) override;

private:
    DG::LeftText informationText;
    DG::CheckBox axesCheck;
    DG::CheckBox dimensionsCheck;
    DG::LengthEdit horizontalEdit;
    DG::LengthEdit verticalEdit;
    DG::PosIntEdit penEdit;
    DG::LengthEdit toleranceEdit;
    DG::Button toolSettingsButton;
    DG::Button okButton;
    DG::Button cancelButton;

    DimensionStyle style;
    bool toolSettingsAsked = false;
};

} // namespace Kandelor::Commands
