#pragma once
// What the program does for `run` and `demo`.

#include "app/CommandLine.hpp"

#include <filesystem>
#include <string>

namespace App {

constexpr int ExitOk = 0;
constexpr int ExitInput = 1;
constexpr int ExitUsage = 2;
// The user cancelled a dialog of the command, which changed nothing.
constexpr int ExitCancelled = 3;

int Run(const Options& options);
int Demo(const Options& options);

// The add-on module: $SOLVANE_ADDON, else Solvane.so beside the program.
std::filesystem::path AddOnModulePath();

// Loads the add-on and runs its start-up (with the user's stored preferences when keepPreferences); false after
// one line when it cannot run.
bool StartAddOn(bool keepPreferences);

// One line on standard error, prefixed with the program's name.
void Complain(const std::string& line);

} // namespace App
