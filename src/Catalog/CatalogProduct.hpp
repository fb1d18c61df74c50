#pragma once
// The catalog's files: "catalogo.json" (the index) and one "produto.json" per package, their records, readers and
// writers, the sort order of products, the version rule of a re-export and the naming of package folders.
#include "Catalog/Json.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Catalog {

struct PackageFile {
    std::string caminho;
    std::int64_t bytes = 0;
    std::string sha256;
};

struct Product {
    std::string fabricante;
    std::string catalogo;
    std::string descricao;
    std::string lampada;
    double ra = 0.0;
    double fluxo_lm = 0.0;
    double potencia_w = 0.0;
    double largura_m = 0.0;
    double comprimento_m = 0.0;
    double altura_m = 0.0;
    std::string bloco;
    std::int32_t archicad = 29;
    std::string id;
    std::int32_t versao = 1;
    std::string atualizado;
    PackageFile gsm;
    PackageFile ies;
    PackageFile curva;
    PackageFile imagem;
    std::vector<std::string> macros;
};

struct CatalogIndex {
    bool ok = false;
    std::string error;
    std::string atualizado;
    std::vector<Product> products;
    std::int32_t ignored = 0;
    // Usable entries past MaxIndexProducts: counted, not kept.
    std::int32_t beyondLimit = 0;
    // One line per entry refused because its id or a file path could reach outside its folder (the first
    // MaxUnsafeLines of them); counted in ignored.
    std::vector<std::string> unsafe;
};

// The most products an index keeps: each costs about a kilobyte, so a hostile index cannot exhaust memory.
constexpr std::size_t MaxIndexProducts = 50000;
constexpr std::size_t MaxUnsafeLines = 100;
// The most entries, kept or not, an index may list.
constexpr std::size_t MaxIndexEntries = 400000;

constexpr std::int32_t SupportedIndexFormat = 1;

void ReadPackageFile(const Json::Value* value, PackageFile& file);
Json::Value WritePackageFile(const PackageFile& file);
bool ReadProduct(const Json::Value& value, Product& product);
Json::Value WriteProduct(const Product& product);
Json::Value WriteCatalogIndex(std::vector<Product> products, const std::string& atualizado);
CatalogIndex ParseCatalogIndex(const std::string& text);
bool ProductLess(const Product& a, const Product& b);
std::int32_t NextProductVersion(const Json::Value* existing, const std::string& newBlockSha256);
// 0 no digest given, 1 the product's block, 2 another file.
int CompareBlockHash(const Product& product, const std::string& sha256);

// Why a product read from outside may not be used: an id or a file path that is not a safe relative path of its
// package. Empty when every path is safe.
std::string UnsafeProductPath(const Product& product);

// Text from a catalog as a report line may show it: control characters (C0, DEL and the C1 range) written as
// "\xHH" / "\u00HH", so that no text can move the cursor, clear a terminal or split a line of the report file.
std::string VisibleText(const std::string& text);

std::string Slug(const std::string& text, size_t maxLength);
std::string PackageFolderName(const std::string& fabricante, const std::string& catalogo, const std::string& descricao,
                              const std::string& lampada, const std::string& iesFileName);
std::string PackageFolderPath(const std::string& name);
std::string FileStem(const std::string& path);
Json::Value RoundTo(double x, int decimals);
std::string Trim(const std::string& text);
std::string ToLower(const std::string& text);

} // namespace Kandelor::Catalog
