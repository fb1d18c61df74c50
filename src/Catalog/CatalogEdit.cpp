#include "Catalog/CatalogEdit.hpp"

#include "AddOn/Log.hpp"
#include "AddOn/UndoableStep.hpp"
#include "Catalog/CatalogAddress.hpp"
#include "Catalog/CatalogExport.hpp"
#include "Catalog/CatalogFetch.hpp"
#include "Catalog/CatalogTool.hpp"
#include "Catalog/PackageWriter.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "LibraryParts/PartReplacement.hpp"

#include "api/ElementFields.hpp"
#include "api/Undo.hpp"

#include <cstring>
#include <random>

namespace Kandelor::Commands {

namespace fs = std::filesystem;

bool EditCatalogProduct(const fs::path& root, std::int32_t libraryIndex, std::string& message) {
    PartForExport part;
    std::string error;
    if (!ReadPartForExport(libraryIndex, part, error)) {
        message = "O bloco do produto nao pode ser lido: " + error;
        return false;
    }
    if (part.isLinear) {
        message = "Fitas de LED nao entram no catalogo.";
        return false;
    }
    Photometry::LuminaireIdentification identification = ReadPartIdentification(part.parameters);
    std::string extension;
    const bool hasPreview = !ReadPartPreviewImage(libraryIndex, extension).empty();
    ExportChoice choice;
    {
        ExportDialog dialog("Editar o produto do catálogo: " + Catalog::BaseBlockName(part.name), identification,
                            ContractParameterText(part.parameters, "kdIesFileName"),
                            Catalog::ReadCatalogFolder(root, false), part.name, hasPreview);
        dialog.Invoke();
        choice = dialog.Choice();
    }
    if (choice.outcome != 0) {
        message = "Edição cancelada.";
        return false;
    }
    const std::string date = TodayDateText();
    ExportResult result = ExportProductPackage(root, libraryIndex, choice, date);
    if (!result.ok) {
        message = "Não foi possível gravar: " + result.message + ".";
        Log::Report("Catalogo: edicao nao gravada: " + result.message);
        return false;
    }
    Log::Report("Catalogo: " + result.message + ".");
    int moved = 0, failed = 0;
    if (result.newLibraryIndex > 0) {
        std::vector<API_Element> elements;
        for (API_ElemTypeID type : {API_LampID, API_ObjectID}) {
            std::vector<API_Guid> guids;
            if (HostGetElementList(type, &guids) != NoError)
                continue;
            for (const API_Guid& guid : guids) {
                API_Element element;
                element.header.guid = guid;
                if (HostGetElement(&element) == NoError && ElementLibraryIndex(element) == libraryIndex)
                    elements.push_back(element);
            }
        }
        const std::int32_t newIndex = result.newLibraryIndex;
        GSErrCode error =
            Archicad::CallUndoableStep("Solvane: luminarias com a identificacao editada", [&]() -> GSErrCode {
                for (const API_Element& element : elements) {
                    API_Guid newGuid;
                    if (Archicad::ReplaceLuminairePart(element, newIndex, newGuid, true) == NoError)
                        ++moved;
                    else
                        ++failed;
                }
                return NoError;
            });
        if (error != NoError)
            Log::CheckApiError("Trocar as luminarias pelo bloco editado", error);
        Log::Report("Catalogo: " + std::to_string(moved) + " luminaria(s) do projeto passaram para o bloco editado" +
                    (failed > 0 ? " (" + std::to_string(failed) + " nao puderam: camada travada ou reservada)" : "") +
                    ".");
    }
    std::int32_t count = 0;
    if (!Catalog::RewriteCatalogIndex(root, date, count)) {
        message = "O produto foi gravado, mas o catalogo.json não pôde ser refeito.";
        return false;
    }
    message = result.unchanged ? "Nada mudou no produto."
                               : "Produto gravado (" + result.productId + "); " + std::to_string(moved) +
                                     " luminária(s) do projeto atualizada(s).";
    return true;
}

bool DeleteCatalogProduct(const fs::path& root, const std::string& id, std::string& message) {
    if (!Catalog::IsSafePackagePath(id)) {
        message = "Endereço de produto inválido (" + id + "): nada foi apagado.";
        return false;
    }
    const fs::path package = root / Catalog::PackageFolderPath(id);
    std::error_code ec;
    // Through a link the package could be another catalog's: only what really lies in this one is deleted.
    if (fs::is_symlink(fs::symlink_status(package, ec)) || !LiesInside(package, root)) {
        message =
            "O produto " + id + " passa por uma ligação simbólica para fora da pasta do catálogo: nada foi apagado.";
        Log::Report("Catalogo: " + package.string() +
                    " sai da pasta do catalogo por uma ligacao simbolica; nada foi apagado.");
        return false;
    }
    if (!fs::is_regular_file(fs::symlink_status(package / "produto.json", ec))) {
        message = "O produto " + id + " não está nesta pasta de catálogo.";
        return false;
    }
    // The package leaves the catalog first, in one rename; removing its files comes after.
    static std::mt19937_64 random{std::random_device{}()};
    const fs::path aside = package.parent_path() /
                           (std::string(".") + package.filename().string() + ".excluido-" + std::to_string(random()));
    fs::rename(package, aside, ec);
    const std::string date = TodayDateText();
    std::int32_t count = 0;
    if (ec) {
        message = "Não foi possível apagar " + package.string() + " (algum arquivo aberto?).";
        Log::Report("Catalogo: falha ao apagar " + package.string() + ": " + ec.message());
        Catalog::RewriteCatalogIndex(root, date, count);
        return false;
    }
    std::uintmax_t removed = fs::remove_all(aside, ec);
    if (ec)
        Log::Report("Catalogo: falha ao apagar " + aside.string() + ": " + ec.message());
    const fs::path maker = package.parent_path();
    if (fs::is_directory(maker, ec) && fs::is_empty(maker, ec))
        fs::remove(maker, ec);
    const bool rewritten = Catalog::RewriteCatalogIndex(root, date, count);
    Log::Report("Catalogo: produto " + id + " excluido (" + std::to_string(removed) +
                " arquivo(s) e pastas); o catalogo tem " + std::to_string(count) + " produto(s).");
    message = "Produto " + id + " excluído. O catálogo tem " + std::to_string(count) +
              " produto(s); envie a pasta ao repositório para publicar." +
              (rewritten ? "" : " ATENÇÃO: o catalogo.json não pôde ser regravado.");
    return true;
}

} // namespace Kandelor::Commands
