#pragma once
// Reading a file through the host: open, ask its length, read raw bytes, close. Only regular files open; opening
// never blocks on a FIFO or a device.

#include "api/Errors.hpp"
#include "api/Folders.hpp"

#include <cstdint>

namespace IO {

class File {
public:
    enum OpenMode { ReadMode };
    File(const Location& location, OpenMode mode = ReadMode) : location(location) {}
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // APIERR_GENERAL when the location is not a readable regular file.
    GSErrCode Open();
    GSErrCode GetDataLength(std::uint64_t* length) const;
    // Reads up to `count` bytes; `read` gets how many came (fewer only at the end of the file).
    GSErrCode ReadBin(char* buffer, std::uint64_t count, std::uint64_t* read);
    GSErrCode Close();

private:
    Location location;
    int fd = -1;
};

} // namespace IO
