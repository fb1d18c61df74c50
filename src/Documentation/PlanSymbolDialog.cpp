/*
 * Runs the modal plan-symbol dialog on a private copy of the symbol library. The gallery, the
 * buttons and the name text are redrawn from `library`, `selectedSymbol` and `page` by
 * RefreshPage, which every change calls last. Adding, removing and restoring symbols edit that
 * copy and store it at once with StorePlanSymbolLibrary. The apply buttons only record the scope
 * and the size and close the dialog with Accept, so the caller reads SelectedSymbol, SymbolSize,
 * ApplyScope and Library afterwards.
 */
#include "Documentation/PlanSymbolDialog.hpp"

#include "AddOn/AddOnMain.hpp"
#include "AddOn/DialogItems.hpp"
#include "AddOn/Log.hpp"
#include "Documentation/SymbolCapture.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "Photometry/PlanSymbolStore.hpp"

#include "api/NewDisplay.hpp"
#include "api/Resources.hpp"

#include <algorithm>
#include <cmath>

namespace Kandelor::Commands {

namespace {

constexpr GSResID kDialogId = 32700;

// Linear search over the visible list that returns the symbol's position in it, or -1 when the id
// is hidden or unknown.
std::int32_t IndexOfSymbol(const std::vector<Archicad::PlanSymbol>& visible, std::int32_t id) {
    for (std::size_t i = 0; i < visible.size(); ++i) {
        if (visible[i].id == id) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// Ceiling division with a floor of one page. For example, 25 symbols give (25 + 23) / 24 = 2
// pages, and 0 symbols give 1 page, so `pages - 1` in RefreshPage's clamp is never negative.
std::int32_t PageCount(std::size_t symbols) {
    return std::max<std::int32_t>(
        static_cast<std::int32_t>((symbols + kGallerySymbolsPerPage - 1) / kGallerySymbolsPerPage), 1);
}

} // namespace

PlanSymbolDialog::PlanSymbolDialog(const GS::UniString& summary, bool anyLuminaireSelected,
                                   const std::vector<Archicad::SymbolPrimitive>& capturedDrawing,
                                   const Archicad::PlanSymbolLibrary& startLibrary, std::int32_t startSymbol,
                                   double startSize)
    : DG::ModalDialog(HostGetOwnResourceModule(), kDialogId), summaryText(*this, 1), gallery(*this, 2),
      previousButton(*this, 3), pageText(*this, 4), nextButton(*this, 5), nameText(*this, 6), sizeEdit(*this, 8),
      newNameEdit(*this, 12), addButton(*this, 13), removeButton(*this, 14), restoreButton(*this, 15),
      applySelectedButton(*this, 17), applySameTypeButton(*this, 18), applyProjectButton(*this, 19),
      cancelButton(*this, 20), library(startLibrary), drawing(capturedDrawing), selectedSymbol(startSymbol) {
    // Paired with UnbindDialog in the destructor.
    ObserveDialog(*this);
    summaryText.SetText(summary);
    sizeEdit.SetValue(startSize);
    // Both scopes start from a selected luminaire, so they stay off without one. The whole-project
    // button stays on.
    if (!anyLuminaireSelected) {
        applySelectedButton.Disable();
        applySameTypeButton.Disable();
    }
    // With no captured drawing there is nothing to turn into a symbol.
    if (drawing.empty()) {
        addButton.Disable();
        newNameEdit.Disable();
    }
    // Moves to the page of the start symbol before the first draw. If that symbol is hidden, the
    // page stays 0.
    ShowSelectedSymbolPage();
    RefreshPage();
}

PlanSymbolDialog::~PlanSymbolDialog() {
    UnbindDialog(*this);
}

void PlanSymbolDialog::RefreshPage() {
    const std::vector<Archicad::PlanSymbol> visible = Archicad::VisibleSymbols(library);
    const std::int32_t pages = PageCount(visible.size());
    // Brings `page` back into range after the visible list shrinks or the page buttons step past
    // an end.
    page = std::clamp(page, 0, pages - 1);
    const Archicad::PlanSymbol* chosen = Archicad::FindPlanSymbol(library, selectedSymbol);
    nameText.SetText(chosen != nullptr ? Archicad::ToUniString(chosen->name) : GS::UniString());
    pageText.SetText(Archicad::ToUniString("Pagina " + std::to_string(page + 1) + " de " + std::to_string(pages)));
    previousButton.SetStatus(page >= 1);
    nextButton.SetStatus(page + 1 < pages);
    // Remove is off only while the selected id is 0.
    removeButton.SetStatus(selectedSymbol != 0);
    restoreButton.SetStatus(!library.hiddenIds.empty());
    gallery.Redraw();
}

void PlanSymbolDialog::ShowSelectedSymbolPage() {
    // For example, a symbol at visible position 30 gives page 30 / 24 = 1, the second page.
    const std::int32_t at = IndexOfSymbol(Archicad::VisibleSymbols(library), selectedSymbol);
    if (at >= 0) {
        page = at / kGallerySymbolsPerPage;
    }
}

void PlanSymbolDialog::AddDrawingAsSymbol() {
    const std::string name = CleanSymbolName(Archicad::ToUtf8(newNameEdit.GetText()));
    const SymbolRefusal refusal = CheckNewSymbol(name, drawing);
    // A refused name leaves the text field unchanged so it can be edited.
    if (refusal.refused) {
        DGAlert(-1, "Solvane", Archicad::ToUniString(refusal.text), Archicad::ToUniString(refusal.furtherText), "OK");
        return;
    }
    // The new symbol's id becomes the selection, so the dialog jumps to its page below.
    selectedSymbol = Archicad::AddCustomSymbol(library, name, drawing);
    for (const std::string& line : NewSymbolReportLines(name, drawing)) {
        Log::Report(line);
    }
    Archicad::StorePlanSymbolLibrary(library);
    newNameEdit.SetText(GS::UniString());
    ShowSelectedSymbolPage();
    RefreshPage();
}

void PlanSymbolDialog::RemoveSelectedSymbol() {
    const Archicad::PlanSymbol* chosen = Archicad::FindPlanSymbol(library, selectedSymbol);
    if (chosen == nullptr) {
        return;
    }
    // Only custom symbols ask for confirmation. Other symbols go straight to DeletePlanSymbol.
    if (Archicad::IsCustomSymbolId(chosen->id)) {
        const std::int16_t answer =
            DGAlert(-2, "Solvane", Archicad::ToUniString("Apagar o simbolo \"" + chosen->name + "\"?"),
                    Archicad::ToUniString("As luminarias que ja usam este simbolo continuam com ele."),
                    Archicad::ToUniString("Apagar"), Archicad::ToUniString("Manter"), GS::UniString());
        if (answer != 1) {
            return;
        }
    }
    // Taken before the delete so that the symbol that moves into the freed slot becomes the new
    // selection.
    const std::int32_t position = IndexOfSymbol(Archicad::VisibleSymbols(library), selectedSymbol);
    if (!Archicad::DeletePlanSymbol(library, selectedSymbol)) {
        return;
    }
    Archicad::StorePlanSymbolLibrary(library);
    const std::vector<Archicad::PlanSymbol> visible = Archicad::VisibleSymbols(library);
    if (!visible.empty()) {
        // Clamps the old slot into the shorter list. If 6 symbols were visible and the one at
        // position 5 is removed, min(5, 4) = 4 selects the new last one. A position of -1 falls
        // back to 0. When nothing stays visible, the old id is kept.
        const std::size_t at = std::min<std::size_t>(std::max(position, 0), visible.size() - 1);
        selectedSymbol = visible[at].id;
    }
    ShowSelectedSymbolPage();
    RefreshPage();
}

void PlanSymbolDialog::PanelOpened(const DG::PanelOpenEvent&) {
    SetTitle(Archicad::ToUniString("Símbolos em planta"));
}

void PlanSymbolDialog::ButtonClicked(const DG::ButtonClickEvent& event) {
    const std::int16_t id = event.GetSource()->GetId();
    switch (id) {
    case 3:
        --page;
        RefreshPage();
        break;
    case 5:
        ++page;
        RefreshPage();
        break;
    case 13:
        AddDrawingAsSymbol();
        break;
    case 14:
        RemoveSelectedSymbol();
        break;
    case 15:
        // Clearing every hidden id brings all hidden symbols back in a single step. The change is
        // stored at once.
        library.hiddenIds.clear();
        Archicad::StorePlanSymbolLibrary(library);
        RefreshPage();
        break;
    case 17:
    case 18:
    case 19:
        applyScope = id == 17   ? SymbolApplyScope::Selected
                     : id == 18 ? SymbolApplyScope::SameType
                                : SymbolApplyScope::WholeProject;
        // The size is read only here, so a cancelled dialog keeps the default 4.0.
        symbolSize = sizeEdit.GetValue();
        PostCloseRequest(Accept);
        break;
    case 20:
        PostCloseRequest(Cancel);
        break;
    default:
        break;
    }
}

void PlanSymbolDialog::UserItemMouseDown(const DG::UserItemMouseDownEvent& event, bool* processed) {
    // Marks the click as handled even when it falls outside every cell.
    if (processed != nullptr) {
        *processed = true;
    }
    const DG::Point at = event.GetPosition();
    if (at.x < 0 || at.y < 0) {
        return;
    }
    // For example, a click at (200, 100) gives column 2 and row 1 with 87-pixel cells.
    const auto column = static_cast<std::int32_t>(std::floor(at.x / kGalleryCell));
    const auto row = static_cast<std::int32_t>(std::floor(at.y / kGalleryCell));
    if (column >= kGalleryColumns || row >= kGalleryRows) {
        return;
    }
    const std::vector<Archicad::PlanSymbol> visible = Archicad::VisibleSymbols(library);
    // Equals page * 24 + row * 6 + column, so the click above on page 0 picks visible symbol 8.
    // Clicks on empty cells after the last symbol change nothing.
    const std::int32_t index = (page * kGalleryRows + row) * kGalleryColumns + column;
    if (index < static_cast<std::int32_t>(visible.size())) {
        selectedSymbol = visible[index].id;
        RefreshPage();
    }
}

void PlanSymbolDialog::UserItemUpdate(const DG::UserItemUpdateEvent& event) {
    NewDisplay::UserItemUpdateNativeContext context(event);
    const NewDisplay::Color ink = DG::IsDarkMode() ? NewDisplay::Color{225, 225, 225} : NewDisplay::Color{40, 40, 40};
    const std::vector<Archicad::PlanSymbol> visible = Archicad::VisibleSymbols(library);
    for (std::int32_t i = 0; i < kGallerySymbolsPerPage; ++i) {
        // Walks the same page slice that the mouse handler uses, so a cell drawn here matches the
        // cell a click selects.
        const std::size_t index = static_cast<std::size_t>(page) * kGallerySymbolsPerPage + i;
        if (index >= visible.size()) {
            break;
        }
        const double x0 = (i % kGalleryColumns) * kGalleryCell;
        const double y0 = (i / kGalleryColumns) * kGalleryCell;
        // The blue square runs from 3 to 84 inside the 87-pixel cell, leaving a margin on each
        // side.
        if (visible[index].id == selectedSymbol) {
            context.SetForeColor({40, 120, 215});
            context.SetLineWidth(2.0);
            context.MoveTo(float(x0 + 3), float(y0 + 3));
            context.LineTo(float(x0 + 84), float(y0 + 3));
            context.LineTo(float(x0 + 84), float(y0 + 84));
            context.LineTo(float(x0 + 3), float(y0 + 84));
            context.LineTo(float(x0 + 3), float(y0 + 3));
        }
        context.SetForeColor(ink);
        context.SetLineWidth(1.0);
        const double cx = x0 + kGalleryCell / 2.0;
        const double cy = y0 + kGalleryCell / 2.0;
        // The second argument is half a pixel expressed in symbol units. Each segment is centred
        // in its cell, and y is subtracted because symbol y grows upward while the item's y grows
        // downward.
        for (const Archicad::SymbolSegment& s : Archicad::PlanSymbolSegments(visible[index], 0.5 / kGalleryScale)) {
            context.MoveTo(float(cx + kGalleryScale * s.start.x), float(cy - kGalleryScale * s.start.y));
            context.LineTo(float(cx + kGalleryScale * s.end.x), float(cy - kGalleryScale * s.end.y));
        }
    }
}

} // namespace Kandelor::Commands
