#pragma once
// What a save of a project and its embedded library left when it was killed between its renames is set right before
// the project is opened or written again (see platform/PairJournal.hpp).

#include <filesystem>

namespace App {

// The pair of `project` set right: one warning line says what was done. false after one line when another run is
// saving the project, or when what the killed save left cannot be set right safely (nothing is removed then).
bool SetRightInterruptedSave(const std::filesystem::path& project);

} // namespace App
