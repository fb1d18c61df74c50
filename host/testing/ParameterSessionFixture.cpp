#include "testing/ParameterSessionFixture.hpp"

#include <utility>

namespace Host::Fixture {

void SetParameterSizeRule(std::int32_t libInd, ParameterSizeRule rule) {
    Host::SetParameterSizeRule(libInd, std::move(rule));
}

bool ParameterSessionOpen() {
    return Host::ParameterSessionOpen();
}

void ResetParameterSessions() {
    Host::ResetParameterSessions();
}

} // namespace Host::Fixture
