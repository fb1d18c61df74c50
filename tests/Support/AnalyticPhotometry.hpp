#pragma once
// A type C photometry known in every direction, sampled at any angles: the complete table is the reference against
// which a table short of its range is judged.

#include <algorithm>
#include <cmath>
#include <vector>

#include "Photometry/IesPhotometry.hpp"

namespace TestSupport {

// More light down than up, lopsided around the axis (no lateral symmetry, and a bend at the 0 degree plane), one
// value at each pole (cd).
inline double AnalyticIntensity(double gamma, double c) {
    constexpr double degree = 3.141592653589793 / 180.0;
    const double g = gamma * degree, h = c * degree;
    const double around = 0.6 * std::cos(h) + 0.4 * std::cos(2 * h) + 0.3 * std::sin(h);
    const double down = std::max(std::cos(g), 0.0), up = std::max(-std::cos(g), 0.0), side = std::sin(g);
    return 600 * down * (1 + 0.7 * side * around) + 150 * up * (1 + 0.6 * side * around) + 30;
}

inline std::vector<double> AngleSteps(double first, double last, double step) {
    std::vector<double> angles;
    for (double a = first; a <= last + 1e-9; a += step)
        angles.push_back(a);
    return angles;
}

// The distribution sampled at these angles, absolute photometry from a point (no opening).
inline Kandelor::Photometry::IesPhotometry AnalyticPhotometry(const std::vector<double>& vertical,
                                                              const std::vector<double>& horizontal) {
    Kandelor::Photometry::IesPhotometry p;
    p.lumensPerLamp = -1;
    p.verticalAngles = vertical;
    p.horizontalAngles = horizontal;
    for (const double c : horizontal) {
        std::vector<double>& row = p.candela.emplace_back();
        for (const double gamma : vertical)
            row.push_back(AnalyticIntensity(gamma, std::fmod(c, 360.0))); // the plane of 360 is that of 0
    }
    return p;
}

} // namespace TestSupport
