#pragma once
// Fixture API of the host core, for tests: set up the host's state and read back every effect.

#include "project/ProgressWindow.hpp"
#include "project/ReportWindow.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Host::Fixture {

// Back to a fresh host: empty report window, no preference block (kept in memory), an empty project, no add-on
// registrations, light mode, no scripted answers, switches off.
void ResetHost();

void SeedGuids(std::uint64_t seed);

const std::vector<ReportLine>& ReportLines();
int ReportShownCount();
void ClearReport();

struct PreferenceBlock {
    bool stored = false;
    std::int32_t version = 0;
    std::vector<std::uint8_t> bytes;
};
PreferenceBlock StoredPreferences();
void StorePreferences(std::int32_t version, std::vector<std::uint8_t> bytes);
void FailPreferenceRead(bool fail);
void FailPreferenceWrite(bool fail);

// Memory handles still allocated, and an injected allocation failure after n more allocations (-1: none).
std::size_t LiveHandleCount();
void FailAllocationAfter(int allocations);
// A dialog item change that throws std::bad_alloc after n more changes (-1: none), as the real dialog manager does
// when memory runs out.
void ThrowFromItemChangeAfter(int changes);

// The progress windows opened, with their phases and values; a scripted cancel (the user presses cancel at the
// start of phase n, from 1, or after n values in all).
const ProgressWindow& Progress();
void CancelProgressAtPhase(int phase);
void CancelProgressAfterValues(int values);

} // namespace Host::Fixture
