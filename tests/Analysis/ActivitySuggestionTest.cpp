#include "Analysis/ActivitySuggestion.hpp"
#include "Analysis/StandardActivities.hpp"

#include <gtest/gtest.h>

using namespace Kandelor::Simulation;

TEST(ActivitySuggestion, FromZoneNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"Sala de Reunião", "s22.5"},
        {"RECEPÇÃO", "s22.6"},
        {"Banheiro Social", "s1.9"},
        {"WC 02", "s1.9"},
        {"Circulação", "s1.3"},
        {"Escritório de desenho", "s22.3"},
        {"Salão de festas", "s10.1"},
        {"Escadaria", "s1.4"},
        {"Berçário", "s28.2"},
        {"Recepção do hotel", "s22.6"},
        {"Dormitório 1", ""},
        {"Sala", ""},
        {"", ""},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(SuggestActivityForZoneName(name), expected) << name;
    }
    ASSERT_EQ(ActivityNameKeywords().size(), 52u);
    for (const ActivityNameKeyword& keyword : ActivityNameKeywords()) {
        EXPECT_NE(FindStandardActivity(keyword.sectionId), nullptr) << keyword.fragment;
    }
}

TEST(ActivitySuggestion, FoldAccents) {
    EXPECT_EQ(FoldAccents("Ã"), "a");
    EXPECT_EQ(FoldAccents("ÇÑß×÷ÿ"), "cns*/y");
    EXPECT_EQ(FoldAccents("1ª"), "1ª") << "a two-byte character not led by 0xC3 passes";
    EXPECT_EQ(FoldAccents(std::string("A\xC3")), std::string("a\xC3")) << "a lone lead byte at the end passes";
}
