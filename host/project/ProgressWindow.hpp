#pragma once
// What the progress window showed, the cancel scripted by a test or asked for by the user (Ctrl-C in the program),
// and a sink for the program's terminal display.

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace Host {

struct ProgressPhase {
    std::string text;
    std::int32_t maxValue = 0;
    bool showPercent = false;
    std::vector<std::int32_t> values;
};

struct ProgressRun {
    std::string title;
    std::int32_t phaseCount = 0;
    std::vector<ProgressPhase> phases;
    bool closed = false;
    bool cancelled = false; // the cancel was seen by HostIsProcessCanceled
};

struct ProgressWindow {
    std::vector<ProgressRun> runs; // every window opened, in order; the last is the current one while open
    bool open = false;
    bool cancelRequested = false;
    // Scripted cancel: at the start of phase n (from 1), or after n values in all; 0 = never.
    int cancelAtPhase = 0;
    int cancelAfterValues = 0;
    int valuesSeen = 0;
    // Called after every change (the program draws its terminal line).
    std::function<void(const ProgressWindow&)> sink;
};

ProgressWindow& TheProgressWindow();

// Set from a signal handler (Ctrl-C) while a window is open; read by HostIsProcessCanceled.
extern volatile std::sig_atomic_t UserInterrupt;
extern volatile std::sig_atomic_t ProgressOpen;

} // namespace Host
