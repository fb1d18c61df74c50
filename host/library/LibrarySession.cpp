#include "library/LibrarySession.hpp"

#include "project/Project.hpp"
#include "project/SpecialFolders.hpp"

#include <system_error>

namespace HostLibrary {
namespace {

LoadedLibrary cache;
Host::Value lastStored;

std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path PathOf(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace

LoadedLibrary& SyncedLibrary() {
    const Host::Project& project = Host::TheProject();
    const Host::Value& stored = project.areas["library"];
    const std::filesystem::path embedded = Host::EmbeddedLibraryFolder();
    if (stored == lastStored && embedded == cache.embeddedFolder)
        return cache;
    cache = LoadedLibrary{};
    cache.embeddedFolder = embedded;
    for (const Host::Value& folder : stored["folders"].AsArray())
        cache.folders.push_back(PathOf(folder.AsString()));
    for (const Host::Value& file : stored["parts"].AsArray()) {
        std::string error;
        if (LoadPartFile(cache, PathOf(file.AsString()), error) == 0)
            cache.parts.push_back({PathOf(file.AsString()), PartFile{}, true});
    }
    ReloadLibrary(cache);
    StoreLibrary();
    return cache;
}

void StoreLibrary() {
    Host::Value value = Host::Value::MakeObject();
    Host::Value folders = Host::Value::MakeArray();
    for (const std::filesystem::path& folder : cache.folders)
        folders.Push(PathText(folder));
    Host::Value parts = Host::Value::MakeArray();
    for (const LoadedPart& part : cache.parts)
        parts.Push(PathText(part.file));
    value["folders"] = folders;
    value["parts"] = parts;
    if (cache.folders.empty() && cache.parts.empty())
        Host::TheProject().areas.Erase("library");
    else
        Host::TheProject().areas["library"] = value;
    lastStored = Host::TheProject().areas["library"];
}

void ForgetLibraryCache() {
    cache = LoadedLibrary{};
    lastStored = Host::Value();
}

} // namespace HostLibrary
