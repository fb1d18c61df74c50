#pragma once
// The office-floor sample project: what it holds, built through the test fixture so that it can be written to
// samples/ and checked against.

#include "SceneProject.hpp"

#include "LightSources/LinearParameters.hpp"
#include "Photometry/ContractWriter.hpp"
#include "api/Attributes.hpp"
#include "testing/DrawingFixture.hpp"

#include <cmath>
#include <numbers>

namespace SceneTest {

inline constexpr const char* kSecondSampleFile = SOLVANE_SOURCE_DIR "/samples/escritorio-exemplo.json";

struct SecondSample {
    std::int32_t section = 0;
    std::int32_t eastElevation = 0;
    std::int32_t northElevation = 0;
};

inline Value Fields(std::initializer_list<std::pair<const char*, Value>> items) {
    Value v = Value::MakeObject();
    for (const auto& [k, value] : items)
        v[k] = value;
    return v;
}

inline Value Surface(std::initializer_list<double> rgb, int transparency = 0) {
    Value v = Value::MakeObject();
    Value colour = Value::MakeArray();
    for (double c : rgb)
        colour.MutableArray().push_back(c);
    v["flags"] = 0;
    v["diffuse"] = 100;
    v["transparency"] = transparency;
    v["surfaceRGB"] = colour;
    return v;
}

inline API_Guid LayerElement(API_Guid guid, API_AttributeIndex layer) {
    Host::FindElement(guid)->head.layer = layer;
    return guid;
}

// Builds the sample into the open (new) project.
inline SecondSample BuildSecondSample() {
    namespace P = Kandelor::Photometry;
    using Type = P::ContractParameterType;
    Fixture::NewProject();
    Fixture::SeedGuids(11);
    Fixture::AddStorey(0, 0.0, "Térreo");
    const API_AttributeIndex lights = Fixture::AddLayer("Luminárias");
    const API_AttributeIndex zonesLayer = Fixture::AddLayer("Zonas");
    const API_AttributeIndex structure = Fixture::AddLayer("Estrutura");
    const API_AttributeIndex furniture = Fixture::AddLayer("Mobiliário");
    const API_AttributeIndex electric = Fixture::AddLayer("Elétrica");
    const API_AttributeIndex own = Fixture::AddLayer("Solvane - Isolux");
    const API_AttributeIndex paint =
        Fixture::AddAttribute(API_MaterialID, "Pintura branca", Surface({0.85, 0.85, 0.85}));
    const API_AttributeIndex floorTile =
        Fixture::AddAttribute(API_MaterialID, "Piso cerâmico cinza", Surface({0.55, 0.55, 0.55}));
    const API_AttributeIndex ceilingTile =
        Fixture::AddAttribute(API_MaterialID, "Forro mineral", Surface({0.9, 0.9, 0.88}));
    const API_AttributeIndex glass =
        Fixture::AddAttribute(API_MaterialID, "Vidro incolor", Surface({0.75, 0.85, 0.85}, 80));
    const API_AttributeIndex frames =
        Fixture::AddAttribute(API_MaterialID, "Alumínio anodizado", Surface({0.6, 0.6, 0.62}));

    // Two Zones whose outlines are the inner faces of their walls; a 0.15 m partition between them.
    LayerElement(AddZone("Escritório", {Rect(0, 0, 5.925, 4)}, 2.8, 0, 0, "101"), zonesLayer);
    LayerElement(AddZone("Sala de reunião", {Rect(6.075, 0, 10, 4)}, 2.8, 0, 0, "102"), zonesLayer);

    auto wall = [&](double bx, double by, double ex, double ey, double thickness) {
        return AddWall(bx, by, ex, ey, thickness, 3.0, paint, structure);
    };
    const API_Guid south = wall(-0.2, -0.1, 6.0, -0.1, 0.2);
    const API_Guid north = wall(10.2, 4.1, -0.2, 4.1, 0.2);
    wall(-0.1, 4.2, -0.1, -0.2, 0.2);
    wall(10.1, -0.2, 10.1, 4.2, 0.2);
    const API_Guid partition = wall(6.0, 0.0, 6.0, 4.0, 0.15);
    (void)south;
    Value pane = Fields({{"glassSurface", glass}, {"surface", frames}});
    // The north wall runs from x = 10.2 westwards: positions count from there.
    for (const double x : {1.5, 4.0, 8.0}) {
        Value fields = pane;
        LayerElement(AddOpening(API_WindowID, north, 10.2 - x, 1.5, 1.2, 1.0, fields), structure);
    }
    Value door = Fields({{"surface", frames}, {"frameDepth", 0.04}});
    LayerElement(AddOpening(API_DoorID, partition, 3.0, 0.9, 2.1, 0.0, door), structure);
    // The meeting room's south side is a curtain-wall strip with the glass of its own panels.
    AddElementWith(API_CurtainWallID,
                   Fields({{"begX", 6.0},
                           {"begY", -0.1},
                           {"endX", 10.2},
                           {"endY", -0.1},
                           {"height", 3.0},
                           {"panelWidth", 1.4},
                           {"panelHeight", 1.5},
                           {"surface", frames},
                           {"glassTransparency", 70}}),
                   {}, structure);
    AddElementWith(API_ColumnID, Fields({{"x", 5.7}, {"y", 0.25}, {"width", 0.3}, {"depth", 0.3}, {"height", 2.8}}), {},
                   structure);
    AddElementWith(API_SlabID, Fields({{"offset", -0.2}, {"thickness", 0.2}, {"surface", floorTile}}),
                   MemoPolygon({Rect(-0.2, -0.2, 10.2, 4.2)}), structure);
    AddElementWith(API_SlabID, Fields({{"offset", 2.8}, {"thickness", 0.2}, {"surface", ceilingTile}}),
                   MemoPolygon({Rect(-0.2, -0.2, 10.2, 4.2)}), structure);
    // A result of an earlier calculation on the add-on's own layer, and a shed far outside.
    AddElementWith(API_SlabID, Fields({{"offset", 0.75}, {"thickness", 0.01}}), MemoPolygon({Rect(0.5, 0.5, 5.5, 3.5)}),
                   own);
    AddWall(30, 0, 34, 0, 0.2, 2.5, paint, structure);

    // A meeting table whose body carries a material of its own (no project surface).
    const API_Guid table = AddBoxObject(8.0, 2.0, 0.0, 0.75);
    Host::Value& mesh = Host::FindElement(table)->fields["mesh3d"];
    Value wood =
        Fields({{"name", "Madeira"}, {"color", Array({0.55, 0.35, 0.2})}, {"diffuse", 90}, {"transparency", 0}});
    mesh["materials"] = Array({wood});
    for (Value& polygon : mesh["polygons"].MutableArray())
        polygon["material"] = 0;
    LayerElement(table, furniture);

    // Luminaires: four downlights over the office, two over the meeting room (one switched off), an LED strip.
    auto luminaire = [&](double x, double y, bool on) {
        auto parameters = LuminaireParameters("cu-3.ies");
        if (!on)
            SetParameter(parameters, P::MakeParameter("kdLightOn", Type::Boolean, 0, "Ligada no cálculo", false));
        return PlaceWithParameters(parameters, x, y, 2.8, 0, API_LampID);
    };
    for (const double x : {1.5, 4.5})
        for (const double y : {1.0, 3.0})
            LayerElement(luminaire(x, y, true), lights);
    LayerElement(luminaire(8.0, 1.0, true), lights);
    LayerElement(luminaire(8.0, 3.0, false), lights);
    P::LinearParameters strip;
    strip.path = {{0, 0}, {1.5, 0}};
    const double radius = 1.5 / (std::numbers::pi / 2);
    for (int i = 1; i <= 8; ++i) {
        const double a = std::numbers::pi / 2 * i / 8;
        strip.path.push_back({1.5 + radius * std::sin(a), radius * (1 - std::cos(a))});
    }
    P::LuminaireSettings settings;
    settings.iesFileName = "pv95-rectangular_opening.ies";
    const auto stripParameters = P::LinearContractParameters(TestIes(settings.iesFileName), settings, strip);
    LayerElement(PlaceWithParameters(stripParameters, 6.5, 0.5, 2.75, 0, API_ObjectID), lights);

    // A two-module wall switch beside the door.
    std::vector<P::ContractParameter> switchParameters = {P::MakeParameter("iBoxSize", Type::Integer, 1, "", false),
                                                          P::MakeParameter("iTypePlate", Type::Integer, 1, "", false),
                                                          P::MakeParameter("iPosition", Type::Integer, 0, "", false)};
    for (int m = 0; m < 6; ++m) {
        const std::string letter(1, "ABCDEF"[m]);
        switchParameters.push_back(
            P::MakeParameter(("iTypeModul" + letter).c_str(), Type::Integer, m < 2 ? 1 : 0, "", false));
        switchParameters.push_back(
            P::MakeTextParameter(("Circuit" + letter).c_str(), m < 2 ? "C" + std::to_string(m + 1) : "", ""));
        switchParameters.push_back(P::MakeTextParameter(("Potency" + letter).c_str(), m < 2 ? "10 A" : "", ""));
    }
    const API_Guid wallSwitch = LayerElement(PlaceWithParameters(switchParameters, 5.8, 3.4, 1.1), electric);
    Host::FindElement(wallSwitch)->fields["mesh3d"] = BoxMesh(0.08);

    // A section across both Zones looking north, and an interior elevation of the office (partition, north wall).
    SecondSample sample;
    sample.section = AddView(APIWind_SectionID, "Corte <A>  Longitudinal", Array({Point(-1, 2), Point(11, 2)}),
                             Array({Point(5, 5)}));
    sample.eastElevation = AddView(APIWind_InteriorElevationID, "Escritório - Leste", Array({}), Array({}));
    const API_Guid marker = Database(sample.eastElevation).linkedElement;
    sample.northElevation = Fixture::AddDatabase(APIWind_InteriorElevationID, "Escritório - Norte", marker);
    Value& data = Host::FindElement(marker)->memo["markerData"];
    data["line"] = Array({Point(5.5, 0), Point(5.5, 4), Point(5.925, 3.5), Point(0, 3.5)});
    data["depth"] = Array({Point(6.2, 2), Point(3, 4.3)});
    data["segments"] = Array({Fields({{"database", sample.eastElevation}, {"points", 2}}),
                              Fields({{"database", sample.northElevation}, {"points", 2}})});
    // The fill, line type and pen table a new project of the host carries, which the result drawings take over.
    Host::Fixture::AddStandardAttributes();
    return sample;
}

// The databases of a loaded sample: by name.
inline std::int32_t DatabaseNamed(const std::string& name) {
    for (const auto& d : Host::TheProject().databases)
        if (d.name == name)
            return d.id;
    return 0;
}

} // namespace SceneTest
