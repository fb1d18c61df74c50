#pragma once
// The 3D model built from the project's elements, in creation order.

#include "api/Model3D.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Host::Model3D {

struct Polygon {
    std::int32_t status = 0;
    std::int32_t material = 0; // model material index, 0 for none
    std::vector<std::int32_t> edgeRefs;
};

struct Body {
    API_BodyType head;
    std::vector<API_VertType> vertices;
    std::vector<API_EdgeType> edges; // 1-based vertex indices
    std::vector<Polygon> polygons;
};

struct Model {
    std::vector<Body> bodies;
    std::vector<API_UmatType> materials;
    std::vector<API_LightType> lights;
    std::map<API_Guid, API_ElemInfo3D> ranges;
    // Objects and lamps whose part's 3D script stopped, with the interpreter's message.
    std::map<API_Guid, std::string> scriptErrors;
};

// Elements on hidden layers are left out unless asked for (element bounds still see them).
Model BuildModel(bool withHiddenLayers = false);
// The model of the project as it is now, built again only after the project changed (NoteProjectChange) or was
// replaced by another.
std::shared_ptr<const Model> CurrentModel(bool withHiddenLayers = false);

// Adds the light sources of the floor-plan objects and lamps, in creation order, and their ranges.
void AddLights(Model& model);

} // namespace Host::Model3D
