#include "Simulation/ProcessRunner.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Simulation/TestFolder.hpp"
#include "Support/EnvironmentGuard.hpp"
#include "Support/HolderPipe.hpp"
#include "api/PlatformProcess.hpp"

using namespace Kandelor::Radiance;
using SimulationTest::TestFolder;
using Clock = std::chrono::steady_clock;

namespace {

ProcessJob Job(std::filesystem::path program, std::filesystem::path output = {}, std::filesystem::path input = {}) {
    ProcessJob job;
    job.program = std::move(program);
    job.outputFile = std::move(output);
    job.inputFile = std::move(input);
    return job;
}

Platform::ChildJob Capture(const std::filesystem::path& program) {
    Platform::ChildJob job;
    job.program = program.string();
    return job;
}

} // namespace

TEST(ProcessRunner, RedirectsFilesAndReturnsErrorOutputByteForByte) {
    TestFolder f;
    f.Write("in.txt", "linha 1\nlinha 2\n");
    const auto prog = f.Script("child", "cat\nprintf 'primeira\\r\\nsegunda \\377\\n' >&2\nexit 3");
    const ProcessResult r = RunProcess({.program = prog,
                                        .arguments = {},
                                        .workingFolder = f.path,
                                        .inputFile = f.path / "in.txt",
                                        .outputFile = f.path / "out.txt",
                                        .rayPath = ""},
                                       nullptr);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.exitCode, 3u);
    EXPECT_EQ(r.errorText, "primeira\r\nsegunda \377\n");
    EXPECT_EQ(f.Read("out.txt"), "linha 1\nlinha 2\n");
}

TEST(ProcessRunner, ArgumentsReachTheChildUnchangedAndItRunsInItsFolder) {
    TestFolder f;
    std::filesystem::create_directories(f.path / "work dir");
    const auto prog = f.Script("child", "pwd\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done");
    const ProcessResult r = RunProcess({.program = prog,
                                        .arguments = {"a b", "", "$HOME", "*", "\"q\""},
                                        .workingFolder = f.path / "work dir",
                                        .inputFile = {},
                                        .outputFile = f.path / "out.txt",
                                        .rayPath = ""},
                                       nullptr);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(f.Read("out.txt"), (f.path / "work dir").string() + "\n[a b]\n[]\n[$HOME]\n[*]\n[\"q\"]\n");
}

TEST(ProcessRunner, RelativeProgramIsTheHostsNotTheWorkingFolders) {
    TestFolder f;
    f.Script("bin/child", "pwd");
    std::filesystem::create_directories(f.path / "work");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(f.path);
    const ProcessResult r = RunProcess({.program = "bin/child",
                                        .arguments = {},
                                        .workingFolder = f.path / "work",
                                        .inputFile = {},
                                        .outputFile = f.path / "out.txt",
                                        .rayPath = ""},
                                       nullptr);
    std::filesystem::current_path(before);
    ASSERT_TRUE(r.started) << r.errorText;
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(f.Read("out.txt"), (f.path / "work").string() + "\n");
}

TEST(ProcessRunner, StartFailures) {
    TestFolder f;
    f.Write("out.txt", "old content");
    const auto prog = f.Script("child", "exit 0");
    int cancelCalls = 0;
    const auto results = RunProcessBatch(
        {
            Job(prog, f.path / "out.txt", f.path / "missing.pts"),
            Job(f.path / "no-such-program", f.path / "out2.txt"),
            Job(prog, f.path / "no-such-folder" / "out.txt"),
        },
        [&] {
            ++cancelCalls;
            return false;
        });
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[0].started);
    EXPECT_EQ(results[0].errorText, kRedirectFileFailure);
    EXPECT_EQ(results[0].exitCode, 0u);
    // The output was opened before the input was found missing.
    EXPECT_TRUE(std::filesystem::exists(f.path / "out.txt"));
    EXPECT_EQ(f.Read("out.txt"), "");
    EXPECT_FALSE(results[1].started);
    EXPECT_EQ(results[1].errorText, kStartFailure);
    EXPECT_FALSE(results[2].started);
    EXPECT_EQ(results[2].errorText, kRedirectFileFailure);
    EXPECT_EQ(cancelCalls, 0);

    EXPECT_TRUE(RunProcessBatch({}, [&] {
                    ++cancelCalls;
                    return true;
                }).empty());
    EXPECT_EQ(cancelCalls, 0);
}

TEST(ProcessRunner, NoRedirectionMeansNoStreams) {
    TestFolder f;
    // Without an input the child reads end-of-file at once; its output goes nowhere.
    const auto prog = f.Script("child", "cat\necho done >&2");
    const ProcessResult r = RunProcess(Job(prog), nullptr);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.errorText, "done\n");
}

TEST(ProcessRunner, ChildGetsItsOwnRaypath) {
    TestFolder f;
    TestSupport::EnvironmentGuard env;
    env.Set("RAYPATH", "/host/raypath");
    env.Set("raypath", "/lower");
    const auto prog = f.Script("child", "env | grep -i '^raypath=' | sort");
    ProcessJob job = Job(prog, f.path / "own.txt");
    job.rayPath = "/work:/usr/radiance/lib";
    const ProcessResult own = RunProcess(job, nullptr);
    EXPECT_EQ(own.exitCode, 0u);
    EXPECT_EQ(f.Read("own.txt"), "RAYPATH=/work:/usr/radiance/lib\n");

    const ProcessResult inherited = RunProcess(Job(prog, f.path / "host.txt"), nullptr);
    EXPECT_EQ(inherited.exitCode, 0u);
    EXPECT_EQ(f.Read("host.txt"), "RAYPATH=/host/raypath\nraypath=/lower\n");
}

TEST(ProcessRunner, EnvironmentBlockRules) {
    const auto env = EnvironmentWithRaypath(
        {"PATH=/bin", "RayPath=/old", "=C:=C:\\", "HOME=/root", "raypath=x", "RAYPATHX=keep"}, "/new");
    const std::vector<std::string> expected{"=C:=C:\\", "HOME=/root", "PATH=/bin", "RAYPATH=/new", "RAYPATHX=keep"};
    EXPECT_EQ(env, expected);
    EXPECT_TRUE(EnvironmentEntryLess("abc", "ABD"));
    EXPECT_TRUE(EnvironmentEntryLess("AB", "ab="));
    EXPECT_FALSE(EnvironmentEntryLess("ab", "AB"));
    EXPECT_EQ(EnvironmentKeyUpper("path=/usr/bin"), "PATH=/USR/BIN");
}

TEST(ProcessRunner, QuoteArgumentRules) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    };
    const Case cases[] = {
        {L"", L"\"\""},
        {L"C:\\Radiance\\bin", L"C:\\Radiance\\bin"},
        {L"C:\\Program Files\\Radiance\\", L"\"C:\\Program Files\\Radiance\\\\\""},
        {L"a\"b", L"\"a\\\"b\""},
        {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
        {L"tab\there", L"\"tab\there\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteArgument(c.in), c.out);
}

TEST(ProcessRunner, ErrorOutputIsDrainedWhileTheChildRunsAndOnlyItsStartKept) {
    TestFolder f;
    // Far more than a pipe holds: a runner that read only at the end would wait for ever, one that kept it all
    // would hold megabytes of which only the first line is ever shown.
    const auto prog = f.Script("child", "printf 'primeira linha\\n' >&2\nhead -c 8000000 /dev/zero >&2\nexit 0");
    const ProcessResult r = RunProcess(Job(prog), nullptr);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.errorText.size(), Platform::kErrorOutputLimit);
    EXPECT_EQ(r.errorText.substr(0, 15), "primeira linha\n");
}

TEST(ProcessRunner, LostExitStatusIsAFailureNotASuccess) {
    TestFolder f;
    const auto prog = f.Script("child", "exit 0");
    // With SIGCHLD ignored the kernel discards the status, as when someone else has reaped the child.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &previous), 0);
    const ProcessResult r = RunProcess(Job(prog), nullptr);
    ::sigaction(SIGCHLD, &previous, nullptr);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, Platform::kExitCodeStatusLost);
}

TEST(ProcessRunner, RedirectionsRefuseLinksAndPipesWithoutWaiting) {
    TestFolder f;
    const auto prog = f.Script("child", "cat");
    f.Write("in.txt", "x\n");
    f.Write("target.txt", "alheio\n");
    std::filesystem::create_symlink(f.path / "target.txt", f.path / "link.txt");
    ASSERT_EQ(::mkfifo((f.path / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* input;
        const char* output;
    };
    const Case cases[] = {
        {"in.txt", "link.txt"},
        {"link.txt", "out.txt"},
        {"in.txt", "fifo"},
        {"fifo", "out.txt"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = RunProcess(Job(prog, f.path / c.output, f.path / c.input), nullptr);
        EXPECT_FALSE(r.started) << c.input << " > " << c.output;
        EXPECT_EQ(r.errorText, kRedirectFileFailure);
    }
    EXPECT_EQ(f.Read("target.txt"), "alheio\n");
}

TEST(ProcessRunner, ChildrenDieWithTheProgramThatStartedThem) {
    TestFolder f;
    TestSupport::HolderPipe pipe(f.path / "filho");
    const auto prog = f.Script("child", pipe.Hold() + "\nexec sleep infinity");
    const pid_t helper = ::fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
        RunProcess(Job(prog), nullptr);
        ::_exit(0);
    }
    ASSERT_TRUE(pipe.WaitMark()) << "the child never ran";
    ::kill(helper, SIGKILL);
    int status = 0;
    ::waitpid(helper, &status, 0);
    // The child ends with its program; one that outlived it would hold the pipe, and the test, for good.
    pipe.WaitReleased();
    EXPECT_EQ(pipe.Marks(), "+");
}

TEST(ProcessRunner, CancelTerminatesEveryRunningChildAndLeavesNoneRunning) {
    TestFolder f;
    TestSupport::HolderPipe pipe(f.path / "parados");
    const auto quick = f.Script("quick", "echo fim\nexit 4");
    const auto slow = f.Script("slow", pipe.Hold() + "\nexec sleep infinity");
    // Cancelled once the quick child has ended and both slow ones wait to be killed.
    bool quickEnded = false;
    ProcessBatchSteps steps;
    steps.afterEnd = [&](std::size_t k, const ProcessResult&) { quickEnded = quickEnded || k == 0; };
    const auto results = RunProcessBatch(
        {Job(quick, f.path / "quick.txt"), Job(slow), Job(slow)}, [&] { return quickEnded && pipe.Marks() == "++"; }, 0,
        steps);
    ASSERT_EQ(results.size(), 3u);
    for (const ProcessResult& r : results) {
        EXPECT_TRUE(r.started);
        EXPECT_TRUE(r.cancelled);
    }
    EXPECT_EQ(results[0].exitCode, 4u);
    EXPECT_EQ(f.Read("quick.txt"), "fim\n");
    EXPECT_EQ(results[1].exitCode, 1u);
    EXPECT_EQ(results[2].exitCode, 1u);
    EXPECT_TRUE(pipe.Released()) << "a slow child still runs";
}

TEST(ProcessRunner, AtMostSoManyRunAtOnceTheNextStartingWhenOneEnds) {
    TestFolder f;
    // Each child marks its start and end in one log (appends of a byte are whole), then exits with its argument.
    const auto child = f.Script("child", "echo + >> \"$1\"\nsleep 0.3\necho - >> \"$1\"\nexit \"$2\"");
    std::vector<ProcessJob> jobs;
    for (int k = 0; k < 5; ++k) {
        ProcessJob job = Job(child);
        job.arguments = {(f.path / "log").string(), std::to_string(10 + k)};
        jobs.push_back(job);
    }
    const auto results = RunProcessBatch(jobs, nullptr, 2);
    ASSERT_EQ(results.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_TRUE(results[k].started);
        EXPECT_FALSE(results[k].cancelled);
        EXPECT_EQ(results[k].exitCode, 10u + k);
    }
    int running = 0, most = 0, ended = 0;
    for (const char c : f.Read("log")) {
        running += c == '+' ? 1 : c == '-' ? -1 : 0;
        ended += c == '-' ? 1 : 0;
        most = std::max(most, running);
    }
    EXPECT_EQ(ended, 5);
    EXPECT_LE(most, 2);

    // A cancel ends the running child; the jobs not started yet say so. It comes once the second job waits to be
    // killed: one at a time, the first has ended by then.
    TestSupport::HolderPipe pipe(f.path / "parado");
    const auto quick = f.Script("quick", "echo fim\nexit 4");
    const auto slow = f.Script("slow", pipe.Hold() + "\nexec sleep infinity");
    const auto cancelled = RunProcessBatch(
        {Job(quick, f.path / "quick.txt"), Job(slow), Job(slow)}, [&] { return !pipe.Marks().empty(); }, 1);
    ASSERT_EQ(cancelled.size(), 3u);
    EXPECT_TRUE(cancelled[0].started && cancelled[1].started);
    EXPECT_FALSE(cancelled[2].started);
    EXPECT_EQ(cancelled[0].exitCode, 4u);
    EXPECT_EQ(cancelled[1].exitCode, 1u);
    for (const ProcessResult& r : cancelled)
        EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(pipe.Marks(), "+");
    EXPECT_TRUE(pipe.Released()) << "the slow child still runs";
}

TEST(ProcessRunner, StepsWriteEachInputAsItsJobStartsAndReadEachOutputAsItEnds) {
    TestFolder f;
    // Each child copies its input to its output after a pause, and exits with its second argument.
    const auto child = f.Script("child", "sleep \"$1\"\ncat\nexit \"$2\"");
    std::vector<ProcessJob> jobs;
    for (int k = 0; k < 5; ++k) {
        ProcessJob job = Job(child, f.path / ("out" + std::to_string(k)), f.path / ("in" + std::to_string(k)));
        job.arguments = {k == 0 ? "0.4" : "0.1", k == 3 ? "7" : "0"};
        jobs.push_back(job);
    }
    std::vector<std::string> outputs(jobs.size());
    std::size_t running = 0, mostRunning = 0, mostInputs = 0, starts = 0, ends = 0;
    ProcessBatchSteps steps;
    steps.beforeStart = [&](std::size_t k) {
        EXPECT_EQ(k, starts++) << "in job order";
        f.Write("in" + std::to_string(k), "dados " + std::to_string(k) + "\n");
        std::size_t inputs = 0;
        for (const ProcessJob& job : jobs)
            inputs += std::filesystem::exists(job.inputFile) ? 1 : 0;
        mostInputs = std::max(mostInputs, inputs);
        mostRunning = std::max(mostRunning, ++running);
        return true;
    };
    steps.afterEnd = [&](std::size_t k, const ProcessResult& r) {
        EXPECT_TRUE(r.started && !r.cancelled);
        EXPECT_EQ(r.exitCode, k == 3 ? 7u : 0u);
        outputs[k] = f.Read("out" + std::to_string(k));
        std::filesystem::remove(jobs[k].inputFile);
        --running;
        ++ends;
    };
    const auto results = RunProcessBatch(jobs, nullptr, 2, steps);
    ASSERT_EQ(results.size(), 5u);
    // Two at a time; each ended job is seen before the next starts, so no more than two inputs ever exist.
    EXPECT_EQ(starts, 5u);
    EXPECT_EQ(ends, 5u);
    EXPECT_EQ(mostRunning, 2u);
    EXPECT_EQ(mostInputs, 2u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(outputs[k], "dados " + std::to_string(k) + "\n");
        EXPECT_EQ(results[k].exitCode, k == 3 ? 7u : 0u);
    }

    // A step that declines a job: neither it nor a later one starts, and the running ones go on to their end.
    starts = ends = running = 0;
    steps.beforeStart = [&](std::size_t k) {
        f.Write("in" + std::to_string(k), "dados\n");
        ++starts;
        return k < 2;
    };
    const auto declined = RunProcessBatch(jobs, nullptr, 2, steps);
    ASSERT_EQ(declined.size(), 5u);
    EXPECT_EQ(starts, 3u);
    EXPECT_EQ(ends, 2u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_FALSE(declined[k].cancelled);
        EXPECT_EQ(declined[k].started, k < 2);
    }
}

TEST(ProcessRunner, ChildKilledBySignalReportsDocumentedCode) {
    TestFolder f;
    const auto prog = f.Script("child", "kill -9 $$");
    const ProcessResult r = RunProcess(Job(prog), nullptr);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, Platform::kExitCodeSignalBase + 9);
}

TEST(ProcessRunner, CaptureTimeOutIsReal) {
    TestFolder f;
    // The child leaves a process behind that keeps the output pipe open until the test lets it go: the capture ends
    // with the child, not with the pipe. One that waited for the pipe would wait here past the test's own time-out.
    const auto release = f.path / "solta";
    ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
    const auto lingering =
        f.Script("lingering", "read _ < '" + release.string() + "' &\necho 'versao 1'\necho aviso >&2");
    Platform::CaptureResult c = Platform::RunAndCapture(Capture(lingering), std::chrono::hours(1));
    std::ofstream(release).close();
    EXPECT_TRUE(c.started);
    EXPECT_TRUE(c.ended);
    EXPECT_EQ(c.output, "versao 1\naviso\n");

    // A child that writes a line, then waits until it is killed: the capture ends at the time-out, no sooner, with
    // what the child wrote, and the child is ended. A round in which the machine did not let the child write before
    // the time-out has nothing yet; the next doubles the time-out.
    TestSupport::HolderPipe pipe(f.path / "parado");
    const auto hanging = f.Script("hanging", pipe.Hold() + "\necho parcial\nexec sleep infinity");
    for (std::chrono::milliseconds limit{1500};; limit *= 2) {
        const auto start = Clock::now();
        c = Platform::RunAndCapture(Capture(hanging), limit);
        EXPECT_GE(Clock::now() - start, limit);
        EXPECT_TRUE(c.started);
        EXPECT_FALSE(c.ended);
        // A child left running would hold the pipe, and the test, for good.
        pipe.WaitReleased();
        if (!c.started || c.ended || !c.output.empty()) {
            EXPECT_EQ(c.output, "parcial\n");
            break;
        }
    }

    c = Platform::RunAndCapture(Capture(f.path / "missing"), std::chrono::milliseconds(300));
    EXPECT_FALSE(c.started);
}
