#pragma once

#include <cmath>
#include <functional>

#include "Simulation/SimulationRecords.hpp"

namespace AnalysisFixtures {

// A type C photometry built from a function of (gamma, C) in degrees, absolute candela.
inline Kandelor::Photometry::IesPhotometry PhotometryOf(const std::function<double(double, double)>& intensity,
                                                        std::vector<double> horizontal = {0.0}, double step = 5.0) {
    Kandelor::Photometry::IesPhotometry p;
    p.unitsType = 2;
    p.lumensPerLamp = -1;
    for (double g = 0; g <= 180.0 + 1e-9; g += step) {
        p.verticalAngles.push_back(g);
    }
    p.horizontalAngles = horizontal;
    for (double c : horizontal) {
        std::vector<double> row;
        for (double g : p.verticalAngles) {
            row.push_back(intensity(g, c));
        }
        p.candela.push_back(row);
    }
    return p;
}

inline Kandelor::Simulation::Luminaire LuminaireAt(const Kandelor::Photometry::IesPhotometry& photometry, double x,
                                                   double y, double z) {
    Kandelor::Simulation::Luminaire luminaire;
    luminaire.name = "teste";
    luminaire.photometry = photometry;
    luminaire.x = x;
    luminaire.y = y;
    luminaire.z = z;
    return luminaire;
}

// Lambertian downlight: I(gamma) = I0 cos(gamma) below the horizontal.
inline Kandelor::Photometry::IesPhotometry Downlight(double i0, double width, double length, double height = 0.0) {
    auto p = PhotometryOf([i0](double g, double) { return g < 90 ? i0 * std::cos(g * std::acos(-1.0) / 180) : 0.0; });
    p.width = width;
    p.length = length;
    p.height = height;
    return p;
}

} // namespace AnalysisFixtures
