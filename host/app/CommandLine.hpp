#pragma once
// The command line of the `solvane` program.

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace App {

enum class Mode { Run, Demo, Help, Version, Commands, Dialogs };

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
    std::optional<std::int32_t> dialog; // solvane dialogs [ID]
};

// false with a one-line error for a usage fault.
bool ParseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error);

// The word after the option args[i] into out, i moved onto it; false with the error when there is none.
bool OptionValue(const std::vector<std::string>& args, std::size_t& i, std::string& out, std::string& error);

// The whole text as a decimal integer of T, nothing left over.
template <class T> bool ParseInt(const std::string& text, T& out) {
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

extern const char* const HelpText;

} // namespace App
