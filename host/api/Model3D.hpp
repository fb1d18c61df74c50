#pragma once
// The host's 3D model of the project: bodies (vertices, edges, polygons, polygon edges) and materials, built from
// the elements. Walls, slabs, roofs and zones give prisms of their geometry; objects and lamps the mesh kept in
// their "mesh3d" field. Component indices are 1-based; vertices, edges, polygons and polygon edges are counted
// within the body read last.
//
// Element fields the model reads (metres, radians; z above the home storey; elements on hidden layers are not in
// the model, though their bounds are):
//   wall (1):         begX, begY, endX, endY, thickness (centred on the line), height, bottomOffset, surface, and
//                     surfaceLeft, surfaceRight (the sides left and right of the line's direction), surfaceEdges
//                     (top, bottom, ends and reveals), each defaulting to surface. Its windows and doors are cut
//                     out: holes, or notches where they stand on the wall's bottom.
//   window (4), door (5): wall (GUID text of the wall), position (of the centre along the wall from its begin),
//                     width, height, sill (above the wall's bottom), frame (width, 0.05), frameDepth (0.07),
//                     surface (frame); glass pane: glassSurface, else a material "Vidro" of glassTransparency
//                     percent (80); a door has an opaque leaf (leafSurface, default surface) unless glass is true.
//                     Panes are two faces 6 mm apart.
//   skylight (44):    roof (GUID text of a roof or slab, which gets the hole), x, y (centre), width, length, angle,
//                     frame, surface, glassSurface, glassTransparency; without roof the pane lies at level.
//   column (2):       x, y, width, depth (= width), angle, round, height, bottomOffset, surface
//   beam (3):         begX, begY, endX, endY, width, height, level (bottom), surface
//   shell (43):       barrel vault over begX, begY -> endX, endY: radius, thickness (0.1), level (springing),
//                     segments (12), surface
//   mesh (10):        memo part "polygon" with [x, y, z] points (z above level), level, thickness (0.2), surface
//   curtain wall (37): begX, begY, endX, endY, height, bottomOffset, panelWidth (1.5), panelHeight (height), frame
//                     (0.05), frameDepth (0.1), surface (frames), glassSurface, glassTransparency
//   stair (47):       x, y, angle, width (1.0), risers, riser (0.175), tread (0.28), bottomOffset, surface
//   railing (51):     begX, begY, endX, endY, height (1.1), postSpacing (1.2), postSize, railSize (0.05),
//                     bottomOffset, surface
//   slab (8), roof (9): memo part "polygon" (outline and holes), offset (bottom), thickness, surface
//   zone (17):        memo part "polygon", baseOffset, height, surface
//   object (6), lamp (7): x, y, level, angle, mirrored and "mesh3d": {"vertices": [[x, y, z], ...],
//                     "polygons": [{"loops": [[i, j, k, ...], [hole...]], "material": m, "status": s}, ...],
//                     "materials": [{"name", "color": [r, g, b], "diffuse", "transparency", "surface"}, ...],
//                     "bodyMaterial": m}, or a list of such meshes (one body each); vertices in the element's own
//                     frame, material m indexing "materials" (-1 for none). Without "mesh3d" the same JSON kept in
//                     the section "MESH" of the element's library part (libInd) stands in.
//   lights:           an object or lamp whose parameters hold kdContractVersion and kdLightOn gets one light; a
//                     field "lights3d": [{"type", "position", "direction", "color", "status"}, ...] (project
//                     coordinates) replaces what its parameters give, so tests can make the model disagree
//   morph (45):       memo part "body" as HostFinishBody stores it (api/BodyBuilding.hpp), z above the home storey
// "surface" is a project surface attribute index (0 for none). Sizes that would give absurd piece counts (more
// than 2000 panels or posts, 200 risers) give no body.

#include "api/Elements.hpp"

#include <array>
#include <cstdint>
#include <string>

struct API_ElemInfo3D {
    std::int32_t fbody = 0; // first and last body index, 0 when the element has none
    std::int32_t lbody = 0;
    std::int32_t flight = 0; // first and last light; first < 1 means none
    std::int32_t llight = 0;
};

using API_3DTypeID = std::int32_t;
constexpr API_3DTypeID API_BodyID = 1;
constexpr API_3DTypeID API_PgonID = 2;
constexpr API_3DTypeID API_PedgID = 3;
constexpr API_3DTypeID API_EdgeID = 4;
constexpr API_3DTypeID API_VertID = 5;
constexpr API_3DTypeID API_UmatID = 7;
constexpr API_3DTypeID API_LghtID = 8;

struct API_BodyType {
    std::int32_t nVert = 0;
    std::int32_t nEdge = 0;
    std::int32_t nPgon = 0;
    std::int32_t iumat = 0;                                             // the body's material, 0 for none
    std::array<double, 12> tranmat{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}; // 3 x 4, row by row
};

struct API_PgonType {
    std::int32_t status = 0; // bit value 2: part of a curved surface
    std::int32_t iumat = 0;  // own material, 0 for none
    std::int32_t fpedg = 0;  // first and last polygon-edge index
    std::int32_t lpedg = -1;
};

struct API_PedgType {
    std::int32_t pedg = 0; // +k / -k: edge k forwards / backwards; 0 separates loops
};

struct API_EdgeType {
    std::int32_t vert1 = 0; // 1-based
    std::int32_t vert2 = 0;
    std::int32_t status = 0; // 1 hidden, 2 inside a curved surface
};

struct API_VertType {
    double x = 0.0, y = 0.0, z = 0.0; // in the body's frame
};

struct API_UmatType {
    std::int32_t surfaceIndex = 0; // > 0: a project surface attribute
    std::string name;              // UTF-8
    std::array<double, 3> surfaceRGB{0.7, 0.7, 0.7};
    double diffusePercent = 80.0;
    double transparencyPercent = 0.0;
};

// A light source of the model, in project coordinates (absolute z). The host places one where an add-on luminaire
// part's generated 3D script emits its LIGHT: at the photometric centre, the local x axis (the C0 direction) turned
// by the tilt and C0 rotation, and by the placed element's rotation and mirroring.
struct API_LightType {
    std::int32_t type = 3; // 0 distant, 1 direction, 2 spot, 3 point, 4 sun, 5 eye
    std::array<double, 3> position{0, 0, 0};
    std::array<double, 3> direction{1, 0, 0};
    double radius = 0.0;
    double cosa = 1.0; // cosine of the full-intensity cone's half angle
    double cosb = 1.0; // cosine of the half angle where the light reaches zero
    double afall = 0.0, dfall = 0.0;
    double dist1 = 0.0, dist2 = 0.0;
    std::array<double, 3> color{1, 1, 1};
    std::int32_t status = 0; // bit value 1: casts shadows
};

struct API_Component3D {
    API_3DTypeID typeID = 0;
    std::int32_t index = 0; // 1-based
    API_BodyType body;
    API_PgonType pgon;
    API_PedgType pedg;
    API_EdgeType edge;
    API_VertType vert;
    API_UmatType umat;
    API_LightType light;
};

// Builds the current 3D model from the project and gives the element's range in it. APIERR_BADID for an unknown
// element; an element without geometry has fbody = lbody = 0 and no error.
GSErrCode HostGetElement3DInfo(const API_Guid& guid, API_ElemInfo3D* info);
// One component of the current model. APIERR_BADINDEX for an index out of range, or for a vertex, edge, polygon
// or polygon edge asked before any body was read.
GSErrCode HostGet3DComponent(API_Component3D* component);
