#include "Simulation/LastRun.hpp"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace Kandelor::Simulation {

namespace {

constexpr std::string_view Header = "KandelorLastRun 1";

std::string GeneralNumber(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The next whitespace-separated word of the text from pos.
std::string_view NextWord(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    std::size_t start = pos;
    while (pos < text.size() && !IsBlank(text[pos]))
        ++pos;
    return text.substr(start, pos - start);
}

template <typename T> bool ReadNumber(std::string_view word, T& out) {
    if (word.empty())
        return false;
    if (word.front() == '+')
        word.remove_prefix(1);
    T value{};
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size())
        return false;
    out = value;
    return true;
}

} // namespace

std::string FormatLastRun(const LastRun& run) {
    return std::string(Header) + "\n" + std::to_string(run.points) + " " + GeneralNumber(run.seconds) + " " +
           GeneralNumber(run.relativeCost) + " " + std::to_string(run.count) + "\n";
}

LastRun ParseLastRun(const std::string& text) {
    LastRun run;
    std::string_view view(text);
    std::size_t lineEnd = view.find('\n');
    if (view.substr(0, lineEnd) != Header)
        return run;
    if (lineEnd == std::string_view::npos)
        return run;
    std::size_t pos = lineEnd + 1;
    bool all = ReadNumber(NextWord(view, pos), run.points) && ReadNumber(NextWord(view, pos), run.seconds) &&
               ReadNumber(NextWord(view, pos), run.relativeCost) && ReadNumber(NextWord(view, pos), run.count);
    run.valid = all && run.points > 0 && run.seconds > 0.0;
    return run;
}

} // namespace Kandelor::Simulation
