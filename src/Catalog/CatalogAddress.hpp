#pragma once
// What the user types as a catalog address, joining package paths to a catalog base, the checks on paths that a
// catalog names, block file names, the manufacturer list and search filter of the palette, and macro calls.
#include "Catalog/CatalogProduct.hpp"

#include <string>
#include <vector>

namespace Kandelor::Catalog {

void TrimAddress(std::string& text);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
bool IsHttpAddress(const std::string& text);
// The catalog base, or empty. A user name or password inside a web address is dropped.
std::string NormalizeCatalogAddress(const std::string& typed);
// A web address without its user name and password, for showing, logging and storing.
std::string WithoutCredentials(const std::string& address);
std::string JoinCatalogPath(const std::string& base, const std::string& relativePath);

// A segment a catalog may name: ASCII letters, digits, '.', '_', '-', not starting or ending with '.'.
bool IsSafeSegment(const std::string& segment);
// A product id: exactly two safe segments.
bool IsSafePackagePath(const std::string& id);
// A package file's path: "pacotes/" and at least one further safe segment, '/' between them.
bool IsSafePackageFilePath(const std::string& path);

std::string LastPathSegment(const std::string& text);
std::string BaseBlockName(const std::string& name);
std::string SanitizeFileName(const Product& product);
std::vector<std::string> SplitNonEmpty(const std::string& text, char separator);
std::string FilterKey(const std::string& text);
std::vector<std::string> ManufacturerList(const std::vector<Product>& products);
bool MatchesFilter(const Product& product, const std::string& manufacturer, const std::string& search);
bool IsForHostVersion(const Product& product, int hostVersion);
std::vector<std::string> FindMacroCalls(const std::string& script);

} // namespace Kandelor::Catalog
