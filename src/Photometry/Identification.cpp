#include "Photometry/Identification.hpp"
#include "Photometry/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace Kandelor::Photometry {

namespace {

const char* const kRaKeyword = "_RA";

bool IsAsciiLetter(unsigned char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

// Ra given after a token such as "cri", "irc" or "ra" in one lower-cased keyword value, or 0.
double RaAfterToken(const std::string& value, std::string_view token) {
    for (std::size_t at = value.find(token); at != std::string::npos; at = value.find(token, at + 1)) {
        if (at > 0 && IsAsciiLetter(static_cast<unsigned char>(value[at - 1])))
            continue;
        std::size_t pos = at + token.size();
        while (pos < value.size()) {
            auto ch = static_cast<unsigned char>(value[pos]);
            if (ch == ' ' || ch == ':' || ch == '=' || ch == '>' || ch >= 0x80)
                ++pos;
            else
                break;
        }
        std::size_t digitsStart = pos;
        while (pos < value.size() && value[pos] >= '0' && value[pos] <= '9')
            ++pos;
        std::size_t count = pos - digitsStart;
        if (count != 2 && count != 3)
            continue;
        int number = 0;
        for (std::size_t i = digitsStart; i < pos; ++i)
            number = number * 10 + (value[i] - '0');
        if (number >= 20 && number <= 100)
            return number;
    }
    return 0.0;
}

} // namespace

std::string TrimText(std::string_view text) {
    auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

bool IsRaKeyword(std::string_view name) {
    return name == kRaKeyword;
}

LuminaireIdentification IdentificationFromKeywords(const IesPhotometry& photometry) {
    LuminaireIdentification identification;
    identification.manufacturer = KeywordValue(photometry, "MANUFAC");
    identification.catalogCode = KeywordValue(photometry, "LUMCAT");
    identification.description = KeywordValue(photometry, "LUMINAIRE");
    identification.lamp = KeywordValue(photometry, "LAMP");
    identification.colourRendering = ColourRenderingFromRaKeyword(photometry);
    return identification;
}

void ApplyIdentification(const LuminaireIdentification& identification, IesPhotometry& photometry) {
    SetKeyword(photometry, "MANUFAC", TrimText(identification.manufacturer));
    SetKeyword(photometry, "LUMCAT", TrimText(identification.catalogCode));
    SetKeyword(photometry, "LUMINAIRE", TrimText(identification.description));
    SetKeyword(photometry, "LAMP", TrimText(identification.lamp));
    double r = std::round(identification.colourRendering);
    if (r >= 1.0 && r <= 100.0) {
        SetKeyword(photometry, kRaKeyword, std::to_string(static_cast<int>(r)));
    } else {
        auto& keywords = photometry.keywords;
        keywords.erase(
            std::remove_if(keywords.begin(), keywords.end(), [](const IesKeyword& k) { return k.name == kRaKeyword; }),
            keywords.end());
    }
}

double ColourRenderingFromRaKeyword(const IesPhotometry& photometry) {
    std::string value = KeywordValue(photometry, kRaKeyword);
    if (value.empty())
        return 0.0;
    double number = 0.0;
    std::size_t used = 0;
    if (!ParseNumberPrefix(value, number, used) || used == 0)
        return 0.0;
    return number > 0.0 && number <= 100.0 ? number : 0.0;
}

double ColourRenderingFromKeywords(const IesPhotometry& photometry) {
    double r = ColourRenderingFromRaKeyword(photometry);
    if (r > 0.0)
        return r;
    for (const IesKeyword& keyword : photometry.keywords) {
        std::string value = LowerAscii(keyword.value);
        for (std::string_view token : {"cri", "irc", "ra"}) {
            double found = RaAfterToken(value, token);
            if (found > 0.0)
                return found;
        }
    }
    return 0.0;
}

} // namespace Kandelor::Photometry
