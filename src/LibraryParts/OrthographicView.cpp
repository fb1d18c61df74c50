#include "LibraryParts/OrthographicView.hpp"

#include "LibraryParts/TriangleMesh.hpp"
#include "Photometry/RasterSpan.hpp"

#include <algorithm>
#include <cmath>

namespace Kandelor::Archicad {

namespace {

// The largest image side drawn (four times what the dialogs and view images ask for) and the most samples the
// working buffers hold (12 bytes each); beyond that the supersampling is lowered rather than memory exhausted.
constexpr int32_t MaxImageSide = 4096;
constexpr int64_t MaxSamples = int64_t(1) << 24;
constexpr int32_t MaxSupersampling = 64;

} // namespace

RgbaImage RenderOrthographicView(const TriangleMesh& mesh, const Box3D& box, const OrthographicViewOptions& options) {
    const double dx = box.maxX - box.minX, dy = box.maxY - box.minY;
    // A box without finite extent has no image scale.
    if (!(dx > 1e-9) || !(dy > 1e-9) || !std::isfinite(dx) || !std::isfinite(dy) || mesh.triangles.empty())
        return {};
    const int32_t size = std::clamp(options.maxSize, 8, MaxImageSide);
    int32_t width = size, height = size;
    if (dx < dy)
        width = std::max(1, static_cast<int32_t>(std::lround(size * dx / dy)));
    else
        height = std::max(1, static_cast<int32_t>(std::lround(size * dy / dx)));
    int32_t s = std::clamp(options.supersampling, 1, MaxSupersampling);
    while (s > 1 && int64_t(width) * height * s * s > MaxSamples)
        --s;
    const int32_t W = s * width, H = s * height;
    const double scaleX = W / dx, scaleY = H / dy;
    std::vector<uint8_t> samples(static_cast<size_t>(W) * H * 4, 0);
    std::vector<double> depthBuffer(static_cast<size_t>(W) * H, -1e300);
    const bool below = options.bottomView;

    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        const MeshTriangle& tri = mesh.triangles[t];
        if (!IsTriangleMeshVertex(mesh, static_cast<int32_t>(tri.a)) ||
            !IsTriangleMeshVertex(mesh, static_cast<int32_t>(tri.b)) ||
            !IsTriangleMeshVertex(mesh, static_cast<int32_t>(tri.c)))
            continue;
        const Point3D P[3] = {mesh.vertices[tri.a], mesh.vertices[tri.b], mesh.vertices[tri.c]};
        const Point3D u{P[1].x - P[0].x, P[1].y - P[0].y, P[1].z - P[0].z};
        const Point3D v{P[2].x - P[0].x, P[2].y - P[0].y, P[2].z - P[0].z};
        const Point3D n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (length < 1e-18)
            continue;
        // One light from (-0.35, 0.45, 1); both sides of a face lit alike.
        const double shade =
            std::min(1.0, 0.62 + 0.38 * std::abs(-0.35 * n.x + 0.45 * n.y + n.z) / (length * std::sqrt(1.325)));
        const int32_t material = TriangleMaterial(mesh, t);
        const SurfaceTexture* texture = UsableTexture(&options.textures, material);
        auto found = options.materialColours.find(material);
        const PreviewColour base = found == options.materialColours.end() ? options.defaultColour : found->second;
        const TextureFrame frame = TriangleFrame(mesh, t);
        double X[3], Y[3], Z[3];
        for (int k = 0; k < 3; ++k) {
            X[k] = below ? (box.maxX - P[k].x) * scaleX : (P[k].x - box.minX) * scaleX;
            Y[k] = (box.maxY - P[k].y) * scaleY;
            Z[k] = P[k].z;
        }
        const double area = (Y[2] - Y[0]) * (X[1] - X[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
        if (std::abs(area) < 1e-12)
            continue;
        const CellSpan columns =
            ClippedCellSpan(std::floor(std::min({X[0], X[1], X[2]})), std::ceil(std::max({X[0], X[1], X[2]})), W);
        const CellSpan rows =
            ClippedCellSpan(std::floor(std::min({Y[0], Y[1], Y[2]})), std::ceil(std::max({Y[0], Y[1], Y[2]})), H);
        for (int32_t j = rows.first; j <= rows.last; ++j) {
            const double py = j + 0.5;
            for (int32_t i = columns.first; i <= columns.last; ++i) {
                const double px = i + 0.5;
                const double w0 = ((Y[2] - py) * (X[1] - px) - (Y[1] - py) * (X[2] - px)) / area;
                const double w1 = ((Y[0] - py) * (X[2] - px) - (X[0] - px) * (Y[2] - py)) / area;
                const double w2 = ((X[0] - px) * (Y[1] - py) - (Y[0] - py) * (X[1] - px)) / area;
                if (w0 < 0 || w1 < 0 || w2 < 0)
                    continue;
                const double z = w0 * Z[0] + w1 * Z[1] + w2 * Z[2];
                const double depth = below ? -z : z;
                const size_t at = static_cast<size_t>(j) * W + i;
                if (!(depthBuffer[at] < depth))
                    continue;
                uint8_t rgb[3] = {base.red, base.green, base.blue};
                if (texture) {
                    const Point3D M{below ? box.maxX - px / scaleX : box.minX + px / scaleX, box.maxY - py / scaleY, z};
                    if (!TexturedColour(*texture, frame, M, M.x, M.y, rgb))
                        continue;
                }
                depthBuffer[at] = depth;
                for (int k = 0; k < 3; ++k)
                    samples[at * 4 + static_cast<size_t>(k)] = ShadedChannel(rgb[k], shade);
                samples[at * 4 + 3] = 255;
            }
        }
    }

    RgbaImage result{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 0)};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            int64_t sum[3] = {0, 0, 0};
            int64_t sa = 0;
            for (int32_t j = y * s; j < y * s + s; ++j)
                for (int32_t i = x * s; i < x * s + s; ++i) {
                    const uint8_t* p = &samples[(static_cast<size_t>(j) * W + i) * 4];
                    for (int k = 0; k < 3; ++k)
                        sum[k] += int64_t(p[k]) * p[3];
                    sa += p[3];
                }
            if (sa == 0)
                continue;
            uint8_t* out = &result.pixels[(static_cast<size_t>(y) * width + x) * 4];
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<uint8_t>(sum[k] / sa);
            out[3] = static_cast<uint8_t>(sa / (s * s));
        }
    return result;
}

AlphaStatistics MeasureAlpha(const RgbaImage& image) {
    AlphaStatistics stats;
    if (!ImageUsable(image))
        return stats;
    const size_t N = static_cast<size_t>(image.width) * image.height;
    size_t transparent = 0, pure = 0;
    for (size_t i = 0; i < N; ++i) {
        const uint8_t a = image.pixels[i * 4 + 3];
        transparent += a < 128;
        pure += a == 0 || a == 255;
    }
    stats.transparentShare = double(transparent) / double(N);
    stats.pureAlphaShare = double(pure) / double(N);
    stats.hasTransparency = transparent > 0;
    stats.useAlphaCut = stats.transparentShare > 0.01 && stats.pureAlphaShare > 0.9;
    return stats;
}

} // namespace Kandelor::Archicad
