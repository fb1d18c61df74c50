#include "LibraryParts/UnreadableParts.hpp"

#include "api/GSUniString.hpp"
#include "api/LibraryParts.hpp"

namespace Kandelor::Archicad {

bool NoteUnreadablePart(std::int32_t libraryIndex, UnreadableParts& parts) {
    if (libraryIndex <= 0)
        return false;
    API_LibPart part = ClearedLibPart();
    part.index = libraryIndex;
    if (HostGetLibraryPart(part) != NoError)
        return false;
    HostFreeLocation(part.location);
    if (!part.missingDef)
        return false;
    std::size_t length = 0;
    while (length < std::size(part.file_UName) && part.file_UName[length] != 0)
        ++length;
    ++parts[GS::UniString(std::u16string(part.file_UName, length)).ToCStr(GS::CC_UTF8)];
    return true;
}

std::vector<std::string> UnreadablePartLines(const UnreadableParts& parts, const std::string& consequence) {
    std::vector<std::string> lines;
    for (const auto& [file, count] : parts)
        lines.push_back("peca de biblioteca \"" + file + "\" nao pode ser lida (arquivo danificado ou incompleto): " +
                        std::to_string(count) + " " + consequence);
    return lines;
}

} // namespace Kandelor::Archicad
