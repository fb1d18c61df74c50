#pragma once
// Opening a folder for the user in the desktop's file manager. The stand-in host records the request (tests read
// it back) and names the folder on the terminal; it never starts a program for it.

#include "api/Errors.hpp"

#include <filesystem>

// APIERR_BADPARS for an empty path; otherwise NoError, as the shell's "open" verb gives no useful answer.
GSErrCode HostOpenFolderForUser(const std::filesystem::path& folder);
