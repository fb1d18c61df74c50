#include "api/Folders.hpp"
#include "project/AddOnRegistry.hpp"
#include "project/Project.hpp"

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
