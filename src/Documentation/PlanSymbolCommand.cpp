/*
 * Changes the plan symbol of the project's luminaires. Lamp and object elements are read with
 * their catalog parameters, leaving out strips and elements without the contract marker. Targets
 * are marked by the scope chosen in the dialog, and parts lacking symbol parameters are rebuilt
 * before any element changes. One undoable step then moves elements onto rebuilt parts and writes
 * the symbol fields, and the lamp and object tool defaults of the same types are updated last. The
 * last confirmed symbol and size persist in two file-level variables.
 */
#include "Documentation/PlanSymbolCommand.hpp"

#include "AddOn/CommandFunctions.hpp"
#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/UndoableStep.hpp"
#include "Catalog/CatalogExport.hpp"
#include "Documentation/PlanSymbolDialog.hpp"
#include "Documentation/SymbolDrawingReader.hpp"
#include "LibraryParts/LuminairePartWriter.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "LibraryParts/PartReplacement.hpp"
#include "LibraryParts/Utf16Text.hpp"
#include "Photometry/ContractReader.hpp"
#include "Photometry/LuminaireTypeKey.hpp"
#include "Photometry/PlanSymbolData.hpp"
#include "Photometry/PlanSymbolLibrary.hpp"
#include "Photometry/PlanSymbolStore.hpp"

#include "api/ElementFields.hpp"
#include "api/Report.hpp"
#include "api/ToolDefaults.hpp"
#include "api/Undo.hpp"

#include <cmath>
#include <cstring>
#include <exception>
#include <string_view>

namespace Kandelor::Commands {

namespace {

// Used when the host call itself succeeded but the data cannot be used (no parameter list, symbol
// fields not found), so CheckApiError still reports a failure.
constexpr GSErrCode kGeneral = APIERR_GENERAL;

// Remembered between confirmed runs while the add-on stays loaded.
std::int32_t rememberedSymbol = 2;
// Starting size for the dialog when the first selected luminaire has no symbol parameters; it is
// also the value written to kdPlanSymbolSize, in millimetres.
double rememberedSize = 4.0;

// The parameter list is a handle, so its byte size divided by the record size gives the number of
// records.
std::int64_t ParameterCount(API_AddParType** list) {
    return BMGetHandleSize(AddParsAsHandle(list)) / std::int64_t(sizeof(API_AddParType));
}

// strnlen is bounded by the array size, so a name that fills the whole array without a terminator
// still gives a view inside it.
std::string_view NameOf(const API_AddParType& p) {
    return std::string_view(p.name, strnlen(p.name, sizeof p.name));
}

// Copies UTF-16 units up to the first zero or API_UAddParStrLen units, whichever comes first, then
// converts them to UTF-8.
std::string TextOf(const API_AddParType& p) {
    std::size_t n = 0;
    while (n < API_UAddParStrLen && p.value.uStr[n] != 0) {
        ++n;
    }
    return Archicad::Utf16ToUtf8(std::u16string_view(p.value.uStr, n));
}

// Truncates toward zero and clamps before the cast so it cannot overflow; NaN and infinities give
// 0. For example, 3.9 gives 3, -3.9 gives -3 and 5e12 gives 2000000000.
std::int32_t CutToInt(double value) {
    return std::isfinite(value) ? static_cast<std::int32_t>(std::clamp(std::trunc(value), -2.0e9, 2.0e9)) : 0;
}

} // namespace

// Reads every lamp and every object element in the project and returns the contract luminaires
// with their symbol fields and type key. Elements marked as linear are only counted in stripCount,
// which starts at zero. Elements that cannot be read, or that lack the contract marker, are
// dropped without a message.
std::vector<SymbolLuminaire> CollectSymbolLuminaires(const std::vector<API_Element>& selected,
                                                     std::int32_t& stripCount) {
    stripCount = 0;
    std::vector<SymbolLuminaire> luminaires;
    for (API_ElemTypeID type : {API_LampID, API_ObjectID}) {
        std::vector<API_Guid> guids;
        HostGetElementList(type, &guids);
        for (const API_Guid& guid : guids) {
            SymbolLuminaire record;
            record.element.header.guid = guid;
            // The guid is set first because HostGetElement looks the element up by it.
            if (HostGetElement(&record.element) != NoError) {
                continue;
            }
            API_ElementMemo memo;
            if (HostGetElementMemo(guid, &memo, APIMemoMask_AddPars) != NoError) {
                // The memo is disposed on the failure path as well, before the element is skipped.
                HostDisposeElementMemo(&memo);
                continue;
            }
            std::string catalog, luminaire, lamp, iesFile;
            bool contract = false;
            bool linear = false;
            const std::int64_t n = ParameterCount(memo.params);
            for (std::int64_t i = 0; i < n; ++i) {
                const API_AddParType& p = (*memo.params)[i];
                const std::string_view name = NameOf(p);
                // Text is taken only from single string parameters, so an array or a numeric
                // parameter with one of these names leaves the field empty.
                const bool text = p.typeID == APIParT_CString && p.typeMod != API_ParArray;
                if (text && name == "kdCatalog") {
                    catalog = TextOf(p);
                } else if (text && name == "kdLuminaire") {
                    luminaire = TextOf(p);
                } else if (text && name == "kdLamp") {
                    lamp = TextOf(p);
                } else if (text && name == "kdIesFileName") {
                    iesFile = TextOf(p);
                } else if (name == "kdContractVersion") {
                    contract = true;
                } else if (name == "kdLinearVersion") {
                    linear = true;
                } else if (name == "kdSymbolData") {
                    record.hasSymbolParameters = true;
                } else if (name == "kdPlanSymbol" && p.typeMod != API_ParArray) {
                    // A stored value of 2.0 gives symbol 2.
                    record.planSymbol = CutToInt(p.value.real);
                } else if (name == "kdPlanSymbolSize" && p.typeMod != API_ParArray) {
                    record.planSymbolSize = p.value.real;
                }
            }
            HostDisposeElementMemo(&memo);
            // The strip test comes before the contract test, so an element carrying both markers
            // is counted as a strip and left out.
            if (linear) {
                ++stripCount;
                continue;
            }
            if (!contract) {
                continue;
            }
            record.typeKey = Photometry::LuminaireTypeKey(catalog, luminaire, lamp, iesFile);
            // The name falls back from luminaire to catalog to IES file name; a lamp, when
            // present, is appended after " / ".
            record.displayName = !luminaire.empty() ? luminaire : !catalog.empty() ? catalog : iesFile;
            if (!lamp.empty()) {
                record.displayName += " / " + lamp;
            }
            // Selection is matched by guid against every selected element, so non-luminaire
            // selections are simply never matched.
            for (const API_Element& s : selected) {
                if (s.header.guid == guid) {
                    record.selected = true;
                }
            }
            luminaires.push_back(std::move(record));
        }
    }
    return luminaires;
}

// With SameType, the type keys of all selected luminaires are gathered first, so selecting one
// copy of each type targets every copy of those types. Only in that scope are target counts logged
// per display name, in the map's sorted order, with unnamed ones under one placeholder label.
void MarkSymbolTargets(std::vector<SymbolLuminaire>& luminaires, SymbolApplyScope scope) {
    std::set<std::string> keys;
    for (const SymbolLuminaire& l : luminaires) {
        if (l.selected) {
            keys.insert(l.typeKey);
        }
    }
    std::map<std::string, std::int32_t> byName;
    for (SymbolLuminaire& l : luminaires) {
        switch (scope) {
        case SymbolApplyScope::WholeProject:
            l.target = true;
            break;
        case SymbolApplyScope::Selected:
            l.target = l.selected;
            break;
        case SymbolApplyScope::SameType:
            l.target = keys.contains(l.typeKey);
            break;
        }
        if (scope == SymbolApplyScope::SameType && l.target) {
            ++byName[l.displayName.empty() ? "(sem nome)" : l.displayName];
        }
    }
    for (const auto& [name, count] : byName) {
        Log::Report("Tipo \"" + name + "\": " + std::to_string(count) + " luminaria(s).");
    }
}

// Builds a part that can take symbols for each target whose part lacks kdSymbolData, and records
// in rebuilt the new library index for each old one. The first failure stops the loop and returns
// false, leaving the indices built so far in the map.
bool PrepareSymbolParts(const std::vector<SymbolLuminaire>& luminaires, std::map<std::int32_t, std::int32_t>& rebuilt) {
    for (const SymbolLuminaire& l : luminaires) {
        const std::int32_t index = ElementLibraryIndex(l.element);
        // Indices already in rebuilt are skipped, so many copies of one part rebuild it only once.
        if (!l.target || l.hasSymbolParameters || rebuilt.contains(index)) {
            continue;
        }
        Archicad::LuminairePartRequest request;
        request.sourceIndex = index;
        request.name = Archicad::LibraryPartName(index);
        request.keepSourceParameters = true;
        Archicad::LuminairePartResult result;
        const GSErrCode err = Archicad::CreateLuminairePart(request, result);
        // Messages from the part builder are logged before the error check, so they appear on
        // failure too.
        for (const std::string& message : result.messages) {
            Log::Report(message);
        }
        if (err != NoError) {
            Log::AlertApiError("Atualizar a peca " + Archicad::ToUtf8(request.name), err);
            return false;
        }
        Log::Report("Peca atualizada para receber simbolos: " + Archicad::ToUtf8(result.name));
        rebuilt[index] = result.libraryIndex;
    }
    return true;
}

// Writes the four scalar symbol fields and the kdSymbolData array in place, returning true only
// when all five were written. The array is copied only when its handle already holds exactly as
// many doubles as the table, so an array of another size makes the call fail rather than being
// resized.
bool WriteSymbolParameters(API_AddParType** list, const Archicad::PlanSymbol& symbol, double sizeMm,
                           std::int32_t fill) {
    const Archicad::PlanSymbolDataTable table = Archicad::PlanSymbolDataTableOf(symbol);
    const std::int64_t n = ParameterCount(list);
    int written = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        API_AddParType& p = (*list)[i];
        const std::string_view name = NameOf(p);
        if (p.typeMod != API_ParArray) {
            if (name == "kdPlanSymbol") {
                p.value.real = symbol.id;
            } else if (name == "kdPlanSymbolSize") {
                p.value.real = sizeMm;
            } else if (name == "kdSymbolFill") {
                p.value.real = fill;
            } else if (name == "kdSymbolCount") {
                p.value.real = table.rowCount;
            } else {
                continue;
            }
            ++written;
        } else if (name == "kdSymbolData" && p.typeID != APIParT_CString &&
                   BMGetHandleSize(p.value.array) == GSSize(table.values.size() * sizeof(double))) {
            std::memcpy(*p.value.array, table.values.data(), table.values.size() * sizeof(double));
            ++written;
        }
    }
    return written == 5;
}

// Re-reads the element by guid, which may be a new guid after its part was replaced. It writes the
// symbol into its parameter memo and saves only libInd and the parameters. Every path disposes the
// memo.
GSErrCode WriteLuminaireSymbol(const API_Guid& guid, const Archicad::PlanSymbol& symbol, double sizeMm,
                               std::int32_t fill) {
    API_Element element;
    element.header.guid = guid;
    if (GSErrCode err = HostGetElement(&element); err != NoError) {
        return Log::CheckApiError("Ler a luminaria", err);
    }
    API_ElementMemo memo;
    GSErrCode err = HostGetElementMemo(guid, &memo, APIMemoMask_AddPars);
    if (err != NoError || memo.params == nullptr) {
        HostDisposeElementMemo(&memo);
        // A call that succeeded but returned no list still fails, with kGeneral.
        return Log::CheckApiError("Ler os parametros da luminaria", err != NoError ? err : kGeneral);
    }
    if (!WriteSymbolParameters(memo.params, symbol, sizeMm, fill)) {
        HostDisposeElementMemo(&memo);
        return Log::CheckApiError("Achar os parametros do simbolo", kGeneral);
    }
    err = HostChangeElement(element, {"libInd"}, &memo, APIMemoMask_AddPars);
    HostDisposeElementMemo(&memo);
    return Log::CheckApiError("Gravar o simbolo da luminaria", err);
}

// Builds the same type key as CollectSymbolLuminaires, but from a parameter list, so tool defaults
// can be matched to the types that were changed.
std::string PartTypeKey(API_AddParType** list) {
    const std::vector<Photometry::ContractParameter> found =
        Archicad::FromAddPars(list, {"kdCatalog", "kdLuminaire", "kdLamp", "kdIesFileName"});
    auto text = [&](const char* name) {
        const Photometry::ContractParameter* p = Photometry::FindContractParameter(found, name);
        return p != nullptr ? p->text : std::string();
    };
    return Photometry::LuminaireTypeKey(text("kdCatalog"), text("kdLuminaire"), text("kdLamp"), text("kdIesFileName"));
}

// When the lamp or object tool's default part has one of the given type keys and its parameters
// take the symbol, the defaults are changed so new placements get it. A failure is logged but does
// not stop the other tool.
void UpdateToolSymbols(const std::set<std::string>& keys, const Archicad::PlanSymbol& symbol, double sizeMm,
                       std::int32_t fill) {
    for (API_ElemTypeID type : {API_LampID, API_ObjectID}) {
        API_Element element;
        element.header.typeID = type;
        API_ElementMemo memo;
        if (HostGetElementDefaults(&element, &memo) != NoError || memo.params == nullptr) {
            HostDisposeElementMemo(&memo);
            continue;
        }
        if (keys.contains(PartTypeKey(memo.params)) && WriteSymbolParameters(memo.params, symbol, sizeMm, fill)) {
            const GSErrCode err = HostChangeElementDefaults(element, &memo, {"libInd"}, APIMemoMask_AddPars);
            if (err == NoError) {
                Log::Report(std::string("A ferramenta ") + (type == API_LampID ? "Lampada" : "Objeto") +
                            " tambem passou a inserir com o simbolo novo.");
            } else {
                Log::CheckApiError("Atualizar o simbolo da ferramenta", err);
            }
        }
        HostDisposeElementMemo(&memo);
    }
}

namespace {

// Walks every luminaire, not only targets. Rebuilt is keyed by library index, so a non-target
// sharing a part with a target is also moved onto the new part. It then gets its own earlier
// symbol and size written back when that symbol is in the library. Failures are counted, and the
// step itself always returns NoError.
GSErrCode ApplyPlanSymbols(std::vector<SymbolLuminaire>& luminaires,
                           const std::map<std::int32_t, std::int32_t>& rebuilt,
                           const Archicad::PlanSymbolLibrary& library, const Archicad::PlanSymbol& symbol, double size,
                           std::int32_t fill, std::int32_t& changed, std::int32_t& failed) {
    for (SymbolLuminaire& l : luminaires) {
        API_Guid guid = l.element.header.guid;
        bool replaced = false;
        if (const auto it = rebuilt.find(ElementLibraryIndex(l.element)); it != rebuilt.end()) {
            API_Guid newGuid;
            const GSErrCode err = Archicad::ReplaceLuminairePart(l.element, it->second, newGuid, true);
            if (err != NoError) {
                Log::CheckApiError("Trocar a peca de uma luminaria", err);
                // A failed part swap counts as a failure only for a target; a non-target is just
                // skipped.
                if (l.target) {
                    ++failed;
                }
                continue;
            }
            guid = newGuid;
            replaced = true;
        }
        if (l.target) {
            (WriteLuminaireSymbol(guid, symbol, size, fill) == NoError ? changed : failed) += 1;
        } else if (replaced) {
            if (const Archicad::PlanSymbol* own = Archicad::FindPlanSymbol(library, l.planSymbol)) {
                WriteLuminaireSymbol(guid, *own, l.planSymbolSize, fill);
            }
        }
    }
    return NoError;
}

void RunPlanSymbols() {
    Log::BeginCommandLog("simbolos em planta");
    const std::vector<API_Element> selected = Archicad::SelectedElements();
    std::int32_t strips = 0;
    std::vector<SymbolLuminaire> luminaires;
    {
        // The element lists are the active window's: run from a worksheet or a section (the schedule leaves its
        // worksheet open) the project would seem to hold no luminaire. The plan is active only while they are read.
        FloorPlanGuard guard;
        luminaires = CollectSymbolLuminaires(selected, strips);
    }
    std::vector<Archicad::SymbolPrimitive> drawing;
    std::int32_t ignored = 0;
    // The selected drawing is offered to the dialog for building a new symbol; ignored counts
    // selected elements it could not use.
    CaptureSelectedDrawing(selected, drawing, ignored);

    std::int32_t startSymbol = rememberedSymbol;
    double startSize = rememberedSize;
    std::int32_t selectedCount = 0;
    const SymbolLuminaire* firstSelected = nullptr;
    for (const SymbolLuminaire& l : luminaires) {
        if (l.selected) {
            ++selectedCount;
            if (firstSelected == nullptr) {
                firstSelected = &l;
            }
        }
    }
    // The dialog opens on the first selected luminaire's symbol only when its part already has
    // symbol parameters; otherwise it opens on the last confirmed values.
    if (firstSelected != nullptr && firstSelected->hasSymbolParameters) {
        startSymbol = firstSelected->planSymbol;
        startSize = firstSelected->planSymbolSize;
    }
    std::string summary = std::to_string(luminaires.size()) + " luminaria(s) no projeto, " +
                          std::to_string(selectedCount) + " selecionada(s).";
    if (strips > 0) {
        summary += " As fitas ficam de fora.";
    }
    if (!drawing.empty()) {
        summary += " Desenho selecionado: " + std::to_string(drawing.size()) + " traco(s).";
    } else {
        summary += " Para criar um simbolo, selecione linhas, arcos, circulos, polilinhas, splines ou preenchimentos.";
    }
    if (ignored > 0) {
        summary += std::string(" ") + std::to_string(ignored) + " elemento(s) ignorado(s): veja o relatorio.";
    }
    Archicad::PlanSymbolLibrary library = Archicad::LoadPlanSymbolLibrary();
    PlanSymbolDialog dialog(Archicad::ToUniString(summary), selectedCount > 0, drawing, library, startSymbol,
                            startSize);
    if (!dialog.Invoke()) {
        return;
    }
    // The remembered values change as soon as the dialog is confirmed, even if a later step stops
    // the run.
    rememberedSymbol = dialog.SelectedSymbol();
    rememberedSize = dialog.SymbolSize();
    // The dialog may have added symbols, so its copy of the library replaces the loaded one.
    library = dialog.Library();
    const Archicad::PlanSymbol* found = Archicad::FindPlanSymbol(library, rememberedSymbol);
    if (found == nullptr) {
        return;
    }
    const Archicad::PlanSymbol symbol = *found;
    // A symbol without a drawing (a stored one whose drawing was lost) would write symbol data no luminaire can read.
    if (symbol.primitives.empty()) {
        Log::ReportAlert("O simbolo \"" + symbol.name +
                         "\" nao tem desenho: escolha outro, ou selecione um desenho na planta e use Adicionar "
                         "desenho. Nenhuma luminaria foi trocada.");
        return;
    }
    if (luminaires.empty()) {
        Log::Report("Nenhuma luminaria Solvane neste projeto: nada a trocar.");
        return;
    }
    MarkSymbolTargets(luminaires, dialog.ApplyScope());
    std::map<std::int32_t, std::int32_t> rebuilt;
    // Parts are rebuilt before the undoable step. If this fails the report is shown and no element
    // is changed.
    if (!PrepareSymbolParts(luminaires, rebuilt)) {
        HostShowSessionReport();
        return;
    }
    const std::int32_t fill = Archicad::SolidFillIndex();
    std::int32_t changed = 0;
    std::int32_t failed = 0;
    // The exception is turned into APIERR_GENERAL inside the step so it does not escape the
    // undoable callback; the counts hold whatever was done before it.
    const GSErrCode err = Archicad::CallUndoableStep("Solvane: simbolos em planta", [&]() -> GSErrCode {
        try {
            return ApplyPlanSymbols(luminaires, rebuilt, library, symbol, rememberedSize, fill, changed, failed);
        } catch (const std::exception& e) {
            Log::Report(std::string("EXCECAO ao trocar os simbolos: ") + e.what());
            return APIERR_GENERAL;
        }
    });
    Log::CheckApiError("Trocar os simbolos", err);
    // The target type keys are gathered after the step, from the target flags set by
    // MarkSymbolTargets.
    std::set<std::string> keys;
    for (const SymbolLuminaire& l : luminaires) {
        if (l.target) {
            keys.insert(l.typeKey);
        }
    }
    // Tool defaults are updated even when the step returned an error.
    UpdateToolSymbols(keys, symbol, rememberedSize, fill);
    Log::Report(std::to_string(changed) + " luminaria(s) com o simbolo trocado, " + std::to_string(failed) +
                " com falha.");
    // The session report is opened only when something failed; otherwise the counts stay in the
    // log.
    if (failed > 0 || err != NoError) {
        HostShowSessionReport();
    }
}

} // namespace

// Exceptions thrown outside the undoable step end up here and are shown as an alert.
void ChangePlanSymbols() {
    try {
        RunPlanSymbols();
    } catch (const std::exception& e) {
        Log::ReportAlert(std::string("EXCECAO em simbolos em planta: ") + e.what());
    }
}

} // namespace Kandelor::Commands
