#pragma once
// The host's side of placed-parameter sessions: whether one is open, and the size rules that stand in for a part's
// parameter script (there is no script to run).

#include "api/ParameterList.hpp"

#include <cstdint>
#include <functional>

namespace Host {

// Given the changed list, sets the part's A and B as its parameter script would (the switch plate grows with its
// modules). Applies to the placed elements of the library part libInd.
using ParameterSizeRule = std::function<void(API_AddParType** params, double& a, double& b)>;
void SetParameterSizeRule(std::int32_t libInd, ParameterSizeRule rule);
bool ParameterSessionOpen();
// Closes an open session and forgets the size rules.
void ResetParameterSessions();

} // namespace Host
