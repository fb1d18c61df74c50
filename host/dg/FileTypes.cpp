/*
 * Keeps one process-wide list of file types and gives each a numeric id. AddType writes the list
 * and SearchForType searches it by extension; RegisteredTypes and ExtensionOf read it back.
 */
#include "api/FileTypes.hpp"

#include <algorithm>
#include <cctype>

namespace FTM {

namespace {
std::vector<RegisteredType>& Types() {
    static std::vector<RegisteredType> types;
    return types;
}
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}
} // namespace

TypeID FileTypeManager::SearchForType(const FileType& type) {
    // Case is ignored, and an empty wanted extension never matches, so it gives UnknownType.
    const std::string wanted = Lower(type.extension);
    for (const RegisteredType& t : Types())
        if (!wanted.empty() && Lower(t.extension) == wanted)
            return t.id;
    return UnknownType;
}

TypeID FileTypeManager::AddType(const FileType& type) {
    // An empty extension is rejected, and so is one holding a dot or a slash.
    if (type.extension.empty() || type.extension.find_first_of("./\\") != std::string::npos)
        return UnknownType;
    // Ids follow registration order from 100, so the third type gets 102.
    const TypeID id = TypeID(100 + Types().size());
    Types().push_back({id, manager, type.name, type.extension});
    return id;
}

const std::vector<RegisteredType>& RegisteredTypes() {
    return Types();
}

std::string ExtensionOf(TypeID type) {
    for (const RegisteredType& t : Types())
        if (t.id == type)
            return t.extension;
    return {};
}

} // namespace FTM
