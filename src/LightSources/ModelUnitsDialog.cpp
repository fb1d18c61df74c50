/*
 * Shows a model's bounding-box size in file units and lets the user pick the file's unit and, when
 * the format asks, its up axis. After each pop-up change it shows the resulting size in metres,
 * with width, depth and height. The constructor fills both pop-ups from the initial choice.
 * PopUpChanged and Continue read the pop-ups into choice through ReadChoice, and Continue then
 * closes with Accept. Choice returns that value to the caller.
 */
#include "LightSources/ModelUnitsDialog.hpp"

#include "AddOn/AddOnMain.hpp"
#include "AddOn/DialogItems.hpp"
#include "AddOn/TextFormat.hpp"

#include "api/Resources.hpp"

#include <cmath>

namespace Kandelor {

namespace {

// Enough decimals that a small model read in metres still shows its size.
int DecimalsFor(double largest) {
    // Zero, negative and NaN sizes all show no decimals. For example, 0.35 shows 4 decimals, 12
    // shows 2 and 250 shows 0.
    if (!(largest > 0) || largest >= 100)
        return 0;
    if (largest >= 1)
        return 2;
    return 4;
}

} // namespace

std::string BoxSizeText(double x, double y, double z, int decimals) {
    return Commands::FormatFixedComma(x, decimals) + " x " + Commands::FormatFixedComma(y, decimals) + " x " +
           Commands::FormatFixedComma(z, decimals);
}

ModelUnitsDialog::ModelUnitsDialog(const GS::UniString& file, const Archicad::Box3D& box,
                                   const Archicad::ModelFormatRules& rules, const Archicad::ModelUnitChoice& initial)
    : DG::ModalDialog(HostGetOwnResourceModule(), ResourceId), box(box), rules(rules), choice(initial),
      fileText(*this, FileText), sizeText(*this, SizeText), unitPopUp(*this, UnitPopUp), axisLabel(*this, AxisLabel),
      axisPopUp(*this, AxisPopUp), resultText(*this, ResultText), continueButton(*this, ContinueButton),
      cancelButton(*this, CancelButton) {
    Commands::ObserveDialog(*this);
    fileText.SetText(file);
    // The extents stay in file units and the file's own axes, unconverted.
    const double x = box.maxX - box.minX, y = box.maxY - box.minY, z = box.maxZ - box.minZ;
    sizeText.SetText(GS::UniString(
        (BoxSizeText(x, y, z, DecimalsFor(std::max({x, y, z}))) + " (X x Y x Z, unidades do arquivo)").c_str(),
        GS::CC_UTF8));
    // Pop-up items are 1-based, so item n stands for unit code n - 1, in enum order.
    for (int unit = 0; unit < Archicad::ModelUnitCount; ++unit) {
        unitPopUp.AppendItem();
        unitPopUp.SetItemText(std::int16_t(unit + 1),
                              GS::UniString(Archicad::ModelUnitName(static_cast<Archicad::ModelUnit>(unit))));
    }
    unitPopUp.SelectItem(std::int16_t(static_cast<int>(choice.unit) + 1));
    for (const char* axis : {"Z para cima", "Y para cima"}) {
        axisPopUp.AppendItem();
        axisPopUp.SetItemText(axisPopUp.GetItemCount(), GS::UniString(axis));
    }
    // Item 1 is z up and item 2 is y up. A format that does not ask for an axis is forced to z up
    // and both axis items are greyed.
    axisPopUp.SelectItem(choice.yUp ? 2 : 1);
    if (!rules.asksAxis) {
        axisPopUp.SelectItem(1);
        axisPopUp.Disable();
        axisLabel.Disable();
    }
    UpdateResult();
}

ModelUnitsDialog::~ModelUnitsDialog() {
    Commands::UnbindDialog(*this);
}

void ModelUnitsDialog::ReadChoice() {
    const int unit = unitPopUp.GetSelectedItem() - 1;
    // A selection outside the enum falls back to code 0, metres.
    choice.unit = static_cast<Archicad::ModelUnit>(unit >= 0 && unit < Archicad::ModelUnitCount ? unit : 0);
    // Reports y up only when the format asks for an axis, whatever the disabled pop-up shows.
    choice.yUp = rules.asksAxis && axisPopUp.GetSelectedItem() == 2;
}

void ModelUnitsDialog::UpdateResult() {
    const double k = Archicad::MetresPerUnit(choice.unit);
    const double x = (box.maxX - box.minX) * k, y = (box.maxY - box.minY) * k, z = (box.maxZ - box.minZ) * k;
    // A y-up file turned z up: its depth is the file's z, its height the file's y.
    const std::string size = choice.yUp ? BoxSizeText(x, z, y, 3) : BoxSizeText(x, y, z, 3);
    resultText.SetText(GS::UniString((size + " m (largura x profundidade x altura)").c_str(), GS::CC_UTF8));
}

void ModelUnitsDialog::PopUpChanged(const DG::PopUpChangeEvent&) {
    ReadChoice();
    UpdateResult();
}

// Clicks from any other button are ignored.
void ModelUnitsDialog::ButtonClicked(const DG::ButtonClickEvent& event) {
    const std::int16_t id = event.GetSource()->GetId();
    if (id == CancelButton) {
        PostCloseRequest(Cancel);
        return;
    }
    if (id != ContinueButton)
        return;
    // Reads the pop-ups once more so the accepted choice matches what is shown, even if no change
    // event came.
    ReadChoice();
    PostCloseRequest(Accept);
}

} // namespace Kandelor
