#pragma once
// Fixture API of placed-parameter sessions: the part's size rule (there is no parameter script to run) and the
// session's state.

#include "library/ParameterSessionOps.hpp"

#include <cstdint>

namespace Host::Fixture {

// A rule applies to the placed elements of the library part libInd.
using ParameterSizeRule = Host::ParameterSizeRule;
void SetParameterSizeRule(std::int32_t libInd, ParameterSizeRule rule);
bool ParameterSessionOpen();
// Closes an open session and forgets the size rules.
void ResetParameterSessions();

} // namespace Host::Fixture
