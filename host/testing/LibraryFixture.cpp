#include "testing/LibraryFixture.hpp"

#include "library/LibraryHost.hpp"
#include "library/LibrarySession.hpp"
#include "project/Project.hpp"

namespace Host::Fixture {

void ResetLibrary() {
    HostLibrary::ResetLibrary();
    HostLibrary::SetUserDataFolder({});
}

void SetSpecialFolder6(const std::filesystem::path& folder) {
    HostLibrary::SetUserDataFolder(folder);
}

void SetBuiltInPartIds(bool available) {
    HostLibrary::SetBuiltInIdsAvailable(available);
}

std::vector<std::filesystem::path> LibraryFolders() {
    return HostLibrary::Library().folders;
}

std::filesystem::path PartFileOf(int libraryIndex) {
    const HostLibrary::LoadedPart* part = HostLibrary::PartAt(HostLibrary::Library(), libraryIndex);
    return part == nullptr ? std::filesystem::path() : part->file;
}

bool ReadPart(int libraryIndex, HostLibrary::PartFile& part) {
    const std::filesystem::path file = PartFileOf(libraryIndex);
    std::string error;
    return !file.empty() && HostLibrary::ReadPartFile(file, part, error);
}

int LoadedPartCount() {
    return static_cast<int>(HostLibrary::Library().parts.size());
}

std::filesystem::path WritePart(const std::filesystem::path& folder, const std::u16string& fileName,
                                const HostLibrary::PartFile& part) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / std::filesystem::path(fileName + u".gsm");
    std::string error;
    HostLibrary::WritePartFile(file, part, error);
    return file;
}

Value ToolDefaults(std::int32_t elementType) {
    const Project& project = TheProject();
    return project.areas["toolDefaults"][std::to_string(elementType)];
}

std::int32_t ToolboxMode() {
    const Project& project = TheProject();
    return static_cast<std::int32_t>(project.areas["toolboxMode"].AsInt());
}

} // namespace Host::Fixture
