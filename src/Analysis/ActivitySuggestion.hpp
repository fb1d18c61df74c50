#pragma once

#include <string>
#include <vector>

namespace Kandelor::Simulation {

struct ActivityNameKeyword {
    const char* fragment = ""; // lower-case ASCII
    const char* sectionId = "";
};

// Lower-case ASCII letters; the Latin-1 letters of UTF-8 folded to their base letter.
std::string FoldAccents(const std::string& text);
const std::vector<ActivityNameKeyword>& ActivityNameKeywords();
// Row id for a Zone name, from the first fragment it contains; empty when none does.
std::string SuggestActivityForZoneName(const std::string& zoneName);

} // namespace Kandelor::Simulation
