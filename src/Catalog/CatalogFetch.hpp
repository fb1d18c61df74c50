#pragma once
// Fetching catalog files from a web address or a folder, the private cache that keeps the last good copy of each,
// and the checks a package file passes (size and SHA-256) before it is used or cached.
#include "Catalog/CatalogProduct.hpp"

#include <cstddef>
#include <filesystem>
#include <string>

namespace Kandelor::Commands {

struct FetchResult {
    bool ok = false;
    std::string data;
    std::string error;
};

// The largest catalog file accepted, 256 MiB.
constexpr std::size_t CatalogFileLimit = 268435456;
// The largest index accepted, 32 MiB: tens of thousands of products, and what reading it costs stays bounded.
constexpr std::size_t CatalogIndexLimit = 33554432;

// The user's cache / "Solvane" / "catalogo" / the first 16 hexadecimal digits of SHA-256 of the base. Not created.
std::filesystem::path CatalogCacheFolder(const std::string& base);
// The same below the cache root, for creating it.
std::filesystem::path CatalogCacheRelative(const std::string& base);

// One file of the catalog, without checks and without the cache.
FetchResult FetchCatalogFile(const std::string& base, const std::string& relativePath,
                             std::size_t limit = CatalogFileLimit);
// One package file: the cached copy when its digest matches, else fetched, checked and cached. A path that could
// leave the catalog and a file listed without digest are refused.
FetchResult FetchPackageFile(const std::string& base, const Catalog::PackageFile& file);

// Writes a file below the catalog's cache folder; the relative path must be "catalogo.json", a package file's path
// or "preparo/<name>".
bool WriteCacheFile(const std::string& base, const std::string& relativePath, const std::string& bytes);
bool ReadCacheFile(const std::string& base, const std::string& relativePath, std::string& bytes,
                   std::size_t limit = CatalogFileLimit);

// Whether a path lies inside a folder once links are resolved (the path itself need not exist).
bool LiesInside(const std::filesystem::path& file, const std::filesystem::path& folder);

// A regular file of at most `limit` bytes, whole.
bool ReadFileBytes(const std::filesystem::path& path, std::string& data, std::size_t limit = CatalogFileLimit);

// The outcome of reading a catalog's index: fetched, or the cached copy when the catalog cannot be reached.
struct IndexLoad {
    std::string base;
    bool reached = false;   // an index was fetched, or read from the cache
    bool fromCache = false; // the catalog could not be reached
    std::string prefix;     // "Sem acesso ao catálogo (...): mostrando a cópia salva. " when fromCache
    std::string fetchError; // why the catalog could not be reached
    Catalog::CatalogIndex index;
};

// Fetches and parses the index of a normalised base. A fetched index replaces the cached copy only once it parsed.
IndexLoad LoadCatalogIndex(const std::string& base);

} // namespace Kandelor::Commands
