#pragma once
// Editing and deleting products of a catalog kept in a local folder.
#include <cstdint>
#include <filesystem>
#include <string>

namespace Kandelor::Commands {

bool EditCatalogProduct(const std::filesystem::path& root, std::int32_t libraryIndex, std::string& message);
bool DeleteCatalogProduct(const std::filesystem::path& root, const std::string& id, std::string& message);

} // namespace Kandelor::Commands
