#pragma once

// The photometry of one luminaire as an IES LM-63 file holds it, with the reader, the writer and the
// calculations every other part of the add-on shares.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kandelor::Photometry {

struct IesKeyword {
    std::string name;  // upper-case
    std::string value; // trimmed; may hold line feeds (continuations)
};

struct IesPhotometry {
    std::int32_t formatVersion = 3; // 0 = no identification line, 1 = 1991, 2 = 1995, 3 = 2002, 4 = 2019
    std::vector<IesKeyword> keywords;
    std::vector<std::string> otherLines;
    std::int32_t tiltMode = 0; // 0 = NONE, 1 = INCLUDE, 2 = names a file
    std::string tiltFile;
    std::int32_t tiltGeometry = 1;
    std::vector<double> tiltAngles;
    std::vector<double> tiltFactors;
    std::int32_t numberOfLamps = 1;
    double lumensPerLamp = 1000.0; // -1 marks absolute photometry
    double candelaMultiplier = 1.0;
    std::int32_t photometricType = 1; // 1 = C, 2 = B, 3 = A
    std::int32_t unitsType = 2;       // 1 = feet, 2 = metres
    double width = 0.0;
    double length = 0.0;
    double height = 0.0;
    double ballastFactor = 1.0;
    double futureUse = 1.0;
    double inputWatts = 0.0;
    std::vector<double> verticalAngles;
    std::vector<double> horizontalAngles;
    std::vector<std::vector<double>> candela; // one row per horizontal angle, before the multiplier
};

struct IesReadResult {
    bool ok = false;
    std::string error;
    std::vector<std::string> warnings;
};

struct IesTokenCursor {
    std::vector<std::string_view> tokens;
    std::size_t index = 0;
};

// ---- reader
// The header lines kept before the TILT line (keywords, their continuations and other lines), in bytes once
// trimmed. Real files hold a few kilobytes; a file beyond this is refused before its lines become records.
constexpr std::size_t kMaxIesHeaderBytes = 256 * 1024;

IesReadResult ReadIesText(std::string_view text, IesPhotometry& photometry);

std::vector<std::string_view> SplitIesLines(std::string_view text);
std::string TrimSpaces(std::string_view text);
std::string UpperCaseText(std::string_view text);
bool StartsWithText(std::string_view text, std::string_view prefix);
std::vector<std::string_view> SplitTokens(const std::vector<std::string_view>& lines);

bool ReadNumberToken(IesTokenCursor& cursor, double& value, std::string& error, std::string_view what);
bool ReadIntegerToken(IesTokenCursor& cursor, std::int32_t& value, std::string& error, std::string_view what);
bool ReadNumberTokens(IesTokenCursor& cursor, std::vector<double>& values, std::size_t n, std::string& error,
                      std::string_view what);
bool IsAscending(const std::vector<double>& values);
void CheckTypeCAngles(const IesPhotometry& photometry, std::vector<std::string>& warnings);

// ---- writer (always LM-63-2002, CR LF line ends)
std::string WriteIesText(const IesPhotometry& photometry);
void WriteNumberList(std::string& out, const std::vector<double>& values);
std::string FormatNumber(double value);

// ---- calculations (degrees, candela, lumen)
// Photometric angles this close (degrees) count as one.
constexpr double kAngleTolerance = 1e-6;
bool AnglesEqual(double a, double b);
bool FindAngleInterval(const std::vector<double>& angles, double value, std::size_t& index, double& fraction);
// Horizontal angles from 0 to a plane above 180 and below 360: a table without lateral symmetry whose light from its
// last plane to 360 closes on the plane of 0, as LM-63 reads it and Radiance is handed it. The intensity and the flux
// read it so, as they read the table with the plane of 0 repeated at 360.
bool ClosesOnTheFirstPlane(const std::vector<double>& horizontalAngles);
double FoldHorizontalAngle(const IesPhotometry& photometry, double c);
// Value of one candela row at the located vertical interval (index, fraction); 0 when the row length is wrong.
double InterpolateRow(const IesPhotometry& photometry, std::size_t row, std::size_t index, double fraction);
double IntensityAt(const IesPhotometry& photometry, double gamma, double c);
double ZonalFluxTerm(double a, double b, double ia, double ib);
double TotalLuminousFlux(const IesPhotometry& photometry); // -1 when it cannot be computed
double PeakIntensity(const IesPhotometry& photometry);
double UnitsToMetres(std::int32_t unitsType);
// The ballast factor the light is scaled by: one not above 0 is no factor a ballast has (a file that leaves it unset
// writes 0) and counts as 1, as the glare rating takes it. A negative one is refused before it is used.
double BallastFactorAsRead(const IesPhotometry& photometry);
std::string KeywordValue(const IesPhotometry& photometry, std::string_view name);
void SetKeyword(IesPhotometry& photometry, std::string_view name, std::string_view value);

} // namespace Kandelor::Photometry
