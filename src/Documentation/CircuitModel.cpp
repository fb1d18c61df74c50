#include "Documentation/CircuitModel.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace Kandelor::Commands {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

std::string TrimSpaces(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && IsSpace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

bool NaturalLess(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) {
        return a.size() < b.size();
    }
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t ie = i;
            while (ie < a.size() && IsDigit(a[ie])) {
                ++ie;
            }
            std::size_t je = j;
            while (je < b.size() && IsDigit(b[je])) {
                ++je;
            }
            std::size_t is = i;
            while (is < ie && a[is] == '0') {
                ++is;
            }
            std::size_t js = j;
            while (js < je && b[js] == '0') {
                ++js;
            }
            const std::size_t la = ie - is;
            const std::size_t lb = je - js;
            if (la != lb) {
                return la < lb;
            }
            for (std::size_t k = 0; k < la; ++k) {
                if (a[is + k] != b[js + k]) {
                    return a[is + k] < b[js + k];
                }
            }
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j]) {
            return static_cast<signed char>(a[i]) < static_cast<signed char>(b[j]);
        }
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

std::vector<std::int32_t> SwitchModuleSlots(std::int32_t boxSize, std::int32_t plateType) {
    const std::int32_t rows = boxSize == 2 ? 2 : 1;
    std::int32_t perRow = plateType == 5 ? 2 : plateType == 4 ? 1 : plateType;
    perRow = std::clamp(perRow, 0, 3);
    std::vector<std::int32_t> slots;
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t k = 0; k < perRow; ++k) {
            slots.push_back(3 * r + k);
        }
    }
    return slots;
}

PlateShape PlateForModules(std::int32_t boxSize, std::int32_t plateType, std::int32_t n) {
    const std::int32_t half = std::max((n + 1) / 2, 1);
    if (plateType == 4 || plateType == 5) {
        if (boxSize == 1 && n < 3) {
            return {1, n < 2 ? 4 : 5};
        }
        if (boxSize == 2) {
            return n < 5 ? PlateShape{2, 5} : PlateShape{2, half};
        }
    }
    if (boxSize != 2 && n < 4) {
        return {1, std::max(n, 1)};
    }
    return {2, half};
}

std::vector<std::string> SwitchCircuits(const SwitchPlate& plate) {
    std::vector<std::string> circuits;
    for (std::int32_t slot : SwitchModuleSlots(plate.iBoxSize, plate.iTypePlate)) {
        const SwitchModule& module = plate.modules[slot];
        if (module.type != kKeyModule) {
            continue;
        }
        std::string name = TrimSpaces(module.circuit);
        if (!name.empty() && !Contains(circuits, name)) {
            circuits.push_back(std::move(name));
        }
    }
    return circuits;
}

std::int32_t OtherModuleCount(const SwitchPlate& plate) {
    std::int32_t count = 0;
    for (std::int32_t slot : SwitchModuleSlots(plate.iBoxSize, plate.iTypePlate)) {
        const std::int32_t type = plate.modules[slot].type;
        if (type != kEmptyModule && type != kKeyModule) {
            ++count;
        }
    }
    return count;
}

bool CheckSwitchPlate(const SwitchPlate& current, const std::vector<std::string>& circuits, SwitchPlate& newPlate,
                      std::string& message) {
    const std::vector<std::int32_t> slots = SwitchModuleSlots(current.iBoxSize, current.iTypePlate);
    std::vector<SwitchModule> modules;
    for (const std::string& circuit : circuits) {
        SwitchModule key;
        key.type = kKeyModule;
        key.circuit = circuit;
        for (std::int32_t slot : slots) {
            const SwitchModule& m = current.modules[slot];
            if (m.type == kKeyModule && TrimSpaces(m.circuit) == circuit) {
                key.power = m.power;
            }
        }
        modules.push_back(std::move(key));
    }
    for (std::int32_t slot : slots) {
        const SwitchModule& m = current.modules[slot];
        if (m.type != kEmptyModule && m.type != kKeyModule) {
            modules.push_back(m);
        }
    }
    const auto n = static_cast<std::int32_t>(modules.size());
    if (n > 6) {
        message = "O interruptor comportaria " + std::to_string(n) + " modulos, e a placa aceita no maximo 6.";
        return false;
    }
    const PlateShape shape = PlateForModules(current.iBoxSize, current.iTypePlate, n);
    SwitchPlate plate;
    plate.iBoxSize = shape.boxSize;
    plate.iTypePlate = shape.plateType;
    const std::vector<std::int32_t> newSlots = SwitchModuleSlots(shape.boxSize, shape.plateType);
    for (std::int32_t i = 0; i < n && i < static_cast<std::int32_t>(newSlots.size()); ++i) {
        plate.modules[newSlots[i]] = modules[i];
    }
    newPlate = plate;
    return true;
}

std::int32_t AssignCircuitToSelected(CircuitAssignments& assignments, const std::string& name) {
    const std::string t = TrimSpaces(name);
    std::int32_t count = 0;
    for (CircuitLuminaire& row : assignments.luminaires) {
        if (row.selected && row.hasCircuitParameter && TrimSpaces(row.circuit) != t) {
            row.circuit = t;
            row.changed = true;
            ++count;
        }
    }
    return count;
}

bool AddCircuitToSelectedSwitches(CircuitAssignments& assignments, const std::string& name, std::int32_t& count,
                                  std::string& message) {
    count = 0;
    const std::string t = TrimSpaces(name);
    if (t.empty()) {
        message = "Escolha um circuito.";
        return false;
    }
    std::vector<std::pair<std::size_t, SwitchPlate>> pending;
    for (std::size_t i = 0; i < assignments.switches.size(); ++i) {
        const CircuitSwitch& row = assignments.switches[i];
        if (!row.selected) {
            continue;
        }
        std::vector<std::string> circuits = SwitchCircuits(row.plate);
        if (Contains(circuits, t)) {
            continue;
        }
        circuits.push_back(t);
        SwitchPlate plate;
        if (!CheckSwitchPlate(row.plate, circuits, plate, message)) {
            return false;
        }
        pending.emplace_back(i, plate);
    }
    for (auto& [index, plate] : pending) {
        assignments.switches[index].plate = plate;
        assignments.switches[index].changed = true;
        ++count;
    }
    return true;
}

std::int32_t RemoveCircuitFromSelectedSwitches(CircuitAssignments& assignments, const std::string& name) {
    const std::string t = TrimSpaces(name);
    std::int32_t count = 0;
    for (CircuitSwitch& row : assignments.switches) {
        if (!row.selected) {
            continue;
        }
        std::vector<std::string> circuits = SwitchCircuits(row.plate);
        const auto it = std::find(circuits.begin(), circuits.end(), t);
        if (it == circuits.end()) {
            continue;
        }
        circuits.erase(it);
        SwitchPlate plate;
        std::string message;
        if (CheckSwitchPlate(row.plate, circuits, plate, message)) {
            row.plate = plate;
            row.changed = true;
            ++count;
        }
    }
    return count;
}

std::vector<CircuitSummary> SummarizeCircuits(const CircuitAssignments& assignments) {
    std::map<std::string, CircuitSummary> byName;
    for (const CircuitLuminaire& row : assignments.luminaires) {
        const std::string name = TrimSpaces(row.circuit);
        if (!name.empty()) {
            CircuitSummary& s = byName[name];
            s.name = name;
            ++s.luminaires;
        }
    }
    for (const CircuitSwitch& row : assignments.switches) {
        for (const std::string& name : SwitchCircuits(row.plate)) {
            CircuitSummary& s = byName[name];
            s.name = name;
            ++s.switches;
        }
    }
    std::vector<CircuitSummary> rows;
    for (auto& [name, summary] : byName) {
        rows.push_back(summary);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CircuitSummary& a, const CircuitSummary& b) { return NaturalLess(a.name, b.name); });
    return rows;
}

std::string SuggestCircuitName(const CircuitAssignments& assignments) {
    std::set<std::string> gathered;
    bool emptySelected = false;
    for (const CircuitLuminaire& row : assignments.luminaires) {
        if (!row.selected) {
            continue;
        }
        const std::string name = TrimSpaces(row.circuit);
        if (name.empty()) {
            emptySelected = true;
        } else {
            gathered.insert(name);
        }
    }
    if (gathered.size() == 1 && !emptySelected) {
        return *gathered.begin();
    }
    std::set<std::string> taken;
    for (const CircuitSummary& s : SummarizeCircuits(assignments)) {
        taken.insert(s.name);
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        const std::string name(1, c);
        if (!taken.contains(name)) {
            return name;
        }
    }
    for (std::int64_t k = 1;; ++k) {
        const std::string name = std::string("c") + std::to_string(k);
        if (!taken.contains(name)) {
            return name;
        }
    }
}

} // namespace Kandelor::Commands
