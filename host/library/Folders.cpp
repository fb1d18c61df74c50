#include "api/Folders.hpp"

#include "api/PlatformFiles.hpp"
#include "library/LibrarySession.hpp"
#include "project/Project.hpp"

#include <cstdlib>
#include <system_error>

namespace IO {

Location::Location(std::filesystem::path p) : path(std::move(p)) {}

GSErrCode Location::ToPath(std::filesystem::path* result) const {
    if (result == nullptr || path.empty())
        return APIERR_BADPARS;
    *result = path;
    return NoError;
}

GSErrCode Location::ToDisplayText(GS::UniString* text) const {
    if (text == nullptr)
        return APIERR_BADPARS;
    *text = GS::UniString(path.u16string());
    return NoError;
}

GSErrCode Location::AppendToLocal(const GS::UniString& name) {
    const std::u16string& units = name.ToUStr();
    if (units.empty() || units == u"." || units == u".." || units.find(u'/') != std::u16string::npos ||
        units.find(u'\0') != std::u16string::npos)
        return APIERR_BADPARS;
    path /= std::filesystem::path(units);
    return NoError;
}

GSErrCode Location::GetLastLocalName(GS::UniString* name) const {
    if (name == nullptr || path.empty())
        return APIERR_BADPARS;
    std::filesystem::path last = path.filename();
    if (last.empty())
        last = path.parent_path().filename();
    *name = GS::UniString(last.u16string());
    return NoError;
}

GSErrCode Location::DeleteLastLocalName() {
    if (path.empty())
        return APIERR_BADPARS;
    path = path.parent_path();
    return NoError;
}

bool operator==(const Location& a, const Location& b) {
    auto normal = [](const std::filesystem::path& p) {
        std::filesystem::path n = p.lexically_normal();
        if (n.has_filename() || n == n.root_path())
            return n;
        return n.parent_path();
    };
    return normal(a.path) == normal(b.path);
}

} // namespace IO

GSErrCode HostGetSpecialFolder(std::int32_t id, IO::Location* location) {
    if (location == nullptr)
        return APIERR_BADPARS;
    std::filesystem::path folder;
    switch (id) {
    case 6: {
        if (!HostLibrary::UserDataFolder(folder))
            return APIERR_GENERAL;
        break;
    }
    case 7: {
        std::string error;
        if (!Platform::PrivateTemporaryFolder(folder, error))
            return APIERR_GENERAL;
        break;
    }
    case 13: {
        folder = HostLibrary::EmbeddedLibraryFolder();
        if (folder.empty())
            return APIERR_GENERAL;
        break;
    }
    default:
        return APIERR_BADPARS;
    }
    *location = IO::Location(folder);
    return NoError;
}
