#include "Simulation/ToolInvocation.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Simulation/TestFolder.hpp"

using namespace Kandelor;
using namespace Kandelor::Simulation;
using SimulationTest::TestFolder;

TEST(ToolInvocation, LineHelpers) {
    EXPECT_EQ(FirstLine(""), "");
    EXPECT_EQ(FirstLine("sem fim"), "sem fim");
    EXPECT_EQ(FirstLine("\nsegunda"), "");
    EXPECT_EQ(FirstLine("um\r\ndois"), "um");
    EXPECT_EQ(NonEmptyLines("a\r\n\r\nb"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(WidenAscii("-ab"), L"-ab");
}

TEST(ToolInvocation, AutomaticProcessCount) {
    struct Case {
        std::uint64_t points;
        std::int32_t threads;
        std::int32_t expected;
    };
    const Case cases[] = {{100000, 128, 64}, {1000, 4, 2}, {149, 32, 1}, {0, 16, 1},
                          {5000, 0, 1},      {1000, 8, 6}, {200, 8, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(AutomaticProcessCount(c.points, c.threads), c.expected) << c.points << " / " << c.threads;

    // The engine's cost scales the work per point: a small direct-light run stays in one process.
    struct Costed {
        std::uint64_t points;
        double cost;
        std::int32_t expected;
    };
    const Costed costed[] = {{3111, 0.02, 1},   {3111, 1.0, 6},          {3111, 2.8, 6}, {500, 2.8, 6},
                             {100000, 0.02, 6}, {3111, std::nan(""), 6}, {3111, -1.0, 1}};
    for (const Costed& c : costed)
        EXPECT_EQ(AutomaticProcessCount(c.points, 8, c.cost), c.expected) << c.points << " at " << c.cost;
    EXPECT_TRUE(DirectLightOnly({"-h", "-ab", "0", "scene.oct"}));
    EXPECT_FALSE(DirectLightOnly({"-h", "-ab", "2", "scene.oct"}));
    EXPECT_FALSE(DirectLightOnly({"-h", "scene.oct"}));
}

TEST(ToolInvocation, RtraceArgumentLists) {
    EXPECT_EQ(WithFlushEveryRay({"-ab", "2", "scene.oct"}),
              (std::vector<std::string>{"-ab", "2", "-x", "1", "scene.oct"}));
    SimulationOptions options;
    options.quality = 5;
    EXPECT_EQ(WithAmbientFile(Radiance::RtraceOptions(options), "ambient_2.amb"),
              (std::vector<std::string>{"-h", "-I+", "-dj", "0", "-lr", "8", "-dt", "0", "-dc", "1", "-ds", "0.1", "-x",
                                        "1", "-af", "ambient_2.amb", "scene.oct"}));
    options.useEngineSettings = true;
    EXPECT_EQ(Radiance::RtraceOptions(options).size(), 25u);
    EXPECT_EQ(Radiance::RtraceOptions(options).back(), "scene.oct");
}

TEST(ToolInvocation, RunToolErrorTexts) {
    TestFolder f;
    f.Script("bin/quiet", "exit 2");
    f.Script("bin/noisy", "printf 'linha um\\nlinha dois\\n' >&2; exit 7");
    f.Script("bin/ok", "cat");
    f.Write("in.txt", "dados\n");
    SimulationResult result;
    const std::function<bool()> never = [] { return false; };
    const ToolContext context{f.path / "bin", f.path, "", never, result};
    std::string error = "antes";
    EXPECT_TRUE(RunTool(context, "ok", {}, f.path / "in.txt", f.path / "out.txt", error));
    EXPECT_EQ(error, "antes");
    EXPECT_EQ(f.Read("out.txt"), "dados\n");
    EXPECT_FALSE(RunTool(context, "quiet", {}, {}, {}, error));
    EXPECT_EQ(error, "quiet terminou com erro 2");
    EXPECT_FALSE(RunTool(context, "noisy", {}, {}, {}, error));
    EXPECT_EQ(error, "noisy terminou com erro 7: linha um");
    EXPECT_FALSE(RunTool(context, "ausente", {}, {}, {}, error));
    EXPECT_EQ(error, "ausente: o programa nao pode ser iniciado");
    EXPECT_FALSE(RunTool(context, "ok", {}, f.path / "nao-existe.txt", {}, error));
    EXPECT_EQ(error, "ok: nao foi possivel abrir o arquivo de entrada ou de saida");
    EXPECT_FALSE(result.cancelled);

    f.Script("bin/slow", "exec sleep infinity");
    const std::function<bool()> always = [] { return true; };
    const ToolContext cancelling{f.path / "bin", f.path, "", always, result};
    EXPECT_FALSE(RunTool(cancelling, "slow", {}, {}, {}, error));
    EXPECT_EQ(error, "calculo cancelado");
    EXPECT_TRUE(result.cancelled);
}

TEST(ToolInvocation, TextFilesAreRawBytesAndNeverFollowLinks) {
    TestFolder f;
    const std::string bytes = "a\r\nb\n\0c"
                              "\xff";
    ASSERT_TRUE(WriteTextFile(f.path / "t.txt", bytes));
    std::string back = "x";
    ASSERT_TRUE(ReadTextFile(f.path / "t.txt", back));
    EXPECT_EQ(back, bytes);
    ASSERT_TRUE(WriteTextFile(f.path / "t.txt", ""));
    ASSERT_TRUE(ReadTextFile(f.path / "t.txt", back));
    EXPECT_EQ(back, "");

    back = "inalterado";
    EXPECT_FALSE(ReadTextFile(f.path / "nao-existe.txt", back));
    EXPECT_EQ(back, "inalterado");

    f.Write("alvo.txt", "original");
    std::filesystem::create_symlink(f.path / "alvo.txt", f.path / "link.rad");
    EXPECT_FALSE(WriteTextFile(f.path / "link.rad", "novo"));
    EXPECT_EQ(f.Read("alvo.txt"), "original");
    EXPECT_FALSE(ReadTextFile(f.path / "link.rad", back));
    ASSERT_EQ(::mkfifo((f.path / "saida.txt").c_str(), 0600), 0);
    EXPECT_FALSE(ReadTextFile(f.path / "saida.txt", back));
    EXPECT_FALSE(WriteTextFile(f.path / "saida.txt", "novo"));
    EXPECT_EQ(back, "inalterado");
    EXPECT_FALSE(WriteTextFile(f.path / "sem-pasta" / "x.txt", "novo"));
}
