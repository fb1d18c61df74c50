#pragma once
// A project file and its library folder replaced as one pair. The library is put in place first, then the project
// file; a save killed between the two renames would leave the earlier project file beside the new library, its own
// library waiting aside under a temporary name. So before the first rename the save writes beside them a journal
// (".LIBRARY.solvane-diario-<check>", see SaveNames.hpp) that names every entry it moves, synced, and holds it locked
// while it lives; it removes the journal once the new pair stands and the earlier library is gone. The next open or
// save of the project sets right what a journal no live save holds names: forward when the project file is the new
// one (the earlier library goes), back otherwise (the new library leaves the name, the earlier one returns to it, the
// new project's temporary file goes). It acts only where everything it would move or remove is what the journal
// describes, each entry by its mark (EntryMark.hpp), each one under a temporary name also by that name, which only a
// save gives; anything else there leaves every entry as it stands.

#include "platform/EntryMark.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace Platform {

// The entries a save of a pair moves, each by its name in the pair's folder.
struct PairSave {
    std::string project;   // the project file
    std::string pending;   // the new project file under its temporary name
    EntryMark pendingMark; // ... its mark, the same once it stands under `project`
    std::string library;   // the library folder
    std::string copy;      // the new library under its temporary name
    EntryMark copyMark;    // ... its mark, the same once it stands under `library`
    std::string aside;     // where the earlier library waits while the new one stands
    EntryMark earlierMark; // ... its mark (node 0: the pair had no earlier library)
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
    Unclear,       // the journal cannot be read or is of the earlier form, or what stands does not match it whole or
                   // could not be moved: nothing is removed, the journal stays
};

// Sets right, as its journal says, what a save killed between its renames left of the pair of the project file
// `project` and the library folder `library` beside it. `why` says what was found when Busy or Unclear; when Unclear
// it ends with where the earlier library waits (by its mark, by the name a journal of the earlier form gives, or among
// the hidden folders of the library's saves), which the user must keep before removing the journal.
PairRecovery RecoverPairSave(const std::filesystem::path& project, const std::filesystem::path& library,
                             std::string& why);

// The journal of the library folder `library`, as messages name it.
std::filesystem::path PairJournalPath(const std::filesystem::path& library);

// What saves of the pair left hidden beside it under their temporary names (a new project file, a copy of the library,
// an earlier library moved aside), in name order: where a journal is not acted on, the user's earlier library may be
// one of them, and the next save removes them once the journal is gone.
std::vector<std::filesystem::path> PairSaveLeftovers(const std::filesystem::path& project,
                                                     const std::filesystem::path& library);

} // namespace Platform
