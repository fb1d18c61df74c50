/*
 * Puts a catalog product's block into the project's embedded library and returns its library part
 * index. The verified file is first written to the catalog cache's "preparo" folder, which serves
 * both as the copy source and as the file its unID is read from. A part already loaded under that
 * unID from another place is reused, and a target holding the same bytes is left as it is.
 * Otherwise the folders are created and the block copied, with a library reload when an older file
 * is replaced. The part is then looked up by unID, file name or location, with one reload and a
 * retry before the install is declared failed.
 */
#include "Catalog/CatalogInstall.hpp"

#include "AddOn/Log.hpp"
#include "Catalog/CatalogAddress.hpp"
#include "Catalog/CatalogFetch.hpp"
#include "Catalog/Sha256.hpp"
#include "LibraryParts/ParameterLists.hpp"

#include "api/Library.hpp"
#include "api/LibraryParts.hpp"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace Kandelor::Commands {

namespace {

// The folder under the embedded library that holds one subfolder per manufacturer.
constexpr const char* CatalogLibraryFolder = "Kandelor Catalogo";
// Compared with the folder-creation error only to add a hint about reserving the library in
// Teamwork.
constexpr GSErrCode TeamworkNotReserved = GSErrCode(0x81060132);

std::string DisplayText(const IO::Location& location) {
    GS::UniString text;
    location.ToDisplayText(&text);
    return Archicad::ToUtf8(text);
}

std::string LastName(const IO::Location& location) {
    GS::UniString name;
    location.GetLastLocalName(&name);
    return Archicad::ToUtf8(name);
}

// Types other than lamp and object are shown by their number.
std::string TypeName(std::int32_t type) {
    if (type == APILib_LampID)
        return "Lampada";
    if (type == APILib_ObjectID)
        return "Objeto";
    return std::to_string(type);
}

// Folders made for a copy that then failed go again, each only while it is empty: a refused block leaves nothing in
// the project's library.
struct MadeFolders {
    // Only folders that did not exist before creation are noted, so a folder that already existed
    // is never removed.
    std::vector<std::filesystem::path> paths;
    void Note(const IO::Location& folder) {
        std::filesystem::path path;
        std::error_code ec;
        // symlink_status makes an existing link, even a dangling one, count as present, so it is
        // never noted for removal.
        if (folder.ToPath(&path) == NoError && !std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
            paths.push_back(path);
    }
    void RemoveEmpty() const {
        std::error_code ec;
        // Walked in reverse so the inner product folder goes before the outer catalog folder,
        // which can then be empty too; any folder still holding files stays.
        for (auto it = paths.rbegin(); it != paths.rend(); ++it)
            if (std::filesystem::is_empty(*it, ec))
                std::filesystem::remove(*it, ec);
    }
};

// Reads with the default 256 MiB limit.
bool ReadLocationBytes(const IO::Location& location, std::string& data) {
    std::filesystem::path path;
    if (location.ToPath(&path) != NoError)
        return false;
    return ReadFileBytes(path, data);
}

} // namespace

// Falls back in order: catalog and description joined by " - ", then either one alone, then the
// base block name.
std::string ProductDisplayName(const Catalog::Product& product) {
    if (!product.catalogo.empty() && !product.descricao.empty())
        return product.catalogo + " - " + product.descricao;
    if (!product.catalogo.empty())
        return product.catalogo;
    if (!product.descricao.empty())
        return product.descricao;
    return Catalog::BaseBlockName(product.bloco);
}

std::string ProductLabel(const Catalog::Product& product) {
    return ProductDisplayName(product) + (product.lampada.empty() ? "" : " / " + product.lampada);
}

bool EmbeddedLibraryLocation(IO::Location& location) {
    GS::Array<API_LibraryInfo> libraries;
    std::int32_t embedded = -1;
    // The embedded index reported by the host must point inside the returned list; otherwise the
    // location comes from the host's special folder instead.
    if (HostGetLibraries(&libraries, &embedded) == NoError && embedded >= 0 &&
        static_cast<std::size_t>(embedded) < libraries.GetSize()) {
        location = libraries[static_cast<std::size_t>(embedded)].location;
        return true;
    }
    return HostGetSpecialFolder(13, &location) == NoError;
}

std::string ProductFolderName(const Catalog::Product& product) {
    // The part of the id before the first slash, e.g. "fab/x1" gives "fab"; an id without a slash
    // goes into "sem-fabricante".
    size_t slash = product.id.find('/');
    return slash == std::string::npos ? std::string("sem-fabricante") : product.id.substr(0, slash);
}

IO::Location AppendToLocation(const IO::Location& location, const std::string& name) {
    IO::Location copy = location;
    copy.AppendToLocal(Archicad::ToUniString(name));
    return copy;
}

IO::Location ProductLibraryFolder(const IO::Location& embedded, const Catalog::Product& product) {
    return AppendToLocation(AppendToLocation(embedded, CatalogLibraryFolder), ProductFolderName(product));
}

IO::Location InstalledBlockLocation(const IO::Location& embedded, const Catalog::Product& product) {
    return AppendToLocation(ProductLibraryFolder(embedded, product), Catalog::SanitizeFileName(product));
}

std::string InstalledBlockHash(const IO::Location& embedded, const Catalog::Product& product) {
    std::string bytes;
    // Returns an empty string when the id is unsafe or the installed file is missing, unreadable
    // or empty.
    if (!Catalog::IsSafePackagePath(product.id) ||
        !ReadLocationBytes(InstalledBlockLocation(embedded, product), bytes) || bytes.empty())
        return "";
    return Sha256Hex(bytes);
}

bool SameLocation(const IO::Location& a, const IO::Location& b) {
    // Two locations also match when their display texts are equal apart from case.
    return a == b || Catalog::ToLower(DisplayText(a)) == Catalog::ToLower(DisplayText(b));
}

std::string ReadUnIdFromFile(const IO::Location& file) {
    return Archicad::ToUtf8(HostGetLibraryPartUnIdFromFile(file));
}

GSErrCode ReloadLibraries() {
    GS::Array<API_LibraryInfo> libraries;
    GSErrCode error = HostGetLibraries(&libraries, nullptr);
    if (error != NoError)
        return error;
    return HostSetLibraries(libraries);
}

std::int32_t SearchLibraryPart(API_LibPart& record, IO::Location* found, std::int32_t* type) {
    std::int32_t index = 0;
    // An index above zero means the search found the part; the returned location is freed in every
    // case, after it has been copied out.
    if (HostSearchLibraryPart(record) == NoError && record.index > 0) {
        if (found != nullptr && record.location != nullptr)
            *found = *record.location;
        if (type != nullptr)
            *type = record.typeID;
        index = record.index;
    }
    HostFreeLocation(record.location);
    return index;
}

std::int32_t FindLibraryPartByUnId(const std::string& unId, IO::Location* found, std::int32_t* type) {
    if (unId.empty())
        return 0;
    API_LibPart record = ClearedLibPart();
    std::strncpy(record.ownUnID, unId.c_str(), API_UniqueIDLen - 1);
    return SearchLibraryPart(record, found, type);
}

std::int32_t FindLibraryPartByFileName(const IO::Location& target, std::int32_t* type) {
    std::string name = LastName(target);
    // The stem drops the last extension, so "a.gsm" is tried as "a.gsm" and then "a"; a name
    // without a dot gives the same string twice.
    std::string stem = name.substr(0, name.rfind('.'));
    for (const std::string& candidate : {name, stem}) {
        if (candidate.empty())
            continue;
        API_LibPart record = ClearedLibPart();
        Archicad::CopyToUcsBuffer(Archicad::ToUniString(candidate), record.file_UName, 256);
        IO::Location found;
        std::int32_t foundType = 0;
        std::int32_t index = SearchLibraryPart(record, &found, &foundType);
        // A part found by name is accepted only when it loads from the target itself, so a
        // same-named part elsewhere is not taken.
        if (index > 0 && SameLocation(found, target)) {
            if (type != nullptr)
                *type = foundType;
            return index;
        }
    }
    return 0;
}

std::int32_t FindLibraryPartByLocation(const IO::Location& target, std::int32_t* type,
                                       std::vector<std::string>* sameNameElsewhere) {
    std::int32_t count = 0;
    if (HostGetLibraryPartCount(count) != NoError)
        return 0;
    const std::string targetName = Catalog::ToLower(LastName(target));
    // Scans from the highest index down and returns the first part at the target, skipping parts
    // whose definition is missing. Same-named parts at other places are collected only until that
    // match.
    for (std::int32_t index = count; index >= 1; --index) {
        API_LibPart part = ClearedLibPart();
        part.index = index;
        if (HostGetLibraryPart(part) != NoError || part.location == nullptr || part.missingDef) {
            HostFreeLocation(part.location);
            continue;
        }
        if (SameLocation(*part.location, target)) {
            if (type != nullptr)
                *type = part.typeID;
            HostFreeLocation(part.location);
            return index;
        }
        if (sameNameElsewhere != nullptr && Catalog::ToLower(LastName(*part.location)) == targetName)
            sameNameElsewhere->push_back(DisplayText(*part.location) + " (indice " + std::to_string(index) + ")");
        HostFreeLocation(part.location);
    }
    return 0;
}

std::int32_t FindInstalledBlock(const std::string& unId, const IO::Location& target, std::int32_t* type,
                                std::vector<std::string>* sameNameElsewhere) {
    // Tries the unID first, then the file name, then a full scan of locations; the last two log
    // which one succeeded.
    if (std::int32_t index = FindLibraryPartByUnId(unId, nullptr, type); index > 0)
        return index;
    if (std::int32_t index = FindLibraryPartByFileName(target, type); index > 0) {
        Log::Report("Catalogo online: bloco achado pelo nome do arquivo.");
        return index;
    }
    if (std::int32_t index = FindLibraryPartByLocation(target, type, sameNameElsewhere); index > 0) {
        Log::Report("Catalogo online: bloco achado pela localizacao.");
        return index;
    }
    return 0;
}

// Returns the part index, at least 1, on success; it returns 0 with message set and logged on
// failure. type is written only on success.
std::int32_t InstallProduct(const std::string& base, const Catalog::Product& product, std::string& message,
                            std::int32_t* type) {
    const std::string label = ProductLabel(product);
    auto fail = [&](const std::string& text) {
        message = text;
        Log::Report(message);
        return 0;
    };
    Log::Report("Catalogo online: " + Catalog::VisibleText(label) + " (" + product.id + ", versao " +
                std::to_string(product.versao) + ")");
    // The id names folders in the project's library: checked before anything is written.
    if (!Catalog::IsSafePackagePath(product.id))
        return fail("Endereço de produto inválido (" + product.id + "): nada foi instalado.");
    // The block is downloaded and verified before anything in the project's library is touched.
    FetchResult block = FetchPackageFile(base, product.gsm);
    if (!block.ok)
        return fail("Nao foi possivel baixar o bloco: " + block.error);
    IO::Location embedded;
    if (!EmbeddedLibraryLocation(embedded))
        return fail("Nao foi possivel achar a biblioteca incorporada deste projeto.");
    const IO::Location target = InstalledBlockLocation(embedded, product);
    const std::string fileName = Catalog::SanitizeFileName(product);
    const std::string preparedRelative = "preparo/" + fileName;
    const std::filesystem::path prepared = CatalogCacheFolder(base) / preparedRelative;
    // The prepared copy in the cache is the file copied into the library and the file whose unID
    // is read.
    if (!WriteCacheFile(base, preparedRelative, block.data))
        return fail("Nao foi possivel gravar o bloco em " + prepared.string() + ".");
    const IO::Location preparedLocation(prepared);
    std::string unId = ReadUnIdFromFile(preparedLocation);
    Log::Report("Catalogo online: biblioteca incorporada em " + DisplayText(embedded) +
                (unId.empty() ? "; unID do bloco nao lido" : "; unID " + unId));

    // Starts as lamp; it is replaced by whatever type a lookup or the final part query reports.
    std::int32_t partType = APILib_LampID;
    IO::Location found;
    std::int32_t index = FindLibraryPartByUnId(unId, &found, &partType);
    // A part with this unID already loaded from another place is used as it is, and nothing is
    // copied.
    if (index >= 1 && !SameLocation(found, target)) {
        Log::Report("Catalogo online: esse bloco ja esta carregado de " + DisplayText(found) +
                    " - foi usado esse, nada foi copiado para o projeto.");
    } else {
        // When the target already holds the same bytes, the copy is skipped, and the index from
        // the unID lookup, if any, is kept.
        if (SameDigest(Sha256Hex(block.data), InstalledBlockHash(embedded, product))) {
            Log::Report("Catalogo online: o projeto ja tem este arquivo, nada foi copiado.");
        } else {
            std::string existing;
            // Whether an older file sits at the target decides below between a fresh lookup and a
            // library reload.
            const bool existed = ReadLocationBytes(target, existing);
            MadeFolders made;
            // The outer catalog folder is created before the product folder inside it; each is
            // noted first so a later failure can undo it.
            for (const IO::Location& folder :
                 {AppendToLocation(embedded, CatalogLibraryFolder), ProductLibraryFolder(embedded, product)}) {
                made.Note(folder);
                if (GSErrCode error = HostCreateFolderInLibrary(folder); error != NoError) {
                    made.RemoveEmpty();
                    Log::CheckApiError("ACAPI_LibraryManagement_CreateFolderInLibrary", error);
                    return fail(std::string("Nao foi possivel criar a pasta na biblioteca incorporada") +
                                (error == TeamworkNotReserved ? " (Teamwork: reserve a biblioteca primeiro)." : "."));
                }
            }
            GS::Array<IO::Location> files;
            files.Push(preparedLocation);
            if (GSErrCode error = HostCopyFilesIntoLibrary(ProductLibraryFolder(embedded, product), files, true);
                error != NoError) {
                made.RemoveEmpty();
                Log::CheckApiError("ACAPI_LibraryManagement_CopyFilesIntoLibrary", error);
                return fail("Nao foi possivel copiar o bloco para a biblioteca incorporada.");
            }
            Log::Report(
                "Catalogo online: " + std::string(existed ? "versao do projeto substituida em " : "copiado para ") +
                DisplayText(target) + ".");
            // A new file gets index 0 so the lookup below finds it. A replaced file needs a reload
            // so the new version takes the old one's place, and is then looked up by unID.
            if (!existed) {
                index = 0;
            } else {
                if (GSErrCode error = ReloadLibraries(); error == NoError)
                    Log::Report(
                        "Catalogo online: bibliotecas recarregadas para a versao nova entrar no lugar da antiga.");
                else
                    Log::CheckApiError("ACAPI_LibraryManagement_SetLibraries", error);
                index = unId.empty() ? 0 : FindLibraryPartByUnId(unId, nullptr, &partType);
                if (!unId.empty() && index < 1)
                    Log::Report("Catalogo online: ATENCAO - a versao nova (unID " + unId +
                                ") nao aparece entre as pecas carregadas.");
            }
        }
        // Not found yet: search all three ways, then reload the libraries and search once more,
        // reading the unID again if it was empty before.
        if (index < 1) {
            std::vector<std::string> names;
            index = FindInstalledBlock(unId, target, &partType, &names);
            if (index < 1) {
                for (const auto& name : names)
                    Log::Report("Catalogo online: peca com o mesmo nome carregada de " + name);
                Log::Report(
                    "Catalogo online: bloco nao listado entre as pecas carregadas; recarregando as bibliotecas.");
                if (GSErrCode error = ReloadLibraries(); error != NoError)
                    Log::CheckApiError("ACAPI_LibraryManagement_SetLibraries", error);
                std::string secondId = unId.empty() ? ReadUnIdFromFile(preparedLocation) : unId;
                names.clear();
                index = FindInstalledBlock(secondId, target, &partType, &names);
                if (index >= 1)
                    Log::Report("Catalogo online: bloco carregado depois de recarregar as bibliotecas.");
                for (const auto& name : names)
                    Log::Report("Catalogo online: peca com o mesmo nome carregada de " + name);
                if (index < 1)
                    return fail("O bloco esta no projeto, mas o Archicad nao o carregou. Confira o Gerenciador de "
                                "Bibliotecas.");
            }
        }
    }
    // The final type comes from the part record; if that query fails, the type found earlier
    // stays.
    API_LibPart part = ClearedLibPart();
    part.index = index;
    if (HostGetLibraryPart(part) == NoError)
        partType = part.typeID;
    HostFreeLocation(part.location);
    Log::Report("Catalogo online: peca de indice " + std::to_string(index) + ", tipo " + TypeName(partType));
    if (type != nullptr)
        *type = partType;
    message = "Bloco " + label + " no projeto.";
    return index;
}

} // namespace Kandelor::Commands
