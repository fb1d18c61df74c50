#include "Catalog/CatalogProduct.hpp"

#include "Catalog/CatalogAddress.hpp"
#include "Catalog/Sha256.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace Kandelor::Catalog {

namespace {

// Truncates toward zero into the integer's range; NaN gives the fallback.
template <typename Int> Int TruncateTo(double value, Int fallback) {
    if (std::isnan(value))
        return fallback;
    double t = std::trunc(value);
    if (t <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    if (t >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(t);
}

std::string TextOf(const Json::Value& object, const char* key) {
    return object.StringOr(key, "");
}

} // namespace

void ReadPackageFile(const Json::Value* value, PackageFile& file) {
    file = PackageFile();
    if (value == nullptr || value->kind != Json::Kind::Object)
        return;
    file.caminho = TextOf(*value, "caminho");
    file.sha256 = TextOf(*value, "sha256");
    file.bytes = TruncateTo<std::int64_t>(value->NumberOr("bytes", 0.0), 0);
}

Json::Value WritePackageFile(const PackageFile& file) {
    Json::Value object = Json::Value::MakeObject();
    object.Set("caminho", Json::Value::MakeString(file.caminho));
    object.Set("bytes", Json::Value::MakeNumber(static_cast<double>(file.bytes)));
    object.Set("sha256", Json::Value::MakeString(file.sha256));
    return object;
}

bool ReadProduct(const Json::Value& value, Product& product) {
    product = Product();
    if (value.kind != Json::Kind::Object)
        return false;
    product.id = TextOf(value, "id");
    if (product.id.empty())
        return false;
    product.versao = TruncateTo<std::int32_t>(value.NumberOr("versao", 1.0), 1);
    product.atualizado = TextOf(value, "atualizado");
    product.fabricante = TextOf(value, "fabricante");
    product.catalogo = TextOf(value, "catalogo");
    product.descricao = TextOf(value, "descricao");
    product.lampada = TextOf(value, "lampada");
    product.ra = value.NumberOr("ra", 0.0);
    product.fluxo_lm = value.NumberOr("fluxo_lm", 0.0);
    product.potencia_w = value.NumberOr("potencia_w", 0.0);
    if (const Json::Value* opening = value.Find("abertura");
        opening != nullptr && opening->kind == Json::Kind::Object) {
        product.largura_m = opening->NumberOr("largura_m", 0.0);
        product.comprimento_m = opening->NumberOr("comprimento_m", 0.0);
        product.altura_m = opening->NumberOr("altura_m", 0.0);
    }
    product.bloco = TextOf(value, "bloco");
    product.archicad = TruncateTo<std::int32_t>(value.NumberOr("archicad", 29.0), 29);
    const Json::Value* files = value.Find("arquivos");
    const bool filesObject = files != nullptr && files->kind == Json::Kind::Object;
    ReadPackageFile(filesObject ? files->Find("gsm") : nullptr, product.gsm);
    ReadPackageFile(filesObject ? files->Find("ies") : nullptr, product.ies);
    ReadPackageFile(filesObject ? files->Find("curva") : nullptr, product.curva);
    ReadPackageFile(filesObject ? files->Find("imagem") : nullptr, product.imagem);
    if (const Json::Value* macros = value.Find("macros"); macros != nullptr && macros->kind == Json::Kind::Array)
        for (const auto& item : macros->items)
            if (item.kind == Json::Kind::String)
                product.macros.push_back(item.text);
    return !product.gsm.caminho.empty();
}

Json::Value RoundTo(double x, int decimals) {
    double scale = std::pow(10.0, decimals);
    return Json::Value::MakeNumber(std::round(x * scale) / scale);
}

Json::Value WriteProduct(const Product& product) {
    Json::Value object = Json::Value::MakeObject();
    object.Set("id", Json::Value::MakeString(product.id));
    object.Set("versao", Json::Value::MakeNumber(product.versao));
    object.Set("atualizado", Json::Value::MakeString(product.atualizado));
    object.Set("fabricante", Json::Value::MakeString(product.fabricante));
    object.Set("catalogo", Json::Value::MakeString(product.catalogo));
    object.Set("descricao", Json::Value::MakeString(product.descricao));
    object.Set("lampada", Json::Value::MakeString(product.lampada));
    if (product.ra > 0.0)
        object.Set("ra", Json::Value::MakeNumber(product.ra));
    object.Set("fluxo_lm", RoundTo(product.fluxo_lm, 1));
    object.Set("potencia_w", RoundTo(product.potencia_w, 3));
    object.Set("eficacia_lm_w", RoundTo(product.potencia_w > 0.0 ? product.fluxo_lm / product.potencia_w : 0.0, 1));
    Json::Value opening = Json::Value::MakeObject();
    opening.Set("largura_m", Json::Value::MakeNumber(product.largura_m));
    opening.Set("comprimento_m", Json::Value::MakeNumber(product.comprimento_m));
    opening.Set("altura_m", Json::Value::MakeNumber(product.altura_m));
    object.Set("abertura", std::move(opening));
    object.Set("bloco", Json::Value::MakeString(product.bloco));
    object.Set("archicad", Json::Value::MakeNumber(product.archicad));
    Json::Value files = Json::Value::MakeObject();
    files.Set("gsm", WritePackageFile(product.gsm));
    files.Set("ies", WritePackageFile(product.ies));
    files.Set("curva", WritePackageFile(product.curva));
    if (!product.imagem.caminho.empty())
        files.Set("imagem", WritePackageFile(product.imagem));
    object.Set("arquivos", std::move(files));
    Json::Value macros = Json::Value::MakeArray();
    for (const auto& name : product.macros)
        macros.items.push_back(Json::Value::MakeString(name));
    object.Set("macros", std::move(macros));
    return object;
}

bool ProductLess(const Product& a, const Product& b) {
    // std::string compares as unsigned bytes through char_traits<char>.
    return std::forward_as_tuple(ToLower(a.fabricante), ToLower(a.descricao), ToLower(a.lampada), a.id) <
           std::forward_as_tuple(ToLower(b.fabricante), ToLower(b.descricao), ToLower(b.lampada), b.id);
}

Json::Value WriteCatalogIndex(std::vector<Product> products, const std::string& atualizado) {
    std::sort(products.begin(), products.end(), ProductLess);
    Json::Value object = Json::Value::MakeObject();
    object.Set("formato", Json::Value::MakeNumber(SupportedIndexFormat));
    object.Set("atualizado", Json::Value::MakeString(atualizado));
    Json::Value list = Json::Value::MakeArray();
    for (const auto& product : products)
        list.items.push_back(WriteProduct(product));
    object.Set("produtos", std::move(list));
    return object;
}

std::string VisibleText(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            const auto d = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += hex[d >> 4];
            out += hex[d & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string UnsafeProductPath(const Product& product) {
    if (!IsSafePackagePath(product.id))
        return "id \"" + VisibleText(product.id) + "\"";
    for (const PackageFile* file : {&product.gsm, &product.ies, &product.curva, &product.imagem})
        if (!file->caminho.empty() && !IsSafePackageFilePath(file->caminho))
            return "caminho \"" + VisibleText(file->caminho) + "\"";
    return "";
}

CatalogIndex ParseCatalogIndex(const std::string& text) {
    CatalogIndex index;
    // The list of products is read one entry at a time: a whole tree of a large index would cost many times its text.
    Json::ArrayStream stream;
    stream.key = "produtos";
    std::size_t entries = 0;
    stream.refusal = "entradas demais";
    stream.take = [&index, &entries](Json::Value& entry) {
        // No real catalog of this size has that many entries; a text made of them is refused at once.
        if (++entries > MaxIndexEntries)
            return false;
        Product product;
        if (!ReadProduct(entry, product) || product.gsm.sha256.empty()) {
            ++index.ignored;
            return true;
        }
        if (std::string unsafe = UnsafeProductPath(product); !unsafe.empty()) {
            ++index.ignored;
            if (index.unsafe.size() < MaxUnsafeLines)
                index.unsafe.push_back("Catalogo: entrada recusada, " + unsafe + " sai da pasta do pacote.");
            return true;
        }
        if (index.products.size() >= MaxIndexProducts) {
            ++index.beyondLimit;
            return true;
        }
        index.products.push_back(std::move(product));
        return true;
    };
    Json::Value root;
    Json::ParseResult parsed = Json::Parse(text, root, Json::DefaultMaxValues, &stream);
    if (!parsed.ok) {
        index = CatalogIndex();
        index.error = "catalogo.json invalido: " + parsed.error;
        return index;
    }
    const Json::Value* list = root.Find("produtos");
    if (list == nullptr || list->kind != Json::Kind::Array) {
        index = CatalogIndex();
        index.error = "catalogo.json sem a lista de produtos - o endereco aponta mesmo para um catalogo do Solvane?";
        return index;
    }
    std::int32_t format = TruncateTo<std::int32_t>(root.NumberOr("formato", 0.0), 0);
    if (format > SupportedIndexFormat) {
        index = CatalogIndex();
        index.error = "este catalogo usa o formato " + std::to_string(format) + ", mais novo que o deste Solvane (" +
                      std::to_string(SupportedIndexFormat) + "). Atualize o Solvane.";
        return index;
    }
    index.atualizado = root.StringOr("atualizado", "");
    index.ok = true;
    return index;
}

std::int32_t NextProductVersion(const Json::Value* existing, const std::string& newBlockSha256) {
    if (existing == nullptr)
        return 1;
    Product product;
    if (!ReadProduct(*existing, product))
        return 1;
    std::int32_t v = std::max<std::int32_t>(product.versao, 1);
    if (SameDigest(product.gsm.sha256, newBlockSha256))
        return v;
    return v == std::numeric_limits<std::int32_t>::max() ? v : v + 1;
}

int CompareBlockHash(const Product& product, const std::string& sha256) {
    if (sha256.empty())
        return 0;
    return SameDigest(product.gsm.sha256, sha256) ? 1 : 2;
}

std::string Trim(const std::string& text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string ToLower(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

namespace {

// Transliteration of U+00C0..U+00FF; empty for the two signs that separate like punctuation.
const char* const Latin1Letters[64] = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",  // C0-CF
    "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "ss", // D0-DF
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",  // E0-EF
    "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y"}; // F0-FF

} // namespace

std::string Slug(const std::string& text, size_t maxLength) {
    std::string out;
    bool pending = false;
    auto appendPiece = [&](const std::string& piece) {
        if (pending && !out.empty())
            out += '-';
        out += piece;
        pending = false;
    };
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))
                appendPiece(std::string(1, static_cast<char>(c)));
            else if (c >= 'A' && c <= 'Z')
                appendPiece(std::string(1, static_cast<char>(c - 'A' + 'a')));
            else
                pending = true;
            ++i;
            continue;
        }
        size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        length = std::min(length, text.size() - i);
        const char* letters = nullptr;
        if (length == 2 && c == 0xC3) {
            const char* t = Latin1Letters[static_cast<unsigned char>(text[i + 1]) & 0x3F];
            if (*t != '\0')
                letters = t;
        }
        if (letters != nullptr)
            appendPiece(letters);
        else
            pending = true;
        i += length;
    }
    if (out.size() > maxLength) {
        out.resize(maxLength);
        while (!out.empty() && out.back() == '-')
            out.pop_back();
    }
    return out;
}

std::string FileStem(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0)
        name.resize(dot);
    return name;
}

std::string PackageFolderName(const std::string& fabricante, const std::string& catalogo, const std::string& descricao,
                              const std::string& lampada, const std::string& iesFileName) {
    std::string maker = Slug(fabricante, 40);
    if (maker.empty())
        maker = "sem-fabricante";
    std::string item = Slug(Trim(catalogo).empty() ? descricao : catalogo, 50);
    if (item.empty())
        item = Slug(FileStem(iesFileName), 50);
    if (item.empty())
        item = "luminaria";
    if (std::string lamp = Slug(lampada, 30); !lamp.empty())
        item += "-" + lamp;
    return maker + "/" + item;
}

std::string PackageFolderPath(const std::string& name) {
    return "pacotes/" + name;
}

} // namespace Kandelor::Catalog
