#include "Analysis/StandardRooms.hpp"

#include <algorithm>
#include <cmath>

namespace Kandelor::Simulation {

namespace {

// Far more luminaires along a side than any standard room holds (12 H at H / 4: 48); also the bound for absurd
// inputs, which callers refuse before (a side of 10 000 made 1e8 copies of the luminaire).
constexpr double kMaximumLayoutCount = 200.0;

// A mounting height that is not positive and finite gives no spacing: one luminaire, never an undefined cast.
int LayoutCount(double side, double spacing) {
    const double count = std::round(side / spacing);
    if (!(count >= 1.0))
        return 1;
    return static_cast<int>(std::min(count, kMaximumLayoutCount));
}

} // namespace

Luminaire StandardRoomTemplate(const Luminaire& luminaire, const UgrRoom& room) {
    const std::vector<Point3D> layout = StandardRoomLayout(room);
    Luminaire tabular = luminaire;
    tabular.name = "tabular";
    tabular.settings.centerX = 0.0;
    tabular.settings.centerY = 0.0;
    tabular.settings.centerZ = 0.0;
    tabular.settings.tiltAngle = 0.0;
    tabular.settings.tiltDirection = 0.0;
    tabular.settings.c0Rotation = room.crosswise ? 90.0 : 0.0;
    tabular.settings.maintenanceFactor = 1.0;
    tabular.dimming = 1.0;
    tabular.x = layout.front().x;
    tabular.y = layout.front().y;
    tabular.z = layout.front().z;
    tabular.rotation = 0.0;
    tabular.mirrored = false;
    const Luminaire defaults;
    tabular.arrayCountX = defaults.arrayCountX;
    tabular.arrayCountY = defaults.arrayCountY;
    tabular.arraySpacingX = defaults.arraySpacingX;
    tabular.arraySpacingY = defaults.arraySpacingY;
    return tabular;
}

std::vector<Point3D> StandardRoomLayout(const UgrRoom& room) {
    const double Z = room.mountingHeight + room.eyeHeight;
    const double spacing = room.mountingHeight * 0.25;
    const int nx = LayoutCount(room.sizeX, spacing);
    const int ny = LayoutCount(room.sizeY, spacing);
    const double dx = room.sizeX / nx;
    const double dy = room.sizeY / ny;
    std::vector<Point3D> layout;
    layout.reserve(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
    for (int a = 0; a < nx; ++a) {
        for (int b = 0; b < ny; ++b) {
            layout.push_back({(a + 0.5) * dx, (b + 0.5) * dy, Z});
        }
    }
    return layout;
}

std::vector<ObserverPoint> StandardRoomObservers(const UgrRoom& room) {
    const double X = room.sizeX;
    const double Y = room.sizeY;
    const double e = room.eyeHeight;
    return {
        {X / 2, 0.01, e, 0, 1, "meio da parede y = 0, olhando ao longo de Y"},
        {X / 2, Y - 0.01, e, 0, -1, "meio da parede y = Y, olhando ao longo de Y"},
        {0.01, Y / 2, e, 1, 0, "meio da parede x = 0, olhando ao longo de X"},
        {X - 0.01, Y / 2, e, -1, 0, "meio da parede x = X, olhando ao longo de X"},
    };
}

double StandardRoomPatchSize(const UgrRoom& room) {
    return std::max(room.mountingHeight * 0.5, 0.05);
}

UgrRoomModel BuildRoomSurfaces(const Luminaire& luminaire, const UgrRoom& room) {
    const double X = room.sizeX;
    const double Y = room.sizeY;
    const double Z = room.mountingHeight + room.eyeHeight;
    UgrRoomModel model;
    auto material = [](const char* name, double reflectance) {
        Material m;
        m.name = name;
        m.r = m.g = m.b = reflectance;
        m.glass = false;
        m.frontReflectance = -1.0;
        m.backReflectance = -1.0;
        return m;
    };
    model.scene.materials = {material("teto", room.ceilingReflectance), material("paredes", room.wallReflectance),
                             material("piso", room.floorReflectance)};
    auto polygon = [](std::int32_t m, std::vector<Point3D> vertices) {
        return ScenePolygon{m, std::move(vertices), false};
    };
    model.scene.polygons = {
        polygon(2, {{0, 0, 0}, {X, 0, 0}, {X, Y, 0}, {0, Y, 0}}),
        polygon(0, {{0, 0, Z}, {0, Y, Z}, {X, Y, Z}, {X, 0, Z}}),
        polygon(1, {{0, 0, 0}, {0, 0, Z}, {X, 0, Z}, {X, 0, 0}}),
        polygon(1, {{0, Y, 0}, {X, Y, 0}, {X, Y, Z}, {0, Y, Z}}),
        polygon(1, {{0, 0, 0}, {0, Y, 0}, {0, Y, Z}, {0, 0, Z}}),
        polygon(1, {{X, 0, 0}, {X, 0, Z}, {X, Y, Z}, {X, Y, 0}}),
    };
    const Luminaire tabular = StandardRoomTemplate(luminaire, room);
    model.scene.luminaires = {tabular};
    for (const Point3D& position : StandardRoomLayout(room)) {
        Luminaire copy = tabular;
        copy.x = position.x;
        copy.y = position.y;
        copy.z = position.z;
        model.luminaires.push_back(std::move(copy));
    }
    model.observers = StandardRoomObservers(room);
    for (const ObserverPoint& observer : model.observers) {
        model.scene.loosePoints.push_back({observer.x, observer.y, observer.z, observer.dirX, observer.dirY, 0.0});
    }
    return model;
}

std::vector<double> ComputeBoxRoomLighting(const UgrRoomModel& model, const UgrRoom& room, double* directFraction) {
    const RoomBox box{
        room.sizeX,           room.sizeY,           room.mountingHeight + room.eyeHeight, room.ceilingReflectance,
        room.wallReflectance, room.floorReflectance};
    std::vector<SensorPoint> sensors;
    for (const ObserverPoint& observer : model.observers) {
        sensors.push_back({observer.x, observer.y, observer.z, observer.dirX, observer.dirY, 0.0});
    }
    return ComputeRoomIlluminance(box, model.luminaires, sensors, StandardRoomPatchSize(room), directFraction);
}

} // namespace Kandelor::Simulation
