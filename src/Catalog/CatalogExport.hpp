/*
 * Declares the command that exports selected luminaire elements to a catalog folder, the helpers
 * it relies on, and the modal dialog that edits one block's export. The helpers choose and resolve
 * a catalog root, gather the selected luminaire elements with their library index, read each
 * placed element's identification, and label products for a choice list. The dialog is built from
 * an identification, the IES file name, the candidate products, the block name and whether the
 * block has a preview. It reacts to its own buttons, text edits and pop-up, and keeps the result
 * in an ExportChoice that the caller reads through Choice().
 */
#pragma once
// The export of selected luminaire blocks into a local catalog folder, and the dialog it shares with the palette's
// edit.
#include "Catalog/PackageWriter.hpp"

#include "api/DG.hpp"
#include "api/Elements.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace Kandelor::Commands {

void ExportCatalogPackages();
bool ChooseCatalogFolder(std::filesystem::path& root);
std::filesystem::path FindCatalogRoot(const std::filesystem::path& chosen);
std::vector<API_Element> SelectedLuminaireElements();
std::int32_t ElementLibraryIndex(const API_Element& element);
void ReadPlacedIdentification(const API_Element& element, Photometry::LuminaireIdentification& identification);
std::string ProductChoiceLabel(const Catalog::Product& product);

// The dialog registers as observer of its own panel and items, so the overridden handlers below
// receive their events while it runs.
class ExportDialog : public DG::ModalDialog,
                     public DG::PanelObserver,
                     public DG::ButtonItemObserver,
                     public DG::TextEditBaseObserver,
                     public DG::PopUpObserver,
                     public DG::CompoundItemObserver {
public:
    // products is taken by value and kept in the member of the same name; it is the set of
    // products the save-as pop-up can offer.
    ExportDialog(const std::string& title, const Photometry::LuminaireIdentification& identification,
                 const std::string& iesFileName, std::vector<Catalog::Product> products, const std::string& blockName,
                 bool blockHasPreview);
    ~ExportDialog() override;

    void ButtonClicked(const DG::ButtonClickEvent& event) override;
    void TextEditChanged(const DG::TextEditChangeEvent& event) override;
    void PopUpChanged(const DG::PopUpChangeEvent& event) override;

    // The reference stays valid only as long as the dialog object lives; copy it before the dialog
    // is destroyed.
    const ExportChoice& Choice() const { return choice; }

private:
    std::string CurrentFolderName() const;
    void UpdateSaveAsTexts();
    void UpdateImageText();

    // Item objects live as long as the dialog: observers are attached to the items that have one.
    DG::TextEdit manufacturerEdit{*this, 4};
    // Each item is bound to the dialog item with this number, so these numbers must match the
    // dialog resource.
    DG::TextEdit catalogEdit{*this, 6};
    DG::TextEdit descriptionEdit{*this, 8};
    DG::TextEdit lampEdit{*this, 10};
    DG::PopUp saveAsPopup{*this, 13};
    DG::Button exportButton{*this, 15};
    DG::Button skipButton{*this, 16};
    DG::Button cancelButton{*this, 17};
    DG::Button chooseImageButton{*this, 20};
    DG::Button removeImageButton{*this, 21};
    DG::RealEdit raEdit{*this, 23};
    // Declared after the items, so it is constructed after them and destroyed before them.
    std::vector<Catalog::Product> products;
    std::string iesFileName;
    bool blockHasPreview = false;
    // Filled in by the dialog's handlers as the user edits; it is what Choice() returns.
    ExportChoice choice;
};

} // namespace Kandelor::Commands
