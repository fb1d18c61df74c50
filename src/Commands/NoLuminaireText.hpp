#pragma once
// The alert of a command that has no luminaire left to take: the luminaires it would take were all left out, named in
// its log, or there were none.

#include <string>
#include <vector>

#include "Simulation/ProjectLuminaires.hpp"

namespace Kandelor::Commands {

// `none` when there was no luminaire, or none that could be read; when some were left out for a value or for a
// photometry the calculation cannot convert, that they were (none enters `into`, "no calculo", "no quadro") and what
// to do about the reasons the log names.
std::string NoLuminaireText(const std::string& none, const std::vector<Archicad::LuminaireNote>& notes,
                            const std::string& into = "no calculo");

} // namespace Kandelor::Commands
