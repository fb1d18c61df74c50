#pragma once

// What the calculation can hold of a photometry. Radiance reads the light of a source as a radiance in single
// precision (at most 3.4e38): the intensities times every factor applied to them, spread over the smallest source
// Radiance's converter makes of the luminous opening. The glare rating divides the same intensities by the declared
// opening and squares the luminance, in double precision.

#include <string>
#include <vector>

#include "Photometry/IesPhotometry.hpp"

namespace Kandelor::Photometry {

// The largest luminance (cd/m2) a source may show: 5.6e27 in Radiance's units (its white light counts 179 lm/W),
// ten orders of magnitude below what single precision holds. The margin is what Radiance multiplies a source's
// radiance by: up to pi at a point the source fills, the sum over a million sources and eight bounces, and the
// inverse cosine of a flat source seen at a grazing angle. The brightest sources there are stay twenty orders of
// magnitude below it (the sun's disc: 1.6e9 cd/m2).
inline constexpr double kMaxSourceLuminance = 1e30;
// Radiance's converter makes a point source a sphere 1 mm across and no box smaller than 1 mm a side (metres). A
// round opening keeps its declared diameter, and an ellipse or ellipsoid becomes a disc or sphere of its mean
// diameter, no less than two thirds of its smallest side.
inline constexpr double kSmallestConvertedSource = 0.001;

// The names of a photometry's fields in messages: as an IES file describes them, or as a part's parameters.
struct PhotometryFieldNames {
    const char* candela;
    const char* multiplier;
    const char* ballastFactor;
    const char* reserved;
    const char* tiltFactors;
    const char* width;
    const char* length;
    const char* height;
    const char* inputWatts;
    const char* photometricType;
    const char* verticalAngles;
    const char* horizontalAngles;
    const char* tiltAngles;
    const char* tiltGeometry;
};
extern const PhotometryFieldNames kIesFieldNames;
extern const PhotometryFieldNames kContractFieldNames;

// A factor the calculation applies to the intensities beyond the photometry's own (maintenance factor, dimming).
struct IntensityFactor {
    double value = 1.0;
    std::string name;
};

// The largest intensity (cd) the calculation holds for this photometry's opening: kMaxSourceLuminance over the
// smallest source it may be converted into.
double MaxCalculableIntensity(const IesPhotometry& photometry);

// Why the photometry lies beyond what the calculation holds, as an error text naming the fields; empty when it lies
// within. No candela value, multiplier, ballast factor, TILT factor or given factor may be negative. The largest
// candela value, each factor applied to it (multiplier, ballast factor, the reserved field where
// it scales, the largest TILT factor, the given factors) and their product must each stay within
// MaxCalculableIntensity; the flux, the efficacy, the opening in millimetres and its areas must be finite; and
// Radiance's converter must be able to make of its type, opening and TILT data the light it means
// (ConverterShapeProblem). Its angle tables are the calculation's to complete and check (ConverterAngleProblem).
std::string PhotometryRangeProblem(const IesPhotometry& photometry, const PhotometryFieldNames& names,
                                   const std::vector<IntensityFactor>& factors = {});
// The part of PhotometryRangeProblem that every reader of the light shares (the glare rating and the layout too): its
// negative values, the bound and the derived values, without what only Radiance's converter asks of the shape.
std::string PhotometryLightProblem(const IesPhotometry& photometry, const PhotometryFieldNames& names,
                                   const std::vector<IntensityFactor>& factors = {});

// The field whose values leave the photometry without any light (every candela value 0, a multiplier of 0, every
// included TILT factor 0), with them ("kdCandela: todos 0"); empty when it gives light. Such a photometry is read and
// calculated, dark, and named where it is.
std::string NoLightField(const IesPhotometry& photometry, const PhotometryFieldNames& names);

} // namespace Kandelor::Photometry
