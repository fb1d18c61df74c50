#include "Analysis/ZoneTasks.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

#include "Simulation/EngineSettings.hpp"

namespace Kandelor::Simulation {

namespace {

constexpr std::string_view kHeaderV1 = "KandelorZoneTasks 1";
constexpr std::string_view kHeaderV2 = "KandelorZoneTasks 2";

bool HasLineBreakOrTab(const std::string& text) {
    return text.find_first_of("\t\r\n") != std::string::npos;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Why a stored Zone line cannot be used; empty when it can.
std::string LineProblem(const std::vector<std::string_view>& fields, ZoneTask& task) {
    if (fields.size() != 4 && fields.size() != 5) {
        return std::to_string(fields.size()) + " campos (esperados 4 ou 5)";
    }
    if (fields[0].empty()) {
        return "chave da Zona vazia";
    }
    double em = 0.0;
    double u0 = 0.0;
    if (!ParseStrictNumber(std::string(fields[2]), em)) {
        return "Em ilegivel";
    }
    if (!ParseStrictNumber(std::string(fields[3]), u0)) {
        return "U0 ilegivel";
    }
    std::int32_t screenClass = -1;
    if (fields.size() == 5) {
        double number = 0.0;
        if (!ParseStrictNumber(std::string(fields[4]), number)) {
            return "classe de tela ilegivel";
        }
        const double whole = std::trunc(number);
        if (whole == 0.0 || whole == 1.0 || whole == 3.0) {
            screenClass = static_cast<std::int32_t>(whole);
        }
    }
    task.activity = SectionForActivityKey(std::string(fields[1]));
    task.requiredEm = em;
    task.requiredU0 = u0;
    task.screenClass = screenClass;
    return {};
}

} // namespace

ZoneTask MakeZoneTask(const std::string& key) {
    ZoneTask task;
    task.activity = SectionForActivityKey(key);
    if (const StandardActivity* row = FindStandardActivity(key)) {
        task.requiredEm = row->requiredEm;
        task.requiredU0 = row->requiredU0;
    }
    return task;
}

bool ParseStrictNumber(const std::string& text, double& value) {
    std::size_t pos = 0;
    while (pos < text.size() && IsSpace(text[pos])) {
        ++pos;
    }
    // from_chars takes no '+'; the usual text-to-double conversion does.
    if (pos + 1 < text.size() && text[pos] == '+' && text[pos + 1] != '-' && text[pos + 1] != '+') {
        ++pos;
    }
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    double parsed = 0.0;
    const auto [end, ec] = std::from_chars(first, last, parsed, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        value = std::copysign(HUGE_VAL, first < last && *first == '-' ? -1.0 : 1.0);
        return false;
    }
    if (ec != std::errc()) {
        value = 0.0;
        return false;
    }
    value = parsed;
    return end == last && std::isfinite(parsed);
}

std::string FormatTaskNumber(double value) {
    return ShortestNumberText(value);
}

std::string WriteZoneTasksText(const ZoneTaskMap& tasks, ReferenceStandard standard) {
    std::string text(kHeaderV2);
    text += "\nnorma\t";
    text += standard == ReferenceStandard::Iso ? "iso" : "nbr";
    text += '\n';
    for (const auto& [key, task] : tasks) {
        if (HasLineBreakOrTab(key) || HasLineBreakOrTab(task.activity)) {
            continue;
        }
        text += key + '\t' + task.activity + '\t' + FormatTaskNumber(task.requiredEm) + '\t' +
                FormatTaskNumber(task.requiredU0) + '\t' + std::to_string(task.screenClass) + '\n';
    }
    return text;
}

bool ReadZoneTasksText(const std::string& text, ZoneTaskMap& tasks, ReferenceStandard* standard,
                       std::vector<std::string>* skipped) {
    tasks.clear();
    if (standard != nullptr) {
        *standard = ReferenceStandard::Nbr;
    }
    const std::vector<std::string_view> lines = Split(text, '\n');
    const bool version2 = lines[0] == kHeaderV2;
    if (!version2 && lines[0] != kHeaderV1) {
        return false;
    }
    std::size_t next = 1;
    ReferenceStandard edition = ReferenceStandard::Nbr;
    if (version2) {
        if (lines.size() < 2) {
            return false;
        }
        if (lines[1] == "norma\tiso") {
            edition = ReferenceStandard::Iso;
        } else if (lines[1] != "norma\tnbr") {
            return false;
        }
        next = 2;
    }
    for (std::size_t k = next; k < lines.size(); ++k) {
        if (lines[k].empty()) {
            continue;
        }
        const std::vector<std::string_view> fields = Split(lines[k], '\t');
        ZoneTask task;
        const std::string problem = LineProblem(fields, task);
        if (!problem.empty()) {
            if (skipped != nullptr) {
                skipped->push_back("atividades das Zonas: linha " + std::to_string(k + 1) + " ignorada (" + problem +
                                   ")");
            }
            continue;
        }
        tasks[std::string(fields[0])] = task;
    }
    if (standard != nullptr) {
        *standard = edition;
    }
    return true;
}

} // namespace Kandelor::Simulation
