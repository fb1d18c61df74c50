#include "LibraryParts/PreviewRenderer.hpp"

#include "LibraryParts/TriangleMesh.hpp"
#include "Photometry/RasterSpan.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace Kandelor::Archicad {

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double MinNormalLength = 1e-18;
constexpr double EmptyDepth = -1e300;
// The largest image side drawn (four times what the dialogs and view images ask for) and the most samples the
// working buffers hold (11 bytes each); beyond that the supersampling is lowered rather than memory exhausted.
constexpr double MaxImageSide = 4096;
constexpr int64_t MaxSamples = int64_t(1) << 24;
constexpr int32_t MaxSupersampling = 64;

int32_t ImageSide(double pixels) {
    return static_cast<int32_t>(pixels >= 1 ? std::min(pixels, MaxImageSide) : 1.0); // NaN gives 1
}

int32_t SamplesPerPixel(int32_t requested, int64_t pixels) {
    int32_t s = std::clamp(requested, 1, MaxSupersampling);
    while (s > 1 && pixels * s * s > MaxSamples)
        --s;
    return s;
}

struct Projected {
    double x = 0, y = 0, depth = 0;
};

Projected Project(const PreviewProjection& c, const Point3D& p) {
    const double u = c.sinYaw * p.y - c.cosYaw * p.x;
    const double a = c.sinYaw * p.x + c.cosYaw * p.y;
    const double v = c.sinPitch * a - c.cosPitch * p.z;
    const double depth = c.cosPitch * a + c.sinPitch * p.z;
    return {(u - c.originU) * c.scale + c.offsetX, (v - c.originV) * c.scale + c.offsetY, depth};
}

bool FaceNormal(const Point3D& p0, const Point3D& p1, const Point3D& p2, Point3D& n) {
    const Point3D u{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}, v{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    const Point3D c{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const double length = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    if (length < MinNormalLength)
        return false;
    n = {c.x / length, c.y / length, c.z / length};
    return true;
}

double Dot(const Point3D& a, const Point3D& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

bool ValidTriangle(const TriangleMesh& mesh, const MeshTriangle& t) {
    return IsTriangleMeshVertex(mesh, static_cast<int32_t>(t.a)) &&
           IsTriangleMeshVertex(mesh, static_cast<int32_t>(t.b)) &&
           IsTriangleMeshVertex(mesh, static_cast<int32_t>(t.c));
}

PreviewColour TriangleColour(const PreviewView& view, int32_t material) {
    auto it = view.materialColours.find(material);
    return it == view.materialColours.end() ? view.defaultColour : it->second;
}

} // namespace

bool IsTriangleMeshVertex(const TriangleMesh& mesh, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < mesh.vertices.size();
}

const SurfaceTexture* UsableTexture(const std::map<int32_t, SurfaceTexture>* textures, int32_t material) {
    if (!textures)
        return nullptr;
    auto it = textures->find(material);
    if (it == textures->end() || !ImageUsable(it->second.image))
        return nullptr;
    return &it->second;
}

const uint8_t* TexelAt(const RgbaImage& image, double u, double v) {
    const int32_t tw = image.width, th = image.height;
    // The fractional parts; a coordinate that is not finite reads the first texel.
    double fu = u - std::floor(u), fv = v - std::floor(v);
    if (!(fu >= 0 && fu <= 1))
        fu = 0;
    if (!(fv >= 0 && fv <= 1))
        fv = 0;
    const int32_t col = std::min(tw - 1, static_cast<int32_t>(fu * tw));
    const int32_t row = std::min(th - 1, static_cast<int32_t>((1.0 - fv) * th));
    return &image.pixels[(static_cast<size_t>(std::max(0, row)) * tw + static_cast<size_t>(std::max(0, col))) * 4];
}

bool TexturedColour(const SurfaceTexture& texture, const TextureFrame& frame, const Point3D& m, double a, double b,
                    uint8_t rgb[3]) {
    double u = 0, v = 0;
    if (frame.valid) {
        std::tie(u, v) = UvFromTextureFrame(frame, m);
    } else {
        u = a / (texture.sizeU > 1e-9 ? texture.sizeU : 1.0);
        v = b / (texture.sizeV > 1e-9 ? texture.sizeV : 1.0);
    }
    const uint8_t* texel = TexelAt(texture.image, u, v);
    if (texture.alphaCut && texel[3] < 128)
        return false;
    rgb[0] = texel[0];
    rgb[1] = texel[1];
    rgb[2] = texel[2];
    return true;
}

double CornerShade(const Point3D& n) {
    if (n.x == 0 && n.y == 0 && n.z == 0)
        return 0.45;
    // Two fixed lights; absolute values light both sides of a face alike.
    const double l1 = (0.35 * n.x + 0.5 * n.y + 1.0 * n.z) / std::sqrt(1.3725);
    const double l2 = (-0.6 * n.x - 0.3 * n.y + 0.4 * n.z) / std::sqrt(0.61);
    return std::min(1.0, 0.45 + 0.4 * std::abs(l1) + 0.15 * std::abs(l2));
}

PreviewProjection PreviewCamera(const Box3D& box, const PreviewView& view) {
    PreviewProjection c;
    c.cosYaw = std::cos(view.yaw * Pi / 180.0);
    c.sinYaw = std::sin(view.yaw * Pi / 180.0);
    c.cosPitch = std::cos(view.pitch * Pi / 180.0);
    c.sinPitch = std::sin(view.pitch * Pi / 180.0);
    const double zoom = view.zoom > 1e-6 ? view.zoom : 1.0;
    const double availW = std::max(1.0, view.width - 2 * view.margin);
    const double availH = std::max(1.0, view.height - 2 * view.margin);
    auto uv = [&](double x, double y, double z) {
        const double u = c.sinYaw * y - c.cosYaw * x;
        const double a = c.sinYaw * x + c.cosYaw * y;
        return std::pair{u, c.sinPitch * a - c.cosPitch * z};
    };
    if (view.fitToSphere) {
        const auto [u, v] = uv((box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, (box.minZ + box.maxZ) / 2);
        c.originU = u;
        c.originV = v;
        const double dx = box.maxX - box.minX, dy = box.maxY - box.minY, dz = box.maxZ - box.minZ;
        const double r = 0.5 * std::sqrt(dx * dx + dy * dy + dz * dz);
        c.scale = (r > 1e-12 ? std::min(availW, availH) / (2 * r) : 1.0) * zoom;
        c.offsetX = view.width * 0.5 + view.panX;
        c.offsetY = view.height * 0.5 + view.panY;
        return c;
    }
    double minU = 0, maxU = 0, minV = 0, maxV = 0;
    for (int i = 0; i < 8; ++i) {
        const auto [u, v] = uv(i & 1 ? box.maxX : box.minX, i & 2 ? box.maxY : box.minY, i & 4 ? box.maxZ : box.minZ);
        if (i == 0 || u < minU)
            minU = u;
        if (i == 0 || u > maxU)
            maxU = u;
        if (i == 0 || v < minV)
            minV = v;
        if (i == 0 || v > maxV)
            maxV = v;
    }
    c.originU = minU;
    c.originV = minV;
    const double extentU = maxU - minU, extentV = maxV - minV;
    const double sU = extentU > 1e-12 ? availW / extentU : 1.0;
    const double sV = extentV > 1e-12 ? availH / extentV : 1.0;
    c.scale = std::min(sU, sV) * zoom;
    c.offsetX = (availW - c.scale * extentU) * 0.5 + view.margin + view.panX;
    c.offsetY = (availH - c.scale * extentV) * 0.5 + view.margin + view.panY;
    return c;
}

void ProjectPreviewPoint(const Box3D& box, const PreviewView& view, const Point3D& point, double& screenX,
                         double& screenY) {
    const Projected p = Project(PreviewCamera(box, view), point);
    screenX = p.x;
    screenY = p.y;
}

std::vector<CornerNormalSet> CornerNormals(const TriangleMesh& mesh, double creaseDegrees) {
    const size_t n = mesh.triangles.size();
    std::vector<CornerNormalSet> corners(n);
    std::vector<Point3D> face(n);
    std::vector<bool> hasFace(n, false);
    for (size_t t = 0; t < n; ++t) {
        const MeshTriangle& tri = mesh.triangles[t];
        if (!ValidTriangle(mesh, tri))
            continue;
        hasFace[t] = FaceNormal(mesh.vertices[tri.a], mesh.vertices[tri.b], mesh.vertices[tri.c], face[t]);
        if (hasFace[t])
            corners[t] = {face[t], face[t], face[t]};
    }
    if (!(creaseDegrees > 0))
        return corners;
    std::vector<std::vector<uint32_t>> around(mesh.vertices.size());
    for (size_t t = 0; t < n; ++t)
        if (hasFace[t]) {
            const MeshTriangle& tri = mesh.triangles[t];
            for (uint32_t v : {tri.a, tri.b, tri.c})
                around[v].push_back(static_cast<uint32_t>(t));
        }
    const double cosLimit = std::cos(creaseDegrees * Pi / 180.0);
    for (size_t t = 0; t < n; ++t) {
        if (!hasFace[t])
            continue;
        const Point3D& nt = face[t];
        const MeshTriangle& tri = mesh.triangles[t];
        const uint32_t vs[3] = {tri.a, tri.b, tri.c};
        for (int k = 0; k < 3; ++k) {
            Point3D sum = nt;
            for (uint32_t u : around[vs[k]]) {
                if (u == t)
                    continue;
                Point3D m = face[u];
                if (Dot(nt, m) < 0)
                    m = {-m.x, -m.y, -m.z};
                if (Dot(nt, m) >= cosLimit)
                    sum = {sum.x + m.x, sum.y + m.y, sum.z + m.z};
            }
            const double length = std::sqrt(Dot(sum, sum));
            corners[t][static_cast<size_t>(k)] =
                length > MinNormalLength ? Point3D{sum.x / length, sum.y / length, sum.z / length} : nt;
        }
    }
    return corners;
}

RgbaImage RenderMeshPreview(const TriangleMesh& mesh, const Box3D& box, const PreviewView& view) {
    const int32_t W = ImageSide(view.width);
    const int32_t H = ImageSide(view.height);
    const int32_t s = SamplesPerPixel(view.supersampling, int64_t(W) * H);
    const int32_t SW = W * s, SH = H * s;
    std::vector<uint8_t> colour(static_cast<size_t>(SW) * SH * 3);
    for (size_t i = 0; i < colour.size(); i += 3) {
        colour[i] = view.background.red;
        colour[i + 1] = view.background.green;
        colour[i + 2] = view.background.blue;
    }
    std::vector<double> depthBuffer(static_cast<size_t>(SW) * SH, EmptyDepth);

    if (!mesh.triangles.empty()) {
        PreviewView working = view;
        working.width *= s;
        working.height *= s;
        working.margin *= s;
        working.panX *= s;
        working.panY *= s;
        const PreviewProjection camera = PreviewCamera(box, working);
        const std::vector<CornerNormalSet> normals = CornerNormals(mesh, view.creaseAngle);
        for (size_t t = 0; t < mesh.triangles.size(); ++t) {
            const MeshTriangle& tri = mesh.triangles[t];
            if (!ValidTriangle(mesh, tri))
                continue;
            const int32_t material = TriangleMaterial(mesh, t);
            const PreviewColour base = TriangleColour(view, material);
            const SurfaceTexture* texture = UsableTexture(view.textures, material);
            const TextureFrame frame = TriangleFrame(mesh, t);
            const Point3D P[3] = {mesh.vertices[tri.a], mesh.vertices[tri.b], mesh.vertices[tri.c]};
            const Projected q[3] = {Project(camera, P[0]), Project(camera, P[1]), Project(camera, P[2])};
            const double shades[3] = {CornerShade(normals[t][0]), CornerShade(normals[t][1]),
                                      CornerShade(normals[t][2])};
            int plane = 2; // 0: (y, z), 1: (x, z), 2: (x, y)
            if (texture && !frame.valid) {
                const Point3D u{P[1].x - P[0].x, P[1].y - P[0].y, P[1].z - P[0].z};
                const Point3D v{P[2].x - P[0].x, P[2].y - P[0].y, P[2].z - P[0].z};
                const double nx = std::abs(u.y * v.z - u.z * v.y), ny = std::abs(u.z * v.x - u.x * v.z),
                             nz = std::abs(u.x * v.y - u.y * v.x);
                plane = (nx >= ny && nx >= nz) ? 0 : (ny >= nz ? 1 : 2);
            }
            const double area = (q[1].x - q[0].x) * (q[2].y - q[0].y) - (q[2].x - q[0].x) * (q[1].y - q[0].y);
            if (std::abs(area) < 1e-12)
                continue;
            const CellSpan columns = ClippedCellSpan(std::floor(std::min({q[0].x, q[1].x, q[2].x})),
                                                     std::ceil(std::max({q[0].x, q[1].x, q[2].x})), SW);
            const CellSpan rows = ClippedCellSpan(std::floor(std::min({q[0].y, q[1].y, q[2].y})),
                                                  std::ceil(std::max({q[0].y, q[1].y, q[2].y})), SH);
            for (int32_t j = rows.first; j <= rows.last; ++j) {
                const double py = j + 0.5;
                for (int32_t i = columns.first; i <= columns.last; ++i) {
                    const double px = i + 0.5;
                    const double w0 = ((q[2].y - py) * (q[1].x - px) - (q[1].y - py) * (q[2].x - px)) / area;
                    const double w1 = ((q[0].y - py) * (q[2].x - px) - (q[0].x - px) * (q[2].y - py)) / area;
                    const double w2 = ((q[0].x - px) * (q[1].y - py) - (q[0].y - py) * (q[1].x - px)) / area;
                    if (w0 < 0 || w1 < 0 || w2 < 0)
                        continue;
                    const double depth = w0 * q[0].depth + w1 * q[1].depth + w2 * q[2].depth;
                    const size_t at = static_cast<size_t>(j) * SW + i;
                    if (!(depthBuffer[at] < depth))
                        continue;
                    const double shade = w0 * shades[0] + w1 * shades[1] + w2 * shades[2];
                    uint8_t rgb[3] = {base.red, base.green, base.blue};
                    if (texture) {
                        const Point3D M{w0 * P[0].x + w1 * P[1].x + w2 * P[2].x,
                                        w0 * P[0].y + w1 * P[1].y + w2 * P[2].y,
                                        w0 * P[0].z + w1 * P[1].z + w2 * P[2].z};
                        if (!TexturedColour(*texture, frame, M, plane == 0 ? M.y : M.x, plane == 2 ? M.y : M.z, rgb))
                            continue;
                    }
                    depthBuffer[at] = depth;
                    for (int k = 0; k < 3; ++k)
                        colour[at * 3 + static_cast<size_t>(k)] = ShadedChannel(rgb[k], shade);
                }
            }
        }
    }

    RgbaImage result{W, H, std::vector<uint8_t>(static_cast<size_t>(W) * H * 4)};
    const int32_t area = s * s;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            int32_t sum[3] = {0, 0, 0};
            for (int32_t j = y * s; j < y * s + s; ++j)
                for (int32_t i = x * s; i < x * s + s; ++i)
                    for (int k = 0; k < 3; ++k)
                        sum[k] += colour[(static_cast<size_t>(j) * SW + i) * 3 + static_cast<size_t>(k)];
            uint8_t* out = &result.pixels[(static_cast<size_t>(H - 1 - y) * W + x) * 4];
            out[0] = static_cast<uint8_t>(sum[2] / area);
            out[1] = static_cast<uint8_t>(sum[1] / area);
            out[2] = static_cast<uint8_t>(sum[0] / area);
            out[3] = 255;
        }
    return result;
}

std::vector<ScreenSegment> ProjectMeshEdges(const TriangleMesh& mesh, const Box3D& box, const PreviewView& view) {
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    std::map<std::pair<uint32_t, uint32_t>, bool> seen;
    for (const MeshTriangle& t : mesh.triangles)
        for (auto [a, b] : {std::pair{t.a, t.b}, std::pair{t.b, t.c}, std::pair{t.c, t.a}}) {
            const std::pair key{std::min(a, b), std::max(a, b)};
            if (seen.emplace(key, true).second)
                edges.push_back(key);
        }
    const size_t k =
        (view.maxEdges != 0 && edges.size() > view.maxEdges) ? (edges.size() + view.maxEdges - 1) / view.maxEdges : 1;
    const PreviewProjection camera = PreviewCamera(box, view);
    std::vector<ScreenSegment> segments;
    for (size_t e = 0; e < edges.size(); e += k) {
        const auto [a, b] = edges[e];
        if (a >= mesh.vertices.size() || b >= mesh.vertices.size())
            continue;
        const Projected p = Project(camera, mesh.vertices[a]), q = Project(camera, mesh.vertices[b]);
        segments.push_back({p.x, p.y, q.x, q.y});
    }
    return segments;
}

std::vector<DepthSortedTriangle> ProjectMeshTrianglesByDepth(const TriangleMesh& mesh, const Box3D& box,
                                                             const PreviewView& view) {
    const PreviewProjection camera = PreviewCamera(box, view);
    const std::vector<CornerNormalSet> normals = CornerNormals(mesh, view.creaseAngle);
    std::vector<DepthSortedTriangle> out;
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        const MeshTriangle& tri = mesh.triangles[t];
        if (!ValidTriangle(mesh, tri))
            continue;
        DepthSortedTriangle d;
        double shade = 0, depth = 0;
        const uint32_t vs[3] = {tri.a, tri.b, tri.c};
        for (int k = 0; k < 3; ++k) {
            const Projected p = Project(camera, mesh.vertices[vs[k]]);
            d.x[k] = p.x;
            d.y[k] = p.y;
            depth += p.depth;
            shade += CornerShade(normals[t][static_cast<size_t>(k)]);
        }
        d.shade = std::min(1.0, shade / 3);
        d.depth = depth / 3;
        d.colour = TriangleColour(view, TriangleMaterial(mesh, t));
        out.push_back(d);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const DepthSortedTriangle& a, const DepthSortedTriangle& b) { return a.depth < b.depth; });
    return out;
}

} // namespace Kandelor::Archicad
