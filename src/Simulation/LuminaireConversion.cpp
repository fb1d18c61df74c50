#include "Simulation/LuminaireConversion.hpp"

#include <algorithm>
#include <map>

#include "Photometry/ConverterShape.hpp"
#include "Photometry/PhotometryRange.hpp"
#include "Simulation/LuminairePlacement.hpp"

namespace Kandelor::Simulation {

namespace {

// TILT=NONE and TILT=INCLUDE; any other mode names a file.
bool TiltInFile(const Photometry::IesPhotometry& photometry) {
    return photometry.tiltMode != 0 && photometry.tiltMode != 1;
}

} // namespace

bool ConversionPhotometry(const Luminaire& luminaire, Photometry::IesPhotometry& photometry, std::string* reading) {
    photometry = PiecePhotometry(luminaire);
    if (TiltInFile(photometry))
        return false;
    // ies2rad scales by the ballast factor as written; an unset one (0) is read as 1 like everywhere else.
    photometry.ballastFactor = Photometry::BallastFactorAsRead(photometry);
    photometry.keywords.clear();
    photometry.otherLines.clear();
    std::string read = Photometry::CompleteAngleTables(photometry, Photometry::kContractFieldNames);
    if (reading != nullptr)
        *reading = std::move(read);
    DropDarkHemisphere(photometry);
    Photometry::ToConverterForm(photometry);
    return true;
}

std::string ConversionRefusal(const Luminaire& luminaire) {
    Photometry::IesPhotometry photometry = PiecePhotometry(luminaire);
    if (TiltInFile(photometry))
        return "kdTiltMode: " + std::to_string(photometry.tiltMode) +
               ", fatores de TILT num arquivo externo, que o calculo nao le";
    Photometry::CompleteAngleTables(photometry, Photometry::kContractFieldNames);
    if (std::string problem = Photometry::ConverterAngleProblem(photometry, Photometry::kContractFieldNames);
        !problem.empty())
        return problem;
    // The tables as they are handed over, a symmetry unfolded, must still keep their angles apart.
    Photometry::ToConverterForm(photometry);
    return Photometry::ConverterAngleProblem(photometry, Photometry::kContractFieldNames);
}

void LeaveOutUnconvertible(std::vector<Luminaire>& luminaires, std::vector<std::string>& log,
                           std::vector<Archicad::LuminaireNote>* notes) {
    // The pieces of a linear luminaire share its GUID and its angle tables: it is judged and named once.
    std::map<std::string, std::string> refusals;
    std::size_t refused = 0;
    std::vector<Luminaire> kept;
    kept.reserve(luminaires.size());
    for (Luminaire& luminaire : luminaires) {
        const std::string who = luminaire.guidText.empty() ? luminaire.name : luminaire.guidText;
        auto [at, first] = refusals.try_emplace(who);
        if (first) {
            at->second = ConversionRefusal(luminaire);
            if (!at->second.empty()) {
                ++refused;
                const std::string line = "luminaria " + who + " ignorada: " + at->second;
                log.push_back(line);
                if (notes != nullptr)
                    notes->push_back({Archicad::LuminaireNote::Kind::Unconvertible, luminaire.guidText,
                                      luminaire.displayName, at->second, line});
            }
        }
        if (at->second.empty())
            kept.push_back(std::move(luminaire));
    }
    luminaires = std::move(kept);
    if (refused > 0)
        log.push_back(std::to_string(refused) +
                      " luminaria(s) fora do calculo: fotometria que o Radiance nao converte");
}

} // namespace Kandelor::Simulation
