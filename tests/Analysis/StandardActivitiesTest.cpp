#include "Analysis/StandardActivities.hpp"
#include "Analysis/RequirementRows.hpp"
#include "Analysis/ZoneTasks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

using namespace Kandelor::Simulation;

TEST(StandardActivityTable, Invariants) {
    const auto& table = StandardActivityTable();
    const auto& categories = StandardCategories();
    ASSERT_EQ(table.size(), 259u);
    ASSERT_EQ(categories.size(), 31u);

    const std::map<int, int> expectedRows{{1, 16}, {2, 4},  {3, 2},   {4, 4},   {5, 8},   {6, 8},   {7, 11}, {8, 9},
                                          {9, 11}, {10, 1}, {11, 4},  {12, 4},  {13, 9},  {14, 16}, {15, 3}, {16, 5},
                                          {17, 5}, {18, 9}, {19, 12}, {20, 5},  {21, 8},  {22, 7},  {23, 4}, {24, 7},
                                          {25, 4}, {26, 3}, {27, 5},  {28, 20}, {29, 37}, {30, 16}, {31, 2}};
    std::map<int, int> rows;
    std::set<std::string> ids;
    int emptyNotes = 0;
    int previousTable = 0;
    int rowInTable = 0;
    for (const StandardActivity& row : table) {
        ASSERT_GE(row.tableNumber, 1);
        ASSERT_LE(row.tableNumber, 31);
        EXPECT_GE(row.tableNumber, previousTable) << "categories in number order";
        rowInTable = row.tableNumber == previousTable ? rowInTable + 1 : 1;
        previousTable = row.tableNumber;
        EXPECT_EQ(std::string(row.sectionId), "s" + std::to_string(row.tableNumber) + "." + std::to_string(rowInTable));
        EXPECT_TRUE(ids.insert(row.sectionId).second) << row.sectionId;
        EXPECT_STREQ(row.category, categories[row.tableNumber - 1].name);
        EXPECT_EQ(row.requiredU0, 0.7);
        EXPECT_GT(row.requiredEm, 0.0);
        EXPECT_NE(std::string(row.task), "");
        ++rows[row.tableNumber];
        emptyNotes += std::string(row.note).empty() ? 1 : 0;
    }
    EXPECT_EQ(rows, expectedRows);
    EXPECT_EQ(emptyNotes, 152);
    for (std::size_t k = 0; k < categories.size(); ++k) {
        EXPECT_EQ(categories[k].number, static_cast<int>(k + 1));
    }
    EXPECT_STREQ(categories[21].name, "Escritórios");
}

TEST(StandardActivityTable, EveryRowHoldsTheStandardsValues) {
    // Em / UGRL / Ra of each category's rows in id order, as the standard's table gives them (UGRL 0: no limit).
    const std::pair<int, const char*> categories[] = {
        {1, "100/22/60; 200/22/80; 100/28/40; 150/25/40; 150/25/40; 200/22/80; 100/22/80; 300/22/80; 200/25/80; "
            "500/19/80; 500/16/90; 200/25/60; 500/19/80; 100/25/60; 300/25/60; 150/22/60"},
        {2, "200/25/80; 50/28/40; 200/25/80; 200/25/80"},
        {3, "300/22/80; 500/22/80"},
        {4, "50/28/20; 200/28/40; 300/25/80; 300/25/80"},
        {5, "50/28/20; 300/25/80; 300/25/80; 750/19/80; 500/19/80; 750/16/80; 1000/16/90; 1500/16/90"},
        {6, "50/0/20; 150/28/40; 300/25/80; 500/19/80; 500/22/80; 500/22/80; 1000/16/90; 750/19/80"},
        {7, "300/25/80; 300/25/80; 500/22/80; 750/19/80; 300/25/80; 300/25/80; 300/25/80; 500/22/80; 750/19/80; "
            "1000/16/80; 1500/16/80"},
        {8, "200/25/80; 300/25/80; 500/25/80; 300/25/80; 500/22/80; 500/22/80; 500/22/80; 500/19/80; 1000/16/90"},
        {9, "50/28/20; 100/25/40; 200/25/80; 200/25/80; 200/25/80; 200/25/80; 200/25/80; 200/25/80; 300/25/80; "
            "300/25/80; 500/22/80"},
        {10, "500/19/90"},
        {11, "1500/16/90; 1000/16/90; 1500/16/80; 500/19/80"},
        {12, "300/25/80; 300/25/80; 300/25/80; 750/19/80"},
        {13, "200/25/40; 300/25/80; 500/22/80; 500/22/90; 500/22/80; 1000/19/80; 1000/16/90; 500/22/80; 500/22/80"},
        {14, "200/25/60; 300/25/60; 300/22/60; 500/19/60; 750/19/60; 300/25/60; 200/25/60; 300/22/60; 750/19/60; "
             "200/25/80; 300/25/80; 500/22/80; 750/19/80; 300/25/80; 750/25/80; 1000/19/80"},
        {15, "200/25/80; 300/25/80; 500/22/60"},
        {16, "50/28/20; 100/28/40; 200/25/80; 200/25/60; 500/16/80"},
        {17, "500/19/80; 500/19/80; 1000/19/80; 1500/16/90; 2000/16/80"},
        {18, "50/28/20; 150/28/40; 200/25/80; 50/28/20; 200/25/20; 300/25/40; 300/22/80; 500/22/80; 50/28/20"},
        {19, "200/25/60; 300/22/80; 500/22/80; 750/22/90; 750/22/90; 500/22/80; 100/28/60; 500/25/80; 1000/19/80; "
             "1000/16/90; 1500/19/90; 500/22/80"},
        {20, "500/22/80; 750/22/80; 1000/16/90; 1000/19/80; 1000/19/80"},
        {21, "50/28/40; 150/28/40; 300/25/60; 300/25/80; 750/22/80; 500/19/80; 750/22/90; 1000/19/90"},
        {22, "300/19/80; 500/19/80; 750/16/80; 500/19/80; 500/19/80; 300/22/80; 200/25/80"},
        {23, "300/22/80; 500/22/80; 500/19/80; 500/19/80"},
        {24, "300/22/80; 500/22/80; 200/22/80; 200/22/80; 300/22/80; 500/19/80; 100/25/80"},
        {25, "200/22/80; 300/22/80; 300/22/80; 300/19/80"},
        {26, "200/19/80; 500/19/80; 500/19/80"},
        {27, "300/25/40; 75/25/40; 75/25/40; 75/28/40; 300/19/80"},
        {28, "300/19/80; 300/19/80; 300/19/80; 300/19/80; 500/19/80; 500/19/80; 500/19/80; 500/19/80; 500/19/80; "
             "750/19/90; 750/16/80; 500/19/80; 500/19/80; 300/19/80; 500/19/80; 300/19/80; 500/22/80; 200/22/80; "
             "300/22/80; 300/22/80"},
        {29,
         "200/22/80; 200/22/80; 50/22/80; 200/22/80; 500/19/80; 300/19/80; 100/19/80; 300/19/80; 300/19/80; "
         "1000/19/90; 5/19/80; 200/22/80; 500/19/90; 1000/0/90; 500/16/90; 50/19/80; 500/19/80; 500/19/90; 300/19/80; "
         "500/19/80; 300/19/80; 300/19/80; 500/19/90; 1000/19/90; 100/19/90; 300/19/90; 1000/19/90; 20/19/90; "
         "500/19/90; 1000/0/90; 5000/0/90; 5000/0/90; 1000/19/90; 300/22/80; 300/22/80; 500/19/90; 5000/0/90"},
        {30, "200/22/80; 150/22/80; 500/19/80; 500/19/80; 200/22/80; 200/22/80; 300/19/80; 500/16/80; 500/16/80; "
             "500/22/80; 500/22/88; 500/22/80; 50/28/40; 200/28/40; 300/19/80; 200/22/80"},
        {31, "100/25/80; 300/22/80"},
    };
    std::map<int, std::string> actual;
    for (const StandardActivity& row : StandardActivityTable()) {
        std::string& text = actual[row.tableNumber];
        if (!text.empty()) {
            text += "; ";
        }
        text += std::to_string(static_cast<int>(row.requiredEm)) + "/" + std::to_string(row.ugrLimit) + "/" +
                std::to_string(row.requiredRa);
        EXPECT_EQ(row.requiredEm, std::floor(row.requiredEm)) << row.sectionId;
    }
    ASSERT_EQ(actual.size(), std::size(categories));
    for (const auto& [number, values] : categories) {
        EXPECT_EQ(actual[number], values) << "category " << number;
    }
}

TEST(StandardActivityTable, QuotedRowsAndTellingValues) {
    const StandardActivity* hall = FindStandardActivity("s1.1");
    ASSERT_NE(hall, nullptr);
    EXPECT_STREQ(hall->task, "Saguão de entrada");
    EXPECT_EQ(hall->requiredEm, 100);
    EXPECT_EQ(hall->ugrLimit, 22);
    EXPECT_EQ(hall->requiredRa, 60);
    EXPECT_STREQ(hall->note, "");

    const StandardActivity* office = FindStandardActivity("s22.2");
    ASSERT_NE(office, nullptr);
    EXPECT_STREQ(office->task, "Escrever, teclar, ler, processar dados");
    EXPECT_EQ(office->requiredEm, 500);
    EXPECT_EQ(office->ugrLimit, 19);
    EXPECT_STREQ(office->note, "Para trabalho com VDT, ver 4.10.");

    EXPECT_STREQ(FindStandardActivity("s29.3")->note,
                 "Iluminância ao nível do piso. A NBR imprime UGRL 2 (erro tipográfico; o valor da ISO é 22).");
    EXPECT_EQ(FindStandardActivity("s29.3")->ugrLimit, 22);
    EXPECT_EQ(FindStandardActivity("s30.11")->requiredRa, 88);

    std::set<std::string> noLimit;
    double smallest = 1e9;
    double largest = 0;
    std::set<std::string> screenRows;
    for (const StandardActivity& row : StandardActivityTable()) {
        if (row.ugrLimit == 0) {
            noLimit.insert(row.sectionId);
        }
        smallest = std::min(smallest, row.requiredEm);
        largest = std::max(largest, row.requiredEm);
        if (EffectiveScreenClass(ZoneTask{row.sectionId, 0, 0.7, -1}) == 1) {
            screenRows.insert(row.sectionId);
        }
    }
    EXPECT_EQ(noLimit, (std::set<std::string>{"s6.1", "s29.14", "s29.30", "s29.31", "s29.32", "s29.37"}));
    EXPECT_EQ(smallest, 5);
    EXPECT_EQ(largest, 5000);
    EXPECT_EQ(screenRows, (std::set<std::string>{"s16.5", "s22.2", "s22.4", "s28.15", "s29.16", "s30.3", "s30.7",
                                                 "s30.8", "s30.9"}));
}

TEST(StandardActivityTable, LookupByKey) {
    ASSERT_EQ(LegacyActivityKeys().size(), 38u);
    for (const LegacyActivityKey& pair : LegacyActivityKeys()) {
        EXPECT_NE(FindStandardActivity(pair.key), nullptr) << pair.key;
        EXPECT_EQ(SectionForActivityKey(pair.key), pair.sectionId);
    }
    EXPECT_EQ(FindStandardActivity("escritorio"), FindStandardActivity("s22.2"));
    for (const char* key : {"Escritorio", " s22.2", "", "s31.3"}) {
        EXPECT_EQ(FindStandardActivity(key), nullptr) << key;
    }
    EXPECT_EQ(SectionForActivityKey("hall"), "s1.1");
    EXPECT_EQ(SectionForActivityKey("s1.1"), "s1.1");
    EXPECT_EQ(SectionForActivityKey("qualquer"), "qualquer");
    EXPECT_EQ(&StandardActivityTable(), &StandardActivityTable());
}

TEST(StandardActivityTable, Compliance) {
    struct Case {
        double mean;
        double uniformity;
        bool emMet;
        bool u0Met;
    };
    const Case cases[] = {{499.5, 0.696, true, true}, {499.49, 0.694, false, false}, {600, 0.7, true, true}};
    const ZoneTask task{"s22.2", 500, 0.7, -1};
    for (const Case& c : cases) {
        GridStatistics statistics;
        statistics.count = 10;
        statistics.mean = c.mean;
        statistics.uniformity = c.uniformity;
        const ComplianceResult result = CheckCompliance(statistics, task);
        EXPECT_TRUE(result.hasRequirement);
        EXPECT_EQ(result.emMet, c.emMet) << c.mean;
        EXPECT_EQ(result.u0Met, c.u0Met) << c.uniformity;
    }
    GridStatistics withPoints;
    withPoints.count = 3;
    EXPECT_FALSE(CheckCompliance(withPoints, ZoneTask{}).hasRequirement);
    EXPECT_FALSE(CheckCompliance(GridStatistics{}, task).hasRequirement);

    EXPECT_STREQ(ReferenceStandardName(1), "ISO/CIE 8995-1:2002");
    EXPECT_STREQ(ReferenceStandardName(0), "ABNT NBR ISO/CIE 8995-1:2013");
    EXPECT_STREQ(ReferenceStandardName(5), "ABNT NBR ISO/CIE 8995-1:2013");
}
