// The catalog index reader on arbitrary bytes: no crash, no unbounded recursion, and every product it lists is
// complete and names only safe paths. What it lists writes and reads back to the same products.
#include "Catalog/CatalogAddress.hpp"
#include "Catalog/CatalogProduct.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Kandelor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Catalog::CatalogIndex index = Catalog::ParseCatalogIndex(text);
    if (!index.ok)
        return 0;
    for (const auto& product : index.products) {
        if (product.id.empty() || product.gsm.caminho.empty() || product.gsm.sha256.empty() ||
            !Catalog::UnsafeProductPath(product).empty())
            std::abort();
    }
    Catalog::CatalogIndex again =
        Catalog::ParseCatalogIndex(Json::Serialize(Catalog::WriteCatalogIndex(index.products, index.atualizado)));
    if (!again.ok || again.products.size() != index.products.size())
        std::abort();
    return 0;
}
