#pragma once
// Bringing a catalog product's block into the project's embedded library, below "Kandelor Catalogo", and finding
// the part the host loaded from it.
#include "Catalog/CatalogProduct.hpp"

#include "api/Errors.hpp"
#include "api/Folders.hpp"
#include "api/LibraryParts.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Commands {

// The product's label in messages: display name, and " / " with the lamp when there is one.
std::string ProductLabel(const Catalog::Product& product);
std::string ProductDisplayName(const Catalog::Product& product);

bool EmbeddedLibraryLocation(IO::Location& location);
std::string ProductFolderName(const Catalog::Product& product);
IO::Location AppendToLocation(const IO::Location& location, const std::string& name);
IO::Location ProductLibraryFolder(const IO::Location& embedded, const Catalog::Product& product);
IO::Location InstalledBlockLocation(const IO::Location& embedded, const Catalog::Product& product);
// SHA-256 of the installed block file; empty when it is missing, unreadable or empty.
std::string InstalledBlockHash(const IO::Location& embedded, const Catalog::Product& product);

bool SameLocation(const IO::Location& a, const IO::Location& b);
std::string ReadUnIdFromFile(const IO::Location& file);
GSErrCode ReloadLibraries();
std::int32_t SearchLibraryPart(API_LibPart& record, IO::Location* found, std::int32_t* type);
std::int32_t FindLibraryPartByUnId(const std::string& unId, IO::Location* found, std::int32_t* type);
std::int32_t FindLibraryPartByFileName(const IO::Location& target, std::int32_t* type);
std::int32_t FindLibraryPartByLocation(const IO::Location& target, std::int32_t* type,
                                       std::vector<std::string>* sameNameElsewhere);
std::int32_t FindInstalledBlock(const std::string& unId, const IO::Location& target, std::int32_t* type,
                                std::vector<std::string>* sameNameElsewhere);

// The library-part index of the installed block (0 on failure); `message` is the status text in every case.
std::int32_t InstallProduct(const std::string& base, const Catalog::Product& product, std::string& message,
                            std::int32_t* type);

} // namespace Kandelor::Commands
