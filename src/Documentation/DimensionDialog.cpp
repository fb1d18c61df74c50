/*
 * Runs the modal dimensions dialog. The constructor fills the controls from values remembered for
 * the whole process and from the starting style. ReadValues copies them back when the user leaves
 * through OK or Tool settings. Check states and offsets go to the remembered values; pen and
 * tolerance go to the dialog's own clamped style, which the caller reads through Style().
 */
#include "Documentation/DimensionDialog.hpp"

#include "AddOn/AddOnMain.hpp"
#include "AddOn/DialogItems.hpp"
#include "AddOn/Log.hpp"
#include "LibraryParts/ParameterLists.hpp"

#include "api/Resources.hpp"

namespace Kandelor::Commands {

namespace {
constexpr GSResID kDialogId = 32670;
}

// The function-local static is created on first use, and one instance serves every opening of the
// dialog.
DimensionDialogValues& RememberedDimensionValues() {
    static DimensionDialogValues values;
    return values;
}

DimensionDialog::DimensionDialog(const GS::UniString& information, const DimensionStyle& startStyle)
    : DG::ModalDialog(HostGetOwnResourceModule(), kDialogId), informationText(*this, 1), axesCheck(*this, 3),
      dimensionsCheck(*this, 4), horizontalEdit(*this, 9), verticalEdit(*this, 11), penEdit(*this, 14),
      toleranceEdit(*this, 16), toolSettingsButton(*this, 17), okButton(*this, 18), cancelButton(*this, 19),
      style(startStyle) {
    // Paired with UnbindDialog in the destructor.
    ObserveDialog(*this);
    const DimensionDialogValues& remembered = RememberedDimensionValues();
    informationText.SetText(information);
    axesCheck.SetState(remembered.axes);
    dimensionsCheck.SetState(remembered.dimensions);
    horizontalEdit.SetValue(remembered.horizontalOffset);
    verticalEdit.SetValue(remembered.verticalOffset);
    penEdit.SetValue(style.axisPen);
    toleranceEdit.SetValue(style.sameAxisTolerance);
}

DimensionDialog::~DimensionDialog() {
    UnbindDialog(*this);
}

void DimensionDialog::ReadValues() {
    DimensionDialogValues& remembered = RememberedDimensionValues();
    remembered.axes = axesCheck.IsChecked();
    remembered.dimensions = dimensionsCheck.IsChecked();
    remembered.horizontalOffset = horizontalEdit.GetValue();
    remembered.verticalOffset = verticalEdit.GetValue();
    style.axisPen = penEdit.GetValue();
    style.sameAxisTolerance = toleranceEdit.GetValue();
    // Clamping after reading means a pen of 0 comes back as 1.
    style = ClampDimensionStyle(style);
}

void DimensionDialog::PanelOpened(const DG::PanelOpenEvent&) {
    SetTitle(Archicad::ToUniString("Cotas de Luminotécnico"));
}

void DimensionDialog::ButtonClicked(const DG::ButtonClickEvent& event) {
    switch (event.GetSource()->GetId()) {
    // Saves the values and closes with Accept; the caller tells this apart from OK through
    // ToolSettingsAsked.
    case 17:
        ReadValues();
        toolSettingsAsked = true;
        PostCloseRequest(Accept);
        break;
    case 18:
        // OK keeps the dialog open while both boxes are unchecked, and no values are read.
        if (!axesCheck.IsChecked() && !dimensionsCheck.IsChecked()) {
            Log::ReportAlert("Marque Eixos, Cotas ou os dois.");
            return;
        }
        ReadValues();
        PostCloseRequest(Accept);
        break;
    case 19:
        PostCloseRequest(Cancel);
        break;
    default:
        break;
    }
}

} // namespace Kandelor::Commands
