#pragma once

// The settings and the identification of a luminaire that its IES data does not hold.

#include <cstdint>
#include <string>

namespace Kandelor::Photometry {

struct LuminaireSettings {
    std::string iesFileName;
    double centerX = 0.0; // photometric centre in part axes, metres
    double centerY = 0.0;
    double centerZ = 0.0;
    double c0Rotation = 0.0; // degrees
    double tiltAngle = 0.0;
    double tiltDirection = 0.0;
    double flangeDepth = 0.0; // metres below the ceiling face
    double maintenanceFactor = 0.8;
    double colourRendering = 0.0; // Ra, 0 = not given
    std::int32_t symbolFill = 0;
};

struct LuminaireIdentification {
    std::string manufacturer;
    std::string catalogCode;
    std::string description;
    std::string lamp;
    double colourRendering = 0.0; // Ra, 0 = not given
};

} // namespace Kandelor::Photometry
