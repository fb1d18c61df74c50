#pragma once
// Photometric values of the scene's surfaces: estimates from render colours, defaults by orientation, the stored
// table of the user's corrections, and the Radiance materials made from them. No host calls.

#include "Simulation/SimulationRecords.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Kandelor::Simulation {

struct ReflectanceValues {
    double reflectance = 0.5;
    bool glass = false;
    double transmittance = 0.0;     // normal luminous transmittance of glass
    double frontReflectance = 0.08; // glass, light from the room
    double backReflectance = 0.08;  // glass, light from outside
    friend bool operator==(const ReflectanceValues&, const ReflectanceValues&) = default;
};

enum ReflectanceOrigin : std::int32_t {
    OriginEstimated = 0,
    OriginOrientation = 1,
    OriginStored = 2,
    OriginCorrectedNow = 3,
};

// sRGB-encoded render colour, percentages already divided by 100.
struct SurfaceColour {
    double red = 0.8;
    double green = 0.8;
    double blue = 0.8;
    double diffuse = 1.0;
    double transparency = 0.0;
};

struct SurfaceReflectance {
    std::string key;
    std::string name;
    bool colourKnown = false;
    SurfaceColour colour;
    double area = 0.0; // m²
    ReflectanceValues estimated;
    ReflectanceValues used;
    std::int32_t origin = OriginEstimated;
    std::int32_t initialOrigin = OriginEstimated;
};

using ReflectanceTable = std::map<std::string, ReflectanceValues>;

inline constexpr double kFloorReflectance = 0.2;
inline constexpr double kWallReflectance = 0.5;
inline constexpr double kCeilingReflectance = 0.7;

double DecodeSrgb(double v);
double Luminance709(double r, double g, double b);
double ReflectanceFromColour(const SurfaceColour& colour);
bool IsGlassByTransparency(const SurfaceColour& colour);
double TransmittanceFromTransparency(const SurfaceColour& colour);

SurfaceReflectance SurfaceReflectanceFromColour(const std::string& key, const std::string& name,
                                                const SurfaceColour& colour);
SurfaceReflectance SurfaceReflectanceByOrientation(const std::string& key, const std::string& name, double reflectance);
void UseEstimatedReflectance(SurfaceReflectance& row);

// Any stored version 1 to 4; false (and an empty table) on a foreign header or any malformed line.
bool ReadReflectanceTable(const std::string& text, ReflectanceTable& table);
std::string WriteReflectanceTable(const ReflectanceTable& table);
void ApplyReflectanceTable(std::vector<SurfaceReflectance>& rows, const ReflectanceTable& table);
void StoreCorrections(const std::vector<SurfaceReflectance>& rows, ReflectanceTable& table);

std::vector<Material> SceneMaterials(const std::vector<SurfaceReflectance>& rows, bool colouredReflection);
// Radiance glass transmissivity of a normal transmittance; at most 1, the lossless pane.
double GlassTransmissivity(double transmittance);

} // namespace Kandelor::Simulation
