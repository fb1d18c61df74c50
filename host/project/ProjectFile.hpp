#pragma once
// The project as one JSON document (see host/README.md for its layout), written atomically and read with clear
// errors.

#include "platform/AtomicFile.hpp"
#include "project/Project.hpp"

#include <filesystem>
#include <functional>
#include <string>

namespace Host::ProjectFile {

constexpr const char* FormatName = "solvane-projeto";
constexpr std::int64_t FormatVersion = 1;

Value ToJson(const Project& project);
// Checks every field; on failure the project is untouched and error says what and where. The document is taken
// apart as it is read (element fields and memos move into the project), so pass it with std::move where it is no
// longer needed.
bool FromJson(Value json, Project& project, std::string& error);

// The reader's own checks of an element's fields and of the geometry in its fields and memo, for values about to
// be stored from elsewhere (an answers file, a save): false with the first fault named from `where`
// ("elements[3].fields.angle: deve ser um número finito"; "fields.angle..." when `where` is empty).
bool CheckElementValues(const Value& fields, const Value& memo, const std::string& where, std::string& error);

// Reads a project file into the session (replacing the open project, clearing undo) when it is sound.
bool Open(const std::filesystem::path& file, std::string& error);
bool Read(const std::filesystem::path& file, Project& project, std::string& error);
// Writes atomically: the old file stays whole until the new one is complete.
// `beforeReplacing`, when given, runs once the new file is whole on disk, just before it replaces the old one (see
// WriteFileAtomically): false with its reason fails the save, the old file left as it was.
bool Save(const Project& project, const std::filesystem::path& file, std::string& error,
          const ReplaceGate& beforeReplacing = {});

} // namespace Host::ProjectFile
