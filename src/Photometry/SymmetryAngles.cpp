#include "Photometry/SymmetryAngles.hpp"

#include <cmath>
#include <initializer_list>

namespace Kandelor::Photometry {

namespace {

// The boundary within the rounding of the angle, or the angle itself when there is none or it is already on one.
double NearestBoundary(double angle, std::initializer_list<double> boundaries) {
    for (const double boundary : boundaries) {
        const double off = std::fabs(angle - boundary);
        if (off > kAngleTolerance && off <= kBoundaryRounding + kAngleTolerance)
            return boundary;
    }
    return angle;
}

// The ends of one list, each kept apart from its neighbour `inward`; `written` holds their texts, or is null.
void ReadEnds(std::vector<double>& angles, const char* field, std::initializer_list<double> boundaries,
              const std::string* written, std::vector<std::string>& warnings) {
    if (angles.size() < 2)
        return;
    const auto read = [&](double& end, double inward, bool first) {
        const double boundary = NearestBoundary(end, boundaries);
        if (boundary == end ||
            (first ? !(boundary < inward - kAngleTolerance) : !(boundary > inward + kAngleTolerance)))
            return;
        const std::string asWritten = written != nullptr ? written[first ? 0 : 1] : FormatNumber(end);
        warnings.push_back(std::string(field) + ": " + asWritten + " lido como " + FormatNumber(boundary) +
                           " (arredondamento de ate " + FormatNumber(kBoundaryRounding) + " grau)");
        end = boundary;
    };
    read(angles.front(), angles[1], true);
    read(angles.back(), angles[angles.size() - 2], false);
}

} // namespace

std::vector<std::string> ReadAtSymmetryBoundaries(IesPhotometry& photometry, const PhotometryFieldNames& names,
                                                  const WrittenEnds* written) {
    std::vector<std::string> warnings;
    if (photometry.photometricType != 1)
        return warnings;
    ReadEnds(photometry.verticalAngles, names.verticalAngles, {0.0, 90.0, 180.0},
             written != nullptr ? written->vertical : nullptr, warnings);
    ReadEnds(photometry.horizontalAngles, names.horizontalAngles, {0.0, 90.0, 180.0, 270.0, 360.0},
             written != nullptr ? written->horizontal : nullptr, warnings);
    return warnings;
}

} // namespace Kandelor::Photometry
