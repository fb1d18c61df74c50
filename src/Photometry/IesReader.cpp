#include "Photometry/IesPhotometry.hpp"
#include "Photometry/NumberText.hpp"
#include "Photometry/PhotometryRange.hpp"
#include "Photometry/SymmetryAngles.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace Kandelor::Photometry {

namespace {

bool IsIesSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

const char kQuote = '"';

struct Identification {
    const char* prefix;
    std::int32_t version;
};

// Tested in this order; the first matching prefix decides.
const Identification kKnownIdentifications[] = {
    {"IESNA:LM-63-1995", 2}, {"IESNA:LM-63-2002", 3}, {"IES:LM-63-2019", 4}, {"IESNA91", 1}, {"IESNA:LM-63-1991", 1},
};

// One line at a time from `at` on, with the breaks of SplitIesLines; false when the text is used up. Walking the
// text keeps a file of millions of short lines from becoming as many views at once.
bool NextLine(std::string_view text, std::size_t& at, std::string_view& line) {
    if (at >= text.size())
        return false;
    std::size_t end = at;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
        ++end;
    line = text.substr(at, end - at);
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
        ++end;
    at = end < text.size() ? end + 1 : end;
    return true;
}

std::string_view TrimmedView(std::string_view text) {
    while (!text.empty() && IsIesSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsIesSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string HeaderTooLongError() {
    return "cabecalho antes da linha TILT= com mais de " + std::to_string(kMaxIesHeaderBytes) +
           " bytes - nao parece um arquivo IES";
}

// Reads the header lines from `at` on; on success `at` is where the data after the TILT line begin.
// `keptBytes` counts what the header already keeps (an identification quoted in a warning).
bool ReadHeaderLines(std::string_view text, std::size_t& at, std::size_t keptBytes, IesPhotometry& photometry,
                     IesReadResult& result) {
    std::string_view line;
    while (NextLine(text, at, line)) {
        const std::string_view trimmed = TrimmedView(line);
        if (trimmed.empty())
            continue;
        std::string t(trimmed);
        std::string u = UpperCaseText(t);
        if (StartsWithText(u, "TILT")) {
            std::size_t eq = t.find('=');
            if (eq == std::string::npos) {
                result.error = std::string("linha TILT sem ") + kQuote + "=" + kQuote;
                return false;
            }
            std::string mode = TrimSpaces(std::string_view(t).substr(eq + 1));
            std::string modeUpper = UpperCaseText(mode);
            if (modeUpper == "NONE") {
                photometry.tiltMode = 0;
            } else if (modeUpper == "INCLUDE") {
                photometry.tiltMode = 1;
            } else {
                photometry.tiltMode = 2;
                photometry.tiltFile = mode;
                result.warnings.push_back("TILT aponta para arquivo externo (" + std::string(1, kQuote) + mode +
                                          kQuote + "), que nao e lido");
            }
            return true;
        }
        keptBytes += trimmed.size();
        if (keptBytes > kMaxIesHeaderBytes) {
            result.error = HeaderTooLongError();
            return false;
        }
        std::size_t close = t.find(']');
        if (t[0] == '[' && close != std::string::npos) {
            std::string name = UpperCaseText(TrimSpaces(std::string_view(t).substr(1, close - 1)));
            std::string value = TrimSpaces(std::string_view(t).substr(close + 1));
            if (name == "MORE") {
                if (photometry.keywords.empty()) {
                    result.warnings.emplace_back("[MORE] sem palavra-chave anterior, ignorado");
                } else {
                    std::string& last = photometry.keywords.back().value;
                    last += '\n';
                    last += value;
                }
            } else {
                photometry.keywords.push_back({std::move(name), std::move(value)});
            }
            continue;
        }
        photometry.otherLines.push_back(std::move(t));
    }
    result.error = "linha TILT= nao encontrada - nao parece um arquivo IES";
    return false;
}

bool ReadTiltData(IesTokenCursor& cursor, IesPhotometry& photometry, std::string& error) {
    if (!ReadIntegerToken(cursor, photometry.tiltGeometry, error, "geometria do TILT"))
        return false;
    std::int32_t count = 0;
    if (!ReadIntegerToken(cursor, count, error, "numero de angulos do TILT"))
        return false;
    if (count < 1) {
        error = "numero de angulos do TILT invalido";
        return false;
    }
    auto n = static_cast<std::size_t>(count);
    return ReadNumberTokens(cursor, photometry.tiltAngles, n, error, "angulos do TILT") &&
           ReadNumberTokens(cursor, photometry.tiltFactors, n, error, "fatores do TILT");
}

// What the calculation reads otherwise than the file writes, or a photometry without light: imported, and said.
void AddLightWarnings(const IesPhotometry& photometry, std::vector<std::string>& warnings) {
    if (photometry.ballastFactor == 0.0)
        warnings.emplace_back("fator de reator 0: lido como 1 no calculo, como na tabela UGR");
    if (const std::string dark = NoLightField(photometry, kIesFieldNames); !dark.empty())
        warnings.push_back("a fotometria nao emite luz (" + dark + "): a luminaria fica apagada no calculo");
}

void AddWarnings(const IesTokenCursor& cursor, const IesPhotometry& photometry, std::vector<std::string>& warnings) {
    std::size_t unread = cursor.tokens.size() - cursor.index;
    if (unread > 0)
        warnings.push_back(std::to_string(unread) + " valor(es) depois da tabela de candela, ignorado(s)");
    if (photometry.numberOfLamps < 1)
        warnings.emplace_back("numero de lampadas menor que 1");
    // A negative multiplier or candela value is refused before the warnings; a multiplier of 0 reads, dark.
    if (photometry.candelaMultiplier <= 0.0)
        warnings.emplace_back("multiplicador de candela nao positivo");
    if (photometry.photometricType == 1)
        CheckTypeCAngles(photometry, warnings);
    else
        warnings.emplace_back("fotometria tipo A/B (projetores/automotiva): o calculo de fluxo so cobre o tipo C");
}

} // namespace

std::vector<std::string_view> SplitIesLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    std::string_view line;
    while (NextLine(text, at, line))
        lines.push_back(line);
    return lines;
}

std::string TrimSpaces(std::string_view text) {
    return std::string(TrimmedView(text));
}

std::string UpperCaseText(std::string_view text) {
    std::string out(text);
    for (char& ch : out)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return out;
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

std::vector<std::string_view> SplitTokens(const std::vector<std::string_view>& lines) {
    std::vector<std::string_view> tokens;
    for (std::string_view line : lines) {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (IsIesSpace(line[i]) || line[i] == ','))
                ++i;
            std::size_t start = i;
            while (i < line.size() && !IsIesSpace(line[i]) && line[i] != ',')
                ++i;
            if (i > start)
                tokens.push_back(line.substr(start, i - start));
        }
    }
    return tokens;
}

bool ReadNumberToken(IesTokenCursor& cursor, double& value, std::string& error, std::string_view what) {
    if (cursor.index >= cursor.tokens.size()) {
        error = "arquivo termina antes de " + std::string(what);
        return false;
    }
    std::string_view token = cursor.tokens[cursor.index++];
    double parsed = 0.0;
    // IES files write numbers in decimal: a hexadecimal form, an infinity or a not-a-number is no photometric value
    // and is refused like any other non-number.
    if (!ParseDecimalNumber(token, parsed)) {
        error = std::string("valor nao numerico ") + kQuote + std::string(token) + kQuote + " em " + std::string(what);
        return false;
    }
    value = parsed;
    return true;
}

bool ReadIntegerToken(IesTokenCursor& cursor, std::int32_t& value, std::string& error, std::string_view what) {
    double number = 0.0;
    if (!ReadNumberToken(cursor, number, error, what))
        return false;
    double nearest = std::round(number);
    if (std::fabs(number - nearest) > 1e-9 || std::fabs(nearest) > 1e9) {
        error = "esperado numero inteiro em " + std::string(what);
        return false;
    }
    value = static_cast<std::int32_t>(nearest);
    return true;
}

bool ReadNumberTokens(IesTokenCursor& cursor, std::vector<double>& values, std::size_t n, std::string& error,
                      std::string_view what) {
    // The list grows only with values actually present, so a count far beyond the text allocates nothing extra.
    values.clear();
    values.reserve(std::min(n, cursor.tokens.size() - cursor.index));
    for (std::size_t i = 0; i < n; ++i) {
        double value = 0.0;
        if (!ReadNumberToken(cursor, value, error, what))
            return false;
        values.push_back(value);
    }
    return true;
}

bool IsAscending(const std::vector<double>& values) {
    for (std::size_t i = 1; i < values.size(); ++i)
        if (!(values[i] > values[i - 1]))
            return false;
    return true;
}

void CheckTypeCAngles(const IesPhotometry& photometry, std::vector<std::string>& warnings) {
    const auto& v = photometry.verticalAngles;
    const auto& h = photometry.horizontalAngles;
    const bool verticalUsual = !v.empty() && (AnglesEqual(v.front(), 0.0) || AnglesEqual(v.front(), 90.0)) &&
                               (AnglesEqual(v.back(), 90.0) || AnglesEqual(v.back(), 180.0));
    if (!verticalUsual)
        warnings.emplace_back("angulos verticais fora das faixas usuais do tipo C (0-90, 90-180 ou 0-180)");
    const bool horizontalUsual =
        h.size() == 1 ||
        (!h.empty() && AnglesEqual(h.front(), 0.0) &&
         (AnglesEqual(h.back(), 90.0) || AnglesEqual(h.back(), 180.0) || AnglesEqual(h.back(), 360.0))) ||
        (!h.empty() && AnglesEqual(h.front(), 90.0) && AnglesEqual(h.back(), 270.0));
    if (!horizontalUsual)
        warnings.emplace_back("angulos horizontais fora das simetrias usuais do tipo C");
}

IesReadResult ReadIesText(std::string_view text, IesPhotometry& photometry) {
    IesReadResult result;
    photometry = IesPhotometry{};

    if (StartsWithText(text, "\xEF\xBB\xBF"))
        text.remove_prefix(3);
    photometry.formatVersion = 0;
    std::size_t at = 0;
    std::size_t keptBytes = 0;
    std::string_view firstLine;
    std::size_t afterFirst = 0;
    if (NextLine(text, afterFirst, firstLine)) {
        const std::string_view trimmedFirst = TrimmedView(firstLine);
        if (trimmedFirst.size() > kMaxIesHeaderBytes) {
            result.error = HeaderTooLongError();
            return result;
        }
        std::string first(trimmedFirst);
        std::string upper = UpperCaseText(first);
        bool matched = false;
        for (const auto& known : kKnownIdentifications) {
            if (StartsWithText(upper, known.prefix)) {
                photometry.formatVersion = known.version;
                matched = true;
                break;
            }
        }
        if (!matched && (StartsWithText(upper, "IESNA") || StartsWithText(upper, "IES:"))) {
            photometry.formatVersion = 3;
            result.warnings.push_back("versao do formato nao reconhecida (" + std::string(1, kQuote) + first + kQuote +
                                      "), lido como LM-63-2002");
            keptBytes = first.size();
            matched = true;
        }
        if (matched || StartsWithText(upper, "IES"))
            at = afterFirst;
    }

    if (!ReadHeaderLines(text, at, keptBytes, photometry, result))
        return result;

    // Line breaks carry no meaning in the data: the rest of the text is cut into tokens as one piece.
    IesTokenCursor cursor;
    cursor.tokens = SplitTokens({text.substr(at)});
    std::string& error = result.error;

    if (photometry.tiltMode == 1 && !ReadTiltData(cursor, photometry, error))
        return result;

    std::int32_t nV = 0;
    std::int32_t nH = 0;
    std::int32_t photometricType = 0;
    std::int32_t unitsType = 0;
    if (!ReadIntegerToken(cursor, photometry.numberOfLamps, error, "numero de lampadas") ||
        !ReadNumberToken(cursor, photometry.lumensPerLamp, error, "lumens por lampada") ||
        !ReadNumberToken(cursor, photometry.candelaMultiplier, error, "multiplicador de candela") ||
        !ReadIntegerToken(cursor, nV, error, "numero de angulos verticais") ||
        !ReadIntegerToken(cursor, nH, error, "numero de angulos horizontais") ||
        !ReadIntegerToken(cursor, photometricType, error, "tipo fotometrico") ||
        !ReadIntegerToken(cursor, unitsType, error, "tipo de unidade") ||
        !ReadNumberToken(cursor, photometry.width, error, "largura") ||
        !ReadNumberToken(cursor, photometry.length, error, "comprimento") ||
        !ReadNumberToken(cursor, photometry.height, error, "altura") ||
        !ReadNumberToken(cursor, photometry.ballastFactor, error, "fator de reator") ||
        !ReadNumberToken(cursor, photometry.futureUse, error, "campo reservado") ||
        !ReadNumberToken(cursor, photometry.inputWatts, error, "potencia de entrada"))
        return result;

    if (nV < 1 || nH < 1) {
        error = "numero de angulos verticais/horizontais invalido";
        return result;
    }
    if (photometricType < 1 || photometricType > 3) {
        error = "tipo fotometrico " + std::to_string(photometricType) + " invalido (esperado 1, 2 ou 3)";
        return result;
    }
    if (unitsType < 1 || unitsType > 2) {
        error = "tipo de unidade " + std::to_string(unitsType) + " invalido (esperado 1 = pes ou 2 = metros)";
        return result;
    }
    photometry.photometricType = photometricType;
    photometry.unitsType = unitsType;

    auto verticalCount = static_cast<std::size_t>(nV);
    auto horizontalCount = static_cast<std::size_t>(nH);
    const std::size_t verticalAt = cursor.index, horizontalAt = verticalAt + verticalCount;
    if (!ReadNumberTokens(cursor, photometry.verticalAngles, verticalCount, error, "angulos verticais") ||
        !ReadNumberTokens(cursor, photometry.horizontalAngles, horizontalCount, error, "angulos horizontais"))
        return result;
    const auto token = [&](std::size_t at) { return std::string(cursor.tokens[at]); };
    const WrittenEnds written{{token(verticalAt), token(horizontalAt - 1)},
                              {token(horizontalAt), token(horizontalAt + horizontalCount - 1)}};
    // Rows are added one at a time as they are read: a table declared larger than the text never gets allocated.
    photometry.candela.reserve(horizontalCount);
    for (std::size_t h = 0; h < horizontalCount; ++h) {
        photometry.candela.emplace_back();
        if (!ReadNumberTokens(cursor, photometry.candela.back(), verticalCount, error, "valores de candela"))
            return result;
    }

    if (!IsAscending(photometry.verticalAngles) || !IsAscending(photometry.horizontalAngles)) {
        error = "angulos fora de ordem crescente";
        return result;
    }
    // Before anything reads the table: its symmetry, flux and every light drawn from it follow its ends.
    for (std::string& warning : ReadAtSymmetryBoundaries(photometry, kIesFieldNames, &written))
        result.warnings.push_back(std::move(warning));
    if (std::string beyond = PhotometryRangeProblem(photometry, kIesFieldNames); !beyond.empty()) {
        error = std::move(beyond);
        return result;
    }

    AddWarnings(cursor, photometry, result.warnings);
    AddLightWarnings(photometry, result.warnings);
    result.ok = true;
    return result;
}

} // namespace Kandelor::Photometry
