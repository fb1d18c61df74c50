#pragma once

#include "Photometry/RgbaImage.hpp"

namespace Kandelor::Archicad {

// One textured surface as the renderers read it.
struct SurfaceTexture {
    RgbaImage image;
    double sizeU = 1.0; // metres per image repeat along u, for faces without a texture frame
    double sizeV = 1.0;
    bool alphaCut = false; // texels with alpha below 128 are not drawn
};

} // namespace Kandelor::Archicad
