/*
 * Records and checks the identity of a file-system entry with statx. MarkOfHeld takes the mark
 * from an open descriptor. MatchMark later compares whatever stands under a name in a held folder
 * against that mark.
 */
#include "platform/EntryMark.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace Platform {

namespace {

constexpr unsigned MarkFields = STATX_INO | STATX_BTIME | STATX_MTIME;

EntryMark MarkOf(const struct statx& st) {
    EntryMark mark;
    mark.node = st.stx_ino;
    // The birth is kept only when the file system reports it. Otherwise born and bornNs stay 0,
    // which MatchMark reads as no birth.
    if ((st.stx_mask & STATX_BTIME) != 0) {
        mark.born = st.stx_btime.tv_sec;
        mark.bornNs = st.stx_btime.tv_nsec;
    }
    mark.changed = st.stx_mtime.tv_sec;
    mark.changedNs = st.stx_mtime.tv_nsec;
    return mark;
}

} // namespace

bool MarkOfHeld(int fd, EntryMark& mark) {
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, MarkFields, &st) != 0)
        return false;
    mark = MarkOf(st);
    return true;
}

MarkMatch MatchMark(int folder, const std::string& name, const EntryMark& mark, bool withChange) {
    struct statx st {
    }, here{};
    if (::statx(folder, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, MarkFields, &st) != 0)
        return errno == ENOENT ? MarkMatch::Absent : MarkMatch::Doubtful;
    if (mark.node == 0 || st.stx_ino != mark.node)
        return MarkMatch::Other;
    // An equal inode on a device other than the folder's is not taken as the marked entry.
    if (::statx(folder, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_INO, &here) != 0 ||
        st.stx_dev_major != here.stx_dev_major || st.stx_dev_minor != here.stx_dev_minor)
        return MarkMatch::Doubtful;
    const EntryMark found = MarkOf(st);
    // A recorded birth must match the one found. Without a birth, the content change time decides
    // when withChange is set, and otherwise the inode alone suffices.
    const bool same = mark.born != 0 || mark.bornNs != 0 ? found.born == mark.born && found.bornNs == mark.bornNs
                      : withChange ? found.changed == mark.changed && found.changedNs == mark.changedNs
                                   : true;
    return same ? MarkMatch::Same : MarkMatch::Doubtful;
}

} // namespace Platform
