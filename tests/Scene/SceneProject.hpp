#pragma once
// Small projects for the scene readers: storeys, walls, slabs, zones, openings and placed luminaires.

#include "LibraryParts/ParameterLists.hpp"
#include "Photometry/ContractParameter.hpp"
#include "Photometry/ContractWriter.hpp"
#include "Photometry/IesPhotometry.hpp"

#include "api/ElementFields.hpp"
#include "api/Memory.hpp"
#include "library/ParameterValues.hpp"
#include "testing/HostFixture.hpp"
#include "testing/ProjectFixture.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace SceneTest {

using Host::Value;
namespace Fixture = Host::Fixture;

inline Value Array(std::initializer_list<Value> items) {
    Value v = Value::MakeArray();
    for (const Value& item : items)
        v.MutableArray().push_back(item);
    return v;
}

inline Value Point(double x, double y) {
    return Array({x, y});
}

inline Value Points(const std::vector<std::pair<double, double>>& points) {
    Value v = Value::MakeArray();
    for (auto [x, y] : points)
        v.MutableArray().push_back(Point(x, y));
    return v;
}

// A memo polygon of one outline (and holes), each ring closed by repeating its first point.
inline Value MemoPolygon(const std::vector<std::vector<std::pair<double, double>>>& rings) {
    Value coords = Value::MakeArray(), pends = Array({0});
    std::int64_t count = 0;
    for (const auto& ring : rings) {
        for (const auto& [x, y] : ring)
            coords.MutableArray().push_back(Point(x, y));
        coords.MutableArray().push_back(Point(ring.front().first, ring.front().second));
        count += std::int64_t(ring.size()) + 1;
        pends.MutableArray().push_back(count);
    }
    Value polygon = Value::MakeObject();
    polygon["coords"] = coords;
    polygon["pends"] = pends;
    Value memo = Value::MakeObject();
    memo["polygon"] = polygon;
    return memo;
}

inline std::vector<std::pair<double, double>> Rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

inline API_Guid AddZone(const std::string& name, const std::vector<std::vector<std::pair<double, double>>>& rings,
                        double height = 2.8, std::int16_t storey = 0, double baseOffset = 0.0,
                        const std::string& number = "") {
    Fixture::ElementSpec spec;
    spec.type = API_ZoneID;
    spec.storey = storey;
    spec.fields["name"] = name;
    spec.fields["number"] = number;
    spec.fields["height"] = height;
    spec.fields["baseOffset"] = baseOffset;
    spec.memo = MemoPolygon(rings);
    return Fixture::AddElement(spec);
}

inline API_Guid AddWall(double bx, double by, double ex, double ey, double thickness = 0.2, double height = 2.8,
                        std::int64_t surface = 0, API_AttributeIndex layer = 0) {
    Fixture::ElementSpec spec;
    spec.type = API_WallID;
    spec.layer = layer;
    spec.fields["begX"] = bx;
    spec.fields["begY"] = by;
    spec.fields["endX"] = ex;
    spec.fields["endY"] = ey;
    spec.fields["thickness"] = thickness;
    spec.fields["height"] = height;
    spec.fields["surface"] = surface;
    return Fixture::AddElement(spec);
}

inline API_Guid AddSlab(const std::vector<std::pair<double, double>>& outline, double offset, double thickness,
                        std::int64_t surface = 0) {
    Fixture::ElementSpec spec;
    spec.type = API_SlabID;
    spec.fields["offset"] = offset;
    spec.fields["thickness"] = thickness;
    spec.fields["surface"] = surface;
    spec.memo = MemoPolygon({outline});
    return Fixture::AddElement(spec);
}

// The walls of a room shell, by the side of the room they stand on.
struct RoomShellWalls {
    API_Guid west, east, south, north;
};

// The shell of a closed 4 x 4 m room on (0, 0)-(4, 4), 2.8 m high: 0.2 m walls to 3 m and floor and ceiling slabs of
// 0.2 m, all of one surface.
inline RoomShellWalls AddClosedRoomShell(std::int64_t surface) {
    RoomShellWalls walls;
    walls.west = AddWall(-0.1, -0.2, -0.1, 4.2, 0.2, 3.0, surface);
    walls.east = AddWall(4.1, -0.2, 4.1, 4.2, 0.2, 3.0, surface);
    walls.south = AddWall(-0.2, -0.1, 4.2, -0.1, 0.2, 3.0, surface);
    walls.north = AddWall(-0.2, 4.1, 4.2, 4.1, 0.2, 3.0, surface);
    AddSlab(Rect(-0.2, -0.2, 4.2, 4.2), -0.2, 0.2, surface);
    AddSlab(Rect(-0.2, -0.2, 4.2, 4.2), 2.8, 0.2, surface);
    return walls;
}

// A window or door in a wall: centre along the wall, size, sill above the wall's bottom.
inline API_Guid AddOpening(API_ElemTypeID type, const API_Guid& wall, double position, double width, double height,
                           double sill, Value extra = Value::MakeObject()) {
    Fixture::ElementSpec spec;
    spec.type = type;
    spec.fields = extra;
    spec.fields["wall"] = std::string(wall.ToUniString().ToCStr());
    spec.fields["position"] = position;
    spec.fields["width"] = width;
    spec.fields["height"] = height;
    spec.fields["sill"] = sill;
    return Fixture::AddElement(spec);
}

inline API_Guid AddElementWith(API_ElemTypeID type, Value fields, Value memo = {}, API_AttributeIndex layer = 0) {
    Fixture::ElementSpec spec;
    spec.type = type;
    spec.fields = std::move(fields);
    spec.memo = std::move(memo);
    spec.layer = layer;
    return Fixture::AddElement(spec);
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline Kandelor::Photometry::IesPhotometry TestIes(const std::string& name) {
    Kandelor::Photometry::IesPhotometry ies;
    Kandelor::Photometry::ReadIesText(ReadText(std::string(SOLVANE_TESTDATA_DIR) + "/ies-external/" + name), ies);
    return ies;
}

// A Lamp or Object carrying the given parameters, placed at (x, y) level above its storey.
inline API_Guid PlaceWithParameters(const std::vector<Kandelor::Photometry::ContractParameter>& parameters, double x,
                                    double y, double level, std::int16_t storey = 0, API_ElemTypeID type = API_ObjectID,
                                    double angle = 0.0) {
    API_AddParType** list =
        HandleAsAddPars(BMAllocateHandle(GSSize(parameters.size() * sizeof(API_AddParType)), ALLOCATE_CLEAR, 0));
    for (std::size_t i = 0; i < parameters.size(); ++i)
        Kandelor::Archicad::ToAddPar(parameters[i], (*list)[i]);
    API_Element element;
    element.header.typeID = type;
    element.fields = Value::MakeObject();
    API_ObjectType object;
    object.x = x;
    object.y = y;
    object.level = level;
    object.angle = angle;
    ElementFields::SetObject(element, object);
    Fixture::ElementSpec spec;
    spec.type = type;
    spec.storey = storey;
    spec.fields = element.fields;
    spec.memo = Value::MakeObject();
    spec.memo["params"] = HostLibrary::AddParsToValue(list);
    HostDisposeAddPars(&list);
    return Fixture::AddElement(spec);
}

inline std::vector<Kandelor::Photometry::ContractParameter> LuminaireParameters(const std::string& iesName) {
    Kandelor::Photometry::LuminaireSettings settings;
    settings.iesFileName = iesName;
    return Kandelor::Photometry::WriteContractParameters(TestIes(iesName), settings);
}

inline void SetParameter(std::vector<Kandelor::Photometry::ContractParameter>& list,
                         const Kandelor::Photometry::ContractParameter& parameter) {
    for (auto& p : list)
        if (p.name == parameter.name) {
            p = parameter;
            return;
        }
    list.push_back(parameter);
}

} // namespace SceneTest

namespace SceneTest {

// The mesh of a cube of the given size standing on its centre, in an element's own frame.
inline Value BoxMesh(double size) {
    const double h = size / 2;
    Value mesh = Value::MakeObject();
    mesh["vertices"] = Array({Array({-h, -h, 0}), Array({h, -h, 0}), Array({h, h, 0}), Array({-h, h, 0}),
                              Array({-h, -h, size}), Array({h, -h, size}), Array({h, h, size}), Array({-h, h, size})});
    auto loop = [](std::initializer_list<int> indices) {
        Value polygon = Value::MakeObject();
        Value l = Value::MakeArray();
        for (int i : indices)
            l.MutableArray().push_back(i);
        polygon["loops"] = Array({l});
        polygon["material"] = -1;
        return polygon;
    };
    mesh["polygons"] = Array({loop({0, 3, 2, 1}), loop({4, 5, 6, 7}), loop({0, 1, 5, 4}), loop({1, 2, 6, 5}),
                              loop({2, 3, 7, 6}), loop({3, 0, 4, 7})});
    return mesh;
}

// An Object with a cube of the given size as its 3D body, centred on (x, y) and standing at level.
inline API_Guid AddBoxObject(double x, double y, double level, double size = 0.4, std::int16_t storey = 0) {
    Fixture::ElementSpec spec;
    spec.type = API_ObjectID;
    spec.storey = storey;
    spec.fields["x"] = x;
    spec.fields["y"] = y;
    spec.fields["level"] = level;
    spec.fields["mesh3d"] = BoxMesh(size);
    return Fixture::AddElement(spec);
}

// A view marker on a storey and its database: the cut line, the depth points and, for interior elevations, the
// segments.
inline std::int32_t AddView(API_WindowTypeID type, const std::string& name, Value line, Value depth,
                            Value segments = {}, std::int16_t storey = 0) {
    Fixture::ElementSpec marker;
    marker.type = API_ViewMarkerID;
    marker.storey = storey;
    marker.memo = Value::MakeObject();
    marker.memo["markerData"]["line"] = std::move(line);
    marker.memo["markerData"]["depth"] = std::move(depth);
    if (!segments.IsNull())
        marker.memo["markerData"]["segments"] = std::move(segments);
    const API_Guid guid = Fixture::AddElement(marker);
    return Fixture::AddDatabase(type, name, guid);
}

inline Host::DatabaseRecord& Database(std::int32_t id) {
    for (auto& d : Host::TheProject().databases)
        if (d.id == id)
            return d;
    throw std::runtime_error("no database");
}

// An interior elevation's marker given a single segment, its two points, drawn in the elevation's own database.
inline void AddOwnSegment(std::int32_t id) {
    Value segment = Value::MakeObject();
    segment["database"] = id;
    segment["points"] = 2;
    Host::TheProject().model.elements.at(Database(id).linkedElement).memo["markerData"]["segments"] = Array({segment});
}

// An interior elevation along `line` looking towards `depth`, with its own single segment, drawn as seen, made the
// current window.
inline std::int32_t OpenInteriorElevation(const std::string& name, Value line, Value depth) {
    const std::int32_t id = AddView(APIWind_InteriorElevationID, name, std::move(line), std::move(depth));
    AddOwnSegment(id);
    Database(id).drawingSign = 1.0;
    Fixture::SetCurrentWindow(APIWind_InteriorElevationID, id);
    return id;
}

} // namespace SceneTest
