#include "platform/TestSteps.hpp"

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <string>

namespace Platform {

namespace {

struct Hold {
    std::string step; // empty: none
    long occurrence = 1;
    int signal = 0;
    long reached = 0;
};

Hold ReadHold(std::string_view text) {
    Hold hold;
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return hold;
    const std::string_view action = text.substr(colon + 1);
    const int signal = action == "kill" ? SIGKILL : action == "stop" ? SIGSTOP : 0;
    std::string_view step = text.substr(0, colon);
    long occurrence = 1;
    if (const std::size_t hash = step.find('#'); hash != std::string_view::npos) {
        const std::string_view digits = step.substr(hash + 1);
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), occurrence);
        if (ec != std::errc{} || end != digits.data() + digits.size() || occurrence < 1)
            return hold;
        step = step.substr(0, hash);
    }
    if (signal == 0 || step.empty())
        return hold;
    hold.step = std::string(step);
    hold.occurrence = occurrence;
    hold.signal = signal;
    return hold;
}

} // namespace

void TestStepReached(std::string_view step) {
    // Read again when the variable changes, so that a process a test forks and gives the variable holds too.
    static std::string read;
    static Hold hold;
    const char* value = std::getenv("SOLVANE_TEST_STEP");
    if (const std::string_view now = value != nullptr ? value : ""; now != read) {
        read = std::string(now);
        hold = ReadHold(now);
    }
    if (hold.step.empty() || step != hold.step || ++hold.reached != hold.occurrence)
        return;
    ::raise(hold.signal);
}

} // namespace Platform
