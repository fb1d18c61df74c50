#include "Catalog/CatalogExport.hpp"

#include "AddOn/AddOnMain.hpp"
#include "AddOn/HostReaders.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/PreferenceStore.hpp"
#include "AddOn/UndoableStep.hpp"
#include "Catalog/CatalogAddress.hpp"
#include "Catalog/CatalogTool.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "LibraryParts/PartReplacement.hpp"
#include "Photometry/ContractReader.hpp"

#include "api/ElementFields.hpp"
#include "api/LibraryParts.hpp"
#include "api/Report.hpp"
#include "api/Resources.hpp"
#include "api/Undo.hpp"

#include <cmath>
#include <map>

namespace Kandelor::Commands {

namespace {

namespace fs = std::filesystem;

constexpr GSResID ExportDialogResource = 32720;
constexpr const char* ExportFolderTag = "KDCATR01";

enum ExportItems : std::int16_t {
    TitleItem = 1,
    ManufacturerEdit = 4,
    CatalogLabel = 5,
    CatalogEdit = 6,
    DescriptionLabel = 7,
    DescriptionEdit = 8,
    LampLabel = 9,
    LampEdit = 10,
    SaveAsPopup = 13,
    SaveAsNote = 14,
    ExportButton = 15,
    SkipButton = 16,
    CancelButton = 17,
    ImageText = 19,
    ChooseImageButton = 20,
    RemoveImageButton = 21,
    RaEdit = 23,
};

GS::UniString Uni(const std::string& text) {
    return Archicad::ToUniString(text);
}

std::string TextOfItem(const DG::Panel& panel, std::int16_t item) {
    return Archicad::ToUtf8(DG::TextEdit(panel, item).GetText());
}

bool HasParameter(API_AddParType** list, const char* name) {
    return Archicad::FindAddParByName(list, name) != nullptr;
}

// The default parameters of a part, or null; the caller releases them.
API_AddParType** PartParameters(std::int32_t libraryIndex) {
    double a = 0, b = 0;
    API_AddParType** list = nullptr;
    if (HostGetLibraryPartParams(libraryIndex, &a, &b, &list) != NoError) {
        HostDisposeAddPars(&list);
        return nullptr;
    }
    return list;
}

} // namespace

std::string ProductChoiceLabel(const Catalog::Product& product) {
    std::string label = !product.descricao.empty()  ? product.descricao
                        : !product.catalogo.empty() ? product.catalogo
                                                    : product.bloco;
    return label + (product.lampada.empty() ? "" : " / " + product.lampada);
}

ExportDialog::ExportDialog(const std::string& title, const Photometry::LuminaireIdentification& identification,
                           const std::string& iesFileName, std::vector<Catalog::Product> products,
                           const std::string& blockName, bool blockHasPreview)
    : DG::ModalDialog(HostGetOwnResourceModule(), ExportDialogResource), products(std::move(products)),
      iesFileName(iesFileName), blockHasPreview(blockHasPreview) {
    ApplyDarkModeHeaderIcon(*this);
    SetTitle(Uni("Exportar para o catálogo"));
    DG::StaticText(*this, TitleItem).SetText(Uni(title));
    DG::StaticText(*this, CatalogLabel).SetText(Uni("Código de catálogo:"));
    DG::StaticText(*this, DescriptionLabel).SetText(Uni("Nome da luminária:"));
    DG::StaticText(*this, LampLabel).SetText(Uni("Lâmpada:"));
    DG::TextEdit(*this, ManufacturerEdit).SetText(Uni(identification.manufacturer));
    DG::TextEdit(*this, CatalogEdit).SetText(Uni(identification.catalogCode));
    DG::TextEdit(*this, DescriptionEdit).SetText(Uni(identification.description));
    DG::TextEdit(*this, LampEdit).SetText(Uni(identification.lamp));
    DG::RealEdit(*this, RaEdit).SetValue(identification.colourRendering);
    DG::PopUp popup(*this, SaveAsPopup);
    popup.DeleteItem(0);
    popup.AppendItem();
    for (const auto& product : this->products) {
        popup.AppendItem();
        popup.SetItemText(popup.GetItemCount(), Uni("Substituir " + product.id + " - " + ProductChoiceLabel(product)));
    }
    std::int16_t selected = 1;
    const std::string folder = CurrentFolderName();
    const std::string baseName = Catalog::BaseBlockName(blockName);
    for (size_t i = 0; i < this->products.size() && selected == 1; ++i)
        if (this->products[i].id == folder)
            selected = static_cast<std::int16_t>(i + 2);
    for (size_t i = 0; i < this->products.size() && selected == 1 && !baseName.empty(); ++i)
        if (Catalog::BaseBlockName(this->products[i].bloco) == baseName)
            selected = static_cast<std::int16_t>(i + 2);
    popup.SelectItem(selected);
    UpdateSaveAsTexts();
    UpdateImageText();
    AttachToAllItems(*this);
    Attach(static_cast<DG::PanelObserver&>(*this));
}

ExportDialog::~ExportDialog() {
    Detach(static_cast<DG::PanelObserver&>(*this));
    DetachFromAllItems(*this);
}

std::string ExportDialog::CurrentFolderName() const {
    return Catalog::PackageFolderName(TextOfItem(*this, ManufacturerEdit), TextOfItem(*this, CatalogEdit),
                                      TextOfItem(*this, DescriptionEdit), TextOfItem(*this, LampEdit), iesFileName);
}

void ExportDialog::UpdateSaveAsTexts() {
    DG::PopUp popup(*this, SaveAsPopup);
    const std::string folder = CurrentFolderName();
    bool exists = false;
    for (const auto& product : products)
        exists = exists || product.id == folder;
    popup.SetItemText(1, Uni("Novo produto: " + folder + (exists ? " (já existe: será substituído)" : "")));
    DG::StaticText(*this, SaveAsNote)
        .SetText(Uni(popup.GetSelectedItem() == 1
                         ? "O endereço do produto vem do fabricante, do código (ou nome) e da lâmpada."
                         : "Substituir mantém o endereço do produto e sobe a versão: quem já baixou recebe "
                           "\"atualizar\"."));
}

void ExportDialog::UpdateImageText() {
    std::int16_t selected = DG::PopUp(*this, SaveAsPopup).GetSelectedItem();
    std::string text;
    if (!choice.newImagePath.empty())
        text = choice.newImagePath.filename().string();
    else if (choice.removeImage)
        text = "nenhuma (removida)";
    else if (blockHasPreview)
        text = "a prévia do próprio bloco";
    else if (selected >= 2 && static_cast<size_t>(selected - 2) < products.size() &&
             !products[static_cast<size_t>(selected - 2)].imagem.caminho.empty())
        text = "a atual do produto (mantida)";
    else
        text = "nenhuma";
    DG::StaticText(*this, ImageText).SetText(Uni(text));
    DG::Button(*this, RemoveImageButton).SetStatus(!choice.removeImage);
}

void ExportDialog::ButtonClicked(const DG::ButtonClickEvent& event) {
    switch (event.GetSource()->GetId()) {
    case ExportButton: {
        choice.outcome = 0;
        choice.identification.manufacturer = TextOfItem(*this, ManufacturerEdit);
        choice.identification.catalogCode = TextOfItem(*this, CatalogEdit);
        choice.identification.description = TextOfItem(*this, DescriptionEdit);
        choice.identification.lamp = TextOfItem(*this, LampEdit);
        choice.identification.colourRendering = DG::RealEdit(*this, RaEdit).GetValue();
        std::int16_t selected = DG::PopUp(*this, SaveAsPopup).GetSelectedItem();
        choice.replaceProductId = selected >= 2 && static_cast<size_t>(selected - 2) < products.size()
                                      ? products[static_cast<size_t>(selected - 2)].id
                                      : std::string();
        PostCloseRequest(Accept);
        break;
    }
    case SkipButton:
        choice.outcome = 1;
        PostCloseRequest(Accept);
        break;
    case CancelButton:
        choice.outcome = 2;
        PostCloseRequest(Cancel);
        break;
    case ChooseImageButton: {
        DG::FileDialog dialog(DG::FileDialog::OpenFile);
        dialog.SetTitle(Uni("Imagem de referência da luminária"));
        for (const char* type : {"png", "jpg", "jpeg", "gif"})
            dialog.AddFilter(Uni(type));
        if (dialog.Invoke()) {
            fs::path path;
            if (dialog.GetSelectedFile().ToPath(&path) == NoError && !path.empty()) {
                choice.newImagePath = path;
                choice.removeImage = false;
                UpdateImageText();
            }
        }
        break;
    }
    case RemoveImageButton:
        choice.newImagePath.clear();
        choice.removeImage = true;
        UpdateImageText();
        break;
    default:
        break;
    }
}

void ExportDialog::TextEditChanged(const DG::TextEditChangeEvent&) {
    UpdateSaveAsTexts();
}

void ExportDialog::PopUpChanged(const DG::PopUpChangeEvent&) {
    UpdateSaveAsTexts();
    UpdateImageText();
}

std::vector<API_Element> SelectedLuminaireElements() {
    std::vector<API_Element> elements;
    for (const API_Guid& guid : Archicad::SelectedElementGuids()) {
        API_Element element;
        element.header.guid = guid;
        if (HostGetElement(&element) != NoError)
            continue;
        if (element.header.typeID == API_SectElemID) {
            API_SectElemType section = ElementFields::GetSectElem(element);
            API_Element model;
            model.header.guid = section.parentGuid;
            if (HostGetElement(&model) != NoError)
                continue;
            element = model;
        }
        if (element.header.typeID == API_ObjectID || element.header.typeID == API_LampID)
            elements.push_back(element);
    }
    return elements;
}

std::int32_t ElementLibraryIndex(const API_Element& element) {
    return ElementFields::GetObject(element).libInd;
}

void ReadPlacedIdentification(const API_Element& element, Photometry::LuminaireIdentification& identification) {
    API_ElementMemo memo;
    if (HostGetElementMemo(element.header.guid, &memo, APIMemoMask_AddPars) == NoError && memo.params != nullptr) {
        std::vector<Photometry::ContractParameter> values = Archicad::FromAddPars(memo.params);
        if (Photometry::FindContractParameter(values, "kdContractVersion") != nullptr)
            identification = ReadPartIdentification(values);
    }
    HostDisposeElementMemo(&memo);
}

fs::path FindCatalogRoot(const fs::path& chosen) {
    std::error_code ec;
    for (fs::path p = chosen; !p.empty();) {
        if (fs::is_regular_file(p / "catalogo.json", ec))
            return p;
        fs::path parent = p.parent_path();
        if (parent == p)
            break;
        p = parent;
    }
    if (chosen.filename() == "pacotes")
        return chosen.parent_path();
    return chosen;
}

bool ChooseCatalogFolder(fs::path& root) {
    std::vector<std::uint8_t> stored = Archicad::ReadPreferenceRecord(ExportFolderTag);
    fs::path remembered = std::string(stored.begin(), stored.end());
    std::error_code ec;
    if (!remembered.empty() && fs::is_directory(remembered, ec)) {
        std::int16_t answer = DGAlert(-3, "Solvane", Uni("Exportar para a pasta do catálogo?"),
                                      Uni(remembered.string()), "Exportar", "Cancelar", "Outra pasta...");
        if (answer == 1) {
            root = remembered;
            return true;
        }
        if (answer != 3)
            return false;
    }
    DG::FileDialog dialog(DG::FileDialog::OpenFolder);
    dialog.SetTitle(Uni("Pasta do catalogo (raiz do repositorio)"));
    if (!remembered.empty() && fs::is_directory(remembered.parent_path(), ec))
        dialog.SetFolder(IO::Location(remembered.parent_path()));
    if (!dialog.Invoke())
        return false;
    fs::path chosen;
    if (dialog.GetSelectedFolder().ToPath(&chosen) != NoError || chosen.empty())
        return false;
    root = FindCatalogRoot(chosen);
    if (root != chosen)
        Log::Report("Catalogo: a pasta escolhida fica dentro de um catalogo; usada a raiz dele, " + root.string() +
                    ".");
    const std::string text = root.string();
    Archicad::WritePreferenceRecord(ExportFolderTag, std::vector<std::uint8_t>(text.begin(), text.end()));
    return true;
}

void ExportCatalogPackages() {
    Log::BeginCommandLog("exportar para o catalogo");
    std::map<std::int32_t, std::vector<API_Element>> groups;
    for (const API_Element& element : SelectedLuminaireElements())
        if (std::int32_t index = ElementLibraryIndex(element); index > 0)
            groups[index].push_back(element);
    if (groups.empty()) {
        Log::ReportAlert("Selecione as luminarias Solvane que vao para o catalogo.");
        return;
    }
    fs::path root;
    if (!ChooseCatalogFolder(root))
        return;
    const std::string date = TodayDateText();
    Log::Report("Catalogo: exportando " + std::to_string(groups.size()) + " bloco(s) para " + root.string());
    std::int32_t withContract = 0;
    for (const auto& [index, elements] : groups) {
        API_AddParType** list = PartParameters(index);
        withContract += list != nullptr && HasParameter(list, "kdContractVersion") ? 1 : 0;
        HostDisposeAddPars(&list);
    }
    int exported = 0, unchanged = 0, ignored = 0, dialogNumber = 0;
    std::map<std::string, std::int32_t> exportedIds;
    for (const auto& [index, elements] : groups) {
        API_AddParType** list = PartParameters(index);
        const bool luminaire =
            list != nullptr && (HasParameter(list, "kdContractVersion") || HasParameter(list, "kdLinearVersion"));
        HostDisposeAddPars(&list);
        if (!luminaire) {
            ++ignored;
            continue;
        }
        PartForExport part;
        std::string error;
        if (!ReadPartForExport(index, part, error) || part.isLinear) {
            ++ignored;
            Log::Report("Catalogo: bloco de indice " + std::to_string(index) +
                        " nao exportado: " + (part.isLinear ? "fita de LED, nao vai para o catalogo" : error) + ".");
            continue;
        }
        Photometry::LuminaireIdentification identification = ReadPartIdentification(part.parameters);
        ReadPlacedIdentification(elements.front(), identification);
        ++dialogNumber;
        const std::string title = "Bloco " + std::to_string(dialogNumber) + " de " + std::to_string(withContract) +
                                  ": " + Catalog::BaseBlockName(part.name);
        std::string extension;
        const bool hasPreview = !ReadPartPreviewImage(index, extension).empty();
        ExportChoice choice;
        {
            ExportDialog dialog(title, identification, ContractParameterText(part.parameters, "kdIesFileName"),
                                Catalog::ReadCatalogFolder(root, false), part.name, hasPreview);
            dialog.Invoke();
            choice = dialog.Choice();
        }
        if (choice.outcome == 2) {
            Log::Report("Catalogo: exportacao interrompida pelo usuario.");
            break;
        }
        if (choice.outcome == 1) {
            ++ignored;
            Log::Report("Catalogo: " + Catalog::BaseBlockName(part.name) + " pulado.");
            continue;
        }
        // Two blocks of one run never share a package: the second is refused before anything is written.
        std::string plannedId = choice.replaceProductId;
        if (plannedId.empty()) {
            Photometry::LuminaireIdentification& id = choice.identification;
            plannedId = Catalog::PackageFolderName(Catalog::Trim(id.manufacturer), Catalog::Trim(id.catalogCode),
                                                   Catalog::Trim(id.description), Catalog::Trim(id.lamp),
                                                   ContractParameterText(part.parameters, "kdIesFileName"));
        }
        if (exportedIds.count(plannedId) != 0) {
            ++ignored;
            Log::Report("Catalogo: ATENCAO - dois blocos selecionados sao o mesmo produto (" + plannedId +
                        "); o segundo nao foi gravado. Diferencie o nome ou a lampada para publicar os dois.");
            continue;
        }
        ExportResult result = ExportProductPackage(root, index, choice, date);
        if (!result.ok) {
            ++ignored;
            Log::Report("Catalogo: bloco de indice " + std::to_string(index) + " nao exportado: " + result.message +
                        ".");
            continue;
        }
        exportedIds[plannedId] = index;
        exportedIds[result.productId] = index;
        ++exported;
        if (result.newLibraryIndex > 0) {
            int swapped = 0;
            const std::int32_t newIndex = result.newLibraryIndex;
            GSErrCode error =
                Archicad::CallUndoableStep("Solvane: luminaria com a identificacao do catalogo", [&]() -> GSErrCode {
                    for (const API_Element& element : elements) {
                        API_Guid newGuid;
                        if (Archicad::ReplaceLuminairePart(element, newIndex, newGuid, true) == NoError)
                            ++swapped;
                    }
                    return NoError;
                });
            if (error != NoError)
                Log::CheckApiError("Trocar as luminarias selecionadas pelo bloco novo", error);
            Log::Report("Catalogo: " + std::to_string(swapped) +
                        " luminaria(s) selecionada(s) passaram para o bloco novo (Ctrl+Z desfaz a troca; a peca "
                        "antiga continua na biblioteca).");
        }
        if (result.unchanged)
            ++unchanged;
        Log::Report("Catalogo: " + result.message + ".");
    }
    std::int32_t count = 0;
    if (Catalog::RewriteCatalogIndex(root, date, count)) {
        std::string line = "Catalogo: " + std::to_string(exported) + " luminaria(s) exportada(s)";
        if (unchanged > 0)
            line += " (" + std::to_string(unchanged) + " sem mudancas desde a ultima exportacao)";
        if (ignored > 0)
            line += ", " + std::to_string(ignored) +
                    " bloco(s) ignorado(s) (nao sao luminarias Solvane ou falharam: veja acima)";
        line += ". O catalogo tem " + std::to_string(count) + " produto(s): " + (root / "catalogo.json").string();
        Log::Report(line);
    } else if (exported == 0) {
        Log::ReportAlert("Nenhum pacote foi gravado, e nao foi possivel escrever catalogo.json em " + root.string() +
                         ".");
    } else {
        Log::ReportAlert("Os pacotes foram gravados, mas nao foi possivel escrever catalogo.json em " + root.string() +
                         ".");
    }
    HostShowSessionReport();
}

} // namespace Kandelor::Commands
