#include "api/Shell.hpp"

#include "project/Project.hpp"

GSErrCode HostOpenFolderForUser(const std::filesystem::path& folder) {
    if (folder.empty())
        return APIERR_BADPARS;
    Host::TheSession().openedFolders.push_back(folder);
    return NoError;
}
