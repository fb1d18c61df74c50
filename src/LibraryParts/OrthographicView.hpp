#pragma once

#include "LibraryParts/MeshTypes.hpp"
#include "LibraryParts/PreviewRenderer.hpp"
#include "LibraryParts/SurfaceTexture.hpp"
#include "Photometry/RgbaImage.hpp"

#include <map>

namespace Kandelor::Archicad {

struct OrthographicViewOptions {
    int32_t maxSize = 1024; // longer side in pixels, at least 8
    int32_t supersampling = 2;
    std::map<int32_t, PreviewColour> materialColours;
    PreviewColour defaultColour{170, 170, 170};
    std::map<int32_t, SurfaceTexture> textures;
    bool bottomView = false;
};

struct AlphaStatistics {
    double transparentShare = 0.0;
    double pureAlphaShare = 0.0;
    bool hasTransparency = false;
    bool useAlphaCut = false;
};

// The body seen straight from above or below on a transparent background; empty when nothing can be drawn.
RgbaImage RenderOrthographicView(const TriangleMesh& mesh, const Box3D& box, const OrthographicViewOptions& options);
AlphaStatistics MeasureAlpha(const RgbaImage& image);

} // namespace Kandelor::Archicad
