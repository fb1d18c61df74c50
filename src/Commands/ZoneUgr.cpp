/*
 * Works out the glare rating of one Zone and checks it against the standard, writing the results
 * into the Zone's drawing record and the log. CalculateZoneUgr takes the luminaires over the Zone
 * and groups them into types by identical photometry. It rates each type by the tabular method in
 * a room sized to the Zone, with reflectances from ApplyZoneReflectances, and keeps the worst
 * type. It then rates the mid-wall and placed observers against copies of the same luminaires.
 * SummarizeZoneVerification reads drawing.task and drawing.ugr as CalculateZoneUgr left them. It
 * adds colour rendering, maintenance factor and the highest luminance above the cut-off, and turns
 * all of it into requirement rows, notes and log lines.
 */
#include "Commands/ZoneUgr.hpp"

#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"
#include "Analysis/RequirementRows.hpp"
#include "Analysis/TabularUgr.hpp"
#include "Analysis/UgrFormulas.hpp"
#include "LightSources/PlanGeometry.hpp"
#include "Photometry/Identification.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Simulation/LuminairePlacement.hpp"
#include "Simulation/SurfacePanels.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace Kandelor::Commands {

namespace {

// Converts UTF-8 text to the host string type, so accented Portuguese text reaches the drawing
// intact.
GS::UniString U(const std::string& utf8) {
    return GS::UniString(utf8, GS::CC_UTF8);
}

// Turns a reflectance fraction into a whole percentage with std::lround, so 0.7 gives "70".
std::string Percent(double reflectance) {
    return std::to_string(std::lround(reflectance * 100.0));
}

// Falls back to the element name when no display name is set. The luminance notes are keyed by
// this text, so luminaires that share a name share one entry.
std::string NameOf(const Simulation::Luminaire& luminaire) {
    return luminaire.displayName.empty() ? luminaire.name : luminaire.displayName;
}

// Luminaire types by identical photometry text, in ascending byte order; scene order inside a type.
std::map<std::string, std::vector<const Simulation::Luminaire*>>
TypesOf(const std::vector<const Simulation::Luminaire*>& luminaires) {
    // Two luminaires join one type only when their written IES text matches byte for byte, so any
    // difference in the written photometry splits them.
    std::map<std::string, std::vector<const Simulation::Luminaire*>> types;
    for (const Simulation::Luminaire* luminaire : luminaires)
        types[Photometry::WriteIesText(luminaire->photometry)].push_back(luminaire);
    return types;
}

// Why luminaires show no luminance above the cut-off, as the screen-luminance lines say it.
const char* WithoutLuminanceText(Simulation::NoLuminanceReason reason) {
    using Reason = Simulation::NoLuminanceReason;
    // NoLightAtCutoff and None break out to the shared text after the switch. So does any value
    // the switch does not list.
    switch (reason) {
    case Reason::NoOpening:
        return "sem abertura luminosa no IES";
    case Reason::NotTypeC:
        return "de fotometria tipo B ou A, que a luminancia nao le,";
    case Reason::NoLight:
        return "que nao emitem luz (fotometria apagada)";
    case Reason::NoLightDownward:
        return "que nao mandam luz para baixo";
    case Reason::NoLightAtCutoff:
    case Reason::None:
        break;
    }
    return "sem luz entre 65 e 85 graus do nadir";
}

} // namespace

// The test uses the photometric centre, not the insertion point. The floor level itself is
// excluded. Example: with a floor at 0 and a height of 2.8, the centre's z must lie strictly
// between 0 and 3.3. The returned pointers point into scene.luminaires.
std::vector<const Simulation::Luminaire*> LuminairesOverZone(const Archicad::ProjectZone& zone,
                                                             const Simulation::Scene& scene) {
    std::vector<const Simulation::Luminaire*> over;
    for (const Simulation::Luminaire& luminaire : scene.luminaires) {
        Simulation::Point3D centre = Simulation::PhotometricCentre(luminaire);
        if (!Simulation::PointInPolygon(zone.outline, {centre.x, centre.y}))
            continue;
        if (centre.z > zone.floorLevel && centre.z < zone.floorLevel + zone.height + 0.5)
            over.push_back(&luminaire);
    }
    return over;
}

// The room's current values seed the measurement, and each has flag decides whether the measured
// class replaces them. A class the scene gives no surfaces for keeps what the caller set.
// splitHeight is passed unchanged to RoomReflectances.
void ApplyZoneReflectances(const Simulation::Scene& scene, const Archicad::ProjectZone& zone, double splitHeight,
                           Simulation::UgrRoom& room) {
    Simulation::RoomReflectanceValues measured;
    measured.ceiling = room.ceilingReflectance;
    measured.walls = room.wallReflectance;
    measured.floor = room.floorReflectance;
    Simulation::RoomReflectances(scene, zone.minX, zone.minY, zone.maxX, zone.maxY, zone.floorLevel, zone.height,
                                 splitHeight, measured);
    if (measured.hasCeiling)
        room.ceilingReflectance = measured.ceiling;
    if (measured.hasWalls)
        room.wallReflectance = measured.walls;
    if (measured.hasFloor)
        room.floorReflectance = measured.floor;
}

void CalculateZoneUgr(const Archicad::ProjectZone& zone, const Simulation::Scene& scene,
                      const std::vector<Simulation::ObserverPoint>& midWallObservers,
                      const std::vector<double>& midWallIndirect,
                      const std::vector<Simulation::ObserverPoint>& placedObservers,
                      const std::vector<double>& placedIndirect, const Simulation::ZoneTask& task,
                      double workPlaneHeight, Archicad::ZoneDrawing& drawing) {
    const std::vector<const Simulation::Luminaire*> over = LuminairesOverZone(zone, scene);
    // With nothing over the Zone, drawing.ugr is left as it was, including its limit, and only a
    // warning is added.
    if (over.empty()) {
        drawing.warnings.push_back(U("UGR: nenhuma luminária Solvane sobre a Zona."));
        Log::Report("  UGR: nenhuma luminaria sobre a zona");
        return;
    }
    // The eye sits 1.2 m above the Zone floor, which matches room.eyeHeight below. Each type's H
    // is measured from this level.
    const double eyeLevel = zone.floorLevel + 1.2;
    // The maxima start at 0, so installationUgr stays 0 when no type can be rated. Later code
    // reads that 0 as not computed.
    double installationUgr = 0.0, referenceUgr = 0.0, smallSourceUgr = 0.0;
    int smallSources = 0;
    std::string tabularReading;
    std::vector<std::string> warnings;
    Simulation::UgrOptions options;
    options.limitToFieldOfView = true;
    // The main rating keeps the small-source rule off. Only the informative small-source reading
    // turns it on, in a copy of these options.
    options.smallSourceRule = false;

    // Types are visited in ascending photometry-text order, and that order decides which reading
    // is kept when two types tie.
    for (const auto& [key, members] : TypesOf(over)) {
        // The first member stands for its type, since all members share its photometry. Only the
        // mounting height is averaged over all members.
        const Simulation::Luminaire& r = *members.front();
        const std::string name = r.displayName;
        // A positive pieceLength marks a continuous strip, which the grid table cannot represent.
        // Strips are skipped and never affect the installation value.
        if (r.pieceLength > 0.0) {
            const std::string tail =
                " - o método tabular (luminárias em grade) não se aplica; use os observadores (Inserir observador UGR)";
            warnings.push_back(name.empty() || name == "N/A" ? "Fita / linear contínua" + tail
                                                             : name + ": fita / linear contínua" + tail);
            continue;
        }
        double heightSum = 0.0;
        for (const Simulation::Luminaire* member : members)
            heightSum += Simulation::PhotometricCentre(*member).z;
        // Example: members at 2.9 m and 3.1 m over a floor at 0 have a mean of 3.0, and
        // subtracting the eye level of 1.2 gives H = 1.8 m.
        const double H = heightSum / double(members.size()) - eyeLevel;
        if (H < 0.3) {
            warnings.push_back(name + ": abaixo do olho (H " + FormatFixed(H, 2) + " m), fora do metodo tabular");
            continue;
        }
        // Luminous area seen straight from below. Zero or less means the IES gives no opening
        // size, so no luminance can be derived and the type is skipped.
        const double area = Simulation::ProjectedLuminousArea(r.photometry, {0.0, 0.0, -1.0});
        if (area <= 0.0) {
            warnings.push_back(name +
                               ": o IES nao informa a abertura luminosa (largura x comprimento) - UGR sem luminancia");
            continue;
        }
        // The room is sized by the Zone's bounding box, so an L-shaped outline is rated as its
        // enclosing rectangle.
        Simulation::UgrRoom room;
        room.sizeX = zone.maxX - zone.minX;
        room.sizeY = zone.maxY - zone.minY;
        room.mountingHeight = H;
        room.eyeHeight = 1.2;
        room.crosswise = false;
        // Reflectances are measured again for each type. They depend only on the Zone and the
        // scene, so every type gets the same values.
        ApplyZoneReflectances(scene, zone, workPlaneHeight, room);
        std::string problem;
        const Simulation::TabularUgrResult tabular =
            Simulation::TabularUgrForZone(r, room.sizeX, room.sizeY, room.mountingHeight, room.ceilingReflectance,
                                          room.wallReflectance, options, &problem);
        // A type the table cannot rate would read "0H x 0H ... < 10", as if it gave no glare: it is left out, and
        // the Zone's UGR stays uncomputed when no other type counts.
        if (!problem.empty()) {
            warnings.push_back(name + ": UGR tabular nao calculado - " + problem);
            continue;
        }
        // The 4H x 8H reference room at the same H gives a value to compare with catalogue tables.
        // It is only logged, never drawn.
        Simulation::UgrRoom reference = Simulation::UgrReferenceRoom(H, false);
        const double referenceValue = Simulation::WorstRoomUgr(r, reference, options);
        // A type whose area is below 0.005 also gets a second reading with the small-source rule
        // on. The largest such reading is kept apart as informative, and installationUgr still
        // uses the plain options.
        if (area < 0.005) {
            ++smallSources;
            Simulation::UgrOptions small = options;
            small.smallSourceRule = true;
            smallSourceUgr = std::max(smallSourceUgr, Simulation::TabularUgrForZone(r, room.sizeX, room.sizeY, H,
                                                                                    room.ceilingReflectance,
                                                                                    room.wallReflectance, small)
                                                          .ugr);
        }
        // An index outside the table, negative included, yields a default-constructed set. The
        // text then shows that set's percentages instead of reading past the end.
        const auto& sets = Simulation::UgrReflectanceSets();
        const Simulation::UgrReflectanceSet set =
            tabular.reflectanceSet >= 0 && std::size_t(tabular.reflectanceSet) < sets.size()
                ? sets[std::size_t(tabular.reflectanceSet)]
                : Simulation::UgrReflectanceSet{};
        const std::string reading = "tabela CIE 117 lida na sala-padrão " + FormatFixedComma(tabular.x, 0) + "H x " +
                                    FormatFixedComma(tabular.y, 0) + "H (a Zona tem " +
                                    FormatFixedComma(tabular.xRatio, 1) + "H x " + FormatFixedComma(tabular.yRatio, 1) +
                                    "H), refletâncias " + Percent(set.ceiling) + "/" + Percent(set.walls) + "/" +
                                    Percent(set.floor) + " (as da sala: " + Percent(room.ceilingReflectance) + "/" +
                                    Percent(room.wallReflectance) + "/" + Percent(room.floorReflectance) +
                                    "), H = " + FormatFixedComma(H, 2) + " m";
        // The >= lets a later type that equals the current maximum replace the reading. The stored
        // reading therefore belongs to the last type holding the worst value so far.
        if (tabular.ugr >= installationUgr)
            tabularReading = reading;
        installationUgr = std::max(installationUgr, tabular.ugr);
        referenceUgr = std::max(referenceUgr, referenceValue);
        const double upward = Simulation::UpwardLightFraction(r.photometry);
        // A mostly upward type is still counted; it only adds a warning.
        if (upward > 0.65)
            warnings.push_back(name + ": " + FormatFixed(upward * 100.0, 0) +
                               "% da luz para cima - o metodo UGR nao vale acima de 65%");
        Log::Report("  UGR tabular, " + name + " (" + std::to_string(members.size()) + " un., H " + FormatFixed(H, 2) +
                    " m): sala-padrao " + FormatFixed(tabular.x, 0) + "H x " + FormatFixed(tabular.y, 0) + "H (Zona " +
                    FormatFixed(tabular.xRatio, 2) + "H x " + FormatFixed(tabular.yRatio, 2) + "H), refletancias " +
                    FormatFixed(set.ceiling, 1) + "/" + FormatFixed(set.walls, 1) + "/" + FormatFixed(set.floor, 1) +
                    " (sala " + FormatFixed(room.ceilingReflectance, 2) + "/" + FormatFixed(room.wallReflectance, 2) +
                    "/" + FormatFixed(room.floorReflectance, 2) + ") " + Simulation::FormatUgr(tabular.ugr) +
                    (tabular.viewingDirection != 0 ? " (visada transversal)" : " (visada ao longo)") +
                    "; sala de referencia 4H x 8H " + Simulation::FormatUgr(referenceValue));
    }

    // This is the mean maintenance factor of every luminaire over the Zone, including skipped
    // types, with a floor of 0.05 so the divisions below never divide by zero. Example: factors
    // 0.8 and 0.6 give 0.7.
    double maintenance = 0.0;
    for (const Simulation::Luminaire* luminaire : over)
        maintenance += luminaire->settings.maintenanceFactor;
    maintenance = std::max(maintenance / double(over.size()), 0.05);
    // ComputeUgrAtObserver takes a vector of luminaire values, so the selected luminaires are
    // copied once and shared by both observer loops.
    std::vector<Simulation::Luminaire> overCopies;
    for (const Simulation::Luminaire* luminaire : over)
        overCopies.push_back(*luminaire);

    double worstMidWall = 0.0;
    std::string worstName;
    // Without reflected light at the eye (a run without bounces) the background luminance is 0 and the formula has
    // no value: such observers are counted and named in one warning instead of vanishing.
    int withoutBackground = 0;
    for (std::size_t i = 0; i < midWallObservers.size(); ++i) {
        const Simulation::ObserverPoint& observer = midWallObservers[i];
        // When the indirect list is shorter than the observer list, the remaining observers get 0.
        const double indirect = i < midWallIndirect.size() ? midWallIndirect[i] : 0.0;
        Simulation::UgrObserverResult result =
            Simulation::ComputeUgrAtObserver(observer, overCopies, indirect / maintenance, options);
        if (!result.valid) {
            ++withoutBackground;
            continue;
        }
        drawing.observers.push_back(
            {observer.x, observer.y, observer.dirX, observer.dirY, U("UGR " + Simulation::FormatUgr(result.ugr))});
        // Strictly greater, so among equal worst values the first observer keeps the name.
        if (result.ugr > worstMidWall) {
            worstMidWall = result.ugr;
            worstName = observer.name;
        }
        Log::Report("  UGR observador " + observer.name + ": " + Simulation::FormatUgr(result.ugr) + " (Lb " +
                    FormatFixed(result.backgroundLuminance, 0) + " cd/m2, " + std::to_string(result.counted) +
                    " luminaria(s) no campo de visao)");
    }
    std::string placedSummary;
    for (std::size_t i = 0; i < placedObservers.size(); ++i) {
        const Simulation::ObserverPoint& observer = placedObservers[i];
        const double indirect = i < placedIndirect.size() ? placedIndirect[i] : 0.0;
        Simulation::UgrObserverResult result =
            Simulation::ComputeUgrAtObserver(observer, overCopies, indirect / maintenance, options);
        if (!result.valid) {
            ++withoutBackground;
            continue;
        }
        const std::string text = Simulation::FormatUgr(result.ugr);
        drawing.observers.push_back(
            {observer.x, observer.y, observer.dirX, observer.dirY, U(observer.name + ": UGR " + text)});
        // Entries in the summary are separated by three spaces.
        placedSummary += (placedSummary.empty() ? "" : "   ") + observer.name + " " + text;
        Log::Report("  UGR observador colocado \"" + observer.name + "\" (olho a " +
                    FormatFixed(observer.z - zone.floorLevel, 2) + " m do piso): " + text + " (Lb " +
                    FormatFixed(result.backgroundLuminance, 0) + " cd/m2, " + std::to_string(result.counted) +
                    " luminaria(s) no campo de visao)");
    }

    // A failed lookup is treated the same as an empty activity: there is no row and the limit is
    // 0.
    const Simulation::StandardActivity* row =
        task.activity.empty() ? nullptr : Simulation::FindStandardActivity(task.activity);
    // A limit of 0 means there is nothing to compare against.
    const std::int32_t limit = row ? row->ugrLimit : 0;
    // Kept also when no type could be rated: the activity's limit then gets a row without a value, never a verdict
    // that reads as met.
    drawing.ugr.limit = limit;
    if (installationUgr > 0.0) {
        drawing.ugr.computed = true;
        drawing.ugr.ugr = installationUgr;
        drawing.ugr.summary = U(tabularReading);
        if (limit > 0) {
            // The value is compared after rounding to one decimal, as it is displayed, with 1e-9
            // of slack. Example: 19.04 shows as 19.0 and meets a limit of 19, while 19.06 shows as
            // 19.1 and does not.
            const bool met = std::round(installationUgr * 10.0) / 10.0 <= double(limit) + 1e-9;
            Log::Report("  UGR da instalacao " + Simulation::FormatUgr(installationUgr) +
                        " / UGRL (maximo da atividade) " + std::to_string(limit) +
                        (met ? " - atende" : " - NAO ATENDE"));
        } else {
            // limitText gets a reason only when no positive limit exists. With a limit, the
            // verdict here goes only to the log.
            drawing.ugr.limitText = U(row ? "a atividade não tem UGRL na norma"
                                          : "sem atividade definida na Zona: sem comparação com o UGRL");
        }
        Log::Report("  UGR sala de referencia 4H x 8H (comparar com a tabela do fabricante): " +
                    Simulation::FormatUgr(referenceUgr));
        if (smallSources > 0) {
            drawing.ugr.smallSourceUgr = smallSourceUgr;
            Log::Report("  UGR pela CIE 147 (fonte pequena, informativo): " + Simulation::FormatUgr(smallSourceUgr));
        }
    }
    // Observer results only fill the informative realPositions text and never change
    // drawing.ugr.ugr.
    if (worstMidWall > 0.0 || !placedSummary.empty()) {
        std::string text = "Posições reais (só informativo, leiaute real):";
        if (worstMidWall > 0.0)
            text += " meio das paredes, máx. UGR " + Simulation::FormatUgr(worstMidWall) + " (" + worstName + ")";
        if (!placedSummary.empty())
            text += std::string(worstMidWall > 0.0 ? ";" : "") + " observadores colocados: " + placedSummary;
        drawing.ugr.realPositions = U(text);
    }
    // Observers without a valid result from both loops are reported in a single warning.
    if (withoutBackground > 0)
        warnings.push_back(std::to_string(withoutBackground) +
                           " observador(es) sem UGR: luminancia de fundo 0 no olho (calculo sem luz refletida); "
                           "calcule com ao menos 1 reflexao");
    // Warnings are collected first and written at the end, after every per-type and per-observer
    // log line.
    for (const std::string& warning : warnings) {
        drawing.warnings.push_back(U("Atenção (UGR): " + warning));
        Log::Report("  UGR: " + warning);
    }
}

void SummarizeZoneVerification(const Archicad::ProjectZone& zone, const Simulation::Scene& scene,
                               double workPlaneHeight, Archicad::ZoneDrawing& drawing) {
    Simulation::ZoneVerification verification;
    verification.task = drawing.task;
    verification.taskArea = drawing.statistics;
    verification.ugrComputed = drawing.ugr.computed;
    verification.ugr = drawing.ugr.ugr;
    verification.ugrLimit = drawing.ugr.limit;

    std::string source;
    std::map<std::string, std::string> luminanceByName;
    std::map<Simulation::NoLuminanceReason, int> withoutLuminance;
    // The flag makes the first luminaire's factor the starting minimum, whatever
    // verification.maintenanceFactor held before.
    bool firstMaintenance = true;
    for (const Simulation::Luminaire* luminaire : LuminairesOverZone(zone, scene)) {
        ++verification.luminaireCount;
        // Ra comes from the photometry first and falls back to the luminaire settings. The !(ra >
        // 0.0) form also treats NaN as unknown.
        double ra = Photometry::ColourRenderingFromRaKeyword(luminaire->photometry);
        if (!(ra > 0.0))
            ra = luminaire->settings.colourRendering;
        if (ra > 0.0) {
            // The first known Ra starts the minimum, and later ones can only lower it.
            verification.minimumRa = verification.raKnownCount == 0 ? ra : std::min(verification.minimumRa, ra);
            ++verification.raKnownCount;
        }
        const std::string name = NameOf(*luminaire);
        double gamma = 0.0, azimuth = 0.0;
        const double luminance = Simulation::MaxLuminanceAboveCutoff(*luminaire, &gamma, &azimuth);
        // Luminaires with no luminance above the cut-off are tallied by reason for the closing log
        // lines.
        if (!(luminance > 0.0))
            ++withoutLuminance[Simulation::WhyNoLuminanceAboveCutoff(*luminaire)];
        // try_emplace adds an empty entry for every name and never overwrites one. The first
        // luminaire of a name that has luminance fills the entry; names that never get a value
        // stay empty but are still listed.
        auto [entry, inserted] = luminanceByName.try_emplace(name, std::string());
        if (luminance > 0.0) {
            ++verification.luminanceKnownCount;
            // Strictly greater, so when several luminaires share the maximum, the first one names
            // the source.
            if (luminance > verification.maximumLuminance) {
                verification.maximumLuminance = luminance;
                source = name + " (gama " + FormatFixed(gamma, 0) + ", C " + FormatFixed(azimuth, 0) + ")";
            }
            if (entry->second.empty())
                entry->second = FormatFixed(luminance, 0) + " cd/m2";
        }
        const double factor = luminaire->settings.maintenanceFactor;
        verification.maintenanceFactor = firstMaintenance ? factor : std::min(verification.maintenanceFactor, factor);
        firstMaintenance = false;
    }

    Simulation::UgrRoom room;
    room.eyeHeight = 1.2;
    // -1 is the seed, so verification gets -1 for any class the scene does not measure.
    room.ceilingReflectance = room.wallReflectance = room.floorReflectance = -1.0;
    ApplyZoneReflectances(scene, zone, workPlaneHeight, room);
    verification.ceilingReflectance = room.ceilingReflectance;
    verification.wallReflectance = room.wallReflectance;
    verification.floorReflectance = room.floorReflectance;

    drawing.requirements = Simulation::BuildRequirementRows(verification);
    for (const Simulation::RequirementRow& row : drawing.requirements) {
        const std::string status = !row.hasData ? "SEM DADO" : row.met ? "atende" : "NAO ATENDE";
        Log::Report("  " + std::string(row.group == 1 ? "(recomendacao) " : "") + row.label + ": " + row.achieved +
                    " / " + row.required + " - " + status);
    }
    // Logs how many luminaires lack an Ra value.
    if (verification.luminaireCount > 0 && verification.raKnownCount < verification.luminaireCount)
        Log::Report(
            "  Ra nao informado em " + std::to_string(verification.luminaireCount - verification.raKnownCount) +
            " de " + std::to_string(verification.luminaireCount) +
            " luminaria(s): o Ra e dado da luminaria - informe ao criar o bloco ou ao exportar para o catalogo");
    // Screen-luminance notes appear only when the task's effective screen class has a positive
    // limit, and the names are listed in map order.
    const double limit = Simulation::ScreenLuminanceLimit(Simulation::EffectiveScreenClass(verification.task));
    if (limit > 0.0 && verification.luminanceKnownCount > 0) {
        Log::Report("  luminancia para telas: a maior e de " + source);
        for (const auto& [name, value] : luminanceByName)
            Log::Report("    " + name + ": " + value);
        drawing.notes.push_back(
            U("Luminância para telas (limite " + FormatFixed(limit, 0) + " cd/m²): a maior é de " + source));
        for (const auto& [name, value] : luminanceByName)
            drawing.notes.push_back(U("  " + name + ": " + value));
    }
    if (limit > 0.0)
        for (const auto& [reason, count] : withoutLuminance)
            Log::Report("  luminancia para telas: " + std::to_string(count) + " luminaria(s) " +
                        WithoutLuminanceText(reason) + " ficaram fora");
}

} // namespace Kandelor::Commands
