#include "project/ProgressWindow.hpp"

#include "api/Progress.hpp"
#include "project/Project.hpp"

namespace Host {

volatile std::sig_atomic_t UserInterrupt = 0;
volatile std::sig_atomic_t ProgressOpen = 0;

ProgressWindow& TheProgressWindow() {
    static ProgressWindow window;
    return window;
}

namespace {
void Changed(ProgressWindow& w) {
    if (w.sink)
        w.sink(w);
}
} // namespace

} // namespace Host

using namespace Host;

GSErrCode HostOpenProcessWindow(const GS::UniString& title, std::int32_t phaseCount) {
    if (SwitchedOff("HostOpenProcessWindow"))
        return APIERR_NOTOFFERED;
    ProgressWindow& w = TheProgressWindow();
    if (w.open && !w.runs.empty())
        w.runs.back().closed = true;
    w.runs.push_back({title.ToCStr(GS::CC_UTF8), phaseCount, {}, false, false});
    w.open = true;
    w.cancelRequested = false;
    w.valuesSeen = 0;
    UserInterrupt = 0;
    ProgressOpen = 1;
    Changed(w);
    return NoError;
}

GSErrCode HostSetProcessPhase(const GS::UniString& phaseText, std::int32_t maxValue, bool showPercent) {
    ProgressWindow& w = TheProgressWindow();
    if (!w.open)
        return APIERR_GENERAL;
    ProgressRun& run = w.runs.back();
    run.phases.push_back({phaseText.ToCStr(GS::CC_UTF8), maxValue, showPercent, {}});
    if (w.cancelAtPhase > 0 && int(run.phases.size()) >= w.cancelAtPhase)
        w.cancelRequested = true;
    Changed(w);
    return NoError;
}

GSErrCode HostSetProcessValue(std::int32_t value) {
    ProgressWindow& w = TheProgressWindow();
    if (!w.open)
        return APIERR_GENERAL;
    ProgressRun& run = w.runs.back();
    if (run.phases.empty())
        run.phases.push_back({});
    run.phases.back().values.push_back(value);
    if (w.cancelAfterValues > 0 && ++w.valuesSeen >= w.cancelAfterValues)
        w.cancelRequested = true;
    Changed(w);
    return NoError;
}

GSErrCode HostIsProcessCanceled() {
    ProgressWindow& w = TheProgressWindow();
    if (UserInterrupt)
        w.cancelRequested = true;
    if (!w.open || !w.cancelRequested)
        return NoError;
    w.runs.back().cancelled = true;
    return APIERR_CANCEL;
}

GSErrCode HostCloseProcessWindow() {
    ProgressWindow& w = TheProgressWindow();
    if (!w.open)
        return APIERR_GENERAL;
    w.open = false;
    w.runs.back().closed = true;
    ProgressOpen = 0;
    UserInterrupt = 0;
    Changed(w);
    return NoError;
}
