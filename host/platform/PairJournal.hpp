#pragma once
// A project file and its library folder replaced as one pair. The library is put in place first, then the project
// file; a save killed between the two renames would leave the earlier project file beside the new library, its own
// library waiting aside under a temporary name. So before the first rename the save writes beside them a journal
// (".LIBRARY.solvane-diario-<check>", see SaveNames.hpp) that names every entry it moves, synced, and holds it locked
// while it lives; it removes the journal once the new pair stands and the earlier library is gone. The next open or
// save of the project sets right what a journal no live save holds names: forward when the project file is the new
// one (the earlier library goes), back otherwise (the new library leaves the name, the earlier one returns to it, the
// new project's temporary file goes). Nothing is removed while what stands cannot be told apart.

#include <cstdint>
#include <filesystem>
#include <string>

namespace Platform {

// The entries a save of a pair moves, each by its name in the pair's folder.
struct PairSave {
    std::string project;           // the project file
    std::string pending;           // the new project file under its temporary name
    std::uint64_t pendingNode = 0; // ... its inode, the same once it stands under `project`
    std::string library;           // the library folder
    std::string copy;              // the new library under its temporary name
    std::uint64_t copyNode = 0;    // ... its inode, the same once it stands under `library`
    std::string aside;             // where an earlier library waits while the new one stands
};

struct PairJournal {
    int folder = -1; // the pair's folder, held open
    int fd = -1;     // the journal, locked
    std::string name;
    PairJournal() = default;
    PairJournal(const PairJournal&) = delete;
    PairJournal& operator=(const PairJournal&) = delete;
    ~PairJournal(); // lets the journal go and leaves it in place: only RemovePairJournal removes it
};

// Writes the journal of `save` into the folder held by `folder` (`shownFolder` in messages), where no journal stands,
// synced and held locked in `journal`. false with the reason, nothing left.
bool WritePairJournal(int folder, const std::filesystem::path& shownFolder, const PairSave& save, PairJournal& journal,
                      std::string& why);

// Removes the journal once the pair it names stands (or stands again).
void RemovePairJournal(PairJournal& journal);

enum class PairRecovery {
    Nothing,       // no journal (or one its save never finished writing, and so moved nothing by: removed)
    RolledBack,    // the earlier pair stands again
    RolledForward, // the new pair stands
    Busy,          // a live save holds the journal
    Unclear,       // the journal cannot be read, or what stands does not match it or could not be moved: nothing
                   // is removed, the journal stays
};

// Sets right, as its journal says, what a save killed between its renames left of the pair of the project file
// `project` and the library folder `library` beside it. `why` says what was found when Busy or Unclear.
PairRecovery RecoverPairSave(const std::filesystem::path& project, const std::filesystem::path& library,
                             std::string& why);

// The journal of the library folder `library`, as messages name it.
std::filesystem::path PairJournalPath(const std::filesystem::path& library);

} // namespace Platform
