#include "Analysis/ZoneTasks.hpp"

#include <gtest/gtest.h>

using namespace Kandelor::Simulation;

TEST(ZoneTasks, MakeFromKey) {
    const ZoneTask hall = MakeZoneTask("hall");
    EXPECT_EQ(hall.activity, "s1.1");
    EXPECT_EQ(hall.requiredEm, 100);
    EXPECT_EQ(hall.requiredU0, 0.7);
    EXPECT_EQ(hall.screenClass, -1);
    const ZoneTask unknown = MakeZoneTask("xyz");
    EXPECT_EQ(unknown.activity, "xyz");
    EXPECT_EQ(unknown.requiredEm, 0);
    EXPECT_EQ(unknown.requiredU0, 0.7);
    const ZoneTask empty = MakeZoneTask("");
    EXPECT_EQ(empty.activity, "");
    EXPECT_EQ(empty.requiredEm, 0);
}

TEST(ZoneTasks, NumbersReadBackExactly) {
    EXPECT_EQ(FormatTaskNumber(500), "500");
    EXPECT_EQ(FormatTaskNumber(0.7), "0.7");
    EXPECT_EQ(FormatTaskNumber(1e22), "1e+22");
    EXPECT_EQ(FormatTaskNumber(-12.25), "-12.25");
    for (double value : {0.1 + 0.2, 1.0 / 3.0, 123456.789, 5e-324, 1e300}) {
        double back = 0;
        ASSERT_TRUE(ParseStrictNumber(FormatTaskNumber(value), back));
        EXPECT_EQ(back, value);
    }
    double value = 0;
    EXPECT_TRUE(ParseStrictNumber("  42", value));
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(ParseStrictNumber("+1.5", value));
    EXPECT_EQ(value, 1.5);
    for (const char* bad : {"", "0,7", "500 ", "abc", "inf", "nan", "1e999", "5x"}) {
        EXPECT_FALSE(ParseStrictNumber(bad, value)) << bad;
    }
}

TEST(ZoneTasks, WriteAndReadBothVersions) {
    EXPECT_EQ(WriteZoneTasksText({}, ReferenceStandard::Iso), "KandelorZoneTasks 2\nnorma\tiso\n");

    ZoneTaskMap tasks;
    tasks["{B-2}"] = ZoneTask{"s22.2", 500, 0.6, 3};
    tasks["{A-1}"] = ZoneTask{"", 0, 0.7, -1};
    tasks["{C-3}"] = ZoneTask{"bad\tactivity", 1, 1, 0};
    const std::string text = WriteZoneTasksText(tasks, ReferenceStandard::Nbr);
    EXPECT_EQ(text, "KandelorZoneTasks 2\nnorma\tnbr\n{A-1}\t\t0\t0.7\t-1\n{B-2}\ts22.2\t500\t0.6\t3\n");

    ZoneTaskMap back;
    ReferenceStandard standard = ReferenceStandard::Iso;
    ASSERT_TRUE(ReadZoneTasksText(text, back, &standard));
    EXPECT_EQ(standard, ReferenceStandard::Nbr);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back["{A-1}"].activity, "");
    EXPECT_EQ(back["{B-2}"].requiredU0, 0.6);
    EXPECT_EQ(back["{B-2}"].screenClass, 3);

    ASSERT_TRUE(ReadZoneTasksText("KandelorZoneTasks 1\n{Z}\tescritorio\t450\t0.65\n", back, &standard));
    EXPECT_EQ(standard, ReferenceStandard::Nbr);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back["{Z}"].activity, "s22.2");
    EXPECT_EQ(back["{Z}"].requiredEm, 450);
    EXPECT_EQ(back["{Z}"].requiredU0, 0.65);
    EXPECT_EQ(back["{Z}"].screenClass, -1);

    ASSERT_TRUE(ReadZoneTasksText("KandelorZoneTasks 2\nnorma\tiso\n{Z}\ts1.1\t1\t0.5\t0\n{Z}\ts1.2\t2\t0.5\t1\n", back,
                                  &standard));
    EXPECT_EQ(standard, ReferenceStandard::Iso);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back["{Z}"].activity, "s1.2") << "the later line wins";
}

TEST(ZoneTasks, ScreenClassField) {
    const std::pair<const char*, int> cases[] = {{"2", -1}, {"4", -1}, {"-5", -1}, {"3.9", 3}, {"0", 0}, {"1", 1}};
    for (const auto& [field, expected] : cases) {
        ZoneTaskMap tasks;
        ASSERT_TRUE(ReadZoneTasksText(
            std::string("KandelorZoneTasks 2\nnorma\tnbr\nk\ts1.1\t100\t0.7\t") + field + "\n", tasks, nullptr));
        EXPECT_EQ(tasks["k"].screenClass, expected) << field;
    }
}

TEST(ZoneTasks, UnreadableBlocks) {
    for (const char* text :
         {"", "KandelorZoneTasks 3\nnorma\tnbr\n", "KandelorZoneTasks 2\nnorma\tISO\n", "KandelorZoneTasks 2\n",
          "KandelorZoneTasks 2\r\nnorma\tnbr\r\n", "KandelorZoneTasks 2\nk\ts1.1\t100\t0.7\t0\n"}) {
        ZoneTaskMap tasks{{"old", ZoneTask{}}};
        ReferenceStandard standard = ReferenceStandard::Iso;
        EXPECT_FALSE(ReadZoneTasksText(text, tasks, &standard)) << text;
        EXPECT_TRUE(tasks.empty());
        EXPECT_EQ(standard, ReferenceStandard::Nbr);
    }
}

TEST(ZoneTasks, BadLinesAreSkippedAndReported) {
    const std::string text = "KandelorZoneTasks 2\nnorma\tiso\n"
                             "good1\ts1.1\t100\t0.7\t0\n"
                             "three\ts1.1\t100\n"
                             "comma\ts1.1\t100\t0,7\n"
                             "\ts1.1\t100\t0.7\n"
                             "good2\ts22.2\t500\t0.7\n";
    ZoneTaskMap tasks;
    ReferenceStandard standard = ReferenceStandard::Nbr;
    std::vector<std::string> skipped;
    EXPECT_TRUE(ReadZoneTasksText(text, tasks, &standard, &skipped));
    EXPECT_EQ(standard, ReferenceStandard::Iso);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks.count("good1"), 1u);
    EXPECT_EQ(tasks.count("good2"), 1u);
    ASSERT_EQ(skipped.size(), 3u);
    EXPECT_EQ(skipped[0], "atividades das Zonas: linha 4 ignorada (3 campos (esperados 4 ou 5))");
    EXPECT_EQ(skipped[1], "atividades das Zonas: linha 5 ignorada (U0 ilegivel)");
    EXPECT_EQ(skipped[2], "atividades das Zonas: linha 6 ignorada (chave da Zona vazia)");
}
