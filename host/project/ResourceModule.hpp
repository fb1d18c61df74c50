#pragma once
// The add-on's resource module as loaded by the host: the JSON files of a resources folder
// (strings.json, icons.json, dialogs/<id>.json).

#include "api/HostValue.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Host {

struct ResourceModule {
    bool loaded = false;
    std::string error; // why loading failed
    std::filesystem::path folder;
    std::map<std::int32_t, std::vector<std::string>> stringLists; // UTF-8
    std::set<std::int32_t> icons;
    std::map<std::int32_t, Value> dialogs;
};

// The folder the add-on's resources are read from: $SOLVANE_RESOURCES, else "resources" beside the add-on module,
// else the source tree's resources folder.
std::filesystem::path DefaultResourceFolder();
void SetResourceFolder(const std::filesystem::path& folder);

// Loaded on first use; `loaded` false (with `error`) when the folder is unreadable or malformed.
const ResourceModule& TheResourceModule();

} // namespace Host
