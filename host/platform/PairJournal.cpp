#include "platform/PairJournal.hpp"

#include "platform/FolderCopy.hpp"
#include "platform/PosixFiles.hpp"
#include "platform/SaveNames.hpp"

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

// Far above what the six names of a journal take (each at most 255 bytes, twice that in hex).
constexpr std::size_t MaxJournalBytes = 16384;
constexpr std::string_view Header = "solvane-par 1\n";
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

std::string Text(const PairSave& save) {
    return std::string(Header) + "projeto " + Hex(save.project) + "\npendente " + Hex(save.pending) + " " +
           std::to_string(save.pendingNode) + "\nbiblioteca " + Hex(save.library) + "\ncopia " + Hex(save.copy) + " " +
           std::to_string(save.copyNode) + "\nanterior " + Hex(save.aside) + "\n" + std::string(Footer);
}

// One line "<key> <hex name>[ <number>]" taken from the front of `text`.
bool TakeLine(std::string_view& text, std::string_view key, std::string& name, std::uint64_t* node) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos)
        return false;
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line.substr(0, key.size()) != key || line.size() <= key.size() || line[key.size()] != ' ')
        return false;
    line.remove_prefix(key.size() + 1);
    std::string_view hex = line;
    if (node != nullptr) {
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos)
            return false;
        hex = line.substr(0, space);
        const std::string_view digits = line.substr(space + 1);
        const auto [last, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *node);
        if (ec != std::errc{} || last != digits.data() + digits.size())
            return false;
    }
    const auto bytes = FromHex(hex);
    if (!bytes)
        return false;
    name = *bytes;
    return true;
}

bool Parse(std::string_view text, PairSave& save) {
    if (text.substr(0, Header.size()) != Header)
        return false;
    text.remove_prefix(Header.size());
    return TakeLine(text, "projeto", save.project, nullptr) &&
           TakeLine(text, "pendente", save.pending, &save.pendingNode) &&
           TakeLine(text, "biblioteca", save.library, nullptr) && TakeLine(text, "copia", save.copy, &save.copyNode) &&
           TakeLine(text, "anterior", save.aside, nullptr) && text == Footer;
}

// An entry of the pair's folder as a name a journal may give: never a path, never the folder itself or its parent.
bool PlainEntry(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// What stands under a name of the folder, not following a link.
struct Entry {
    bool exists = false;
    struct stat st {};
};

Entry Look(int folder, const std::string& name) {
    Entry entry;
    entry.exists = ::fstatat(folder, name.c_str(), &entry.st, AT_SYMLINK_NOFOLLOW) == 0;
    return entry;
}

bool IsFolderNode(const Entry& entry, std::uint64_t node) {
    return entry.exists && S_ISDIR(entry.st.st_mode) && std::uint64_t(entry.st.st_ino) == node;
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

PairRecovery RecoverPairSave(const fs::path& project, const fs::path& library, std::string& why) {
    const fs::path folderPath = project.has_parent_path() ? project.parent_path() : fs::path(".");
    // O_PATH: a folder the user may write into but not list is set right too, every name being known.
    const FileDescriptor folder(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0)
        return PairRecovery::Nothing; // no folder, no pair: the reader says why
    const std::string journalName = JournalName(library.filename().string());
    const fs::path shown = folderPath / journalName;
    int held = -1;
    const Opened opened = OpenJournal(folder.fd, journalName, shown, held, why);
    const FileDescriptor journal(held);
    if (opened != Opened::Held)
        return opened == Opened::None   ? PairRecovery::Nothing
               : opened == Opened::Busy ? PairRecovery::Busy
                                        : PairRecovery::Unclear;

    std::string text;
    if (!ReadAll(journal.fd, text, MaxJournalBytes)) {
        why = SystemError("não foi possível ler o diário da gravação", shown);
        return PairRecovery::Unclear;
    }
    const auto removeJournal = [&] {
        SyncFolder(folder.fd);
        if (StillNamed(folder.fd, journalName, journal.fd))
            ::unlinkat(folder.fd, journalName.c_str(), 0);
        SyncFolder(folder.fd);
    };
    // Cut short while it was written: its save moved nothing, and what it staged goes with the next save's leftovers.
    if (text.size() < Footer.size() || text.compare(text.size() - Footer.size(), Footer.size(), Footer) != 0) {
        removeJournal();
        return PairRecovery::Nothing;
    }
    PairSave save;
    const std::string libraryName = library.filename().string();
    if (!Parse(text, save) || save.library != libraryName || !PlainEntry(save.project) ||
        !IsTemporaryOf(save.pending, save.project) || !IsTemporaryOf(save.copy, save.library) ||
        !IsTemporaryOf(save.aside, save.library) || save.copy == save.aside) {
        why = "o diário da gravação " + shown.string() + " não é um diário de gravação legível";
        return PairRecovery::Unclear;
    }
    if (save.project != project.filename().string()) {
        why = "o diário da gravação " + shown.string() + " é de uma gravação de " +
              (folderPath / save.project).string() + ", que se abre antes";
        return PairRecovery::Unclear;
    }

    const auto here = [&](const std::string& name) { return (folderPath / name).string(); };
    const Entry file = Look(folder.fd, save.project);
    const bool forward = file.exists && S_ISREG(file.st.st_mode) && std::uint64_t(file.st.st_ino) == save.pendingNode;
    const bool libraryIsNew = IsFolderNode(Look(folder.fd, save.library), save.copyNode);
    const Entry aside = Look(folder.fd, save.aside);
    const bool earlierAside = aside.exists && S_ISDIR(aside.st.st_mode);

    if (forward) {
        // The new project file stands: its library must too, before the earlier one goes.
        if (!libraryIsNew) {
            why = "o projeto é o da gravação, mas " + here(save.library) + " não é a biblioteca gravada com ele" +
                  (earlierAside ? "; a biblioteca anterior está em " + here(save.aside) : "");
            return PairRecovery::Unclear;
        }
        if (earlierAside)
            RemoveFolderAt(folder.fd, save.aside);
        removeJournal();
        return PairRecovery::RolledForward;
    }

    // The new project file never stood: the new library leaves the name, and the earlier one returns to it.
    bool copyStands = IsFolderNode(Look(folder.fd, save.copy), save.copyNode);
    if (libraryIsNew) {
        if (!RenameNoReplace(folder.fd, save.library, save.copy)) {
            why = SystemError("não foi possível retirar a biblioteca nova", here(save.library));
            return PairRecovery::Unclear;
        }
        copyStands = true;
    }
    if (earlierAside) {
        if (Look(folder.fd, save.library).exists) {
            why = "a biblioteca anterior está em " + here(save.aside) + ", e " + here(save.library) +
                  " não é a gravada com o projeto novo";
            return PairRecovery::Unclear;
        }
        if (!RenameNoReplace(folder.fd, save.aside, save.library)) {
            why = SystemError("não foi possível devolver a biblioteca anterior", here(save.aside));
            return PairRecovery::Unclear;
        }
    }
    if (copyStands)
        RemoveFolderAt(folder.fd, save.copy);
    if (const Entry pending = Look(folder.fd, save.pending); pending.exists && S_ISREG(pending.st.st_mode))
        ::unlinkat(folder.fd, save.pending.c_str(), 0);
    removeJournal();
    return PairRecovery::RolledBack;
}

} // namespace Platform
