#include "platform/PairJournal.hpp"

#include "platform/FolderCopy.hpp"
#include "platform/PosixFiles.hpp"
#include "platform/SaveNames.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {

namespace fs = std::filesystem;

// Far above what the six names and three marks of a journal take (each name at most 255 bytes, twice that in hex).
constexpr std::size_t MaxJournalBytes = 16384;
constexpr std::string_view Header = "solvane-par 2\n";
// The form that told entries by their inode alone (a reused one passed for them): read only to say where its save put
// the earlier library, never acted on.
constexpr std::string_view EarlierHeader = "solvane-par 1\n";
// The journal's last line: one without it was cut short by a kill while it was written, before anything moved.
constexpr std::string_view Footer = "fim\n";

bool StillNamed(int folder, const std::string& name, int fd) {
    struct stat held {
    }, now{};
    return ::fstat(fd, &held) == 0 && ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

// Names go into the journal in hex, so that any byte a name may hold (a space, a line end) keeps the lines apart.
std::string Hex(std::string_view bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const unsigned char c : bytes) {
        text += Digits[c >> 4];
        text += Digits[c & 0xF];
    }
    return text;
}

std::optional<std::string> FromHex(std::string_view text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        if (ec != std::errc{} || end != text.data() + i + 2)
            return std::nullopt;
        bytes += char(value);
    }
    return bytes;
}

// "<inode> <birth s> <birth ns> <change s> <change ns>".
std::string Text(const EntryMark& mark) {
    return std::to_string(mark.node) + " " + std::to_string(mark.born) + " " + std::to_string(mark.bornNs) + " " +
           std::to_string(mark.changed) + " " + std::to_string(mark.changedNs);
}

std::string Text(const PairSave& save) {
    return std::string(Header) + "projeto " + Hex(save.project) + "\npendente " + Hex(save.pending) + " " +
           Text(save.pendingMark) + "\nbiblioteca " + Hex(save.library) + "\ncopia " + Hex(save.copy) + " " +
           Text(save.copyMark) + "\nanterior " + Hex(save.aside) + " " + Text(save.earlierMark) + "\n" +
           std::string(Footer);
}

// One number of a line, taken from its front with the space that ends it (the line's end for the last).
template <typename Number> bool TakeNumber(std::string_view& line, Number& value, bool last) {
    const std::size_t end = last ? line.size() : line.find(' ');
    if (end == std::string_view::npos || end == 0)
        return false;
    const auto [stop, ec] = std::from_chars(line.data(), line.data() + end, value);
    if (ec != std::errc{} || stop != line.data() + end)
        return false;
    line.remove_prefix(last ? end : end + 1);
    return true;
}

bool TakeMark(std::string_view line, EntryMark& mark) {
    return TakeNumber(line, mark.node, false) && TakeNumber(line, mark.born, false) &&
           TakeNumber(line, mark.bornNs, false) && TakeNumber(line, mark.changed, false) &&
           TakeNumber(line, mark.changedNs, true) && mark.bornNs < 1000000000 && mark.changedNs < 1000000000;
}

// One line "<key> <hex name>[ <mark>]" taken from the front of `text`; `nodeOnly`: the mark is the inode alone (the
// earlier form).
bool TakeLine(std::string_view& text, std::string_view key, std::string& name, EntryMark* mark, bool nodeOnly = false) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos)
        return false;
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line.substr(0, key.size()) != key || line.size() <= key.size() || line[key.size()] != ' ')
        return false;
    line.remove_prefix(key.size() + 1);
    std::string_view hex = line;
    if (mark != nullptr) {
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos)
            return false;
        std::string_view marked = line.substr(space + 1);
        if (!(nodeOnly ? TakeNumber(marked, mark->node, true) : TakeMark(marked, *mark)))
            return false;
        hex = line.substr(0, space);
    }
    const auto bytes = FromHex(hex);
    if (!bytes)
        return false;
    name = *bytes;
    return true;
}

// The journal's text in its own form, or with `earlierForm` in the earlier one (whose earlier library has no mark).
bool Parse(std::string_view text, PairSave& save, bool earlierForm) {
    const std::string_view header = earlierForm ? EarlierHeader : Header;
    if (text.substr(0, header.size()) != header)
        return false;
    text.remove_prefix(header.size());
    return TakeLine(text, "projeto", save.project, nullptr) &&
           TakeLine(text, "pendente", save.pending, &save.pendingMark, earlierForm) &&
           TakeLine(text, "biblioteca", save.library, nullptr) &&
           TakeLine(text, "copia", save.copy, &save.copyMark, earlierForm) &&
           TakeLine(text, "anterior", save.aside, earlierForm ? nullptr : &save.earlierMark) && text == Footer;
}

// An entry of the pair's folder as a name a journal may give: never a path, never the folder itself or its parent.
bool PlainEntry(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

enum class Opened { Held, None, Busy, Unreadable };

// The journal held locked in `fd`, or why not.
Opened OpenJournal(int folder, const std::string& name, const fs::path& shown, int& fd, std::string& why) {
    // A few rounds: each one lost means its save removed the journal between our opening and our lock.
    for (int attempt = 0; attempt < 16; ++attempt) {
        fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT)
            return Opened::None;
        if (fd < 0) {
            why = SystemError("não foi possível abrir o diário da gravação", shown);
            return Opened::Unreadable;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
            why = "o diário da gravação " + shown.string() + " não é um arquivo comum";
            return Opened::Unreadable;
        }
        if (st.st_uid != ::geteuid()) {
            why = "o diário da gravação " + shown.string() + " é de outro usuário";
            return Opened::Unreadable;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                why = "outra execução do solvane está gravando o projeto";
                return Opened::Busy;
            }
            why = SystemError("não foi possível travar o diário da gravação", shown);
            return Opened::Unreadable;
        }
        if (StillNamed(folder, name, fd))
            return Opened::Held;
        ::close(fd);
        fd = -1;
    }
    why = "outra execução do solvane está gravando o projeto";
    return Opened::Busy;
}

} // namespace

PairJournal::~PairJournal() {
    if (fd >= 0)
        ::close(fd);
    if (folder >= 0)
        ::close(folder);
}

fs::path PairJournalPath(const fs::path& library) {
    return (library.has_parent_path() ? library.parent_path() : fs::path(".")) /
           JournalName(library.filename().string());
}

std::vector<fs::path> PairSaveLeftovers(const fs::path& project, const fs::path& library) {
    const fs::path folder = project.has_parent_path() ? project.parent_path() : fs::path(".");
    const FileDescriptor held(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> names;
    if (held.fd >= 0)
        FolderEntryNames(held.fd, names);
    std::sort(names.begin(), names.end());
    std::vector<fs::path> leftovers;
    for (const std::string& name : names)
        if (IsTemporaryOf(name, project.filename().string()) || IsTemporaryOf(name, library.filename().string()))
            leftovers.push_back(folder / name);
    return leftovers;
}

bool WritePairJournal(int folder, const fs::path& shownFolder, const PairSave& save, PairJournal& journal,
                      std::string& why) {
    const std::string name = JournalName(save.library);
    const fs::path shown = shownFolder / name;
    FileDescriptor fd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.fd < 0) {
        why = errno == EEXIST ? "há um diário de outra gravação em " + shown.string()
                              : SystemError("não foi possível criar o diário da gravação", shown);
        return false;
    }
    journal.folder = ::dup(folder);
    if (journal.folder < 0) {
        why = SystemError("não foi possível criar o diário da gravação", shown);
        ::unlinkat(folder, name.c_str(), 0);
        return false;
    }
    ::flock(fd.fd, LOCK_EX); // marks it as a live save's, see RecoverPairSave
    // Before anything moves, the journal whole on disk and its name in the folder. A recovery that took the journal
    // before the lock (an empty one passes for a killed save's) removed it: the save then stops here.
    if (!WriteAll(fd.fd, Text(save)) || ::fsync(fd.fd) != 0) {
        why = SystemError("não foi possível gravar o diário da gravação", shown);
        ::unlinkat(folder, name.c_str(), 0);
        return false;
    }
    SyncFolder(folder);
    if (!StillNamed(folder, name, fd.fd)) {
        why = "o diário da gravação " + shown.string() + " foi removido enquanto era gravado";
        return false;
    }
    journal.name = name;
    std::swap(journal.fd, fd.fd);
    return true;
}

void RemovePairJournal(PairJournal& journal) {
    if (journal.fd < 0)
        return;
    if (StillNamed(journal.folder, journal.name, journal.fd))
        ::unlinkat(journal.folder, journal.name.c_str(), 0);
    SyncFolder(journal.folder);
    ::close(journal.fd);
    journal.fd = -1;
}

namespace {

// The pair's folder and the journal a recovery holds.
struct Held {
    int folder = -1;
    int journal = -1;
    fs::path folderShown;
    std::string journalName;
};

// An entry of the pair's folder as messages name it.
std::string Here(const Held& held, const std::string& name) {
    return (held.folderShown / name).string();
}

void RemoveJournal(const Held& held) {
    SyncFolder(held.folder);
    if (StillNamed(held.folder, held.journalName, held.journal))
        ::unlinkat(held.folder, held.journalName.c_str(), 0);
    SyncFolder(held.folder);
}

enum class Read { Whole, CutShort, EarlierForm, Unreadable };

// The save the journal describes, when it is a whole journal of the pair of `project` and `libraryName`. `named`: the
// journal gives the save's names, those of this pair's folder (also in the earlier form, or when it is another
// project's), so that it says where the earlier library was put.
Read ReadJournal(const Held& held, const std::string& projectName, const std::string& libraryName, PairSave& save,
                 bool& named, std::string& why) {
    const std::string shown = Here(held, held.journalName);
    std::string text;
    if (!ReadAll(held.journal, text, MaxJournalBytes)) {
        why = SystemError("não foi possível ler o diário da gravação", shown);
        return Read::Unreadable;
    }
    if (text.size() < Footer.size() || text.compare(text.size() - Footer.size(), Footer.size(), Footer) != 0)
        return Read::CutShort;
    const bool earlierForm = text.substr(0, EarlierHeader.size()) == EarlierHeader;
    named = Parse(text, save, earlierForm) && save.library == libraryName && PlainEntry(save.project) &&
            IsTemporaryOf(save.pending, save.project) && IsTemporaryOf(save.copy, save.library) &&
            IsTemporaryOf(save.aside, save.library) && save.copy != save.aside;
    if (earlierForm) {
        why = "o diário da gravação " + shown + " foi escrito por uma versão anterior do solvane e não é seguido";
        return Read::EarlierForm;
    }
    if (!named) {
        why = "o diário da gravação " + shown + " não é um diário de gravação legível";
        return Read::Unreadable;
    }
    if (save.project != projectName) {
        why = "o diário da gravação " + shown + " é de uma gravação de " + Here(held, save.project) +
              ", que se abre antes";
        return Read::Unreadable;
    }
    return Read::Whole;
}

// Where the earlier library waits, said by every recovery that leaves things as they stand: the user keeps it before
// removing the journal, and the next save removes what saves left hidden. By its mark where the journal gives one
// (aside, or still under the library's name); by the name the journal gives in its earlier form; else among the
// hidden folders a save of this library leaves.
std::string EarlierLibraryPlace(const Held& held, const std::string& libraryName, const PairSave* save,
                                bool earlierForm) {
    if (save != nullptr && earlierForm) {
        struct stat st {};
        const bool stands =
            ::fstatat(held.folder, save->aside.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        return "a biblioteca anterior " + std::string(stands ? "está em " : "não está em ") + Here(held, save->aside);
    }
    if (save != nullptr) {
        if (save->earlierMark.node == 0)
            return "o diário não registra biblioteca anterior";
        if (MatchMark(held.folder, save->aside, save->earlierMark, false) == MarkMatch::Same)
            return "a biblioteca anterior está em " + Here(held, save->aside);
        if (MatchMark(held.folder, save->library, save->earlierMark, true) == MarkMatch::Same)
            return "a biblioteca anterior está em " + Here(held, save->library);
        return "a biblioteca anterior não está em " + Here(held, save->aside) + " nem em " + Here(held, save->library);
    }
    const FileDescriptor listed(::openat(held.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> names;
    if (listed.fd < 0 || !FolderEntryNames(listed.fd, names))
        return SystemError("não foi possível procurar a biblioteca anterior em", held.folderShown);
    std::sort(names.begin(), names.end());
    std::string hidden;
    for (const std::string& name : names) {
        struct stat st {};
        if (IsTemporaryOf(name, libraryName) && ::fstatat(held.folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode))
            hidden += (hidden.empty() ? "" : " ou em ") + Here(held, name);
    }
    return hidden.empty() ? "nenhuma pasta oculta guarda uma biblioteca anterior"
                          : "se a gravação moveu a biblioteca anterior, ela está em " + hidden;
}

// What stands under each name the journal gives, against the marks it gives: under the pair's own names by the mark
// alone (where the file system keeps no birth, the last change counts), under a temporary name (only a save gives one,
// and the journal names it) by the name with the inode and birth, so that a folder whose removal was cut short is
// still told.
struct Standing {
    MarkMatch project, library, pending, copy, aside;
};

Standing WhatStands(int folder, const PairSave& save) {
    return {MatchMark(folder, save.project, save.pendingMark, true),
            MatchMark(folder, save.library, save.copyMark, true),
            MatchMark(folder, save.pending, save.pendingMark, false),
            MatchMark(folder, save.copy, save.copyMark, false), MatchMark(folder, save.aside, save.earlierMark, false)};
}

// The first name whose entry the journal does not describe: one with the inode it gives that is not the entry it
// marked, or anything under a temporary name but the entry marked. Empty when there is none.
std::string NotDescribed(const PairSave& save, const Standing& standing) {
    const std::pair<MarkMatch, const std::string*> pairNames[] = {{standing.project, &save.project},
                                                                  {standing.library, &save.library}};
    for (const auto& [match, name] : pairNames)
        if (match == MarkMatch::Doubtful)
            return *name;
    const std::pair<MarkMatch, const std::string*> temporaries[] = {
        {standing.pending, &save.pending}, {standing.copy, &save.copy}, {standing.aside, &save.aside}};
    for (const auto& [match, name] : temporaries)
        if (match == MarkMatch::Doubtful || match == MarkMatch::Other)
            return *name;
    return {};
}

// The new project file stands: the new library must too, and the earlier one goes.
PairRecovery RollForward(const Held& held, const PairSave& save, const Standing& standing, std::string& why) {
    if (standing.library != MarkMatch::Same) {
        why = "o projeto é o da gravação, mas " + Here(held, save.library) + " não é a biblioteca gravada com ele";
        return PairRecovery::Unclear;
    }
    if (standing.aside == MarkMatch::Same)
        RemoveFolderAt(held.folder, save.aside);
    return PairRecovery::RolledForward;
}

// The new project file never stood: the new library leaves the name, the earlier one returns to it, and what the save
// made goes.
PairRecovery RollBack(const Held& held, const PairSave& save, const Standing& standing, std::string& why) {
    if (standing.aside == MarkMatch::Same && standing.library == MarkMatch::Other) {
        why = Here(held, save.library) + " não é a biblioteca gravada com o projeto novo";
        return PairRecovery::Unclear;
    }
    bool copyStands = standing.copy == MarkMatch::Same;
    if (standing.library == MarkMatch::Same) {
        if (!RenameNoReplace(held.folder, save.library, save.copy)) {
            why = SystemError("não foi possível retirar a biblioteca nova", Here(held, save.library));
            return PairRecovery::Unclear;
        }
        copyStands = true;
    }
    if (standing.aside == MarkMatch::Same && !RenameNoReplace(held.folder, save.aside, save.library)) {
        why = SystemError("não foi possível devolver a biblioteca anterior a", Here(held, save.library));
        return PairRecovery::Unclear;
    }
    if (copyStands)
        RemoveFolderAt(held.folder, save.copy);
    if (standing.pending == MarkMatch::Same)
        ::unlinkat(held.folder, save.pending.c_str(), 0);
    return PairRecovery::RolledBack;
}

} // namespace

PairRecovery RecoverPairSave(const fs::path& project, const fs::path& library, std::string& why) {
    Held held;
    held.folderShown = project.has_parent_path() ? project.parent_path() : fs::path(".");
    // O_PATH: a folder the user may write into but not list is set right too, every name being known.
    const FileDescriptor folder(::open(held.folderShown.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0)
        return PairRecovery::Nothing; // no folder, no pair: the reader says why
    held.folder = folder.fd;
    const std::string libraryName = library.filename().string();
    held.journalName = JournalName(libraryName);
    int fd = -1;
    const Opened opened = OpenJournal(held.folder, held.journalName, Here(held, held.journalName), fd, why);
    const FileDescriptor journal(fd);
    if (opened == Opened::Unreadable)
        why += "; " + EarlierLibraryPlace(held, libraryName, nullptr, false);
    if (opened != Opened::Held)
        return opened == Opened::None   ? PairRecovery::Nothing
               : opened == Opened::Busy ? PairRecovery::Busy
                                        : PairRecovery::Unclear;
    held.journal = journal.fd;

    PairSave save;
    bool named = false;
    switch (ReadJournal(held, project.filename().string(), libraryName, save, named, why)) {
    case Read::Whole:
        break;
    case Read::CutShort:
        // Its save moved nothing, and what it staged goes with the next save's leftovers.
        RemoveJournal(held);
        return PairRecovery::Nothing;
    case Read::EarlierForm:
        why += "; " + EarlierLibraryPlace(held, libraryName, named ? &save : nullptr, true);
        return PairRecovery::Unclear;
    case Read::Unreadable:
        why += "; " + EarlierLibraryPlace(held, libraryName, named ? &save : nullptr, false);
        return PairRecovery::Unclear;
    }
    const Standing standing = WhatStands(held.folder, save);
    PairRecovery outcome = PairRecovery::Unclear;
    if (const std::string name = NotDescribed(save, standing); !name.empty())
        why =
            "o diário da gravação " + Here(held, held.journalName) + " não descreve o que está em " + Here(held, name);
    else
        outcome = standing.project == MarkMatch::Same ? RollForward(held, save, standing, why)
                                                      : RollBack(held, save, standing, why);
    if (outcome == PairRecovery::Unclear)
        why += "; " + EarlierLibraryPlace(held, libraryName, &save, false);
    else
        RemoveJournal(held);
    return outcome;
}

} // namespace Platform
