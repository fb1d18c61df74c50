#include "Analysis/RequirementRows.hpp"

#include <gtest/gtest.h>

using namespace Kandelor::Simulation;

namespace {

GridStatistics Stats(double mean, double uniformity, std::uint64_t count = 25) {
    GridStatistics statistics;
    statistics.count = count;
    statistics.mean = mean;
    statistics.uniformity = uniformity;
    return statistics;
}

ZoneVerification Office() {
    ZoneVerification v;
    v.task = ZoneTask{"s22.2", 500, 0.7, 0};
    v.taskArea = Stats(520, 0.72);
    return v;
}

const RequirementRow* Find(const std::vector<RequirementRow>& rows, const std::string& label) {
    for (const RequirementRow& row : rows) {
        if (row.label == label) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

TEST(RequirementRows, Rounding) {
    EXPECT_EQ(RoundToDecimals(0.125, 2), 0.13);
    EXPECT_EQ(RoundToDecimals(-2.5, 0), -3);
    EXPECT_EQ(FormatRequirementNumber(-0.2, 0), "0");
    EXPECT_EQ(FormatRequirementNumber(-0.001, 2), "-0,00");
    EXPECT_EQ(FormatRequirementNumber(0.6, 2), "0,60");
    EXPECT_EQ(FormatRequirementNumber(299.6, 0), "300");
    for (auto [em, expected] :
         {std::pair{750.0, 500.0}, {500.0, 300.0}, {300.0, 200.0}, {200.0, 200.0}, {150.0, 150.0}}) {
        EXPECT_EQ(SurroundingIlluminance(em), expected) << em;
    }
    EXPECT_EQ(ScreenLuminanceLimit(1), 1000);
    EXPECT_EQ(ScreenLuminanceLimit(2), 1000);
    EXPECT_EQ(ScreenLuminanceLimit(3), 200);
    EXPECT_EQ(ScreenLuminanceLimit(0), 0);
    EXPECT_EQ(WordsOfText("Para trabalho com VDT, ver 4.10."),
              (std::set<std::string>{"para", "trabalho", "com", "vdt", "ver", "4", "10"}));
    EXPECT_EQ(WordsOfText("Iluminância"), (std::set<std::string>{"ilumin", "ncia"}));
}

TEST(RequirementRows, TableOfVerifications) {
    struct Case {
        const char* name;
        void (*change)(ZoneVerification&);
        const char* label;
        const char* achieved;
        const char* required;
        bool met;
        bool hasData;
    };
    const Case cases[] = {
        {"Em just below",
         [](ZoneVerification& v) {
             v.task.requiredEm = 300;
             v.taskArea.mean = 299.4;
         },
         "Iluminância Em", "299 lx", "≥ 300 lx", false, true},
        {"Em rounds up",
         [](ZoneVerification& v) {
             v.task.requiredEm = 300;
             v.taskArea.mean = 299.6;
         },
         "Iluminância Em", "300 lx", "≥ 300 lx", true, true},
        {"U0 rounds up", [](ZoneVerification& v) { v.taskArea.uniformity = 0.696; }, "Uniformidade U0", "0,70",
         "≥ 0,70", true, true},
        {"U0 rounds down", [](ZoneVerification& v) { v.taskArea.uniformity = 0.694; }, "Uniformidade U0", "0,69",
         "≥ 0,70", false, true},
        {"surroundings",
         [](ZoneVerification& v) {
             v.task.requiredEm = 750;
             v.surroundings = Stats(480, 0.4);
         },
         "Entorno imediato Em", "480 lx", "≥ 500 lx", false, true},
        {"surroundings U0", [](ZoneVerification& v) { v.surroundings = Stats(480, 0.5); }, "Entorno imediato U0",
         "0,50", "≥ 0,50", true, true},
        {"UGR 19.04",
         [](ZoneVerification& v) {
             v.ugrComputed = true;
             v.ugr = 19.04;
             v.ugrLimit = 19;
         },
         "Ofuscamento UGR", "19,0", "≤ 19", true, true},
        {"UGR 19.06",
         [](ZoneVerification& v) {
             v.ugrComputed = true;
             v.ugr = 19.06;
             v.ugrLimit = 19;
         },
         "Ofuscamento UGR", "19,1", "≤ 19", false, true},
        {"UGR below 10",
         [](ZoneVerification& v) {
             v.ugrComputed = true;
             v.ugr = 7;
             v.ugrLimit = 19;
         },
         "Ofuscamento UGR", "< 10", "≤ 19", true, true},
        {"UGR missing", [](ZoneVerification& v) { v.ugrLimit = 19; }, "Ofuscamento UGR", "-", "≤ 19", false, false},
        {"Ra partly known",
         [](ZoneVerification& v) {
             v.luminaireCount = 3;
             v.raKnownCount = 2;
             v.minimumRa = 80;
         },
         "Reprodução Ra (IRC)", "80*", "≥ 80", true, true},
        {"Ra unknown", [](ZoneVerification& v) { v.luminaireCount = 3; }, "Reprodução Ra (IRC)", "-", "≥ 80", false,
         false},
        {"screens automatic",
         [](ZoneVerification& v) {
             v.task.screenClass = -1;
             v.luminaireCount = 1;
             v.luminanceKnownCount = 1;
             v.maximumLuminance = 1000.4;
         },
         "Luminância (telas)", "1000 cd/m²", "≤ 1000 cd/m²", true, true},
        {"screens class III",
         [](ZoneVerification& v) {
             v.task.screenClass = 3;
             v.luminaireCount = 1;
             v.luminanceKnownCount = 1;
             v.maximumLuminance = 250;
         },
         "Luminância (telas)", "250 cd/m²", "≤ 200 cd/m²", false, true},
        {"screens unknown",
         [](ZoneVerification& v) {
             v.task.screenClass = 1;
             v.luminaireCount = 2;
         },
         "Luminância (telas)", "-", "≤ 1000 cd/m²", false, false},
        {"ceiling 0.6", [](ZoneVerification& v) { v.ceilingReflectance = 0.6; }, "Refletância teto", "0,60",
         "0,60 a 0,90", true, true},
        {"ceiling 0.58", [](ZoneVerification& v) { v.ceilingReflectance = 0.58; }, "Refletância teto", "0,58",
         "0,60 a 0,90", false, true},
        {"walls", [](ZoneVerification& v) { v.wallReflectance = 0.85; }, "Refletância paredes", "0,85", "0,30 a 0,80",
         false, true},
        {"floor", [](ZoneVerification& v) { v.floorReflectance = 0.2; }, "Refletância piso", "0,20", "0,10 a 0,50",
         true, true},
        {"maintenance", [](ZoneVerification& v) { v.maintenanceFactor = 0.65; }, "Fator de manutenção", "0,65",
         "≥ 0,70", false, true},
    };
    for (const Case& c : cases) {
        ZoneVerification v = Office();
        c.change(v);
        const std::vector<RequirementRow> rows = BuildRequirementRows(v);
        const RequirementRow* row = Find(rows, c.label);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->achieved, c.achieved) << c.name;
        EXPECT_EQ(row->required, c.required) << c.name;
        EXPECT_EQ(row->met, c.met) << c.name;
        EXPECT_EQ(row->hasData, c.hasData) << c.name;
    }
}

TEST(RequirementRows, RowsOnlyWhenTheyApply) {
    ZoneVerification v = Office();
    std::vector<RequirementRow> rows = BuildRequirementRows(v);
    ASSERT_EQ(rows.size(), 2u) << "Em and U0 only";
    EXPECT_EQ(rows[0].label, "Iluminância Em");
    EXPECT_EQ(rows[1].label, "Uniformidade U0");

    v.task.screenClass = 0;
    v.luminaireCount = 1;
    v.ugrComputed = true;
    v.ugr = 25;
    v.ugrLimit = 0;
    v.ceilingReflectance = 0.7;
    v.wallReflectance = 0.5;
    v.floorReflectance = 0.2;
    v.maintenanceFactor = 0.8;
    rows = BuildRequirementRows(v);
    std::vector<std::string> labels;
    for (const RequirementRow& row : rows) {
        labels.push_back(row.label);
    }
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Iluminância Em", "Uniformidade U0", "Reprodução Ra (IRC)", "Refletância teto",
                                        "Refletância paredes", "Refletância piso", "Fator de manutenção"}))
        << "no UGR row without a limit, no screen row for class 0";
    EXPECT_EQ(rows[3].group, 1);

    ZoneVerification unknown = Office();
    unknown.task.activity = "s99.1";
    EXPECT_TRUE(BuildRequirementRows(unknown).empty());
    ZoneVerification noPoints = Office();
    noPoints.taskArea.count = 0;
    EXPECT_TRUE(BuildRequirementRows(noPoints).empty());
    ZoneVerification noActivity = Office();
    noActivity.task.activity.clear();
    EXPECT_TRUE(BuildRequirementRows(noActivity).empty());
}

TEST(RequirementRows, Verdict) {
    EXPECT_TRUE(AllRequirementsMet({}));
    ZoneVerification v = Office();
    v.luminaireCount = 2;      // Ra unknown: a row without data
    v.maintenanceFactor = 0.5; // unmet recommendation
    const std::vector<RequirementRow> rows = BuildRequirementRows(v);
    EXPECT_TRUE(AllRequirementsMet(rows));
    v.taskArea.mean = 400;
    EXPECT_FALSE(AllRequirementsMet(BuildRequirementRows(v)));

    ZoneVerification missingUgr = Office();
    missingUgr.ugrLimit = 19;
    const std::vector<RequirementRow> ugrRows = BuildRequirementRows(missingUgr);
    const RequirementRow* ugr = Find(ugrRows, "Ofuscamento UGR");
    ASSERT_NE(ugr, nullptr);
    EXPECT_FALSE(ugr->met);
    EXPECT_FALSE(ugr->hasData) << "shown as without data, never as met";
    EXPECT_FALSE(AllRequirementsMet(ugrRows)) << "an unknown UGR against a limit keeps the Zone from reading as met";

    // Table of verdicts: which rows without data leave the result alone and which keep it from being met.
    struct VerdictCase {
        const char* name;
        void (*change)(ZoneVerification&);
        bool met;
    };
    const VerdictCase verdicts[] = {
        {"all met", [](ZoneVerification&) {}, true},
        {"Ra unknown", [](ZoneVerification& z) { z.luminaireCount = 2; }, true},
        {"screen luminance unknown",
         [](ZoneVerification& z) {
             z.task.screenClass = 1;
             z.luminaireCount = 2;
             z.raKnownCount = 2;
             z.minimumRa = 80;
         },
         true},
        {"UGR unknown against a limit", [](ZoneVerification& z) { z.ugrLimit = 19; }, false},
        {"UGR unknown, no limit", [](ZoneVerification& z) { z.ugrLimit = 0; }, true},
        {"UGR known and met",
         [](ZoneVerification& z) {
             z.ugrLimit = 19;
             z.ugrComputed = true;
             z.ugr = 18.2;
         },
         true},
    };
    for (const VerdictCase& c : verdicts) {
        ZoneVerification z = Office();
        c.change(z);
        EXPECT_EQ(AllRequirementsMet(BuildRequirementRows(z)), c.met) << c.name;
    }
}
