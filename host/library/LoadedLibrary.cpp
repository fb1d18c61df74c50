#include "library/LoadedLibrary.hpp"

#include "library/ParameterSection.hpp"
#include "project/Project.hpp"

#include <algorithm>
#include <system_error>

namespace HostLibrary {
namespace {

bool IsPartFile(const std::filesystem::directory_entry& entry) {
    std::error_code failure;
    return entry.is_regular_file(failure) && entry.path().extension() == ".gsm";
}

LoadedPart* Loaded(LoadedLibrary& library, const std::filesystem::path& file) {
    for (LoadedPart& loaded : library.parts)
        if (loaded.file == file)
            return &loaded;
    return nullptr;
}

} // namespace

bool ReadLibraryPartFile(const std::filesystem::path& file, PartFile& part, std::string& error) {
    PartFile read;
    if (!ReadPartFile(file, read, error))
        return false;
    if (const PartSection* pard = FindSection(read, FourCC("PARD"))) {
        ParameterSection section;
        if (!DecodeParameterSection(pard->data, section, error)) {
            error = file.string() + ": " + error;
            return false;
        }
        HostDisposeAddPars(&section.addPars);
    }
    part = std::move(read);
    return true;
}

void ReloadLibrary(LoadedLibrary& library) {
    Host::NoteProjectChange(); // parts may have come, gone or changed: what the model shows of them with them
    library.loadErrors.clear();
    for (LoadedPart& loaded : library.parts)
        loaded.missing = true;
    std::vector<std::filesystem::path> folders = library.folders;
    if (!library.embeddedFolder.empty())
        folders.insert(folders.begin(), library.embeddedFolder);
    for (const std::filesystem::path& folder : folders) {
        std::vector<std::filesystem::path> files;
        std::error_code failure;
        for (std::filesystem::recursive_directory_iterator it(folder, failure), end; !failure && it != end;
             it.increment(failure))
            if (IsPartFile(*it))
                files.push_back(it->path());
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& file : files) {
            std::string error;
            if (LoadPartFile(library, file, error) != 0)
                continue;
            library.loadErrors.push_back(error);
            // Listed as missing, never loaded: the parts after it keep their indices, so elements placed from them
            // do not take another part's body, and whoever asks learns which file could not be read.
            if (Loaded(library, file) == nullptr)
                library.parts.push_back({file, PartFile{}, true});
        }
    }
}

int LoadPartFile(LoadedLibrary& library, const std::filesystem::path& file, std::string& error) {
    PartFile part;
    if (!ReadLibraryPartFile(file, part, error))
        return 0;
    Host::NoteProjectChange();
    if (LoadedPart* loaded = Loaded(library, file)) {
        // A file a project lists twice is one part under both indices.
        for (LoadedPart& same : library.parts)
            if (&same != loaded && same.file == file) {
                same.part = part;
                same.missing = false;
            }
        loaded->part = std::move(part);
        loaded->missing = false;
        return static_cast<int>(loaded - library.parts.data()) + 1;
    }
    library.parts.push_back({file, std::move(part), false});
    return static_cast<int>(library.parts.size());
}

const LoadedPart* PartAt(const LoadedLibrary& library, int index) {
    if (index < 1 || index > static_cast<int>(library.parts.size()))
        return nullptr;
    return &library.parts[static_cast<std::size_t>(index - 1)];
}

int FindPartByName(const LoadedLibrary& library, const std::u16string& name) {
    for (std::size_t i = 0; i < library.parts.size(); ++i)
        if (!library.parts[i].missing && library.parts[i].part.name == name)
            return static_cast<int>(i) + 1;
    return 0;
}

int FindPartByUnId(const LoadedLibrary& library, const std::string& unId) {
    for (std::size_t i = 0; i < library.parts.size(); ++i)
        if (!library.parts[i].missing && library.parts[i].part.ownUnId == unId)
            return static_cast<int>(i) + 1;
    return 0;
}

int FindPartByFileName(const LoadedLibrary& library, const std::u16string& fileName) {
    for (std::size_t i = 0; i < library.parts.size(); ++i)
        if (!library.parts[i].missing && library.parts[i].file.filename().u16string() == fileName)
            return static_cast<int>(i) + 1;
    return 0;
}

} // namespace HostLibrary
