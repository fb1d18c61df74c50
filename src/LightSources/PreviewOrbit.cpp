/*
 * Holds a preview camera that the mouse turns, pans and zooms, and copies it into a PreviewView
 * for drawing. A drag runs BeginOrbitDrag, then DragOrbit for each move, then EndOrbitDrag;
 * dragMode and lastX/lastY carry the state between those calls, so DragOrbit does nothing before a
 * begin or after an end.
 */
#include "LightSources/PreviewOrbit.hpp"

#include <algorithm>

namespace Kandelor::Archicad {

PreviewOrbit MakePreviewOrbit(double defaultYaw, double defaultPitch) {
    PreviewOrbit orbit;
    orbit.defaultYaw = orbit.yaw = defaultYaw;
    orbit.defaultPitch = orbit.pitch = defaultPitch;
    return orbit;
}

void ApplyPreviewOrbit(const PreviewOrbit& orbit, PreviewView& view) {
    view.yaw = orbit.yaw;
    view.pitch = orbit.pitch;
    view.zoom = orbit.zoom;
    view.panX = orbit.panX;
    view.panY = orbit.panY;
    view.fitToSphere = true;
}

void BeginOrbitDrag(PreviewOrbit& orbit, std::int16_t x, std::int16_t y, bool pan) {
    orbit.dragMode = pan ? 2 : 1;
    orbit.lastX = x;
    orbit.lastY = y;
}

bool DragOrbit(PreviewOrbit& orbit, std::int16_t x, std::int16_t y) {
    if (orbit.dragMode == 0)
        return false;
    const int dx = x - orbit.lastX, dy = y - orbit.lastY;
    orbit.lastX = x;
    orbit.lastY = y;
    if (dx == 0 && dy == 0)
        return false;
    if (orbit.dragMode == 1) {
        // Turns a quarter degree per pixel: a 40-pixel move changes yaw by 10 degrees; pitch is
        // kept within ±89.
        orbit.yaw += 0.25 * dx;
        orbit.pitch = std::clamp(orbit.pitch + 0.25 * dy, -89.0, 89.0);
    } else {
        orbit.panX += dx;
        orbit.panY += dy;
    }
    return true;
}

void EndOrbitDrag(PreviewOrbit& orbit) {
    orbit.dragMode = 0;
}

void ResetPreviewOrbit(PreviewOrbit& orbit) {
    orbit.yaw = orbit.defaultYaw;
    orbit.pitch = orbit.defaultPitch;
    orbit.zoom = 1.0;
    orbit.panX = orbit.panY = 0;
    orbit.dragMode = 0;
}

void ZoomPreviewOrbit(PreviewOrbit& orbit, std::int32_t step) {
    if (step == 0)
        return;
    const double old = orbit.zoom;
    // Each step scales zoom by 1.15 within 0.2 to 20, and the pan grows by the same ratio: at zoom
    // 1 and panX 100, one step up gives 1.15 and 115.
    orbit.zoom = std::clamp(step > 0 ? old * 1.15 : old / 1.15, 0.2, 20.0);
    orbit.panX *= orbit.zoom / old;
    orbit.panY *= orbit.zoom / old;
}

} // namespace Kandelor::Archicad
