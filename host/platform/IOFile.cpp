/*
 * Reads a file given by its location through one POSIX descriptor: Open turns the location into a
 * path and opens it read-only, GetDataLength and ReadBin need that descriptor open, and Close
 * (also run by the destructor) releases it and sets fd back to -1 so Open can run again.
 */
#include "api/IOFile.hpp"

#include "platform/PosixFiles.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace IO {

File::~File() {
    Close();
}

GSErrCode File::Open() {
    // An already open file keeps its descriptor.
    if (fd >= 0)
        return NoError;
    std::filesystem::path path;
    if (location.ToPath(&path) != NoError)
        return APIERR_BADPARS;
    std::string error;
    fd = Platform::OpenRegularFile(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0, error);
    return fd >= 0 ? NoError : APIERR_GENERAL;
}

GSErrCode File::GetDataLength(std::uint64_t* length) const {
    struct stat st {};
    if (fd < 0 || length == nullptr || ::fstat(fd, &st) != 0)
        return APIERR_GENERAL;
    *length = std::uint64_t(st.st_size);
    return NoError;
}

GSErrCode File::ReadBin(char* buffer, std::uint64_t count, std::uint64_t* read) {
    if (fd < 0 || (buffer == nullptr && count > 0))
        return APIERR_GENERAL;
    std::uint64_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, buffer + done, std::size_t(count - done));
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return APIERR_GENERAL;
        // End of file ends the loop early, so a short count still returns NoError and only `read`
        // shows it.
        if (n == 0)
            break;
        done += std::uint64_t(n);
    }
    if (read)
        *read = done;
    return NoError;
}

GSErrCode File::Close() {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    return NoError;
}

} // namespace IO
