#pragma once
// A folder copied entry by entry without following a symbolic link on either side, walked through descriptors of
// folders held open, so that neither a link nor a folder swapped for one while the copy runs can bring a tree from
// outside into the copy or carry a file onto a folder outside the target.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace Platform {

// Whether `folder` (as its path resolves) is `ancestor` or lies below it, by the folders' identity, so that "..",
// links on the way and other names of one folder are seen through. false when either cannot be opened.
bool FolderIsWithin(const std::filesystem::path& folder, const std::filesystem::path& ancestor);

// Copies the folder `source` to `target` (made 0755 in its parent when absent; its parent's path resolves as given).
// A source that is absent, or the target itself, copies nothing. A source that is a link, and links and entries that
// are neither files nor folders inside it, are left out, each named in `leftOut`. Files larger than maxFileBytes, a
// target folder or file that is a link or of another kind, and a target inside the source (which would copy itself
// without end) fail the copy, false with the reason; the last is refused before anything is written.
bool CopyFolderNoFollow(const std::filesystem::path& source, const std::filesystem::path& target,
                        std::size_t maxFileBytes, std::vector<std::string>& leftOut, std::string& why);

// A copy made whole under a temporary name beside its target (see SaveNames.hpp), then put in place by a rename, so
// that the target's name never shows a part of it. An earlier target folder is first moved aside, under a temporary
// name chosen when the copy is staged (so that a journal can name it before anything moves, see PairJournal.hpp), and
// removed once what goes with the copy stands. Only the folder that stood under the target's name when the copy was
// staged, held open since, passes for the earlier one, and only where the caller lets it be replaced: whatever else
// stands there when the copy is put in place is someone else's, kept, and the copy refused. No rename replaces
// anything. The staged folder is locked while the copy lives, so that only a killed copy's leftovers (a part of a
// copy, an earlier folder not yet removed) pass for leftovers, which the next staging of the same target removes,
// unless a journal of the target still names them.
struct StagedFolder {
    int parent = -1;             // the target's folder, held open
    int copy = -1;               // the staged copy, held open and locked
    int earlier = -1;            // the earlier folder, held open (O_PATH) from the staging on; -1 when there is none
    std::string name;            // the target's entry
    std::string staging;         // the copy's temporary entry while it does not stand under `name`
    std::string aside;           // where an earlier folder waits while the copy stands under `name`
    std::filesystem::path shown; // the target as messages name it
    bool placed = false;         // the copy stands under the target's name
    bool replaced = false;       // an earlier folder waits under `aside`
    bool kept = false;           // a take-back failed: what stands where stays, for the journal to set right
    bool occupied = false;       // refused: what stands under the target's name is not the earlier folder
    StagedFolder() = default;
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;
    ~StagedFolder(); // removes a copy that does not stand, and the earlier folder once the copy stands
};

// What a staged copy makes of a folder standing under the target's name when it is staged.
enum class EarlierFolder {
    Replace, // it is the earlier folder, which the copy replaces
    Keep,    // it is someone else's: the copy is refused (`occupied`), then or when one appears before it is placed
};

// Removes what killed stagings of `target` left beside it (folders named as StagedFolder names them, the user's own,
// that no live copy holds), unless a journal of the target names what they are. Nothing when the folder cannot be
// listed.
void RemoveStagingLeftovers(const std::filesystem::path& target);

// Copies `source` into a new folder staged beside `target`, every file and folder synced, as CopyFolderNoFollow
// copies. A source that is absent, a link or the target itself stages nothing (true, `staged` left empty). A target
// that exists other than as a real folder, or that lies inside the source, is refused before anything is written, and
// so is any target that exists when `earlier` is Keep.
bool StageFolderCopy(const std::filesystem::path& source, const std::filesystem::path& target, std::size_t maxFileBytes,
                     EarlierFolder earlier, std::vector<std::string>& leftOut, StagedFolder& staged, std::string& why);

// Puts the staged copy in place (true when nothing was staged), the earlier folder moved aside first. false with the
// reason, the earlier folder back under its name (where it cannot go back, TakeBackStagedFolder tries again); with
// `occupied` set when what stands under the target's name is not the earlier folder (one that appeared, or one put in
// its place), which stays as it is.
bool PlaceStagedFolder(StagedFolder& staged, std::string& why);

// Takes a placed copy back out, the earlier folder returned to its name, when what was to go with it failed. Only the
// copy it placed is taken out from under the name. false with the reason and what stands where; nothing is removed
// then.
bool TakeBackStagedFolder(StagedFolder& staged, std::string& why);

// Removes the earlier folder once the copy stands and what went with it too, and only while it is the one held.
void RemoveEarlierFolder(StagedFolder& staged);

// Steps shared with the journal's recovery, within a folder held open. Renames only where nothing stands under the new
// name (false with errno set): with RENAME_NOREPLACE, or where the file system has no such flag, as
// RenameFolderByClaim renames.
bool RenameNoReplace(int folder, const std::string& from, const std::string& to);
// A folder renamed where nothing stands, without the flag: the new name is claimed first by making an empty folder
// there (which fails when anything stands under it), and the folder then renamed over that claim, a rename that fails
// on a folder holding anything or on any other kind of entry. So a swap between the claim and the rename can cost an
// empty folder at most. Anything but a folder is not moved so (false, ENOTDIR).
bool RenameFolderByClaim(int folder, const std::string& from, const std::string& to);
// Removes a folder and all below it, following no link (a link is removed as itself).
void RemoveFolderAt(int parent, const std::string& name);

} // namespace Platform
