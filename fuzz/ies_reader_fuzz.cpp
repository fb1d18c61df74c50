// Feeds arbitrary bytes to the IES reader. Whatever reads must lie within what the calculation holds, write back and
// read again to the same numbers, and every calculation on it must finish.

#include "Photometry/Identification.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Photometry/LuminaireTypeKey.hpp"
#include "Photometry/Orientation.hpp"
#include "Photometry/PhotometryRange.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace Kandelor::Photometry;

namespace {

bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool SameList(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameBits(a[i], b[i]))
            return false;
    return true;
}

void CheckRoundTrip(const IesPhotometry& first) {
    IesPhotometry second;
    IesReadResult again = ReadIesText(WriteIesText(first), second);
    if (!again.ok)
        __builtin_trap();
    bool same = second.tiltMode == first.tiltMode && second.tiltFile == first.tiltFile &&
                second.tiltGeometry == first.tiltGeometry && SameList(second.tiltAngles, first.tiltAngles) &&
                SameList(second.tiltFactors, first.tiltFactors) && second.numberOfLamps == first.numberOfLamps &&
                SameBits(second.lumensPerLamp, first.lumensPerLamp) &&
                SameBits(second.candelaMultiplier, first.candelaMultiplier) &&
                second.photometricType == first.photometricType && second.unitsType == first.unitsType &&
                SameBits(second.width, first.width) && SameBits(second.length, first.length) &&
                SameBits(second.height, first.height) && SameBits(second.ballastFactor, first.ballastFactor) &&
                SameBits(second.futureUse, first.futureUse) && SameBits(second.inputWatts, first.inputWatts) &&
                SameList(second.verticalAngles, first.verticalAngles) &&
                SameList(second.horizontalAngles, first.horizontalAngles) &&
                second.candela.size() == first.candela.size() &&
                second.keywords.size() == first.keywords.size() + first.otherLines.size();
    for (std::size_t h = 0; same && h < first.candela.size(); ++h)
        same = SameList(second.candela[h], first.candela[h]);
    if (!same)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    IesPhotometry photometry;
    IesReadResult result = ReadIesText(text, photometry);
    if (!result.ok)
        return 0;
    // What reads lies within what the calculation holds: intensities below the bound of its opening, a finite flux.
    if (!PhotometryRangeProblem(photometry, kIesFieldNames).empty() ||
        !(std::fabs(PeakIntensity(photometry)) <= MaxCalculableIntensity(photometry)) ||
        !std::isfinite(TotalLuminousFlux(photometry)))
        __builtin_trap();
    CheckRoundTrip(photometry);
    // Keyword values also come from library parts and edited texts: whatever bytes they hold, the written header
    // must keep its lines and the numbers must come back.
    IesPhotometry withText = photometry;
    withText.keywords.push_back({"FUZZ", std::string(text)});
    CheckRoundTrip(withText);

    volatile double sink = TotalLuminousFlux(photometry) + PeakIntensity(photometry) +
                           IntensityAt(photometry, 37.5, 123.0) + BeamHalfAngle(photometry) +
                           OpeningHalfExtent(photometry, 1, 30.0) + ColourRenderingFromKeywords(photometry);
    (void)sink;
    LuminaireSettings settings;
    settings.tiltAngle = 15;
    settings.c0Rotation = 30;
    for (std::int32_t view = 0; view < 3; ++view)
        (void)BuildPreviewGeometry(photometry, settings, view, 0.5);
    LuminaireIdentification identification = IdentificationFromKeywords(photometry);
    (void)LuminaireTypeKey(identification.catalogCode, identification.description, identification.lamp,
                           photometry.tiltFile);
    identification.colourRendering = ColourRenderingFromKeywords(photometry);
    ApplyIdentification(identification, photometry);
    return 0;
}
