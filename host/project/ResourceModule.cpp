#include "project/ResourceModule.hpp"

#include "api/Resources.hpp"
#include "platform/AtomicFile.hpp"
#include "project/AddOnRegistry.hpp"
#include "project/Json.hpp"

#include <charconv>
#include <cstdlib>

namespace Host {

namespace {
std::filesystem::path& ChosenFolder() {
    static std::filesystem::path folder;
    return folder;
}

ResourceModule& Module() {
    static ResourceModule module;
    return module;
}

bool ParseId(const std::string& text, std::int32_t& id) {
    int value = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value < 0 || value > 65535)
        return false;
    id = value;
    return true;
}

bool ReadJsonFile(const std::filesystem::path& file, Value& out, std::string& error) {
    std::string text, why;
    if (!ReadWholeFile(file, text, why, std::size_t(16) << 20)) {
        error = why;
        return false;
    }
    if (!Json::Read(text, out, why)) {
        error = file.string() + ": " + why;
        return false;
    }
    return true;
}

void Load(ResourceModule& m) {
    m = ResourceModule{};
    m.folder = ChosenFolder().empty() ? DefaultResourceFolder() : ChosenFolder();
    Value strings, icons;
    if (!ReadJsonFile(m.folder / "strings.json", strings, m.error) ||
        !ReadJsonFile(m.folder / "icons.json", icons, m.error))
        return;
    for (const auto& [key, list] : strings["stringLists"].AsObject()) {
        std::int32_t id = 0;
        if (!ParseId(key, id) || !list.IsArray()) {
            m.error = "strings.json: lista de textos inválida \"" + key + "\"";
            return;
        }
        for (const auto& s : list.AsArray())
            m.stringLists[id].push_back(s.AsString());
    }
    for (const auto& [key, name] : icons["icons"].AsObject()) {
        std::int32_t id = 0;
        if (!ParseId(key, id)) {
            m.error = "icons.json: ícone inválido \"" + key + "\"";
            return;
        }
        m.icons.insert(id);
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m.folder / "dialogs", ec)) {
        if (entry.path().extension() != ".json")
            continue;
        std::int32_t id = 0;
        Value dialog;
        if (!ParseId(entry.path().stem().string(), id)) {
            m.error = "nome de diálogo inválido: " + entry.path().filename().string();
            return;
        }
        if (!ReadJsonFile(entry.path(), dialog, m.error))
            return;
        m.dialogs[id] = std::move(dialog);
    }
    m.loaded = true;
}
} // namespace

std::filesystem::path DefaultResourceFolder() {
    if (const char* own = std::getenv("SOLVANE_RESOURCES"); own && own[0] != '\0')
        return own;
    const std::filesystem::path beside = AddOnFolder() / "resources";
    std::error_code ec;
    if (!AddOnFolder().empty() && std::filesystem::is_directory(beside, ec))
        return beside;
    return SOLVANE_RESOURCES_DIR;
}

void SetResourceFolder(const std::filesystem::path& folder) {
    ChosenFolder() = folder;
    Module() = ResourceModule{};
}

const ResourceModule& TheResourceModule() {
    ResourceModule& m = Module();
    if (!m.loaded && m.error.empty())
        Load(m);
    return m;
}

} // namespace Host

using namespace Host;

GSResModule HostGetOwnResourceModule() {
    return TheResourceModule().loaded ? 1 : InvalidResModule;
}

bool RSGetIndString(GS::UniString* string, GSResID resID, std::int32_t index, GSResModule module) {
    if (string == nullptr || module != 1)
        return false;
    const auto& lists = TheResourceModule().stringLists;
    auto it = lists.find(resID);
    if (it == lists.end() || index < 1 || std::size_t(index) > it->second.size())
        return false;
    *string = GS::UniString(it->second[std::size_t(index) - 1], GS::CC_UTF8);
    return true;
}

std::int32_t RSGetStringCount(GSResID resID, GSResModule module) {
    if (module != 1)
        return 0;
    const auto& lists = TheResourceModule().stringLists;
    auto it = lists.find(resID);
    return it == lists.end() ? 0 : std::int32_t(it->second.size());
}

bool RSHasIcon(std::int16_t iconID, GSResModule module) {
    return module == 1 && TheResourceModule().icons.contains(iconID);
}
