#include "library/LibrarySession.hpp"

#include "gs/Utf8.hpp"

#include "project/Project.hpp"

#include <cstdlib>
#include <sys/stat.h>

#include <system_error>

namespace HostLibrary {
namespace {

LoadedLibrary cache;
Host::Value lastStored;
std::filesystem::path userDataOverride;

std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path PathOf(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

bool Exists(const std::filesystem::path& file) {
    std::error_code failure;
    return std::filesystem::is_regular_file(file, failure);
}

// A part of the project's embedded library is kept relative to it, so the project carries its library when it is
// saved under another name or moved with its folder.
std::filesystem::path StoredForm(const std::filesystem::path& file, const std::filesystem::path& embedded) {
    if (embedded.empty())
        return file;
    const std::filesystem::path inside = file.lexically_relative(embedded);
    if (inside.empty() || inside.is_absolute() || *inside.begin() == "..")
        return file;
    return inside;
}

// The file a stored entry names. Relative entries are inside the embedded library. Files written before held the
// path of the embedded library the project had then (absolute, or relative to where the program ran): a part found
// at the same place in this project's embedded library is that one.
std::filesystem::path ResolvedForm(const std::filesystem::path& stored, const std::filesystem::path& embedded) {
    if (embedded.empty())
        return stored;
    if (stored.is_relative() && Exists(embedded / stored))
        return embedded / stored;
    std::filesystem::path rest;
    bool found = false;
    for (const std::filesystem::path& component : stored) {
        if (found)
            rest /= component;
        else if (component.native().ends_with(" - Biblioteca Inserida"))
            found = true;
    }
    if (found && !rest.empty() && Exists(embedded / rest))
        return embedded / rest;
    if (stored.is_relative() && !Exists(stored))
        return embedded / stored;
    return stored;
}

} // namespace

LoadedLibrary& SyncedLibrary() {
    const Host::Project& project = Host::TheProject();
    const Host::Value& stored = project.areas["library"];
    const std::filesystem::path embedded = EmbeddedLibraryFolder();
    if (stored == lastStored && embedded == cache.embeddedFolder)
        return cache;
    cache = LoadedLibrary{};
    cache.embeddedFolder = embedded;
    for (const Host::Value& folder : stored["folders"].AsArray())
        cache.folders.push_back(PathOf(folder.AsString()));
    for (const Host::Value& entry : stored["parts"].AsArray()) {
        const std::filesystem::path file = ResolvedForm(PathOf(entry.AsString()), embedded);
        // Every entry keeps its place: elements hold their part by index.
        const std::size_t index = cache.parts.size();
        std::string error;
        const int loaded = LoadPartFile(cache, file, error);
        if (loaded == 0)
            cache.parts.push_back({file, PartFile{}, true});
        else if (cache.parts.size() == index) // named twice: the second index shows the same part
            cache.parts.push_back(cache.parts[std::size_t(loaded) - 1]);
    }
    ReloadLibrary(cache);
    StoreLibrary();
    return cache;
}

void StoreLibrary() {
    Host::Value value = Host::Value::MakeObject();
    // A path that is not valid UTF-8 is never stored: the project could not be opened again.
    Host::Value folders = Host::Value::MakeArray();
    for (const std::filesystem::path& folder : cache.folders) {
        if (GS::IsValidUtf8(folder.native()))
            folders.Push(PathText(folder));
    }
    Host::Value parts = Host::Value::MakeArray();
    for (const LoadedPart& part : cache.parts) {
        if (GS::IsValidUtf8(part.file.native()))
            parts.Push(PathText(StoredForm(part.file, cache.embeddedFolder)));
    }
    value["folders"] = folders;
    value["parts"] = parts;
    if (cache.folders.empty() && cache.parts.empty())
        Host::TheProject().areas.Erase("library");
    else
        Host::TheProject().areas["library"] = value;
    // Read through a const view: the writable lookup would add "library": null to a project that has none.
    const Host::Project& project = Host::TheProject();
    lastStored = project.areas["library"];
}

void ForgetLibraryCache() {
    Host::NoteProjectChange();
    cache = LoadedLibrary{};
    lastStored = Host::Value();
}

bool UserDataFolder(std::filesystem::path& folder) {
    if (!userDataOverride.empty()) {
        folder = userDataOverride;
    } else if (const char* dir = std::getenv("SOLVANE_DATA_DIR"); dir != nullptr && *dir != '\0') {
        folder = dir;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        folder = std::filesystem::path(xdg) / "solvane";
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        folder = std::filesystem::path(home) / ".local" / "share" / "solvane";
    } else {
        return false;
    }
    std::error_code failure;
    if (!std::filesystem::exists(folder, failure)) {
        std::filesystem::create_directories(folder.parent_path(), failure);
        if (::mkdir(folder.c_str(), 0700) != 0 && !std::filesystem::is_directory(folder, failure))
            return false;
    }
    return std::filesystem::is_directory(folder, failure);
}

void SetUserDataFolder(const std::filesystem::path& folder) {
    userDataOverride = folder;
}

std::filesystem::path EmbeddedLibraryFolder() {
    return EmbeddedLibraryFolderOf(Host::TheSession().projectFile);
}

std::filesystem::path EmbeddedLibraryFolderOf(const std::filesystem::path& projectFile) {
    if (projectFile.empty())
        return {};
    return projectFile.parent_path() / (projectFile.stem().string() + " - Biblioteca Inserida");
}

} // namespace HostLibrary
