#include "app/Terminal.hpp"

#include "project/ProgressWindow.hpp"

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace App {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

// While a progress window is open, Ctrl-C or a termination request asks for a cancel, as the Cancel button does,
// and the program stops once the command has ended; otherwise it ends the program as usual (its children die
// with it).
extern "C" void OnInterrupt(int signal) {
    if (Host::ProgressOpen) {
        Host::UserInterrupt = 1;
        stopSignal = signal;
        return;
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void Draw(const Host::ProgressWindow& w) {
    if (w.runs.empty())
        return;
    const Host::ProgressRun& run = w.runs.back();
    std::string line = run.title;
    if (!run.phases.empty()) {
        const Host::ProgressPhase& phase = run.phases.back();
        line += " - " + phase.text;
        if (phase.showPercent && phase.maxValue > 0 && !phase.values.empty()) {
            int percent = int(100.0 * double(phase.values.back()) / double(phase.maxValue) + 0.5);
            percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
            line += " [" + std::string(std::size_t(percent / 5), '#') +
                    std::string(std::size_t(20 - percent / 5), '.') + "] " + std::to_string(percent) + "%";
        }
    }
    if (w.cancelRequested)
        line += " (cancelando...)";
    std::fprintf(stderr, "\r\033[K%s%s", line.c_str(), w.open ? "" : "\n");
    std::fflush(stderr);
}

// Without a terminal (a log, a pipe): one line per phase on standard output, nothing per value.
void PrintPhases(const Host::ProgressWindow& w) {
    static std::size_t shownRuns = 0, shownPhases = 0;
    if (w.runs.empty())
        return;
    const Host::ProgressRun& run = w.runs.back();
    if (w.runs.size() != shownRuns) {
        shownRuns = w.runs.size();
        shownPhases = 0;
    }
    while (shownPhases < run.phases.size()) {
        std::printf("%s - %s\n", run.title.c_str(), run.phases[shownPhases].text.c_str());
        ++shownPhases;
    }
    std::fflush(stdout);
}

} // namespace

int StopSignal() {
    return stopSignal;
}

void InstallProgressDisplay() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    if (::isatty(2))
        Host::TheProgressWindow().sink = Draw;
    else
        Host::TheProgressWindow().sink = PrintPhases;
}

} // namespace App
