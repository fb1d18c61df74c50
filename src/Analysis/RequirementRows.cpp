#include "Analysis/RequirementRows.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "AddOn/TextFormat.hpp"
#include "Analysis/UgrFormulas.hpp"

namespace Kandelor::Simulation {

namespace {

constexpr double kTolerance = 0.000000001;

std::string Integer(std::int32_t value) {
    return std::to_string(value);
}

} // namespace

double RoundToDecimals(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

bool MeetsRequirement(double achieved, double required, int decimals) {
    return RoundToDecimals(achieved, decimals) >= required - kTolerance;
}

std::string FormatRequirementNumber(double value, int decimals) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text = result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("-");
    text = Commands::WithDecimalComma(std::move(text));
    if (text == "-0") {
        text = "0";
    }
    return text;
}

void AppendRequirementRow(std::vector<RequirementRow>& rows, const std::string& label, const std::string& achieved,
                          const std::string& required, bool met, std::int32_t group, bool hasData) {
    rows.push_back({label, achieved, required, hasData, met, group});
}

void AppendRangeRequirementRow(std::vector<RequirementRow>& rows, const std::string& label, double value,
                               double minimum, double maximum) {
    if (value < 0.0) {
        return;
    }
    const double shown = RoundToDecimals(value, 2);
    const bool met = shown >= minimum - kTolerance && maximum + kTolerance >= shown;
    AppendRequirementRow(rows, label, FormatRequirementNumber(value, 2),
                         FormatRequirementNumber(minimum, 2) + " a " + FormatRequirementNumber(maximum, 2), met, 1,
                         true);
}

bool AllRequirementsMet(const std::vector<RequirementRow>& rows) {
    return std::none_of(rows.begin(), rows.end(), [](const RequirementRow& row) {
        return row.group == 0 && !row.met && (row.hasData || row.missingDataFails);
    });
}

std::set<std::string> WordsOfText(const std::string& text) {
    std::set<std::string> words;
    std::string word;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool letterOrDigit =
            (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
        if (letterOrDigit) {
            word.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte));
        } else if (!word.empty()) {
            words.insert(word);
            word.clear();
        }
    }
    if (!word.empty()) {
        words.insert(word);
    }
    return words;
}

std::int32_t EffectiveScreenClass(const ZoneTask& task) {
    if (task.screenClass >= 0) {
        return task.screenClass;
    }
    const StandardActivity* row = FindStandardActivity(task.activity);
    if (row == nullptr) {
        return 0;
    }
    static const std::array<const char*, 10> screenWords{"dados",  "computador", "computadores", "tela",      "telas",
                                                         "teclar", "cad",        "monitor",      "monitores", "vdt"};
    const std::set<std::string> words = WordsOfText(std::string(row->task) + " " + row->note);
    for (const char* word : screenWords) {
        if (words.count(word) != 0) {
            return 1;
        }
    }
    return 0;
}

double ScreenLuminanceLimit(std::int32_t screenClass) {
    if (screenClass == 1 || screenClass == 2) {
        return 1000.0;
    }
    return screenClass == 3 ? 200.0 : 0.0;
}

double SurroundingIlluminance(double requiredEm) {
    if (requiredEm >= 749.999999999) {
        return 500.0;
    }
    if (requiredEm >= 499.999999999) {
        return 300.0;
    }
    if (requiredEm >= 299.999999999) {
        return 200.0;
    }
    return requiredEm;
}

std::vector<RequirementRow> BuildRequirementRows(const ZoneVerification& verification) {
    std::vector<RequirementRow> rows;
    const ZoneTask& task = verification.task;
    if (task.activity.empty() || verification.taskArea.count == 0) {
        return rows;
    }
    const StandardActivity* activity = FindStandardActivity(task.activity);
    if (activity == nullptr) {
        return rows;
    }
    const auto E = FormatRequirementNumber;

    const GridStatistics& area = verification.taskArea;
    AppendRequirementRow(rows, "Iluminância Em", E(area.mean, 0) + " lx", "≥ " + E(task.requiredEm, 0) + " lx",
                         MeetsRequirement(area.mean, task.requiredEm, 0), 0, true);
    AppendRequirementRow(rows, "Uniformidade U0", E(area.uniformity, 2), "≥ " + E(task.requiredU0, 2),
                         MeetsRequirement(area.uniformity, task.requiredU0, 2), 0, true);

    const GridStatistics& around = verification.surroundings;
    if (around.count > 0) {
        const double required = SurroundingIlluminance(task.requiredEm);
        AppendRequirementRow(rows, "Entorno imediato Em", E(around.mean, 0) + " lx", "≥ " + E(required, 0) + " lx",
                             MeetsRequirement(around.mean, required, 0), 0, true);
        AppendRequirementRow(rows, "Entorno imediato U0", E(around.uniformity, 2), "≥ " + E(0.5, 2),
                             MeetsRequirement(around.uniformity, 0.5, 2), 0, true);
    }

    if (verification.ugrLimit >= 1) {
        const std::string required = "≤ " + Integer(verification.ugrLimit);
        if (verification.ugrComputed) {
            const bool met = verification.ugrLimit + kTolerance >= std::round(verification.ugr * 10.0) / 10.0;
            AppendRequirementRow(rows, "Ofuscamento UGR", FormatUgr(verification.ugr), required, met, 0, true);
        } else {
            // An activity with a glare limit whose UGR could not be computed: the row says so, and the Zone's
            // verdict cannot read as met on the missing value.
            AppendRequirementRow(rows, "Ofuscamento UGR", "-", required, false, 0, false);
            rows.back().missingDataFails = true;
        }
    }

    if (activity->requiredRa >= 1 && verification.luminaireCount >= 1) {
        const std::string required = "≥ " + Integer(activity->requiredRa);
        if (verification.raKnownCount > 0) {
            std::string achieved = E(verification.minimumRa, 0);
            if (verification.raKnownCount < verification.luminaireCount) {
                achieved += "*";
            }
            AppendRequirementRow(rows, "Reprodução Ra (IRC)", achieved, required,
                                 MeetsRequirement(verification.minimumRa, activity->requiredRa, 0), 0, true);
        } else {
            AppendRequirementRow(rows, "Reprodução Ra (IRC)", "-", required, false, 0, false);
        }
    }

    const double limit = ScreenLuminanceLimit(EffectiveScreenClass(task));
    if (limit > 0.0 && verification.luminaireCount >= 1) {
        const std::string required = "≤ " + E(limit, 0) + " cd/m²";
        if (verification.luminanceKnownCount > 0) {
            AppendRequirementRow(rows, "Luminância (telas)", E(verification.maximumLuminance, 0) + " cd/m²", required,
                                 limit + kTolerance >= RoundToDecimals(verification.maximumLuminance, 0), 0, true);
        } else {
            AppendRequirementRow(rows, "Luminância (telas)", "-", required, false, 0, false);
        }
    }

    AppendRangeRequirementRow(rows, "Refletância teto", verification.ceilingReflectance, 0.6, 0.9);
    AppendRangeRequirementRow(rows, "Refletância paredes", verification.wallReflectance, 0.3, 0.8);
    AppendRangeRequirementRow(rows, "Refletância piso", verification.floorReflectance, 0.1, 0.5);
    if (verification.maintenanceFactor > 0.0) {
        AppendRequirementRow(rows, "Fator de manutenção", E(verification.maintenanceFactor, 2), "≥ " + E(0.7, 2),
                             MeetsRequirement(verification.maintenanceFactor, 0.7, 2), 1, true);
    }
    return rows;
}

} // namespace Kandelor::Simulation
