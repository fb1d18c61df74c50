#pragma once
// What tells an entry a save made or moved from another that took its inode since, once no descriptor holds it (a
// file system gives a freed inode number to the next file made): its inode with the instant the file system says it
// was made, which no program sets and a reused inode has anew. Where the file system keeps no birth, the instant its
// content last changed stands in for it: the save made the entry and a rename leaves that instant as it was.

#include <cstdint>
#include <string>

namespace Platform {

struct EntryMark {
    std::uint64_t node = 0; // 0: no entry was marked
    std::int64_t born = 0;  // the birth in seconds, 0 with bornNs 0 where the file system keeps none
    std::uint32_t bornNs = 0;
    std::int64_t changed = 0; // the last change of content
    std::uint32_t changedNs = 0;
    bool operator==(const EntryMark&) const = default;
};

// The mark of an open file or folder. false with errno set.
bool MarkOfHeld(int fd, EntryMark& mark);

enum class MarkMatch {
    Absent,   // nothing under the name
    Other,    // another entry: another inode, or nothing was marked
    Same,     // the entry marked, on the folder's own device
    Doubtful, // the marked inode, but born or changed at another instant or on another device (a reused inode, or a
              // mark that does not describe what stands), or an entry that cannot be examined
};

// What stands under `name` in the folder held by `folder`, not following a link, against `mark`: the same inode on the
// folder's device, born when marked; for a mark without a birth, changed last when marked where `withChange` (under a
// pair's own names, where no temporary name of the save's own tells the entry).
MarkMatch MatchMark(int folder, const std::string& name, const EntryMark& mark, bool withChange);

} // namespace Platform
