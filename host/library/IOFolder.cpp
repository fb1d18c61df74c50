#include "api/IOFolder.hpp"

#include <system_error>
#include <unistd.h>

namespace IO {

Folder::Folder(const Location& location, OpenMode mode) {
    std::filesystem::path path;
    if (location.ToPath(&path) != NoError)
        return;
    std::error_code failure;
    if (mode == Create && !std::filesystem::exists(path, failure))
        std::filesystem::create_directories(path, failure);
    if (failure || !std::filesystem::is_directory(path, failure) || failure)
        return;
    status = NoError;
    writeable = ::access(path.c_str(), W_OK | X_OK) == 0;
}

} // namespace IO
