/*
 * Reads catalog files either over HTTP or from a local folder, depending on the base address, and
 * keeps the last good copy of each in a private cache folder derived from the base. Package files
 * must name a safe path and carry a SHA-256. A cached copy is used only when its digest still
 * matches; otherwise the file is fetched, checked against the listed size and digest, and only
 * then cached. The index follows its own path: it is fetched with a smaller limit, cached only
 * after it parses, and read back from the cache when the catalog cannot be reached.
 */
#include "Catalog/CatalogFetch.hpp"

#include "Catalog/CatalogAddress.hpp"
#include "Catalog/HttpClient.hpp"
#include "Catalog/Sha256.hpp"

#include "api/PlatformCache.hpp"

namespace Kandelor::Commands {

namespace {

// A prepared block keeps the file name it will have in the project's library: one plain name, never hidden, with no
// separator.
bool IsPreparedName(const std::string& name) {
    // The separator set is built with an explicit length of 3 so that it includes the NUL
    // character, which a plain string literal would end at.
    return !name.empty() && name.size() <= 255 && name.front() != '.' &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Where a catalog may put a file in its cache: the index, a checked package path, or a prepared block.
bool IsCacheablePath(const std::string& relativePath) {
    if (relativePath == "catalogo.json")
        return true;
    if (Catalog::IsSafePackageFilePath(relativePath))
        return true;
    // rfind with position 0 tests for the "preparo/" prefix, and substr(8) keeps what follows it:
    // "preparo/a.gsm" passes as "a.gsm", but "preparo/sub/a.gsm" fails on the slash.
    return relativePath.rfind("preparo/", 0) == 0 && IsPreparedName(relativePath.substr(8));
}

} // namespace

// The folder must exist, because canonical fails otherwise, while the file need not. Once both are
// resolved, every component of the folder must match the file's leading components. The folder
// itself also counts as inside.
bool LiesInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path root = std::filesystem::canonical(folder, ec);
    if (ec)
        return false;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(file, ec);
    if (ec)
        return false;
    auto r = root.begin();
    auto f = resolved.begin();
    // A file path shorter than the folder runs out first and is refused; for example, /cat/../x
    // resolves to /x, which differs from /cat at its second component.
    for (; r != root.end(); ++r, ++f)
        if (f == resolved.end() || *r != *f)
            return false;
    return true;
}

std::filesystem::path CatalogCacheRelative(const std::string& base) {
    // Sixteen hex digits are the first 64 bits of the digest, so the same base string always maps
    // to the same folder. Two spellings of one address map to different folders.
    return std::filesystem::path("Solvane") / "catalogo" / Sha256Hex(base).substr(0, 16);
}

std::filesystem::path CatalogCacheFolder(const std::string& base) {
    return Platform::UserCacheFolder() / CatalogCacheRelative(base);
}

bool ReadFileBytes(const std::filesystem::path& path, std::string& data, std::size_t limit) {
    std::string error;
    // Any error text from the platform is dropped here; callers learn only whether the read
    // succeeded.
    return Platform::ReadRegularFile(path, limit, data, error);
}

bool WriteCacheFile(const std::string& base, const std::string& relativePath, const std::string& bytes) {
    // The path is checked before any folder is created, so nothing outside the allowed names is
    // written.
    if (!IsCacheablePath(relativePath))
        return false;
    // The parent part of the relative path becomes a subfolder: "preparo/a.gsm" goes to
    // <hash>/preparo, and only the file name is appended afterwards.
    std::filesystem::path relative = CatalogCacheRelative(base) / std::filesystem::path(relativePath).parent_path();
    std::filesystem::path folder;
    std::string error;
    if (!Platform::PrivateCacheSubfolder(relative, folder, error))
        return false;
    return Platform::ReplaceFileNoFollow(folder / std::filesystem::path(relativePath).filename(), bytes, error);
}

bool ReadCacheFile(const std::string& base, const std::string& relativePath, std::string& bytes, std::size_t limit) {
    if (!IsCacheablePath(relativePath))
        return false;
    return ReadFileBytes(CatalogCacheFolder(base) / relativePath, bytes, limit);
}

FetchResult FetchCatalogFile(const std::string& base, const std::string& relativePath, std::size_t limit) {
    FetchResult result;
    // An HTTP base is fetched as one URL, and the body is dropped on failure, so callers never see
    // partial data.
    if (Catalog::IsHttpAddress(base)) {
        Http::Response response = Http::Get(Catalog::JoinCatalogPath(base, relativePath), limit);
        result.ok = response.ok;
        result.data = std::move(response.body);
        result.error = std::move(response.error);
        if (!result.ok)
            result.data.clear();
        return result;
    }
    std::filesystem::path path = Catalog::JoinCatalogPath(base, relativePath);
    std::error_code ec;
    // file_size reports the largest unsigned value on error, which exceeds any limit, so the !ec
    // test keeps a failed size query from being reported as too large.
    if (LiesInside(path, base) && std::filesystem::is_regular_file(path, ec) &&
        std::filesystem::file_size(path, ec) > limit && !ec) {
        // The limit is shown in whole MiB: 268435456 becomes 256.
        result.error = "arquivo grande demais (mais de " + std::to_string(limit / 1048576) + " MB): " + path.string();
        return result;
    }
    // The inside check is repeated here because the size test above is skipped when the path lies
    // outside. Any read failure, including a file over the limit, is reported as not found.
    if (!LiesInside(path, base) || !ReadFileBytes(path, result.data, limit)) {
        result.data.clear();
        result.error = "arquivo nao encontrado: " + path.string();
        return result;
    }
    result.ok = true;
    return result;
}

FetchResult FetchPackageFile(const std::string& base, const Catalog::PackageFile& file) {
    FetchResult result;
    // Refusals come before any cache or network access: a file that is not listed, a path that
    // could leave the package, and a missing digest.
    if (file.caminho.empty()) {
        result.error = "o catalogo nao lista este arquivo";
        return result;
    }
    if (!Catalog::IsSafePackageFilePath(file.caminho)) {
        result.error = file.caminho + " recusado: o caminho sai da pasta do pacote";
        return result;
    }
    // Nothing unverified is used: every listed file needs its digest.
    if (file.sha256.empty()) {
        result.error = file.caminho + " sem SHA-256 no catalogo: arquivo nao verificado, recusado";
        return result;
    }
    std::string cached;
    // A cached copy that no longer matches the listed digest is ignored, and the file is fetched
    // again.
    if (ReadCacheFile(base, file.caminho, cached) && SameDigest(Sha256Hex(cached), file.sha256)) {
        result.ok = true;
        result.data = std::move(cached);
        return result;
    }
    // Uses the default 256 MiB limit.
    result = FetchCatalogFile(base, file.caminho);
    if (!result.ok)
        return result;
    // Size is compared only when the catalog lists at least one byte; a zero or negative count
    // skips this test, but the digest test below still runs.
    if (file.bytes >= 1 && static_cast<std::uint64_t>(file.bytes) != result.data.size()) {
        result.error = file.caminho + " veio com " + std::to_string(result.data.size()) + " bytes, o catalogo diz " +
                       std::to_string(file.bytes) + " (download incompleto, ou o catalogo nao foi atualizado junto)";
    } else if (!SameDigest(Sha256Hex(result.data), file.sha256)) {
        result.error =
            file.caminho +
            " nao confere com o catalogo (SHA-256 diferente): o arquivo foi trocado sem reexportar o catalogo";
    }
    // Both check failures leave the same way: ok is cleared and the data dropped.
    if (!result.error.empty()) {
        result.ok = false;
        result.data.clear();
        return result;
    }
    WriteCacheFile(base, file.caminho, result.data); // a cache that cannot be written only costs a later download
    return result;
}

IndexLoad LoadCatalogIndex(const std::string& base) {
    IndexLoad load;
    load.base = base;
    // The index is read with the smaller 32 MiB limit, not the general file limit.
    FetchResult fetched = FetchCatalogFile(base, "catalogo.json", CatalogIndexLimit);
    if (fetched.ok) {
        load.reached = true;
        // reached is set even when parsing fails; index.ok tells whether the index can be used.
        load.index = Catalog::ParseCatalogIndex(fetched.data);
        // Only an index that parsed replaces the saved copy.
        if (load.index.ok)
            WriteCacheFile(base, "catalogo.json", fetched.data);
        return load;
    }
    // The fetch error is kept even when the cache then supplies an index, so callers can show why
    // the catalog was unreachable.
    load.fetchError = fetched.error;
    std::string cached;
    if (!ReadCacheFile(base, "catalogo.json", cached, CatalogIndexLimit))
        return load;
    load.reached = true;
    load.fromCache = true;
    load.prefix = "Sem acesso ao catálogo (" + fetched.error + "): mostrando a cópia salva. ";
    // The saved copy is parsed again here; it was cached only after it parsed once, but the result
    // is not checked at this point.
    load.index = Catalog::ParseCatalogIndex(cached);
    return load;
}

} // namespace Kandelor::Commands
