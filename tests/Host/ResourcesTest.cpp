#include "api/Resources.hpp"
#include "dg/PanelState.hpp"
#include "project/Json.hpp"
#include "project/ResourceModule.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(Resources, MenusHaveLightAndDarkCopiesThatDifferOnlyInIcons) {
    const Host::ResourceModule& m = Host::TheResourceModule();
    ASSERT_TRUE(m.loaded) << m.error;
    GSResModule module = HostGetOwnResourceModule();
    const std::regex item(R"(^(.+) \^E3 \^ES \^EE \^EI \^ED \^ET \^(\d+)$)");
    for (std::int32_t id = 32530; id <= 32536; ++id) {
        std::int32_t count = RSGetStringCount(id, module);
        ASSERT_GE(count, 3) << id;
        EXPECT_EQ(RSGetStringCount(id + 1000, module), count) << id;
        GS::UniString light, dark;
        ASSERT_TRUE(RSGetIndString(&light, id, 1, module));
        EXPECT_EQ(light.ToCStr(), "Solvane");
        for (std::int32_t i = 2; i <= count; ++i) {
            ASSERT_TRUE(RSGetIndString(&light, id, i, module));
            ASSERT_TRUE(RSGetIndString(&dark, id + 1000, i, module));
            if (i == 2) {
                EXPECT_EQ(light, dark);
                continue;
            }
            std::smatch a, b;
            std::string l = light.ToCStr(), d = dark.ToCStr();
            ASSERT_TRUE(std::regex_match(l, a, item)) << l;
            ASSERT_TRUE(std::regex_match(d, b, item)) << d;
            EXPECT_EQ(a[1], b[1]);
            EXPECT_EQ(std::stoi(b[2]), std::stoi(a[2]) + 100);
            EXPECT_TRUE(RSHasIcon(std::int16_t(std::stoi(a[2])), module)) << l;
            EXPECT_TRUE(RSHasIcon(std::int16_t(std::stoi(b[2])), module)) << d;
        }
    }
    GS::UniString missing;
    EXPECT_FALSE(RSGetIndString(&missing, 32000, 3, module));
    EXPECT_FALSE(RSGetIndString(&missing, 31999, 1, module));
}

TEST(Resources, EveryDialogPassesTheResourceChecks) {
    const Host::ResourceModule& m = Host::TheResourceModule();
    ASSERT_TRUE(m.loaded) << m.error;
    ASSERT_FALSE(m.dialogs.empty());
    for (const auto& [id, dialog] : m.dialogs) {
        EXPECT_EQ(Host::CheckDialogResource(dialog), "") << id;
        for (const auto& item : dialog["items"].AsArray()) {
            if (item.Has("icon")) {
                EXPECT_TRUE(m.icons.contains(std::int32_t(item["icon"].AsInt()))) << id;
            }
            // A button opens a modal dialog of the add-on's own.
            if (item.Has("opens")) {
                const auto opened = m.dialogs.find(std::int32_t(item["opens"].AsInt()));
                ASSERT_NE(opened, m.dialogs.end()) << id;
                EXPECT_EQ(opened->second["kind"].AsString(), "modal") << id;
            }
        }
    }
}

TEST(Resources, HeaderIconRuleIsChecked) {
    auto dialog = [](Host::Value last) {
        Host::Value d = Host::Value::MakeObject();
        d["kind"] = "modal";
        Host::Value button = Host::Value::MakeObject();
        button["type"] = "button";
        button["rect"] = Host::Value::Array{10, 10, 80, 24};
        d["items"] = Host::Value::Array{button, last};
        return d;
    };
    Host::Value header = Host::Value::MakeObject();
    header["type"] = "icon";
    header["icon"] = 10202;
    header["rect"] = Host::Value::Array{4, 2, 140, 30};
    EXPECT_EQ(Host::CheckDialogResource(dialog(header)), "");
    Host::Value moved = header;
    moved["rect"] = Host::Value::Array{4, 3, 140, 30};
    EXPECT_NE(Host::CheckDialogResource(dialog(moved)), "");
    Host::Value dark = header;
    dark["icon"] = 10203;
    EXPECT_NE(Host::CheckDialogResource(dialog(dark)), "");
}

// What a resource notes for the answers files must make sense for the item it is on.
TEST(Resources, ItemNotesAreChecked) {
    const struct {
        const char* items;
        bool passes;
    } cases[] = {
        {R"([{"type": "popUp", "rows": ["a", "b"]}, {"type": "checkBox"}, {"type": "realEdit", "shownWhenChecked": 2},
             {"type": "button", "opens": 32650}])",
         true},
        {R"([{"type": "listBox", "rows": ["a"]}])", false},
        {R"([{"type": "popUp", "rows": []}])", false},
        {R"([{"type": "popUp", "rows": ["a", 2]}])", false},
        {R"([{"type": "popUp", "rows": ["a", ""]}])", false},
        {R"([{"type": "textEdit"}, {"type": "realEdit", "shownWhenChecked": 1}])", false},
        {R"([{"type": "realEdit", "shownWhenChecked": 5}])", false},
        {R"([{"type": "checkBox", "opens": 32650}])", false},
        {R"([{"type": "button", "opens": "32650"}])", false},
    };
    for (const auto& c : cases) {
        std::string text = c.items;
        for (std::size_t at = text.find("{\"type\""); at != std::string::npos; at = text.find("{\"type\"", at + 1))
            text.insert(at + 1, "\"rect\": [10, 10, 80, 24], ");
        Host::Value items;
        std::string error;
        ASSERT_TRUE(Host::Json::Read(text, items, error)) << error;
        Host::Value d = Host::Value::MakeObject();
        d["kind"] = "palette";
        d["items"] = items;
        EXPECT_EQ(Host::CheckDialogResource(d).empty(), c.passes) << c.items << " " << Host::CheckDialogResource(d);
    }
}

} // namespace
