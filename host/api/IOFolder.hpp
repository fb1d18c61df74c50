#pragma once
// A folder opened through the host: in create mode a missing folder is made, with its missing parents; its status
// and whether this process may write into it.

#include "api/Folders.hpp"

namespace IO {

class Folder {
public:
    enum OpenMode { Read = 0, Create = 1 };
    Folder(const Location& location, OpenMode mode = Read);
    GSErrCode GetStatus() const { return status; }
    bool IsWriteable() const { return writeable; }

private:
    GSErrCode status = APIERR_GENERAL;
    bool writeable = false;
};

} // namespace IO
