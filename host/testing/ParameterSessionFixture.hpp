#pragma once
// Fixture API of placed-parameter sessions: the part's size rule (there is no parameter script to run) and the
// session's state.

#include "api/ParameterList.hpp"

#include <cstdint>
#include <functional>

namespace Host::Fixture {

// Given the changed list, sets the part's A and B as its parameter script would (the switch plate grows with its
// modules). Applies to the placed elements of the library part libInd.
using ParameterSizeRule = std::function<void(API_AddParType** params, double& a, double& b)>;
void SetParameterSizeRule(std::int32_t libInd, ParameterSizeRule rule);
bool ParameterSessionOpen();
// Closes an open session and forgets the size rules.
void ResetParameterSessions();

} // namespace Host::Fixture
