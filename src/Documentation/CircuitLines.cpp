#include "Documentation/CircuitLines.hpp"

#include "AddOn/PreferenceStore.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <map>
#include <sstream>

namespace Kandelor::Commands {

namespace {

// A settings record is a few lines; anything much longer is not one of ours.
constexpr std::size_t kMaxSettingsText = 4096;

struct Group {
    std::vector<const CircuitLuminaire*> members;
};

} // namespace

double PointDistance(Simulation::Point2D a, Simulation::Point2D b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

double SegmentLength(const IndicationChord& chord) {
    return PointDistance(chord.from, chord.to);
}

IndicationChord ClosestPointPair(const std::vector<Simulation::Point2D>& a, const std::vector<Simulation::Point2D>& b) {
    IndicationChord best{a.front(), b.front()};
    double bestDistance = std::numeric_limits<double>::max();
    for (const Simulation::Point2D& p : a) {
        for (const Simulation::Point2D& q : b) {
            const double d = PointDistance(p, q);
            if (d < bestDistance) {
                bestDistance = d;
                best = {p, q};
            }
        }
    }
    return best;
}

IndicationChords CircuitChords(const CircuitAssignments& assignments) {
    IndicationChords chords;
    // std::map orders the names byte by byte, a prefix first.
    std::map<std::string, Group> groups;
    for (const CircuitLuminaire& row : assignments.luminaires) {
        const std::string name = TrimSpaces(row.circuit);
        if (!name.empty() && !row.points.empty()) {
            groups[name].members.push_back(&row);
        }
    }
    for (const auto& [name, group] : groups) {
        const std::size_t n = group.members.size();
        std::vector<bool> joined(n, false);
        joined[0] = true;
        for (std::size_t step = 1; step < n; ++step) {
            double best = std::numeric_limits<double>::infinity();
            std::size_t bestJ = 0;
            IndicationChord bestChord;
            for (std::size_t i = 0; i < n; ++i) {
                if (!joined[i]) {
                    continue;
                }
                for (std::size_t j = 0; j < n; ++j) {
                    if (joined[j]) {
                        continue;
                    }
                    const IndicationChord chord = ClosestPointPair(group.members[i]->points, group.members[j]->points);
                    const double length = SegmentLength(chord);
                    if (length < best) {
                        best = length;
                        bestJ = j;
                        bestChord = chord;
                    }
                }
            }
            joined[bestJ] = true;
            chords.luminaireChords.push_back(bestChord);
        }
    }
    for (const CircuitSwitch& row : assignments.switches) {
        for (const std::string& circuit : SwitchCircuits(row.plate)) {
            const auto it = groups.find(circuit);
            if (it == groups.end()) {
                continue;
            }
            double best = std::numeric_limits<double>::infinity();
            IndicationChord bestChord;
            for (const CircuitLuminaire* member : it->second.members) {
                const IndicationChord chord = ClosestPointPair({row.position}, member->points);
                const double length = SegmentLength(chord);
                if (length < best) {
                    best = length;
                    bestChord = chord;
                }
            }
            chords.switchChords.push_back(bestChord);
        }
    }
    return chords;
}

CircuitArc ArcFromChord(const IndicationChord& chord, double rise) {
    const double L = SegmentLength(chord);
    const double h = std::max(std::min(rise, 0.4 * L), 0.000001);
    const double R = (L * L / 4.0 + h * h) / (2.0 * h);
    Simulation::Point2D u{1.0, 0.0};
    if (L > 0.0) {
        u = {(chord.to.x - chord.from.x) / L, (chord.to.y - chord.from.y) / L};
    }
    const Simulation::Point2D mid{(chord.from.x + chord.to.x) / 2.0, (chord.from.y + chord.to.y) / 2.0};
    CircuitArc arc;
    arc.centre = {mid.x + (R - h) * -u.y, mid.y + (R - h) * u.x};
    arc.radius = R;
    arc.beginAngle = std::atan2(chord.from.y - arc.centre.y, chord.from.x - arc.centre.x);
    arc.endAngle = std::atan2(chord.to.y - arc.centre.y, chord.to.x - arc.centre.x);
    if (arc.beginAngle > arc.endAngle) {
        arc.endAngle += 6.283185307179586;
    }
    return arc;
}

CircuitLineSettings ClampCircuitLineSettings(const CircuitLineSettings& settings) {
    CircuitLineSettings s = settings;
    s.luminairePen = std::clamp(s.luminairePen, 1, 255);
    s.switchPen = std::clamp(s.switchPen, 1, 255);
    // A rise that is not a number takes the default.
    s.arcRise = std::isnan(s.arcRise) ? CircuitLineSettings{}.arcRise : std::clamp(s.arcRise, 0.01, 2.0);
    return s;
}

std::string FormatCircuitLineSettings(const CircuitLineSettings& settings) {
    const CircuitLineSettings s = ClampCircuitLineSettings(settings);
    const long long riseMm = std::llround(s.arcRise * 1000.0);
    return "KandelorCircuitLines 1\njoinLuminaires " + std::string(s.joinLuminaires ? "1" : "0") + "\njoinSwitches " +
           std::string(s.joinSwitches ? "1" : "0") + "\narcRiseMm " + std::to_string(riseMm) + "\nluminairePen " +
           std::to_string(s.luminairePen) + "\nswitchPen " + std::to_string(s.switchPen) + "\n";
}

bool ParseCircuitLineSettings(const std::string& text, CircuitLineSettings& settings) {
    if (text.size() > kMaxSettingsText) {
        return false;
    }
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    std::string word;
    long long version = 0;
    if (!(in >> word >> version) || word != "KandelorCircuitLines" || version != 1) {
        return false;
    }
    CircuitLineSettings s = settings;
    std::string key;
    long long value = 0;
    while (in >> key >> value) {
        // Values far outside every range are clamped like any other.
        const auto pen = static_cast<std::int32_t>(std::clamp(value, -1LL, 1000LL));
        if (key == "joinLuminaires") {
            s.joinLuminaires = value != 0;
        } else if (key == "joinSwitches") {
            s.joinSwitches = value != 0;
        } else if (key == "arcRiseMm") {
            s.arcRise = static_cast<double>(std::clamp(value, -1LL, 1000000LL)) / 1000.0;
        } else if (key == "luminairePen") {
            s.luminairePen = pen;
        } else if (key == "switchPen") {
            s.switchPen = pen;
        }
    }
    settings = ClampCircuitLineSettings(s);
    return true;
}

CircuitLineSettings LoadCircuitLineSettings() {
    CircuitLineSettings settings;
    const std::vector<std::uint8_t> bytes = Archicad::ReadPreferenceRecord(kCircuitLinesTag);
    if (!bytes.empty()) {
        ParseCircuitLineSettings(std::string(bytes.begin(), bytes.end()), settings);
    }
    return settings;
}

void SaveCircuitLineSettings(const CircuitLineSettings& settings) {
    const std::string text = FormatCircuitLineSettings(settings);
    Archicad::WritePreferenceRecord(kCircuitLinesTag, std::vector<std::uint8_t>(text.begin(), text.end()));
}

} // namespace Kandelor::Commands
