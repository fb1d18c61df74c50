#pragma once
// Whole-file reads and atomic writes for the host's own files (project, preferences).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Host {

// Writes to a temporary file beside the target, flushes it to disk, then renames it over the target, so the target
// holds either the old or the new contents, never a mixture. A symbolic link is kept and the file it names written.
// Only a regular file the user may write is replaced (a device, FIFO, folder or read-only file is refused). The
// temporary file (".NAME.solvane-<random>-<check>") is created exclusively with the target's mode, locked while it is
// written and removed on every failure; leftovers of killed saves of the same file are removed first, and only they:
// a file passes for one only by its name's check, as a regular file of the user's own with one name and no lock.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error);

// The same for contents made piece by piece, so that a large file is never whole in memory: `produce` hands its
// pieces to the sink (which returns false once writing failed) and returns false, with a reason in its error, to
// abandon the save; the target then stays as it was.
// `gate`, when given, runs once the new contents are whole on disk, just before they replace the target: what must be
// in place before the file appears (a project's library) goes there; false, with a reason in its error, abandons the
// save as a failed write does.
using ByteSink = std::function<bool(std::string_view)>;
using ByteProducer = std::function<bool(const ByteSink& sink, std::string& error)>;
// The new contents as the gate finds them: whole on disk under their temporary name, about to replace the target.
struct PendingFile {
    int folder = -1;        // the target's folder, held open
    std::string name;       // the target's entry
    std::string temporary;  // the new file's entry
    std::uint64_t node = 0; // the new file's inode, which the target has once replaced
    int fd = -1;            // the new file, open
};
using ReplaceGate = std::function<bool(const PendingFile& file, std::string& error)>;
bool WriteFileAtomically(const std::filesystem::path& file, const ByteProducer& produce, std::string& error,
                         const ReplaceGate& gate = {});

// The same within a folder held open (a descriptor): `name` is an entry of it, and one that is a symbolic link is
// refused, so that no link and no folder swapped on the way can carry the file elsewhere. `shown` names the file in
// messages.
bool WriteFileAtomicallyAt(int folder, const std::string& name, std::string_view bytes,
                           const std::filesystem::path& shown, std::string& error);

// Reads a whole regular file; refuses folders and files larger than maxBytes.
bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes, std::string& error,
                   std::size_t maxBytes = std::size_t(1) << 30);

} // namespace Host
