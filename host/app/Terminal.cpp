/*
 * Shows the progress window on the terminal and turns Ctrl-C or a termination request into a
 * cancel. InstallProgressDisplay sets OnInterrupt as the handler for SIGINT and SIGTERM. It also
 * picks the window's sink: Draw when standard error is a terminal, else PrintPhases. While the
 * window is open, the handler only records the signal, and StopSignal reports it later. Every
 * title and phase text goes through Printable before it is printed.
 */
#include "app/Terminal.hpp"

#include "gs/Utf8.hpp"
#include "project/ProgressWindow.hpp"

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace App {

namespace {

// Written only by OnInterrupt and read by StopSignal; volatile sig_atomic_t is the type a handler
// may write.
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
    // Restoring the default action and raising again ends the process exactly as the signal would
    // have without a handler.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void Draw(const Host::ProgressWindow& w) {
    if (w.runs.empty())
        return;
    const Host::ProgressRun& run = w.runs.back();
    std::string line = Printable(run.title, false);
    if (!run.phases.empty()) {
        const Host::ProgressPhase& phase = run.phases.back();
        line += " - " + Printable(phase.text, false);
        if (phase.showPercent && phase.maxValue > 0 && !phase.values.empty()) {
            // Rounded to the nearest percent: a value of 37 of 200 gives 18.5 + 0.5, so 19%.
            int percent = int(100.0 * double(phase.values.back()) / double(phase.maxValue) + 0.5);
            // The clamp keeps both bar lengths between 0 and 20; at 19% the bar shows 3 '#' and 17
            // '.'.
            percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
            line += " [" + std::string(std::size_t(percent / 5), '#') +
                    std::string(std::size_t(20 - percent / 5), '.') + "] " + std::to_string(percent) + "%";
        }
    }
    if (w.cancelRequested)
        line += " (cancelando...)";
    // "\r" returns to the first column and "\033[K" erases the rest, so each call overwrites the
    // last line. The newline comes only once the window has closed.
    std::fprintf(stderr, "\r\033[K%s%s", line.c_str(), w.open ? "" : "\n");
    std::fflush(stderr);
}

// Without a terminal (a log, a pipe): one line per phase on standard output, nothing per value.
void PrintPhases(const Host::ProgressWindow& w) {
    // These counters keep their values between calls. A change in the number of runs starts the
    // phase count over for the newest run.
    static std::size_t shownRuns = 0, shownPhases = 0;
    if (w.runs.empty())
        return;
    const Host::ProgressRun& run = w.runs.back();
    if (w.runs.size() != shownRuns) {
        shownRuns = w.runs.size();
        shownPhases = 0;
    }
    while (shownPhases < run.phases.size()) {
        std::printf("%s - %s\n", Printable(run.title, false).c_str(),
                    Printable(run.phases[shownPhases].text, false).c_str());
        ++shownPhases;
    }
    std::fflush(stdout);
}

} // namespace

std::string Printable(std::string_view text, bool severalLines) {
    constexpr char digits[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        const std::size_t length = GS::Utf8SequenceLength(text, at);
        if (length > 1) {
            const auto second = static_cast<unsigned char>(text[at + 1]);
            if (c == 0xC2 && second < 0xA0) { // U+0080..U+009F: CSI and its kin for some terminals
                shown += "\\u00";
                shown += digits[second >> 4];
                shown += digits[second & 0xF];
            } else {
                shown.append(text, at, length);
            }
            at += length;
            continue;
        }
        if (severalLines && (c == '\n' || c == '\t'))
            shown += char(c);
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else if (length == 0 || c < 0x20 || c == 0x7F) {
            shown += "\\x";
            shown += digits[c >> 4];
            shown += digits[c & 0xF];
        } else
            shown += char(c);
        // Single bytes advance by one, so a bad byte is escaped alone and the byte after it is
        // read afresh.
        ++at;
    }
    return shown;
}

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
