#pragma once
// The interactive camera of the 3D previews: drag to turn, drag with the right or wheel button to move, the wheel
// zooms, a double click goes back to the start.

#include "LibraryParts/PreviewRenderer.hpp"

#include <cstdint>

namespace Kandelor::Archicad {

struct PreviewOrbit {
    double defaultYaw = 225; // degrees
    double defaultPitch = 30;
    double yaw = 225;
    double pitch = 30;
    double zoom = 1.0;
    double panX = 0; // pixels
    double panY = 0;
    std::int32_t dragMode = 0; // 0 none, 1 rotate, 2 pan
    std::int16_t lastX = 0;
    std::int16_t lastY = 0;
};

PreviewOrbit MakePreviewOrbit(double defaultYaw, double defaultPitch);
// Yaw, pitch, zoom and pan copied into the view, which is then framed on its box.
void ApplyPreviewOrbit(const PreviewOrbit& orbit, PreviewView& view);
void BeginOrbitDrag(PreviewOrbit& orbit, std::int16_t x, std::int16_t y, bool pan);
// True when the view changed.
bool DragOrbit(PreviewOrbit& orbit, std::int16_t x, std::int16_t y);
void EndOrbitDrag(PreviewOrbit& orbit);
void ResetPreviewOrbit(PreviewOrbit& orbit);
void ZoomPreviewOrbit(PreviewOrbit& orbit, std::int32_t step);

} // namespace Kandelor::Archicad
