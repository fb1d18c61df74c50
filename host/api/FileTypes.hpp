#pragma once
// The host's file-type manager: named managers add types (a name and an extension) to one root group, which the
// open-file dialogs filter on. Type ids start at 100, after the host's own (PNG is 1).

#include <cstdint>
#include <string>
#include <vector>

namespace FTM {

using TypeID = std::int32_t;
constexpr TypeID UnknownType = 0;

struct FileType {
    std::string name;
    std::string extension; // without the dot
    FileType() = default;
    FileType(std::string name, std::string extension) : name(std::move(name)), extension(std::move(extension)) {}
};

class FileTypeManager {
public:
    explicit FileTypeManager(const char* managerName) : manager(managerName ? managerName : "") {}
    // The root group's type with this extension (compared without case); UnknownType when there is none.
    static TypeID SearchForType(const FileType& type);
    // Adds the type to the root group under this manager; an empty extension is refused (UnknownType).
    TypeID AddType(const FileType& type);

private:
    std::string manager;
};

struct RegisteredType {
    TypeID id = UnknownType;
    std::string manager, name, extension;
};
// Every type added, in order; the extension of a type (empty when unknown).
const std::vector<RegisteredType>& RegisteredTypes();
std::string ExtensionOf(TypeID type);

} // namespace FTM
