#include "Analysis/UgrFormulas.hpp"

#include <algorithm>
#include <cmath>

#include "Analysis/RequirementRows.hpp"

namespace Kandelor::Simulation {

double GuthPositionIndex(double tau, double sigma) {
    const double linear = (35.2 - 0.31889 * tau - 1.22 * std::exp(-2.0 * tau / 9.0)) / 1000.0 * sigma;
    const double quadratic = (21.0 + 0.26667 * tau - 0.002963 * tau * tau) / 100000.0 * sigma * sigma;
    return std::min(std::exp(linear + quadratic), 16.0);
}

std::string FormatUgr(double ugr) {
    return ugr < 10.0 ? std::string("< 10") : FormatRequirementNumber(ugr, 1);
}

} // namespace Kandelor::Simulation
