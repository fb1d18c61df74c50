// The "produto.json" reader on arbitrary bytes: no crash, and a product it accepts writes and reads back to the
// same identity and files.
#include "Catalog/CatalogProduct.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Kandelor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json::Value value;
    if (!Json::Parse(text, value).ok)
        return 0;
    Catalog::Product product;
    if (!Catalog::ReadProduct(value, product))
        return 0;
    (void)Catalog::NextProductVersion(&value, product.gsm.sha256);
    Json::Value written;
    if (!Json::Parse(Json::Serialize(Catalog::WriteProduct(product)), written).ok)
        std::abort();
    Catalog::Product back;
    if (!Catalog::ReadProduct(written, back) || back.id != product.id || back.gsm.caminho != product.gsm.caminho ||
        back.gsm.sha256 != product.gsm.sha256 || back.macros != product.macros || back.versao != product.versao)
        std::abort();
    return 0;
}
