/*
 * Runs the modal dialog of the linear-luminaire command. The constructor fills the controls from
 * settings shared by every dialog through the function-local static in Remembered(), and fills the
 * identification fields from the IES file just chosen. Changing the mounting pop-up enables only
 * the controls that mounting uses. Criar reads every field, rejects a bad profile or maintenance
 * factor while keeping the dialog open, and on success stores the values both in the dialog and in
 * Remembered(). Cancel or a rejected value leaves the remembered settings as they were, and the
 * caller reads the result with GetSettings after Invoke.
 */
#include "Commands/LinearDialog.hpp"

#include "AddOn/AddOnMain.hpp"
#include "AddOn/Log.hpp"
#include "LightSources/LinearParameters.hpp"

#include "api/Resources.hpp"

namespace Kandelor::Commands {

namespace {

// Until the add-on is unloaded; written only when "Criar" is accepted.
LinearSettings& Remembered() {
    static LinearSettings settings;
    return settings;
}

} // namespace

LinearDialog::LinearDialog(const GS::UniString& summary, const GS::UniString& note,
                           const Photometry::LuminaireIdentification& identification)
    : DG::ModalDialog(HostGetOwnResourceModule(), ResourceId), settings(Remembered()), summaryText(*this, SummaryText),
      noteText(*this, NoteText), tiltLabel(*this, TiltLabel), sideLabel(*this, SideLabel),
      cableLabel(*this, CableLabel), codeLabel(*this, CodeLabel), descriptionLabel(*this, DescriptionLabel),
      lampLabel(*this, LampLabel), mountingPopUp(*this, MountingPopUp), sidePopUp(*this, SidePopUp),
      baseHeightEdit(*this, BaseHeightEdit), tiltEdit(*this, TiltEdit), cableEdit(*this, CableEdit),
      widthEdit(*this, WidthEdit), heightEdit(*this, HeightEdit), maintenanceEdit(*this, MaintenanceEdit),
      manufacturerEdit(*this, ManufacturerEdit), codeEdit(*this, CodeEdit), descriptionEdit(*this, DescriptionEdit),
      lampEdit(*this, LampEdit), createButton(*this, CreateButton), cancelButton(*this, CancelButton) {
    ApplyDarkModeHeaderIcon(*this);
    AttachToAllItems(*this);
    Attach(static_cast<DG::PanelObserver&>(*this));

    summaryText.SetText(summary);
    noteText.SetText(note);
    // The pop-up is 1-based, so mountings 0..3 become items 1..4; a remembered mounting of 2
    // selects item 3.
    for (std::int32_t mounting = 0; mounting < 4; ++mounting) {
        mountingPopUp.AppendItem();
        mountingPopUp.SetItemText(std::int16_t(mounting + 1),
                                  GS::UniString(Photometry::MountingName(mounting), GS::CC_UTF8));
    }
    mountingPopUp.SelectItem(std::int16_t(settings.mounting + 1));
    // Item 1 is left and item 2 is right. ButtonClicked reads lightLeft back as "item 1 selected".
    for (const char* side : {"Esquerda (olhando do primeiro ponto)", "Direita (olhando do primeiro ponto)"}) {
        sidePopUp.AppendItem();
        sidePopUp.SetItemText(sidePopUp.GetItemCount(), GS::UniString(side));
    }
    sidePopUp.SelectItem(settings.lightLeft ? 1 : 2);
    baseHeightEdit.SetValue(settings.baseHeight);
    tiltEdit.SetValue(settings.tilt);
    widthEdit.SetValue(settings.profileWidth);
    heightEdit.SetValue(settings.profileHeight);
    cableEdit.SetValue(settings.cable);
    maintenanceEdit.SetValue(settings.maintenanceFactor);
    // The identification always comes from the file just chosen, never from the remembered settings.
    manufacturerEdit.SetText(GS::UniString(identification.manufacturer, GS::CC_UTF8));
    codeEdit.SetText(GS::UniString(identification.catalogCode, GS::CC_UTF8));
    descriptionEdit.SetText(GS::UniString(identification.description, GS::CC_UTF8));
    lampEdit.SetText(GS::UniString(identification.lamp, GS::CC_UTF8));
    codeLabel.SetText(GS::UniString("Código:", GS::CC_UTF8));
    descriptionLabel.SetText(GS::UniString("Nome da luminária:", GS::CC_UTF8));
    lampLabel.SetText(GS::UniString("Lâmpada:", GS::CC_UTF8));
    // Called last, so the enabled controls match the preselected mounting before the dialog opens.
    UpdateMountingControls();
}

LinearDialog::~LinearDialog() {
    Detach(static_cast<DG::PanelObserver&>(*this));
    DetachFromAllItems(*this);
}

// Only future dialogs see the reset; a dialog already built keeps the copy it took in its
// constructor.
void LinearDialog::ForgetRememberedSettings() {
    Remembered() = LinearSettings{};
}

void LinearDialog::PanelOpened(const DG::PanelOpenEvent&) {
    SetTitle("Solvane: luminaria linear / fita de LED");
}

// Turns the 1-based pop-up item back into the 0..3 mounting index.
std::int32_t LinearDialog::SelectedMounting() const {
    return std::int32_t(mountingPopUp.GetSelectedItem()) - 1;
}

std::string LinearDialog::ItemText(const DG::TextEdit& item) const {
    return item.GetText().ToCStr(GS::CC_UTF8);
}

// Tilt and side are enabled only for mounting 2 and the cable only for mounting 3. Disabled edits
// are still read and stored when Criar is clicked.
void LinearDialog::UpdateMountingControls() {
    const std::int32_t mounting = SelectedMounting();
    for (DG::Item* item : std::initializer_list<DG::Item*>{&tiltLabel, &tiltEdit, &sideLabel, &sidePopUp})
        item->SetStatus(mounting == 2);
    for (DG::Item* item : std::initializer_list<DG::Item*>{&cableLabel, &cableEdit})
        item->SetStatus(mounting == 3);
}

// A change of the side pop-up also lands here, which does no harm because the result depends only
// on the mounting.
void LinearDialog::PopUpChanged(const DG::PopUpChangeEvent&) {
    UpdateMountingControls();
}

// Only Cancel and Criar are handled; clicks from any other item are ignored.
void LinearDialog::ButtonClicked(const DG::ButtonClickEvent& event) {
    const std::int16_t id = event.GetSource()->GetId();
    if (id == CancelButton) {
        PostCloseRequest(Cancel);
        return;
    }
    if (id != CreateButton)
        return;
    LinearSettings read;
    read.mounting = SelectedMounting();
    read.tilt = tiltEdit.GetValue();
    read.lightLeft = sidePopUp.GetSelectedItem() == 1;
    read.profileWidth = widthEdit.GetValue();
    read.profileHeight = heightEdit.GetValue();
    read.baseHeight = baseHeightEdit.GetValue();
    read.cable = cableEdit.GetValue();
    read.maintenanceFactor = maintenanceEdit.GetValue();
    read.identification.manufacturer = ItemText(manufacturerEdit);
    read.identification.catalogCode = ItemText(codeEdit);
    read.identification.description = ItemText(descriptionEdit);
    read.identification.lamp = ItemText(lampEdit);
    // The negated tests also reject NaN, since NaN > 0 is false. A zero or negative size shows an
    // alert and leaves the dialog open.
    if (!(read.profileWidth > 0) || !(read.profileHeight > 0)) {
        Log::ReportAlert("A largura e a altura do perfil precisam ser maiores que zero.");
        return;
    }
    // Accepts 0 < factor <= 1: a factor of 1 passes, while 0 and 1.01 are refused.
    if (!(read.maintenanceFactor > 0) || read.maintenanceFactor > 1) {
        Log::ReportAlert("O fator de manutencao precisa estar entre 0 e 1.");
        return;
    }
    // Both copies are written only after both checks pass. GetSettings returns this one, and later
    // dialogs start from the remembered one.
    settings = read;
    Remembered() = read;
    PostCloseRequest(Accept);
}

} // namespace Kandelor::Commands
