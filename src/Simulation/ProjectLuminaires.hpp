#pragma once
// The add-on's luminaires placed in the project: the switched-on ones with their photometry for a calculation
// (linear ones as pieces), and a light list with plan positions and circuits for the documentation commands.

#include "LightSources/PlanGeometry.hpp"
#include "Simulation/SimulationRecords.hpp"

#include "api/GSGuid.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Kandelor::Archicad {

struct CircuitLuminaire {
    API_Guid guid;
    std::int16_t storey = 0;
    bool linear = false;
    std::vector<Simulation::Point2D> points; // placement point, or first and last path point in plan
    std::string circuit;
    bool hasCircuit = false;
};

// The commands that read placed luminaires. Each leaves a luminaire out only for a value it reads itself: the
// calculation reads all of a luminaire's light and place; the schedule and the views its type, flux, power,
// maintenance factor (shown), dimming (totals) and place; the glare table its photometry's light and dimming (the
// initial flux); the distribution its photometry's light, maintenance factor, dimming and height (its estimate is of
// the model's light as the copies carry it).
enum class LuminaireReader { Calculation, Schedule, GlareTable, Distribution };

// What the collection says of one switched-on luminaire beyond taking it as its part holds it.
struct LuminaireNote {
    enum class Kind {
        Unreadable,    // left out: its parameter list, photometry or linear parameters cannot be read
        Refused,       // left out: a value outside its range, or negative light
        Unconvertible, // left out of a calculation: a photometry Radiance's converter cannot take
        ReadAs,        // taken with a value read otherwise than written (a ballast factor of 0 as 1, a dimming outside
                       // 0 to 1 as its end, angle tables a step short of their range completed)
        Dark,          // calculated, dark: its photometry gives no light
        Shown,         // listed, not calculated, with a value the calculation refuses named: its flux read "-", or
                       // a maintenance factor outside its range shown
    };
    Kind kind = Kind::Unreadable;
    std::string guidText;
    std::string name;   // its display name, or "luminaria " and its GUID text when its parameters cannot be read
    std::string reason; // why, naming the field
    std::string line;   // left out: the line that names it
};
bool LeftOut(const LuminaireNote& note);

// luminaireGuids receives every add-on luminaire of the storeys, on or off, readable or not. notes, when given,
// receives what the log says of each luminaire, in the order of the elements. What is left out, read otherwise and
// said is what `reader` reads; a dimming is read from 0 to 1 for every reader.
std::vector<Simulation::Luminaire> CollectLuminaires(const std::set<short>& storeys, std::set<API_Guid>& luminaireGuids,
                                                     std::vector<std::string>& log,
                                                     std::vector<LuminaireNote>* notes = nullptr,
                                                     LuminaireReader reader = LuminaireReader::Calculation);
// The lines of the notes: one per luminaire left out, in order; then one per name and reason of the luminaires
// calculated with a value read otherwise or dark, with their count.
std::vector<std::string> LuminaireNoteLines(const std::vector<LuminaireNote>& notes);
// The first luminaire the notes leave out, named with why ("<name> ficou de fora - <reason>"), and how many more
// there are; empty when they leave none out.
std::string LeftOutSummary(const std::vector<LuminaireNote>& notes);
std::vector<CircuitLuminaire> CollectCircuitLuminaires(const std::set<short>& storeys);

} // namespace Kandelor::Archicad
