#include "Catalog/CatalogAddress.hpp"

#include <algorithm>
#include <map>

namespace Kandelor::Catalog {

namespace {

constexpr const char* RawContentPrefix = "https://raw.githubusercontent.com/";

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool IsAsciiLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

} // namespace

void TrimAddress(std::string& text) {
    auto strip = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\''; };
    size_t begin = 0, end = text.size();
    while (begin < end && strip(text[begin]))
        ++begin;
    while (end > begin && strip(text[end - 1]))
        --end;
    text = text.substr(begin, end - begin);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && ToLower(text.substr(0, prefix.size())) == prefix;
}

bool IsHttpAddress(const std::string& text) {
    return StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://");
}

std::string WithoutCredentials(const std::string& address) {
    if (!IsHttpAddress(address))
        return address;
    size_t hostStart = address.find("://") + 3;
    size_t hostEnd = address.find_first_of("/?#", hostStart);
    if (hostEnd == std::string::npos)
        hostEnd = address.size();
    size_t at = address.rfind('@', hostEnd - 1);
    if (at == std::string::npos || at < hostStart || hostEnd == hostStart)
        return address;
    return address.substr(0, hostStart) + address.substr(at + 1);
}

std::string NormalizeCatalogAddress(const std::string& typed) {
    std::string text = typed;
    TrimAddress(text);
    if (text.empty())
        return text;
    if (!IsHttpAddress(text)) {
        if (text.size() > 13 && EndsWith(ToLower(text), "catalogo.json")) {
            text.resize(text.size() - 13);
            while (!text.empty() && (text.back() == '\\' || text.back() == '/'))
                text.pop_back();
        }
        return text;
    }
    if (size_t cut = text.find_first_of("?#"); cut != std::string::npos)
        text.resize(cut);
    text = WithoutCredentials(text);
    std::string lower = ToLower(text);
    size_t hostStart = lower.find("://") + 3;
    std::string afterScheme = lower.substr(hostStart);
    for (const char* host : {"github.com/", "www.github.com/"}) {
        std::string h = host;
        if (afterScheme.compare(0, h.size(), h) != 0)
            continue;
        std::vector<std::string> pieces = SplitNonEmpty(text.substr(hostStart + h.size()), '/');
        if (pieces.size() < 2)
            break;
        std::string owner = pieces[0];
        std::string repository = pieces[1];
        std::string branch = "main";
        std::string subPath;
        if (pieces.size() >= 4 && (pieces[2] == "tree" || pieces[2] == "blob")) {
            branch = pieces[3];
            for (size_t i = 4; i < pieces.size(); ++i)
                subPath += pieces[i] + "/";
        }
        if (repository.size() > 4 && EndsWith(ToLower(repository), ".git"))
            repository.resize(repository.size() - 4);
        text = std::string(RawContentPrefix) + owner + "/" + repository + "/" + branch + "/" + subPath;
        break;
    }
    lower = ToLower(text);
    if (lower.size() > 14 && EndsWith(lower, "/catalogo.json"))
        text.resize(text.size() - 13);
    if (text.empty() || text.back() != '/')
        text += '/';
    return text;
}

std::string JoinCatalogPath(const std::string& base, const std::string& relativePath) {
    size_t skip = relativePath.find_first_not_of('/');
    std::string relative = skip == std::string::npos ? std::string() : relativePath.substr(skip);
    std::string out = base;
    if (!IsHttpAddress(base)) {
        // A folder on this system: '/' separates, as in the catalog's own paths.
        if (!out.empty() && out.back() != '\\' && out.back() != '/')
            out += '/';
        return out + relative;
    }
    if (out.empty() || out.back() != '/')
        out += '/';
    for (char c : relative) {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return out;
}

bool IsSafeSegment(const std::string& segment) {
    if (segment.empty() || segment.front() == '.' || segment.back() == '.')
        return false;
    return std::all_of(segment.begin(), segment.end(), [](char ch) {
        unsigned char c = static_cast<unsigned char>(ch);
        return IsAsciiLetter(c) || IsDigit(c) || c == '.' || c == '_' || c == '-';
    });
}

namespace {

// Splits at every '/', keeping empty pieces so that "a//b" and "/a" are seen.
std::vector<std::string> Segments(const std::string& path) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        out.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return out;
        start = slash + 1;
    }
}

} // namespace

bool IsSafePackagePath(const std::string& id) {
    std::vector<std::string> parts = Segments(id);
    return parts.size() == 2 && IsSafeSegment(parts[0]) && IsSafeSegment(parts[1]);
}

bool IsSafePackageFilePath(const std::string& path) {
    std::vector<std::string> parts = Segments(path);
    if (parts.size() < 2 || parts[0] != "pacotes")
        return false;
    return std::all_of(parts.begin() + 1, parts.end(), IsSafeSegment);
}

std::string LastPathSegment(const std::string& text) {
    size_t slash = text.find('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

std::string BaseBlockName(const std::string& name) {
    std::string text = Trim(name);
    while (true) {
        size_t underscore = text.rfind('_');
        if (underscore == std::string::npos || underscore == 0 || underscore + 1 == text.size())
            break;
        std::string tail = text.substr(underscore + 1);
        if (!std::all_of(tail.begin(), tail.end(), [](char c) { return IsDigit(static_cast<unsigned char>(c)); }))
            break;
        text.resize(underscore);
    }
    return Trim(text);
}

std::string SanitizeFileName(const Product& product) {
    std::string name = BaseBlockName(product.bloco);
    for (char& ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' || c == '|' || c == '?' ||
            c == '*')
            ch = '-';
    }
    // Bounded, cut where a UTF-8 sequence starts.
    if (name.size() > 200) {
        size_t cut = 200;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    if (name.empty())
        name = LastPathSegment(product.id);
    return name + ".gsm";
}

std::vector<std::string> SplitNonEmpty(const std::string& text, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string FilterKey(const std::string& text) {
    return Slug(text, 200);
}

std::vector<std::string> ManufacturerList(const std::vector<Product>& products) {
    std::map<std::string, std::string> byKey;
    for (const auto& product : products) {
        std::string key = FilterKey(product.fabricante);
        if (byKey.count(key) == 0)
            byKey[key] = product.fabricante.empty() ? "(sem fabricante)" : product.fabricante;
    }
    std::vector<std::string> labels;
    for (const auto& [key, label] : byKey)
        labels.push_back(label);
    return labels;
}

bool MatchesFilter(const Product& product, const std::string& manufacturer, const std::string& search) {
    if (!manufacturer.empty()) {
        std::string key = manufacturer == "(sem fabricante)" ? std::string() : FilterKey(manufacturer);
        if (FilterKey(product.fabricante) != key)
            return false;
    }
    std::vector<std::string> words = SplitNonEmpty(Slug(search, 500), '-');
    if (words.empty())
        return true;
    std::string haystack = Slug(product.fabricante + " " + product.catalogo + " " + product.descricao + " " +
                                    product.lampada + " " + product.bloco,
                                2000);
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& word) { return haystack.find(word) != std::string::npos; });
}

bool IsForHostVersion(const Product& product, int hostVersion) {
    return product.archicad <= hostVersion;
}

std::vector<std::string> FindMacroCalls(const std::string& script) {
    std::vector<std::string> names;
    bool afterCall = false;
    size_t i = 0;
    const size_t n = script.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(script[i]);
        if (c == '!') {
            while (i < n && script[i] != '\n' && script[i] != '\r')
                ++i;
            continue;
        }
        if (c == '"' || c == '\'' || c == '`') {
            size_t close = script.find(static_cast<char>(c), i + 1);
            size_t end = close == std::string::npos ? n : close;
            if (afterCall) {
                std::string name = Trim(script.substr(i + 1, end - i - 1));
                if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
            }
            afterCall = false;
            i = close == std::string::npos ? n : close + 1;
            continue;
        }
        if (IsAsciiLetter(c) || c == '_' || c == '~') {
            size_t start = i;
            while (i < n) {
                unsigned char w = static_cast<unsigned char>(script[i]);
                if (!(IsAsciiLetter(w) || IsDigit(w) || w == '_' || w == '~'))
                    break;
                ++i;
            }
            afterCall = ToLower(script.substr(start, i - start)) == "call";
            continue;
        }
        if (!(c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'))
            afterCall = false;
        ++i;
    }
    return names;
}

} // namespace Kandelor::Catalog
