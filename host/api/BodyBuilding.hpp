#pragma once
// Building the body of a Morph: vertices (0-based), edges and polygon normals (1-based), polygons as edge lists
// (+k / -k runs edge k forwards / backwards, 0 separates the outline from each hole), then finishing the body into
// an element memo (part "body", mask APIMemoMask_Body):
//   {"vertices": [[x, y, z], ...], "edges": [[v1, v2], ...],
//    "polygons": [{"edges": [...], "normal": [x, y, z], "surface": s}, ...]}
// with z relative to the Morph's home storey, as the 3D model reads it back.

#include "api/Coord3D.hpp"
#include "api/Elements.hpp"

#include <cstdint>
#include <vector>

struct API_Body; // a body being built

GSErrCode HostCreateBody(API_Body** body);
GSErrCode HostAddBodyVertex(API_Body* body, const API_Coord3D& point, std::uint32_t& index);
// APIERR_BADINDEX for a vertex not in the body.
GSErrCode HostAddBodyEdge(API_Body* body, std::uint32_t vertex1, std::uint32_t vertex2, std::int32_t& index);
// APIERR_BADPARS for a normal that is not a unit vector.
GSErrCode HostAddBodyPolyNormal(API_Body* body, const API_Vector3D& normal, std::int32_t& index);
// APIERR_BADPOLY when an edge is unknown or a loop does not close; the polygon is then not added.
GSErrCode HostAddBodyPolygon(API_Body* body, const std::vector<std::int32_t>& edges, std::int32_t normalIndex,
                             API_AttributeIndex surfaceOverride, std::uint32_t& index);
// APIERR_BADPOLY for a body without polygons; the memo's "body" part is filled otherwise.
GSErrCode HostFinishBody(API_Body* body, API_ElementMemo* memo);
GSErrCode HostDisposeBody(API_Body** body);
