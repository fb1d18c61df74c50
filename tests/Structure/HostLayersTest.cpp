// The stand-in host is built in floors like the add-on: every folder of host/ includes only from itself and the floors
// below it, the shipped host never includes the fixtures of host/testing, and nothing in host/ includes the add-on.
// The host's pictures draw from what the project holds, never from the names the add-on gives its layers and
// surfaces.

#include <gtest/gtest.h>

#include "Structure/SourceIncludes.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lowest first; folders of one floor do not include each other. `api` holds the declarations every floor
// implements; the fixtures stand beside the program, above everything they set up.
const std::vector<std::vector<std::string_view>> kFloors = {
    {"api"},   {"gs"},      {"platform", "image"}, {"project"},        {"library"},
    {"gdl2d"}, {"model3d"}, {"render", "dg"},      {"app", "testing"},
};

int FloorOf(std::string_view folder) {
    for (std::size_t f = 0; f < kFloors.size(); ++f)
        if (std::find(kFloors[f].begin(), kFloors[f].end(), folder) != kFloors[f].end())
            return static_cast<int>(f);
    return -1;
}

using StructureTest::Include;
using StructureTest::Includes;

// The top folders of the add-on's sources: an include naming one of them reaches into src/.
std::set<std::string> AddOnFolders() {
    std::set<std::string> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(SOLVANE_SOURCE_DIR) / "src"))
        if (entry.is_directory())
            folders.insert(entry.path().filename().string());
    return folders;
}

// Why an include of a file in `folder` breaks the floors, or empty. Bare names are the folder's own files.
std::string LayerFault(std::string_view folder, const Include& include, const std::set<std::string>& addOnFolders) {
    const std::string_view target = include.target;
    const std::size_t slash = target.find('/');
    const std::string_view first = slash == std::string_view::npos ? target : target.substr(0, slash);
    if (addOnFolders.contains(std::string(first)))
        return "includes the add-on (src/)";
    if (!include.quoted)
        return {};
    if (target.starts_with("../") || target.find("/../") != std::string_view::npos || target.starts_with("./"))
        return "relative include";
    if (slash == std::string_view::npos)
        return {};
    if (first == "testing" && folder != "testing")
        return "the shipped host includes the test fixtures";
    const int from = FloorOf(folder);
    const int to = FloorOf(first);
    if (from < 0)
        return "folder of host/ not in the floor list";
    if (to < 0)
        return "included folder not in the floor list";
    if (first != folder && to >= from)
        return to == from ? "includes a folder of its own floor" : "includes from a floor above";
    return {};
}

struct HostTree {
    std::size_t checked = 0;
    std::vector<std::string> faults;
    std::map<std::string, std::set<std::string>> uses; // folder -> folders it includes from
};

HostTree ReadHostTree() {
    const fs::path host = fs::path(SOLVANE_SOURCE_DIR) / "host";
    const std::set<std::string> addOnFolders = AddOnFolders();
    HostTree tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(host)) {
        const fs::path path = entry.path();
        if (!entry.is_regular_file() ||
            (path.extension() != ".cpp" && path.extension() != ".hpp" && path.extension() != ".h"))
            continue;
        const fs::path relative = path.lexically_relative(host);
        if (std::distance(relative.begin(), relative.end()) < 2)
            continue; // a file of host/ itself
        const std::string folder = relative.begin()->string();
        std::ifstream in(path);
        if (!in) {
            tree.faults.push_back(relative.generic_string() + ": not readable");
            continue;
        }
        for (const Include& include : Includes(relative.generic_string(), in)) {
            ++tree.checked;
            if (const std::string fault = LayerFault(folder, include, addOnFolders); !fault.empty())
                tree.faults.push_back(include.file + ":" + std::to_string(include.line) + " \"" + include.target +
                                      "\": " + fault);
            const std::size_t slash = include.target.find('/');
            if (include.quoted && slash != std::string::npos && include.target.substr(0, slash) != folder)
                tree.uses[folder].insert(include.target.substr(0, slash));
        }
    }
    return tree;
}

// Every cycle of folders that include each other, as "a -> b -> a".
std::vector<std::string> FolderCycles(const std::map<std::string, std::set<std::string>>& uses) {
    std::vector<std::string> cycles;
    std::map<std::string, int> state; // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    auto visit = [&](auto& self, const std::string& folder) -> void {
        state[folder] = 1;
        path.push_back(folder);
        if (const auto it = uses.find(folder); it != uses.end())
            for (const std::string& next : it->second) {
                if (state[next] == 1) {
                    std::string cycle;
                    for (auto at = std::find(path.begin(), path.end(), next); at != path.end(); ++at)
                        cycle += *at + " -> ";
                    cycles.push_back(cycle + next);
                } else if (state[next] == 0) {
                    self(self, next);
                }
            }
        path.pop_back();
        state[folder] = 2;
    };
    for (const auto& [folder, targets] : uses)
        if (state[folder] == 0)
            visit(visit, folder);
    return cycles;
}

// The string literals of a C++ source, comments and character literals passed over (raw strings are not used in
// host/).
std::vector<std::string> StringLiterals(const std::string& source) {
    std::vector<std::string> literals;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
            i = source.find('\n', i);
            if (i == std::string::npos)
                break;
        } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
            i = source.find("*/", i + 2);
            if (i == std::string::npos)
                break;
            ++i;
        } else if (c == '"' || c == '\'') {
            std::string text;
            for (++i; i < source.size() && source[i] != c && source[i] != '\n'; ++i) {
                if (source[i] == '\\' && i + 1 < source.size())
                    text += source[i++];
                text += source[i];
            }
            if (c == '"')
                literals.push_back(text);
        }
    }
    return literals;
}

// host/render files whose string literals name the add-on.
std::vector<std::string> RenderLiteralsNamingTheAddOn(std::size_t& read) {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(SOLVANE_SOURCE_DIR) / "host" / "render")) {
        std::ifstream in(entry.path());
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        for (const std::string& literal : StringLiterals(text)) {
            ++read;
            if (literal.find("Solvane") != std::string::npos)
                found.push_back(entry.path().filename().string() + ": \"" + literal + "\"");
        }
    }
    return found;
}

TEST(HostLayers, StringLiteralsAreFoundOutsideComments) {
    EXPECT_EQ(StringLiterals("a = \"x \\\" y\"; // \"no\"\nb = '\"'; /* \"no\" */ c(\"z\");"),
              (std::vector<std::string>{"x \\\" y", "z"}));
    EXPECT_TRUE(StringLiterals("// \"Solvane curva isolux\"\n").empty());
}

TEST(HostLayers, RenderNamesNoneOfTheAddOnsLayersOrSurfaces) {
    std::size_t read = 0;
    for (const std::string& literal : RenderLiteralsNamingTheAddOn(read))
        ADD_FAILURE() << literal;
    EXPECT_GT(read, 100u); // the walk really read the literals
}

TEST(HostLayers, RuleSeesUpwardSidewaysFixtureAndAddOnIncludes) {
    const std::set<std::string> addOnFolders = {"AddOn", "Commands", "Drawing"};
    struct Case {
        std::string_view folder;
        Include include;
        bool fault;
    };
    const Case cases[] = {
        {"project", {.target = "model3d/ModelBuilder.hpp"}, true},
        {"platform", {.target = "project/Project.hpp"}, true},
        {"gs", {.target = "testing/HostFixture.hpp"}, true},
        {"app", {.target = "testing/HostFixture.hpp"}, true},
        {"render", {.target = "dg/PanelState.hpp"}, true},
        {"project", {.target = "Commands/TextFormat.hpp"}, true},
        {"project", {.target = "AddOn/Log.hpp", .quoted = false}, true},
        {"project", {.target = "../model3d/ModelBuilder.hpp"}, true},
        {"project", {.target = "tools/X.hpp"}, true},
        {"tools", {.target = "api/Errors.hpp"}, true},
        {"model3d", {.target = "project/Project.hpp"}, false},
        {"testing", {.target = "dg/ScriptedUser.hpp"}, false},
        {"testing", {.target = "testing/HostFixture.hpp"}, false},
        {"app", {.target = "render/Render.hpp"}, false},
        {"render", {.target = "render/PictureFile.hpp"}, false},
        {"gs", {.target = "api/GSGuid.hpp"}, false},
        {"gs", {.target = "Utf8.hpp"}, false},
        {"image", {.target = "png.h", .quoted = false}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!LayerFault(c.folder, c.include, addOnFolders).empty(), c.fault)
            << c.folder << " -> " << c.include.target;
}

TEST(HostLayers, CyclesAreFoundWithTheirFolders) {
    const std::vector<std::string> cycles =
        FolderCycles({{"project", {"api", "model3d"}}, {"model3d", {"project", "gs"}}, {"gs", {"api"}}});
    ASSERT_EQ(cycles.size(), 1u);
    EXPECT_EQ(cycles[0], "model3d -> project -> model3d"); // walked from the first folder by name
    EXPECT_TRUE(
        FolderCycles({{"model3d", {"project"}}, {"project", {"gs"}}, {"render", {"model3d", "project"}}}).empty());
}

TEST(HostLayers, EveryHostSourceIncludesOnlyDownward) {
    const HostTree tree = ReadHostTree();
    EXPECT_GT(tree.checked, 500u); // the walk really read the sources
    for (const std::string& fault : tree.faults)
        ADD_FAILURE() << fault;
}

TEST(HostLayers, NoFoldersOfTheHostIncludeEachOther) {
    const HostTree tree = ReadHostTree();
    EXPECT_GE(tree.uses.size(), 10u);
    for (const std::string& cycle : FolderCycles(tree.uses))
        ADD_FAILURE() << cycle;
}

} // namespace
