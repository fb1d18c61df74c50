#include "Simulation/ActiveSection.hpp"

#include "AddOn/TextFormat.hpp"
#include "LibraryParts/ParameterLists.hpp"

#include "api/ElementBounds.hpp"
#include "api/ElementFields.hpp"
#include "api/Elements.hpp"

#include <cmath>
#include <limits>

namespace Kandelor::Archicad {

namespace {

struct Sample {
    API_Guid guid;
    double projection = 0.0;
    double height = 0.0;
    double drawingX = 0.0;
    double drawingY = 0.0;
    bool measured = false;
};

bool IsViewWindow(API_WindowTypeID type) {
    return type == APIWind_SectionID || type == APIWind_ElevationID || type == APIWind_InteriorElevationID;
}

std::vector<Sample> CollectSamples() {
    std::vector<Sample> samples;
    std::vector<API_Guid> guids;
    if (HostGetElementList(API_SectElemID, &guids) != NoError)
        return samples;
    for (const API_Guid& guid : guids) {
        API_Element element;
        element.header.guid = guid;
        if (HostGetElement(&element) != NoError)
            continue;
        const API_SectElemType section = ElementFields::GetSectElem(element);
        if (section.parentType != API_ObjectID && section.parentType != API_LampID)
            continue;
        std::vector<API_Coord> hotspots;
        if (HostGetElementHotspots(guid, &hotspots) != NoError || hotspots.empty())
            continue;
        double minX = hotspots.front().x, maxX = minX, minY = hotspots.front().y, maxY = minY;
        for (const API_Coord& c : hotspots) {
            minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
            minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
        }
        Sample sample;
        sample.guid = section.parentGuid;
        sample.drawingX = (minX + maxX) / 2;
        sample.drawingY = (minY + maxY) / 2;
        samples.push_back(sample);
    }
    return samples;
}

API_Coord PointAt(const Host::Value& points, size_t i) {
    return {points.At(i).At(0).AsNumber(), points.At(i).At(1).AsNumber()};
}

void CheckCoordinates(ActiveSectionView& view, const std::vector<Sample>& samples, std::vector<std::string>& log) {
    std::vector<const Sample*> measured;
    double minP = std::numeric_limits<double>::infinity(), maxP = -minP;
    for (const Sample& s : samples)
        if (s.measured) {
            measured.push_back(&s);
            minP = std::min(minP, s.projection), maxP = std::max(maxP, s.projection);
        }
    const size_t n = measured.size();
    if (n < 2 || !(maxP - minP > 0.5)) {
        log.push_back("corte: sem objetos suficientes para conferir as coordenadas; usada a regra x = projecao na "
                      "linha, y = Z");
        return;
    }
    double sp = 0, sx = 0, spp = 0, spx = 0, dy = 0;
    for (const Sample* s : measured) {
        sp += s->projection, sx += s->drawingX, spp += s->projection * s->projection;
        spx += s->projection * s->drawingX;
        dy += s->drawingY - s->height;
    }
    const double count = double(n);
    const double a = (count * spx - sp * sx) / (count * spp - sp * sp);
    const double b = (sx - a * sp) / count;
    if (std::abs(a - 1) < 0.02 && std::abs(b) < 0.15) {
        log.push_back("corte: coordenadas confirmadas por " + std::to_string(n) +
                      " objeto(s) (x = projecao na linha, y = Z)");
    } else if (std::abs(std::abs(a) - 1) < 0.02) {
        view.drawingSign = a > 0 ? 1.0 : -1.0;
        view.drawingOffset = b;
        log.push_back("corte: coordenadas MEDIDAS diferentes da regra - usando desenho x = " + FormatFixed(b, 3) +
                      " + " + FormatFixed(view.drawingSign, 0) + " * projecao (" + std::to_string(n) + " objetos)");
    } else {
        log.push_back("corte: medicao inconsistente (fator " + FormatFixed(a, 3) +
                      "); usada a regra x = projecao na linha");
    }
    const double meanDy = dy / count;
    if (std::abs(meanDy) > 0.2)
        log.push_back("corte: alturas do desenho diferem do Z do modelo em " + FormatFixed(meanDy, 3) +
                      " m em media (nao corrigido)");
}

} // namespace

std::string FormatFixed(double value, int decimals) {
    return Commands::FormatFixed(value, decimals);
}

std::string CleanViewName(std::string name) {
    for (size_t open = name.find('<'); open != std::string::npos; open = name.find('<')) {
        const size_t close = name.find('>', open);
        if (close == std::string::npos)
            break;
        size_t end = close + 1;
        while (end < name.size() && name[end] == ' ')
            ++end;
        name.erase(open, end - open);
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

bool ReadInteriorElevationSegment(const API_Guid& marker, const API_WindowInfo& database, ActiveSectionView& view,
                                  bool& hasDepth, double& depthX, double& depthY, std::vector<std::string>& log) {
    API_ElementMemo memo;
    if (HostGetElementMemo(marker, &memo, APIMemoMask_MarkerData) != NoError || !memo.parts["markerData"].IsObject()) {
        HostDisposeElementMemo(&memo);
        log.push_back("nao foi possivel ler o marcador da Elevacao Interior");
        return false;
    }
    const Host::Value data = memo.parts["markerData"];
    HostDisposeElementMemo(&memo);
    const Host::Value& segments = data["segments"];
    const Host::Value& line = data["line"];
    const Host::Value& depth = data["depth"];
    const size_t segmentCount = segments.Size(), coordinateCount = line.Size();
    size_t index = segmentCount;
    for (size_t i = 0; i < segmentCount; ++i)
        if (segments.At(i)["database"].AsInt(-1) == database.index) {
            index = i;
            break;
        }
    if (index == segmentCount) {
        log.push_back("Elevacao Interior: o segmento desta janela nao foi encontrado no marcador (" +
                      std::to_string(segmentCount) + " segmentos)");
        return false;
    }
    size_t first = 0, last = 0;
    bool found = false;
    if (coordinateCount == segmentCount + 1) {
        first = index;
        last = index + 1;
        found = true;
    } else {
        std::uint64_t total = 0, start = 0;
        for (size_t i = 0; i < segmentCount; ++i) {
            const std::int64_t points = segments.At(i)["points"].AsInt();
            if (points < 0)
                total = std::numeric_limits<std::uint64_t>::max() / 2;
            else
                total += std::uint64_t(std::min<std::int64_t>(points, 1 << 30));
            if (i < index)
                start = total;
        }
        const std::int64_t own = segments.At(index)["points"].AsInt();
        if (total == coordinateCount && own >= 2) {
            first = size_t(start);
            last = size_t(start) + size_t(own) - 1;
            found = true;
        }
    }
    if (!found) {
        log.push_back("Elevacao Interior: " + std::to_string(coordinateCount) + " pontos para " +
                      std::to_string(segmentCount) + " segmentos - formato nao reconhecido");
        return false;
    }
    view.segmentIndex = static_cast<std::int32_t>(index);
    const API_Coord a = PointAt(line, first), b = PointAt(line, last);
    view.x1 = a.x, view.y1 = a.y, view.x2 = b.x, view.y2 = b.y;
    const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    double nearest = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < depth.Size(); ++i) {
        const API_Coord d = PointAt(depth, i);
        const double distance = std::hypot(d.x - mx, d.y - my);
        if (distance < nearest) {
            nearest = distance;
            hasDepth = true;
            depthX = d.x;
            depthY = d.y;
        }
    }
    log.push_back("Elevacao Interior: segmento " + std::to_string(index + 1) + " de " + std::to_string(segmentCount) +
                  ", " + std::to_string(coordinateCount) + " ponto(s) de linha, " + std::to_string(depth.Size()) +
                  " de profundidade");
    return true;
}

bool ReadActiveSectionLine(ActiveSectionView& view, std::vector<std::string>& log) {
    try {
        API_WindowInfo window;
        if (HostGetCurrentWindow(&window) != NoError || !IsViewWindow(window.typeID)) {
            log.push_back("a janela ativa nao e um Corte, Elevacao ou Elevacao Interior");
            return false;
        }
        API_DatabaseDetails details;
        if (HostGetDatabaseInfo(&window, &details) != NoError) {
            log.push_back("nao foi possivel ler a janela ativa");
            return false;
        }
        view.window = window;
        view.name = CleanViewName(ToUtf8(details.name));
        API_ElemHead marker;
        marker.guid = details.linkedElement;
        if (HostGetElementHeader(&marker) == NoError) {
            view.hasStorey = true;
            view.storey = marker.floorInd;
        }
        std::vector<Sample> samples = CollectSamples();

        API_WindowInfo floorPlan;
        floorPlan.typeID = APIWind_FloorPlanID;
        if (HostChangeWindow(&floorPlan) != NoError) {
            log.push_back("nao foi possivel ativar a Planta Baixa");
            return false;
        }
        view.isInteriorElevation = window.typeID == APIWind_InteriorElevationID;
        bool hasLine = false, hasDepth = false;
        double depthX = 0, depthY = 0;
        if (view.isInteriorElevation) {
            hasLine = ReadInteriorElevationSegment(details.linkedElement, window, view, hasDepth, depthX, depthY, log);
        } else {
            API_ElementMemo memo;
            if (HostGetElementMemo(details.linkedElement, &memo, APIMemoMask_MarkerData) == NoError) {
                const Host::Value& data = memo.parts["markerData"];
                const Host::Value& line = data["line"];
                if (line.Size() >= 2) {
                    const API_Coord a = PointAt(line, 0), b = PointAt(line, 1);
                    view.x1 = a.x, view.y1 = a.y, view.x2 = b.x, view.y2 = b.y;
                    hasLine = true;
                    if (line.Size() > 2)
                        log.push_back("corte com mais de um segmento: so o primeiro e usado");
                }
                if (data["depth"].Size() >= 1) {
                    const API_Coord d = PointAt(data["depth"], 0);
                    hasDepth = true;
                    depthX = d.x, depthY = d.y;
                }
            }
            HostDisposeElementMemo(&memo);
        }
        view.length = std::hypot(view.x2 - view.x1, view.y2 - view.y1);
        if (!hasLine || !(view.length > 0) || !std::isfinite(view.length)) {
            HostChangeWindow(&window);
            log.push_back("nao foi possivel ler a linha de corte");
            return false;
        }
        view.ux = (view.x2 - view.x1) / view.length;
        view.uy = (view.y2 - view.y1) / view.length;
        for (Sample& sample : samples) {
            API_Element parent;
            parent.header.guid = sample.guid;
            API_Box3D box;
            if (HostGetElement(&parent) != NoError || HostCalcElementBounds(sample.guid, &box) != NoError)
                continue;
            sample.projection = (box.xMin + box.xMax) / 2 * view.ux + (box.yMin + box.yMax) / 2 * view.uy;
            sample.height = (box.zMin + box.zMax) / 2;
            sample.measured = true;
        }
        HostChangeWindow(&window);
        CheckCoordinates(view, samples, log);

        if (hasDepth) {
            const double d = (depthX - view.x1) * -view.uy + (depthY - view.y1) * view.ux;
            if (d >= 0)
                view.nx = -view.uy, view.ny = view.ux;
            else
                view.nx = view.uy, view.ny = -view.ux;
            view.depth = std::abs(d);
        } else {
            view.nx = view.drawingSign * -view.uy;
            view.ny = view.drawingSign * view.ux;
            log.push_back("corte sem linha de profundidade: direcao de vista deduzida da orientacao do desenho");
        }
        if ((view.ny * view.ux - view.nx * view.uy) * view.drawingSign < 0)
            log.push_back("aviso: a direcao de vista e o sentido do desenho nao concordam - conferir a face calculada");
        return true;
    } catch (...) {
        log.push_back("nao foi possivel ler a linha de corte");
        return false;
    }
}

} // namespace Kandelor::Archicad
