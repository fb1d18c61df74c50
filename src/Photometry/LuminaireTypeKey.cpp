#include "Photometry/LuminaireTypeKey.hpp"

namespace Kandelor::Photometry {

std::string NormalizeKeyText(std::string_view text) {
    std::string result;
    bool pendingSpace = false;
    for (char ch : text) {
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
            if (!result.empty())
                pendingSpace = true;
            continue;
        }
        if (pendingSpace) {
            result += ' ';
            pendingSpace = false;
        }
        result += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    return result;
}

std::string LuminaireTypeKey(std::string_view catalogCode, std::string_view description, std::string_view lamp,
                             std::string_view iesFileName) {
    const char separator = '\x1F';
    std::string c = NormalizeKeyText(catalogCode);
    std::string d = NormalizeKeyText(description);
    if (c.empty() && d.empty())
        d = NormalizeKeyText(iesFileName);
    return c + separator + d + separator + NormalizeKeyText(lamp);
}

} // namespace Kandelor::Photometry
