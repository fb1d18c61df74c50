#include "LibraryParts/GdlScriptText.hpp"

namespace Kandelor::Archicad {
namespace {

struct BlockSpan {
    std::size_t begin = std::string::npos;
    std::size_t end = std::string::npos;
};

BlockSpan FindFirstBlock(const std::string& text) {
    const std::string start = kSolidOperatorStartMarker;
    const std::string stop = kSolidOperatorEndMarker;
    if (text.size() < start.size())
        return {};
    const std::size_t begin = text.find(start);
    if (begin == std::string::npos || text.size() - begin < stop.size())
        return {};
    const std::size_t stopAt = text.find(stop, begin);
    if (stopAt == std::string::npos)
        return {};
    std::size_t end = stopAt + stop.size();
    // One line break goes with the block: CR LF, LF or a lone CR.
    if (end < text.size() && text[end] == '\r')
        ++end;
    if (end < text.size() && text[end] == '\n')
        ++end;
    return {begin, end};
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerAscii(const std::string& text) {
    std::string lower = text;
    for (char& c : lower)
        c = LowerAscii(c);
    return lower;
}

} // namespace

std::string ExtractSolidOperatorBlock(const std::string& script) {
    const BlockSpan span = FindFirstBlock(script);
    if (span.begin == std::string::npos)
        return {};
    return script.substr(span.begin, span.end - span.begin);
}

std::string RemoveAllSolidOperatorBlocks(const std::string& script) {
    std::string text = script;
    for (;;) {
        const BlockSpan span = FindFirstBlock(text);
        if (span.begin == std::string::npos)
            return text;
        text.erase(span.begin, span.end - span.begin);
    }
}

std::string InsertSolidOperatorBlock(const std::string& script, const std::string& block) {
    return block + RemoveAllSolidOperatorBlocks(script);
}

bool IsGdlWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '~';
}

bool ContainsGdlWord(const std::string& text, const std::string& word) {
    if (word.empty())
        return false;
    const std::string haystack = LowerAscii(text);
    const std::string needle = LowerAscii(word);
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) {
        const bool freeBefore = at == 0 || !IsGdlWordCharacter(haystack[at - 1]);
        const std::size_t after = at + needle.size();
        const bool freeAfter = after >= haystack.size() || !IsGdlWordCharacter(haystack[after]);
        if (freeBefore && freeAfter)
            return true;
    }
    return false;
}

} // namespace Kandelor::Archicad
