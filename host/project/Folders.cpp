#include "api/Folders.hpp"
#include "api/PlatformFiles.hpp"
#include "project/AddOnRegistry.hpp"
#include "project/Project.hpp"
#include "project/SpecialFolders.hpp"

#include <cstdlib>

namespace IO {

GSErrCode Location::ToPath(std::filesystem::path* result) const {
    if (result == nullptr || path.empty())
        return APIERR_BADPARS;
    *result = path;
    return NoError;
}

GS::UniString Location::ToDisplayText() const {
    return GS::UniString(path.u16string());
}

GSErrCode Location::AppendToLocal(const GS::UniString& name) {
    if (name.IsEmpty())
        return APIERR_BADPARS;
    path /= std::filesystem::path(name.ToUStr());
    return NoError;
}

GSErrCode Location::GetLastLocalName(GS::UniString* name) const {
    if (name == nullptr || path.empty())
        return APIERR_BADPARS;
    std::filesystem::path last = path.has_filename() ? path.filename() : path.parent_path().filename();
    *name = GS::UniString(last.u16string());
    return NoError;
}

GSErrCode Location::DeleteLastLocalName() {
    if (path.empty())
        return APIERR_BADPARS;
    std::filesystem::path p = path.has_filename() ? path : path.parent_path();
    path = p.parent_path();
    return NoError;
}

GSErrCode Location::DeleteExtension() {
    if (path.empty() || !path.has_filename())
        return APIERR_BADPARS;
    path.replace_extension();
    return NoError;
}

} // namespace IO

namespace Host {

std::filesystem::path& UserDataFolderSetting() {
    static std::filesystem::path folder;
    return folder;
}

std::filesystem::path UserDataFolder() {
    if (!UserDataFolderSetting().empty())
        return UserDataFolderSetting();
    if (const char* own = std::getenv("SOLVANE_DATA_DIR"); own && own[0] == '/')
        return own;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return std::filesystem::path(xdg) / "solvane";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::filesystem::path(home) / ".local" / "share" / "solvane";
    return {};
}

std::filesystem::path EmbeddedLibraryFolder() {
    const auto& file = TheSession().projectFile;
    if (file.empty())
        return {};
    return file.parent_path() / (file.stem().string() + " - Biblioteca Inserida");
}

} // namespace Host

GSErrCode HostGetOwnLocation(IO::Location* location) {
    if (Host::SwitchedOff("HostGetOwnLocation"))
        return APIERR_NOTOFFERED;
    if (location == nullptr)
        return APIERR_BADPARS;
    const auto& file = Host::TheAddOnRegistry().moduleFile;
    if (file.empty())
        return APIERR_GENERAL;
    *location = IO::Location(file);
    return NoError;
}

GSErrCode HostGetSpecialFolder(API_SpecFolderID folderID, IO::Location* location) {
    if (Host::SwitchedOff("HostGetSpecialFolder"))
        return APIERR_NOTOFFERED;
    if (location == nullptr)
        return APIERR_BADPARS;
    std::filesystem::path folder;
    std::string error;
    std::error_code ec;
    switch (folderID) {
    case API_UserDocumentsFolderID:
        folder = Host::UserDataFolder();
        if (folder.empty() || (std::filesystem::create_directories(folder, ec), ec))
            return APIERR_GENERAL;
        break;
    case API_TemporaryFolderID:
        if (!Platform::PrivateTemporaryFolder(folder, error))
            return APIERR_GENERAL;
        break;
    case API_EmbeddedProjectLibraryFolderID:
        folder = Host::EmbeddedLibraryFolder();
        if (folder.empty())
            return APIERR_BADINDEX;
        break;
    default:
        return APIERR_BADPARS;
    }
    *location = IO::Location(folder);
    return NoError;
}
