#pragma once
// Writing one luminaire block of the project as a catalog package (block, IES file, polar curve, reference image,
// "produto.json"), reading the products of a catalog folder and rewriting its "catalogo.json".
#include "Catalog/CatalogProduct.hpp"
#include "Photometry/ContractParameter.hpp"
#include "Photometry/LuminaireRecords.hpp"

#include "api/Folders.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Kandelor::Commands {

struct ExportChoice {
    std::int32_t outcome = 2; // 0 export, 1 skip, 2 cancel
    Photometry::LuminaireIdentification identification;
    std::string replaceProductId;
    std::filesystem::path newImagePath;
    bool removeImage = false;
};

struct PartForExport {
    std::filesystem::path path;
    IO::Location location;
    bool hasLocation = false;
    std::string name;
    std::vector<Photometry::ContractParameter> parameters;
    bool isLinear = false;
};

struct ExportResult {
    bool ok = false;
    bool unchanged = false;
    std::string productId;
    std::string message;
    std::int32_t newLibraryIndex = 0;
};

bool ReadPartForExport(std::int32_t libraryIndex, PartForExport& part, std::string& error);
Photometry::LuminaireIdentification
ReadPartIdentification(const std::vector<Photometry::ContractParameter>& parameters);
bool SameIdentification(const Photometry::LuminaireIdentification& a, const Photometry::LuminaireIdentification& b);
std::string ReadPartPreviewImage(std::int32_t libraryIndex, std::string& extension);
std::string ReadPartScripts(std::int32_t libraryIndex);
bool ReadPartFileBytes(const PartForExport& part, std::string& bytes);
double ContractParameterNumber(const std::vector<Photometry::ContractParameter>& parameters, const char* name);
std::string TodayDateText();

// Writes the package of one block. The package is staged in a folder of its own and swapped in whole, so a failure
// leaves the previous package (or none) as it was.
ExportResult ExportProductPackage(const std::filesystem::path& root, std::int32_t libraryIndex,
                                  const ExportChoice& choice, const std::string& date);

} // namespace Kandelor::Commands

namespace Kandelor::Catalog {

// The products of root/"pacotes", sorted by id; files that cannot be used (unreadable, no JSON, no product, or
// naming paths outside their package) are left out, and reported when log is set.
std::vector<Product> ReadCatalogFolder(const std::filesystem::path& root, bool log);
// Rebuilds root/"catalogo.json" from the folder's packages, written through a temporary file and a rename.
bool RewriteCatalogIndex(const std::filesystem::path& root, const std::string& date, std::int32_t& productCount);

} // namespace Kandelor::Catalog
