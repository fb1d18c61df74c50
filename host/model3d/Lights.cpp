// The light sources of the 3D model. The 3D scripts pass over LIGHT; for the add-on's luminaire parts the host places
// the light as their generated 3D script does: ADDZ -kdFlangeDepth, ADD kdCenterX/Y/Z, ROTz kdTiltDirection, ROTy
// -kdTiltAngle, ROTz (kdC0Rotation - kdTiltDirection), then LIGHT when kdLightOn; the light's direction is the local x
// axis. The placed element adds its mirroring (x negated first), rotation and position.

#include "api/ElementFields.hpp"
#include "api/LibraryParts.hpp"
#include "api/Memory.hpp"
#include "api/ParameterList.hpp"
#include "gs/Utf8.hpp"
#include "model3d/ModelBuilder.hpp"
#include "project/Project.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <optional>
#include <string>

namespace Host::Model3D {

namespace {

using Vector = std::array<double, 3>;

void CollectNumbers(API_AddParType** list, std::map<std::string, double>& numbers) {
    if (list == nullptr)
        return;
    // The entry count comes from the handle's byte size divided by the entry size. Array
    // parameters and strings are skipped because they have no single real value.
    const auto count = static_cast<std::size_t>(BMGetHandleSize(AddParsAsHandle(list))) / sizeof(API_AddParType);
    for (std::size_t i = 0; i < count; ++i) {
        const API_AddParType& p = (*list)[i];
        if (p.typeMod != API_ParSimple || p.typeID == APIParT_CString)
            continue;
        // The host keeps angles in radians; scripts see degrees.
        const double value = p.typeID == APIParT_Angle ? p.value.real * 180.0 / std::numbers::pi : p.value.real;
        // The name field is a fixed-size array that may lack a terminator, so strnlen bounds it. A
        // later entry with the same name overwrites an earlier one, which is how the element's own
        // list overrides the part's defaults.
        numbers[std::string(p.name, strnlen(p.name, sizeof p.name))] = value;
    }
}

// The element's numeric parameters: the part's defaults, then the element's own list.
std::map<std::string, double> ElementNumbers(const ElementRecord& element) {
    std::map<std::string, double> numbers;
    // a and b receive the part's dimensions, which nothing here reads. Each parameter list is
    // disposed once its numbers have been copied.
    double a = 1.0, b = 1.0;
    API_AddParType** defaults = nullptr;
    if (HostGetLibraryPartParams(element.fields["libInd"].AsInt(), &a, &b, &defaults) == NoError) {
        CollectNumbers(defaults, numbers);
        HostDisposeAddPars(&defaults);
    }
    API_ElementMemo memo;
    if (HostGetElementMemo(element.head.guid, &memo, APIMemoMask_AddPars) == NoError) {
        CollectNumbers(memo.params, numbers);
        HostDisposeElementMemo(&memo);
    }
    return numbers;
}

// Turns the vector counterclockwise about z by the given degrees. For example, (1,0,0) turned by
// 90 becomes (0,1,0).
Vector RotateZ(const Vector& v, double degrees) {
    const double r = degrees * std::numbers::pi / 180.0, c = std::cos(r), s = std::sin(r);
    return {c * v[0] - s * v[1], s * v[0] + c * v[1], v[2]};
}

// Turns the vector about y. For example, (1,0,0) turned by 90 becomes (0,0,-1).
Vector RotateY(const Vector& v, double degrees) {
    const double r = degrees * std::numbers::pi / 180.0, c = std::cos(r), s = std::sin(r);
    return {c * v[0] + s * v[2], v[1], -s * v[0] + c * v[2]};
}

// The fallback is kept unless the value is an array of exactly three entries.
Vector Triple(const Value& value, const Vector& otherwise) {
    if (!value.IsArray() || value.Size() != 3)
        return otherwise;
    return {value.At(0).AsNumber(), value.At(1).AsNumber(), value.At(2).AsNumber()};
}

std::optional<API_LightType> ScriptLight(const ElementRecord& element) {
    const auto numbers = ElementNumbers(element);
    // A missing or non-finite parameter yields the fallback.
    auto number = [&](const char* name, double otherwise = 0.0) {
        auto it = numbers.find(name);
        return it == numbers.end() || !std::isfinite(it->second) ? otherwise : it->second;
    };
    // A light is produced only for parts that expose kdContractVersion with a nonzero kdLightOn. A
    // missing kdLightOn counts as 0, so no light is produced.
    if (!numbers.contains("kdContractVersion") || number("kdLightOn") == 0.0)
        return std::nullopt;
    const double tiltDirection = number("kdTiltDirection"), tilt = number("kdTiltAngle");
    const double c0 = number("kdC0Rotation");
    // The script's transformations, innermost last: a direction is turned by the last one first.
    Vector direction = RotateZ(RotateY(RotateZ({1, 0, 0}, c0 - tiltDirection), -tilt), tiltDirection);
    // The script's translations come before its rotations, so they add up unrotated: the centre,
    // lowered by the flange depth.
    Vector offset{number("kdCenterX"), number("kdCenterY"), number("kdCenterZ") - number("kdFlangeDepth")};

    // The element stores its angle in radians, and the rotation helpers take degrees.
    const double angle = element.fields["angle"].AsNumber() * 180.0 / std::numbers::pi;
    if (element.fields["mirrored"].AsBool()) {
        direction[0] = -direction[0];
        offset[0] = -offset[0];
    }
    direction = RotateZ(direction, angle);
    offset = RotateZ(offset, angle);
    // Without a matching storey, the light's height is measured from level 0.
    const StoreyRecord* storey = FindStorey(element.head.floorInd);
    API_LightType light;
    light.position = {element.fields["x"].AsNumber() + offset[0], element.fields["y"].AsNumber() + offset[1],
                      (storey ? storey->level : 0.0) + element.fields["level"].AsNumber() + offset[2]};
    light.direction = direction;
    light.status = 1; // LIGHT 1, 1, 1, 1, ...: white, casting shadows
    return light;
}

} // namespace

// Elements are visited in serial order, so lights are appended in a stable order. Only elements of
// the model itself (database 0) that are objects or lamps are considered. An explicit "lights3d"
// array is used instead of the script-derived light.
void AddLights(Model& model) {
    std::vector<const ElementRecord*> elements;
    for (const auto& entry : TheProject().model.elements)
        elements.push_back(&entry.second);
    std::sort(elements.begin(), elements.end(),
              [](const ElementRecord* a, const ElementRecord* b) { return a->serial < b->serial; });
    for (const ElementRecord* element : elements) {
        if (element->database != 0 || (element->head.typeID != API_ObjectID && element->head.typeID != API_LampID))
            continue;
        std::vector<API_LightType> lights;
        if (const Value& injected = element->fields["lights3d"]; injected.IsArray()) {
            for (std::size_t i = 0; i < injected.Size(); ++i) {
                const Value& l = injected.At(i);
                API_LightType light;
                // A missing type defaults to 3 and a missing status to 0. A missing or malformed
                // position, direction or colour keeps the value it has in a default API_LightType.
                light.type = static_cast<std::int32_t>(l["type"].AsInt(3));
                light.position = Triple(l["position"], light.position);
                light.direction = Triple(l["direction"], light.direction);
                light.color = Triple(l["color"], light.color);
                light.status = static_cast<std::int32_t>(l["status"].AsInt(0));
                lights.push_back(light);
            }
        } else if (auto light = ScriptLight(*element)) {
            lights.push_back(*light);
        }
        if (lights.empty())
            continue;
        // operator[] creates a range entry when the element has no bodies yet.
        API_ElemInfo3D& range = model.ranges[element->head.guid];
        // flight and llight are 1-based inclusive indices into model.lights. For example, with 2
        // lights already present and 3 added, flight is 3 and llight is 5.
        range.flight = static_cast<std::int32_t>(model.lights.size()) + 1;
        model.lights.insert(model.lights.end(), lights.begin(), lights.end());
        range.llight = static_cast<std::int32_t>(model.lights.size());
    }
}

} // namespace Host::Model3D
