#pragma once
// A linear luminaire (LED strip) as its library-part parameters carry it: path, mounting and profile, the measured
// piece of its IES file, and the path functions that cut a strip into pieces.

#include "LightSources/PlanGeometry.hpp"
#include "Photometry/ContractParameter.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Photometry/LuminaireRecords.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Kandelor::Simulation {

// The length of strip one IES file describes.
struct LinearPiece {
    double length = 1.0;
    bool lengthSide = true; // the opening's length is the long side: the piece runs along C0-C180
    bool declared = true;   // false: the file declares no opening and the metre is assumed
};

} // namespace Kandelor::Simulation

namespace Kandelor::Photometry {

struct LinearParameters {
    std::vector<Simulation::Point2D> path; // metres, in the placed object's coordinates
    std::int32_t mounting = 0;             // 0 recessed, 1 cove, 2 side, 3 pendant
    double tilt = 90.0;                    // degrees from the downward vertical, side mounting only
    bool lightLeft = true;
    double profileWidth = 0.02;
    double profileHeight = 0.01;
    double cable = 0.5;
};

struct PathPiece {
    double x = 0.0;
    double y = 0.0;
    double dirX = 1.0;
    double dirY = 0.0;
    double length = 0.0;
    double fraction = 0.0; // length over the spacing asked for
};

// The part holds at most this many path points.
inline constexpr std::int32_t kLinearPathRows = 256;
inline constexpr std::int32_t kLinearVersion = 1;

std::vector<ContractParameter> LinearParameterTable(const LinearParameters& p);
std::vector<ContractParameter> LinearContractParameters(const IesPhotometry& ies, const LuminaireSettings& settings,
                                                        const LinearParameters& p);
const std::vector<std::string>& LinearContractDefaults();
// False with an empty error when the parameters are no linear luminaire; out is untouched on failure.
bool ReadLinearParameters(const std::vector<ContractParameter>& parameters, LinearParameters& out, std::string& error);
const char* MountingName(std::int32_t mounting);

std::string LinearScript2D();
std::string LinearScript3D();
std::string LinearParameterScript();

Simulation::LinearPiece LinearMeasuredPiece(const IesPhotometry& ies);
double PolylineLength(const std::vector<Simulation::Point2D>& points);
// A minimum above the spacing becomes a hundredth of it: a strip whose measured piece is shorter still gets its
// pieces. More than kMaximumLinearPieces pieces give none (CountPolylinePieces tells beforehand).
std::vector<PathPiece> ResamplePolyline(const std::vector<Simulation::Point2D>& path, double spacing, double minimum);
// How many pieces ResamplePolyline gives, counted without making them.
std::size_t CountPolylinePieces(const std::vector<Simulation::Point2D>& path, double spacing, double minimum);
// More pieces than this make a scene no calculation can carry; such a strip is refused with a reason.
inline constexpr std::size_t kMaximumLinearPieces = 10000;

double ParameterNumberOr(const std::vector<ContractParameter>& parameters, const char* name, double fallback);
bool IsPointPlacementParameter(const ContractParameter& parameter);
bool IsAimingTitle(const ContractParameter& parameter);

} // namespace Kandelor::Photometry
