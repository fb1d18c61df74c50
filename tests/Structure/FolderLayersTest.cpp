// Every folder of src/ includes only from itself and the folders below it, so a helper shared by two layers lives in
// the lower one and no layer is built on one above it.

#include <gtest/gtest.h>

#include "Structure/SourceIncludes.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lowest first.
constexpr std::array<std::string_view, 11> kLayers = {"AddOn",      "Photometry",    "LibraryParts", "LightSources",
                                                      "Simulation", "Analysis",      "Drawing",      "Commands",
                                                      "Catalog",    "Documentation", "Diagnostics"};

int LayerOf(std::string_view folder) {
    const auto found = std::find(kLayers.begin(), kLayers.end(), folder);
    return found == kLayers.end() ? -1 : static_cast<int>(found - kLayers.begin());
}

using StructureTest::Include;

// Why the include breaks the layering, or empty. `folder` is the top folder of src/ the including file is in.
std::string LayerFault(std::string_view folder, std::string_view target) {
    if (target.starts_with("../") || target.find("/../") != std::string_view::npos)
        return "relative include";
    const std::size_t slash = target.find('/');
    if (slash == std::string_view::npos)
        return {}; // its own folder first, then a library beside src/ (the model library's entry points)
    const std::string_view targetFolder = target.substr(0, slash);
    if (targetFolder == "api")
        return {};
    const int from = LayerOf(folder);
    const int to = LayerOf(targetFolder);
    if (from < 0)
        return "folder of src/ not in the layer list";
    if (to < 0)
        return "included folder not in the layer list";
    if (to > from)
        return "includes from a layer above";
    return {};
}

TEST(FolderLayers, RuleSeesUpwardAndUnknownIncludes) {
    struct Case {
        std::string_view folder, target;
        bool fault;
    };
    const Case cases[] = {
        {"Drawing", "Commands/TextFormat.hpp", true},
        {"LightSources", "Commands/AddIesDialog.hpp", true},
        {"AddOn", "LibraryParts/LibraryFolder.hpp", true},
        {"Photometry", "LibraryParts/RgbaImage.hpp", true},
        {"Documentation", "Diagnostics/TestLayer.hpp", true},
        {"Commands", "Drawing/ZoneResults2D.hpp", false},
        {"Diagnostics", "Catalog/Json.hpp", false},
        {"Analysis", "Analysis/Isolines.hpp", false},
        {"AddOn", "api/DG.hpp", false},
        {"Commands", "../Drawing/X.hpp", true},
        {"Commands", "TextFormat.hpp", false},
        {"Tools", "AddOn/Log.hpp", true},
        {"Commands", "Tools/X.hpp", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!LayerFault(c.folder, c.target).empty(), c.fault) << c.folder << " -> " << c.target;
}

TEST(FolderLayers, EverySourceIncludesOnlyDownward) {
    const fs::path src = fs::path(SOLVANE_SOURCE_DIR) / "src";
    ASSERT_TRUE(fs::is_directory(src));
    std::size_t checked = 0;
    std::vector<std::string> faults;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path path = entry.path();
        if (path.extension() != ".cpp" && path.extension() != ".hpp" && path.extension() != ".h")
            continue;
        const fs::path relative = path.lexically_relative(src);
        const std::string folder = relative.begin()->string();
        std::ifstream in(path);
        ASSERT_TRUE(in) << path;
        for (const Include& include : StructureTest::Includes(relative.generic_string(), in)) {
            if (!include.quoted)
                continue;
            ++checked;
            if (const std::string fault = LayerFault(folder, include.target); !fault.empty())
                faults.push_back(include.file + ":" + std::to_string(include.line) + " \"" + include.target +
                                 "\": " + fault);
        }
    }
    EXPECT_GT(checked, 500u); // the walk really read the sources
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
}

} // namespace
