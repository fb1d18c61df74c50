#pragma once
// The command line of the `solvane` program.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace App {

enum class Mode { Run, Demo, Help, Version };

struct Options {
    Mode mode = Mode::Help;
    std::filesystem::path project;
    std::optional<std::int16_t> command;
    std::optional<std::pair<std::int32_t, std::int32_t>> menu; // resource id, item index
    std::vector<std::string> select;                           // GUID texts as given
    std::optional<std::filesystem::path> answers;
    bool dark = false;
    std::optional<std::filesystem::path> saveAs;
    std::optional<std::filesystem::path> previews; // user-item drawings saved as PNG when a dialog closes
    std::filesystem::path demoFolder = "demo-output";
};

// false with a one-line error for a usage fault.
bool ParseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error);

extern const char* const HelpText;

} // namespace App
