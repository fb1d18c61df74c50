// The three previews of the IES placement dialog: drawing, zoom about the pointer, pan by dragging, reset, and the
// caption with the scale bar and the model coordinates under the pointer.

#include "LightSources/AddIesDialog.hpp"

#include "AddOn/TextFormat.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Kandelor::Commands {

namespace {

// Each wheel notch multiplies or divides the zoom by this factor, and the result is clamped to the
// range below. Five notches in from 1 reach about 3,05x.
constexpr double WheelFactor = 1.25;
constexpr double MinimumZoom = 0.5;
constexpr double MaximumZoom = 200.0;

// The fixed data of one preview, at the index that PreviewIndexOf gives. u and v are the model
// unit vectors along the caption's two axes. Their projected images turn a pointer position back
// into model coordinates.
struct PreviewAxes {
    const char* name;
    char first, second; // axis letters of the caption
    double yaw, pitch;  // camera, degrees
    Photometry::Vector3 u, v;
};
// The order must match PreviewIndexOf. The plan entry's pitch of 90 looks straight down, and both
// vertical views keep a pitch of 0.
constexpr PreviewAxes Axes[3] = {
    {"Frente (X-Z)", 'X', 'Z', 180.0, 0.0, {1, 0, 0}, {0, 0, 1}},
    {"Lateral (Y-Z)", 'Y', 'Z', 90.0, 0.0, {0, 1, 0}, {0, 0, 1}},
    {"Planta (X-Y)", 'X', 'Y', 180.0, 90.0, {1, 0, 0}, {0, 1, 0}},
};

Archicad::Point3D ToPoint(const Photometry::Vector3& v) {
    return {v.x, v.y, v.z};
}

// A value that rounds to zero is shown without a sign: the pointer on the origin reads 0,00, not -0,00.
std::string CommaText(std::string text) {
    // A text made only of '-', '0' and ',' after a leading '-' loses the sign, so "-0,00" becomes
    // "0,00". The size check keeps a lone "-" from GeneralText's failure case.
    text = Commands::WithDecimalComma(std::move(text));
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("-0,") == std::string::npos)
        text.erase(0, 1);
    return text;
}

// "%g": the shorter of fixed and scientific notation with six significant digits.
std::string GeneralText(double value) {
    char buffer[64];
    // Six significant digits in general form: 0.5 gives "0.5" and 1234567 gives "1.23457e+06". A
    // conversion error shows "-".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("-");
}

} // namespace

// Maps a dialog item id to the index shared by Axes, viewStates, previews and captions: 0 front, 1
// side, 2 plan. Any other item gives -1, and every event handler below returns early on it.
std::int32_t AddIesDialog::PreviewIndexOf(std::int16_t item) {
    switch (item) {
    case FrontPreview:
        return 0;
    case SidePreview:
        return 1;
    case PlanPreview:
        return 2;
    default:
        return -1;
    }
}

// Widens the box to contain p, axis by axis. The box must already hold a point, as DrawPreview's
// fit box starts as the light centre.
void AddIesDialog::ExtendBounds(Archicad::Box3D& box, const Photometry::Vector3& p) {
    box.minX = std::min(box.minX, p.x), box.maxX = std::max(box.maxX, p.x);
    box.minY = std::min(box.minY, p.y), box.maxY = std::max(box.maxY, p.y);
    box.minZ = std::min(box.minZ, p.z), box.maxZ = std::max(box.maxZ, p.z);
}

// Picks a scale bar length of 1, 2, 5 or 10 times a power of ten, the first one at least 40 pixels
// long. At 100 px/m, 60/100 = 0.6 gives p = 0.1; 1 and 2 times p give 10 and 20 px, and 5 times p
// gives 50 px, so the bar is 0.5 m. A scale that is zero, negative, NaN or infinite returns 0, and
// callers then draw and name no bar.
double AddIesDialog::GridStep(double pixelsPerMetre) {
    if (!(pixelsPerMetre > 0) || !std::isfinite(pixelsPerMetre))
        return 0.0;
    const double p = std::pow(10.0, std::floor(std::log10(60.0 / pixelsPerMetre)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p * pixelsPerMetre >= 40.0)
            return m * p;
    return 10.0 * p;
}

GS::UniString AddIesDialog::LengthLabel(double metres, bool centimetres) {
    if (centimetres)
        return GS::UniString(CommaText(FormatFixed(metres * 100.0, 2)) + " cm", GS::CC_UTF8);
    const double size = std::fabs(metres);
    if (size >= 1.0)
        return GS::UniString(CommaText(GeneralText(metres)) + " m", GS::CC_UTF8);
    if (size >= 0.01)
        return GS::UniString(CommaText(GeneralText(metres * 100.0)) + " cm", GS::CC_UTF8);
    return GS::UniString(CommaText(GeneralText(metres * 1000.0)) + " mm", GS::CC_UTF8);
}

// Out-of-range indices are ignored. Redraw leads to UserItemUpdate, which repaints the item.
void AddIesDialog::RedrawPreview(std::int32_t index) {
    if (index >= 0 && index < 3)
        previews[std::size_t(index)].Redraw();
}

void AddIesDialog::RedrawAllPreviews() {
    for (std::int32_t index = 0; index < 3; ++index)
        RedrawPreview(index);
}

// Rebuilds one caption from the preview's name, the zoom when it is not 1, the bar length, and the
// pointer's model coordinates. Those coordinates use the origin and axis vectors that the last
// DrawPreview stored.
void AddIesDialog::UpdatePreviewCaption(std::int32_t index) {
    if (index < 0 || index > 2)
        return;
    PreviewViewState& state = viewStates[std::size_t(index)];
    const PreviewAxes& axes = Axes[index];
    std::string text = axes.name;
    // Zoom within 1% of 1 is left out, so a reset view shows no zoom text.
    if (state.zoom > 1.01 || state.zoom < 0.99)
        // Halves round away from zero: one wheel step (1.25) reads 1,3x.
        text += "   zoom " + CommaText(FormatFixed(std::round(state.zoom * 10.0) / 10.0, 1)) + "x";
    if (state.barStep > 0)
        text += "   barra " + LengthLabel(state.barStep, false).ToCStr(GS::CC_UTF8);
    // This is the determinant of the 2x2 matrix whose columns are the projected u and v pixel
    // vectors. Near zero, those vectors are parallel and cannot be inverted.
    const double d = state.axisUX * state.axisVY - state.axisVX * state.axisUY;
    // projectionValid is only set once DrawPreview has run, so no coordinates appear before the
    // first paint or after the pointer leaves.
    if (state.pointerInside && state.projectionValid && std::fabs(d) > 1e-9) {
        const double dx = state.pointerX - state.originX, dy = state.pointerY - state.originY;
        // Cramer's rule solves dx = u·axisU + v·axisV. With axisU (100, 0), axisV (0, -100) and
        // the pointer at (+50, -20) from the origin, d is -10000, u is 0.5 and v is 0.2.
        const double u = (dx * state.axisVY - dy * state.axisVX) / d;
        const double v = (dy * state.axisUX - dx * state.axisUY) / d;
        text += std::string("   ") + axes.first + " " + LengthLabel(u, true).ToCStr(GS::CC_UTF8) + "  " + axes.second +
                " " + LengthLabel(v, true).ToCStr(GS::CC_UTF8);
    }
    const GS::UniString caption(text, GS::CC_UTF8);
    // The text is only set when it differs, so mouse moves that do not change the reading leave
    // the control alone.
    if (caption != state.caption) {
        state.caption = caption;
        captions[std::size_t(index)].SetText(caption);
    }
}

// Projects each polyline point by point through the same fit box and view used for the axes. A
// polyline's first point only moves the pen, so a single-point polyline draws nothing.
void AddIesDialog::DrawPreviewLines(NewDisplay::UserItemUpdateNativeContext& context, const Projection& projection,
                                    const std::vector<Photometry::Polyline3>& lines, NewDisplay::Color colour,
                                    double width) {
    context.SetForeColor(colour);
    context.SetLineWidth(width);
    for (const Photometry::Polyline3& line : lines)
        for (std::size_t i = 0; i < line.size(); ++i) {
            double x = 0, y = 0;
            Archicad::ProjectPreviewPoint(projection.fitBox, projection.view, ToPoint(line[i]), x, y);
            if (i == 0)
                context.MoveTo(float(x), float(y));
            else
                context.LineTo(float(x), float(y));
        }
}

void AddIesDialog::UserItemUpdate(const DG::UserItemUpdateEvent& event) {
    const std::int32_t index = PreviewIndexOf(event.GetSource()->GetId());
    if (index >= 0)
        DrawPreview(event, index);
}

void AddIesDialog::DrawPreview(const DG::UserItemUpdateEvent& event, std::int32_t index) {
    PreviewViewState& state = viewStates[std::size_t(index)];
    const PreviewAxes& axes = Axes[index];

    // The curves are sized from the object's largest extent, at least 0.25 m, at 60% with a floor
    // of 0.15. An object of 1.0 x 0.3 x 0.2 m gives curves 0.6 m across. Without geometry, the
    // size is 0.6 x 0.25 = 0.15.
    double size = 0.25;
    if (hasGeometry)
        size = std::max({size, objectBounds.maxX - objectBounds.minX, objectBounds.maxY - objectBounds.minY,
                         objectBounds.maxZ - objectBounds.minZ});
    const double curveSize = std::max(0.6 * size, 0.15);
    const Photometry::PreviewGeometry lines = Photometry::BuildPreviewGeometry(photometry, settings, index, curveSize);

    Projection projection;
    Archicad::Box3D& fit = projection.fitBox;
    // The fit box starts as the light centre, then takes in the object box and every line point.
    // The view therefore frames all three. The ceiling line drawn later is not part of it.
    fit = {settings.centerX, settings.centerY, settings.centerZ, settings.centerX, settings.centerY, settings.centerZ};
    if (hasGeometry) {
        ExtendBounds(fit, {objectBounds.minX, objectBounds.minY, objectBounds.minZ});
        ExtendBounds(fit, {objectBounds.maxX, objectBounds.maxY, objectBounds.maxZ});
    }
    for (const auto* list : {&lines.curves, &lines.openings, &lines.marks, &lines.arrows})
        for (const Photometry::Polyline3& line : *list)
            for (const Photometry::Vector3& p : line)
                ExtendBounds(fit, p);

    // The view holds a pointer into the preview member, which must outlive each render call below.
    Archicad::PreviewView& view = projection.view;
    view.width = PreviewWidth;
    view.height = PreviewHeight;
    view.margin = 12;
    view.yaw = axes.yaw;
    view.pitch = axes.pitch;
    view.zoom = state.zoom;
    view.panX = state.panX;
    view.panY = state.panY;
    view.fitToSphere = false;
    view.materialColours = preview.surfaceColours;
    view.textures = &preview.surfaceTextures;

    // The model origin and the u and v unit vectors are projected with the same fit and view as
    // the drawing. Their differences are the pixel vectors per metre, kept for the caption's
    // inversion and the scale bar.
    double ox = 0, oy = 0, ux = 0, uy = 0, vx = 0, vy = 0;
    Archicad::ProjectPreviewPoint(fit, view, {0, 0, 0}, ox, oy);
    Archicad::ProjectPreviewPoint(fit, view, ToPoint(axes.u), ux, uy);
    Archicad::ProjectPreviewPoint(fit, view, ToPoint(axes.v), vx, vy);
    state.originX = ox, state.originY = oy;
    state.axisUX = ux - ox, state.axisUY = uy - oy;
    state.axisVX = vx - ox, state.axisVY = vy - oy;
    state.projectionValid = true;

    NewDisplay::UserItemUpdateNativeContext context(event);
    // The mesh image is drawn first so that all line sets lie over it. An image that ImageUsable
    // rejects is skipped, and only lines are drawn.
    if (hasGeometry) {
        const Archicad::RgbaImage image = Archicad::RenderMeshPreview(preview.mesh, fit, view);
        if (Archicad::ImageUsable(image))
            context.DrawImage(NewDisplay::NativeImage(image.width, image.height, 32, image.pixels.data()), 0, 0);
    }

    // Draw order sets which set lies on top: red curves, blue openings, green marks, then orange
    // arrows.
    DrawPreviewLines(context, projection, lines.curves, {210, 40, 40}, 1.5);
    DrawPreviewLines(context, projection, lines.openings, {30, 90, 220}, 2.0);
    DrawPreviewLines(context, projection, lines.marks, {0, 140, 0}, 1.5);
    DrawPreviewLines(context, projection, lines.arrows, {230, 130, 0}, 2.0);

    // A brown ceiling line at height flangeDepth spans the fit box. In the front view it runs
    // along X at the box's centre Y; in the side view it runs along Y at the centre X. The plan
    // view has none.
    if (settings.flangeDepth > 0 && index != 2) {
        const double cx = (fit.minX + fit.maxX) / 2, cy = (fit.minY + fit.maxY) / 2, z = settings.flangeDepth;
        const Photometry::Polyline3 ceiling = index == 0 ? Photometry::Polyline3{{fit.minX, cy, z}, {fit.maxX, cy, z}}
                                                         : Photometry::Polyline3{{cx, fit.minY, z}, {cx, fit.maxY, z}};
        DrawPreviewLines(context, projection, {ceiling}, {140, 90, 40}, 2.0);
    }

    // Pixels per metre along u. At 100 px/m, GridStep gives 0.5 m and the bar runs from x 10 to
    // 60, with a short vertical tick at each end.
    const double scale = std::hypot(state.axisUX, state.axisUY);
    state.barStep = GridStep(scale);
    if (state.barStep > 0) {
        const float end = float(10.0 + state.barStep * scale);
        context.SetForeColor({60, 60, 60});
        context.SetLineWidth(2.0);
        context.MoveTo(10, float(ScaleBarY));
        context.LineTo(end, float(ScaleBarY));
        context.SetLineWidth(1.0);
        for (const float x : {10.0f, end}) {
            context.MoveTo(x, 195);
            context.LineTo(x, 203);
        }
    }

    // Called after barStep and the projection are stored, so the caption names this draw's bar and
    // coordinates.
    UpdatePreviewCaption(index);

    // A grey frame closes the drawing, on the pixel centres 0.5 to 319.5 and 0.5 to 209.5.
    context.SetForeColor({170, 170, 170});
    context.SetLineWidth(1.0);
    context.MoveTo(0.5f, 0.5f);
    context.LineTo(319.5f, 0.5f);
    context.LineTo(319.5f, 209.5f);
    context.LineTo(0.5f, 209.5f);
    context.LineTo(0.5f, 0.5f);
}

// The wheel tracking events are marked processed for preview items only.
void AddIesDialog::ItemWheelTrackEntered(const DG::ItemWheelTrackEvent& event, bool* processed) {
    if (PreviewIndexOf(event.GetSource()->GetId()) >= 0 && processed)
        *processed = true;
}

void AddIesDialog::ItemWheelTrackExited(const DG::ItemWheelTrackEvent& event, bool* processed) {
    if (PreviewIndexOf(event.GetSource()->GetId()) >= 0 && processed)
        *processed = true;
}

// Zooms about the pointer. The pan is changed so that the model point under the pointer stays
// where it is.
void AddIesDialog::ItemWheelTracked(const DG::ItemWheelTrackEvent& event, bool* processed) {
    const std::int32_t index = PreviewIndexOf(event.GetSource()->GetId());
    if (index < 0)
        return;
    if (processed)
        *processed = true;
    const std::int32_t track = event.GetYTrackValue();
    if (track == 0)
        return;
    PreviewViewState& state = viewStates[std::size_t(index)];
    // At a limit, the clamp returns the current zoom, r is 1, and nothing changes or is redrawn.
    const double zoom =
        std::clamp(track > 0 ? state.zoom * WheelFactor : state.zoom / WheelFactor, MinimumZoom, MaximumZoom);
    const double r = zoom / state.zoom;
    if (r == 1.0)
        return;
    const DG::Point at = event.GetPosition();
    // cx and cy are pointer offsets from the item centre. A point at (cx - pan) from the shifted
    // centre scales by r. With pan 0, cx 40 and zoom 1 going to 1.25, panX becomes 40 - 40·1.25 =
    // -10. The point then lies at -10 + 50 = 40, still under the pointer.
    const double cx = at.x - PreviewCentreX, cy = at.y - PreviewCentreY;
    state.panX = cx - (cx - state.panX) * r;
    state.panY = cy - (cy - state.panY) * r;
    state.zoom = zoom;
    // The pointer is stored so that the caption redrawn next reads the coordinates at the new
    // zoom.
    state.pointerX = at.x, state.pointerY = at.y;
    state.pointerInside = true;
    RedrawPreview(index);
}

// Starts a drag. dragPreview and the last position are shared by all three previews, and only one
// drag can run at a time.
void AddIesDialog::UserItemMouseDown(const DG::UserItemMouseDownEvent& event, bool* processed) {
    const std::int32_t index = PreviewIndexOf(event.GetSource()->GetId());
    if (index < 0)
        return;
    dragPreview = index;
    dragX = std::int16_t(event.GetPosition().x);
    dragY = std::int16_t(event.GetPosition().y);
    if (processed)
        *processed = true;
}

void AddIesDialog::UserItemMouseMoved(const DG::UserItemMouseMoveEvent& event, bool*) {
    const std::int32_t index = PreviewIndexOf(event.GetSource()->GetId());
    if (index < 0)
        return;
    PreviewViewState& state = viewStates[std::size_t(index)];
    const DG::Point at = event.GetPosition();
    state.pointerX = at.x, state.pointerY = at.y;
    state.pointerInside = true;
    const auto x = std::int16_t(at.x), y = std::int16_t(at.y);
    // Only the preview that took the mouse down pans, by the pixel delta since the last move.
    // Plain moves just refresh the coordinate caption.
    if (dragPreview == index && (x != dragX || y != dragY)) {
        state.panX += x - dragX;
        state.panY += y - dragY;
        dragX = x, dragY = y;
        RedrawPreview(index);
    } else {
        UpdatePreviewCaption(index);
    }
}

// Any mouse up ends the drag, whichever item reports it.
void AddIesDialog::UserItemMouseUp(const DG::UserItemMouseUpEvent&, bool* processed) {
    dragPreview = -1;
    if (processed)
        *processed = true;
}

void AddIesDialog::UserItemMouseExited(const DG::UserItemMouseExitEvent& event) {
    // Leaving any item ends the drag. Leaving a preview also hides its pointer coordinates.
    dragPreview = -1;
    const std::int32_t index = PreviewIndexOf(event.GetSource()->GetId());
    if (index < 0)
        return;
    viewStates[std::size_t(index)].pointerInside = false;
    UpdatePreviewCaption(index);
}

// A double-click resets the view to zoom 1 with no pan, the framing of the first draw.
void AddIesDialog::UserItemDoubleClicked(const DG::UserItemDoubleClickEvent& event, bool* processed) {
    const std::int32_t index = PreviewIndexOf(event.GetSource()->GetId());
    if (index < 0)
        return;
    PreviewViewState& state = viewStates[std::size_t(index)];
    state.zoom = 1.0;
    state.panX = state.panY = 0.0;
    RedrawPreview(index);
    if (processed)
        *processed = true;
}

} // namespace Kandelor::Commands
