/*
 * Declares the plan-symbol dialog class and the gallery layout that both its drawing and its click
 * handling are computed from. The apply scope comes from the command header and the symbol library
 * type from the photometry header. The accessors are read after the dialog closes to learn what
 * was picked and which scope applies.
 */
#pragma once
// The plan-symbol dialog: a gallery of the visible symbols, 24 to a page, picked by a click; the printed size; a
// new symbol from the selected drawing; removing and restoring symbols; and the three apply buttons.

#include "Documentation/PlanSymbolCommand.hpp"
#include "Photometry/PlanSymbolLibrary.hpp"

#include "api/DG.hpp"

#include <cstdint>
#include <vector>

namespace Kandelor::Commands {

// Must equal kGalleryColumns * kGalleryRows (6 * 4 = 24), because paging uses this count while
// clicks and drawing use columns and rows.
inline constexpr std::int32_t kGallerySymbolsPerPage = 24;
inline constexpr std::int32_t kGalleryColumns = 6;
inline constexpr std::int32_t kGalleryRows = 4;
inline constexpr double kGalleryCell = 87.0;
inline constexpr double kGalleryScale = 26.1; // pixels per symbol unit

class PlanSymbolDialog : public DG::ModalDialog,
                         public DG::PanelObserver,
                         public DG::ButtonItemObserver,
                         public DG::UserItemObserver,
                         public DG::CompoundItemObserver {
public:
    PlanSymbolDialog(const GS::UniString& summary, bool anyLuminaireSelected,
                     const std::vector<Archicad::SymbolPrimitive>& drawing, const Archicad::PlanSymbolLibrary& library,
                     std::int32_t startSymbol, double startSize);
    ~PlanSymbolDialog() override;

    std::int32_t SelectedSymbol() const { return selectedSymbol; }
    double SymbolSize() const { return symbolSize; }
    SymbolApplyScope ApplyScope() const { return applyScope; }
    const Archicad::PlanSymbolLibrary& Library() const { return library; }
    std::int32_t Page() const { return page; }

    void RefreshPage();
    void ShowSelectedSymbolPage();
    void AddDrawingAsSymbol();
    void RemoveSelectedSymbol();

    void PanelOpened(const DG::PanelOpenEvent& event) override;
    void ButtonClicked(const DG::ButtonClickEvent& event) override;
    void UserItemMouseDown(const DG::UserItemMouseDownEvent& event, bool* processed) override;
    void UserItemUpdate(const DG::UserItemUpdateEvent& event) override;

private:
    DG::LeftText summaryText;
    DG::UserItem gallery;
    DG::Button previousButton;
    DG::CenterText pageText;
    DG::Button nextButton;
    DG::LeftText nameText;
    DG::RealEdit sizeEdit;
    DG::TextEdit newNameEdit;
    DG::Button addButton;
    DG::Button removeButton;
    DG::Button restoreButton;
    DG::Button applySelectedButton;
    DG::Button applySameTypeButton;
    DG::Button applyProjectButton;
    DG::Button cancelButton;

    // Edited copy of the library. It is stored on each change and returned by Library().
    Archicad::PlanSymbolLibrary library;
    std::vector<Archicad::SymbolPrimitive> drawing;
    // Replaced by the constructor's start symbol.
    std::int32_t selectedSymbol = 2;
    std::int32_t page = 0;
    // Stays 4.0 unless an apply button was clicked.
    double symbolSize = 4.0;
    // Meaningful only when the dialog closed with Accept.
    SymbolApplyScope applyScope = SymbolApplyScope::Selected;
};

} // namespace Kandelor::Commands
