#pragma once
// Where the host keeps the add-on's preference block: in memory (tests, the default) or in a file of the user's
// (the program), written atomically.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Host {

struct PreferenceKeeper {
    std::filesystem::path file; // empty: kept in memory only
    bool stored = false;        // memory mode: whether a block was ever set
    std::int32_t version = 0;
    std::vector<std::uint8_t> bytes;
    std::string writeError; // why the last write to the file failed ("" when none failed)
    bool failGet = false;   // test switches
    bool failSet = false;
};

PreferenceKeeper& ThePreferenceKeeper();

// The default file of the program: $SOLVANE_CONFIG_DIR, else $XDG_CONFIG_HOME/solvane, else ~/.config/solvane,
// holding "preferencias-Solvane.bin".
std::filesystem::path DefaultPreferenceFile();

} // namespace Host
