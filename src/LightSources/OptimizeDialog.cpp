/*
 * Previews a mesh simplification before it is applied. The original mesh is kept and a reduced
 * copy is rebuilt from it for a keep percentage. Both meshes are drawn as rendered previews,
 * beside a plan of the reduced mesh's visible edges and triangle and edge counts. A keep edit
 * reruns the simplification, the edge marking and the counts, while a crease edit reruns only the
 * edge marking and the counts. The two mesh previews share one orbit, so dragging, zooming and a
 * double-click reset move both together; the plan is never orbited. Apply refuses a reduction that
 * leaves no triangle.
 */
#include "LightSources/OptimizeDialog.hpp"

#include "AddOn/AddOnMain.hpp"
#include "AddOn/DialogItems.hpp"
#include "LibraryParts/BodyMesh.hpp"
#include "LibraryParts/EdgeVisibility.hpp"
#include "LibraryParts/MeshSimplification.hpp"

#include "api/NewDisplay.hpp"
#include "api/Resources.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Kandelor {

namespace {

constexpr NewDisplay::Color FrameColour{170, 170, 170};
constexpr NewDisplay::Color EdgeColour{40, 40, 40};

// Adds 0.5 and truncates, so 49.5 rounds to 50. Only non-negative percentages are passed here.
int Rounded(double value) {
    return static_cast<int>(std::trunc(value + 0.5));
}

void DrawFrame(NewDisplay::UserItemUpdateNativeContext& context) {
    // Half-pixel offsets put the 1-pixel outline on pixel centres along the item's edge.
    const float w = OptimizeDialog::PreviewWidth - 0.5f, h = OptimizeDialog::PreviewHeight - 0.5f;
    context.SetForeColor(FrameColour);
    context.SetLineWidth(1.0);
    context.MoveTo(0.5f, 0.5f);
    context.LineTo(w, 0.5f);
    context.LineTo(w, h);
    context.LineTo(0.5f, h);
    context.LineTo(0.5f, 0.5f);
}

} // namespace

OptimizeDialog::OptimizeDialog(const Archicad::TriangleMesh& mesh, const GS::UniString& sourceName,
                               const std::map<std::int32_t, Archicad::PreviewColour>& colours,
                               std::map<std::int32_t, Archicad::SurfaceTexture>&& textures, std::int16_t keepPercent,
                               std::int16_t creaseAngle)
    : DG::ModalDialog(HostGetOwnResourceModule(), ResourceId), original(mesh), box(Archicad::MeshBounds(mesh)),
      colours(colours), textures(std::move(textures)), orbit(Archicad::MakePreviewOrbit(225, 30)),
      sourceText(*this, SourceText), keepEdit(*this, KeepEdit), creaseEdit(*this, CreaseEdit),
      originalPreview(*this, OriginalPreview), reducedPreview(*this, ReducedPreview), planPreview(*this, PlanPreview),
      originalCount(*this, OriginalCount), reducedCount(*this, ReducedCount), planCount(*this, PlanCount),
      applyButton(*this, ApplyButton), cancelButton(*this, CancelButton) {
    Commands::ObserveDialog(*this);
    sourceText.SetText(sourceName);
    // Values passed in are clamped to the same ranges the edits enforce before the first reduction
    // runs.
    keep = static_cast<std::int16_t>(std::clamp<int>(keepPercent, 1, 100));
    crease = static_cast<std::int16_t>(std::clamp<int>(creaseAngle, 1, 89));
    keepEdit.SetValue(keep);
    creaseEdit.SetValue(crease);
    UpdateReducedMesh();
}

OptimizeDialog::~OptimizeDialog() {
    Commands::UnbindDialog(*this);
}

void OptimizeDialog::PanelOpened(const DG::PanelOpenEvent&) {
    SetTitle(GS::UniString("Otimizar geometria"));
}

bool OptimizeDialog::IsPreviewItem(const DG::Item* item) {
    return item != nullptr && (item->GetId() == OriginalPreview || item->GetId() == ReducedPreview);
}

void OptimizeDialog::UpdateReducedMesh() {
    Archicad::SimplifyOptions options;
    // A keep of 25 asks for 25% of the triangles. Each run starts from the original, so successive
    // edits never compound.
    options.targetRatio = keep / 100.0;
    options.minTriangles = 4;
    options.boundaryWeight = 1000.0;
    options.featureAngle = 90.0;
    reduced = Archicad::SimplifyTriangleMesh(original, options);
    UpdatePlanEdges();
    UpdateCountTexts();
}

void OptimizeDialog::UpdatePlanEdges() {
    segments.clear();
    visibleEdges = allEdges = 0;
    // Edges are marked by the crease angle, and only unhidden edges whose two point indexes are in
    // range are kept.
    Archicad::ElementMesh body = Archicad::BuildElementMesh(reduced);
    Archicad::MarkVisibleEdges(body, crease, {});
    // allEdges counts every edge, including those skipped for bad indexes.
    allEdges = body.edges.size();
    segments.reserve(body.edges.size() / 4);
    const auto count = static_cast<std::int32_t>(body.points.size());
    for (const auto& edge : body.edges) {
        if ((edge.status & Archicad::EdgeHidden) != 0 || edge.v1 < 0 || edge.v1 >= count || edge.v2 < 0 ||
            edge.v2 >= count)
            continue;
        ++visibleEdges;
        const auto& a = body.points[static_cast<size_t>(edge.v1)];
        const auto& b = body.points[static_cast<size_t>(edge.v2)];
        // Drops z to project the edge onto the plan.
        segments.push_back({a.x, a.y, b.x, b.y});
    }
}

void OptimizeDialog::UpdateCountTexts() {
    const auto all = original.triangles.size(), kept = reduced.triangles.size();
    char text[256];
    std::snprintf(text, sizeof text, "Original: %d triangulos", static_cast<int>(all));
    originalCount.SetText(GS::UniString(text));
    std::snprintf(text, sizeof text, "Reduzido: %d triangulos (%d%% do original)", static_cast<int>(kept),
                  all < 1 ? 0 : Rounded(kept * 100.0 / all));
    reducedCount.SetText(GS::UniString(text));
    std::snprintf(text, sizeof text, "Planta: %d de %d arestas visiveis (%d%%) - sem remocao de linhas ocultas",
                  static_cast<int>(visibleEdges), static_cast<int>(allEdges),
                  allEdges == 0 ? 0 : Rounded(visibleEdges * 100.0 / allEdges));
    planCount.SetText(GS::UniString(text));
}

void OptimizeDialog::RedrawPreviews() {
    originalPreview.Redraw();
    reducedPreview.Redraw();
}

void OptimizeDialog::PosIntEditChanged(const DG::PosIntEditChangeEvent& event) {
    if (event.GetSource() == nullptr)
        return;
    if (event.GetSource()->GetId() == KeepEdit) {
        const std::int32_t value = keepEdit.GetValue();
        // Typed values outside the range are written back into the edit clamped.
        keep = static_cast<std::int16_t>(std::clamp(value, 1, 100));
        if (keep != value)
            keepEdit.SetValue(keep);
        UpdateReducedMesh();
        // The original preview is unchanged and is not redrawn.
        reducedPreview.Redraw();
        planPreview.Redraw();
    } else if (event.GetSource()->GetId() == CreaseEdit) {
        const std::int32_t value = creaseEdit.GetValue();
        crease = static_cast<std::int16_t>(std::clamp(value, 1, 89));
        if (crease != value)
            creaseEdit.SetValue(crease);
        // The crease angle only changes which edges show, so the mesh is not simplified again.
        UpdatePlanEdges();
        UpdateCountTexts();
        planPreview.Redraw();
    }
}

void OptimizeDialog::ButtonClicked(const DG::ButtonClickEvent& event) {
    if (event.GetSource() == nullptr)
        return;
    if (event.GetSource()->GetId() == ApplyButton) {
        // The dialog stays open so the user can raise the percentage.
        if (reduced.triangles.empty()) {
            DGAlert(-1, GS::UniString("Solvane"), GS::UniString("A reducao nao deixou nenhum triangulo."),
                    GS::UniString("Aumente o percentual a manter."), GS::UniString("OK"));
            return;
        }
        PostCloseRequest(Accept);
    } else if (event.GetSource()->GetId() == CancelButton) {
        PostCloseRequest(Cancel);
    }
}

void OptimizeDialog::UserItemUpdate(const DG::UserItemUpdateEvent& event) {
    if (event.GetSource() == nullptr)
        return;
    switch (event.GetSource()->GetId()) {
    case OriginalPreview:
        DrawMeshPreview(event, original);
        break;
    case ReducedPreview:
        DrawMeshPreview(event, reduced);
        break;
    case PlanPreview:
        DrawPlanPreview(event);
        break;
    default:
        break;
    }
}

void OptimizeDialog::DrawMeshPreview(const DG::UserItemUpdateEvent& event, const Archicad::TriangleMesh& mesh) {
    Archicad::PreviewView view;
    view.width = PreviewWidth;
    view.height = PreviewHeight;
    view.margin = 12;
    // The view is rebuilt from the shared orbit on every draw.
    view.materialColours = colours;
    view.textures = &textures;
    Archicad::ApplyPreviewOrbit(orbit, view);
    // Both previews use the original's box, so a reduced mesh keeps the same scale and framing.
    const Archicad::RgbaImage image = Archicad::RenderMeshPreview(mesh, box, view);
    NewDisplay::UserItemUpdateNativeContext context(event);
    // With no image, nothing is drawn, not even the frame.
    if (image.width < 1 || image.height < 1 || image.pixels.empty())
        return;
    context.DrawImage(NewDisplay::NativeImage(image.width, image.height, 32, image.pixels.data()), 0, 0);
    DrawFrame(context);
}

void OptimizeDialog::DrawPlanPreview(const DG::UserItemUpdateEvent& event) {
    NewDisplay::UserItemUpdateNativeContext context(event);
    DrawFrame(context);
    const double dx = box.maxX - box.minX, dy = box.maxY - box.minY;
    // A box flat in x or y, or no visible edges, shows only the frame.
    if (segments.empty() || !(dx > 1e-9) || !(dy > 1e-9))
        return;
    // Fits the original's x and y extents with a 12-pixel margin per side and one scale for both
    // axes, centred. For a 224-pixel square and a 10 x 5 box, s = min(200/10, 200/5) = 20, ox = 12
    // and oy = 62.
    const double s = std::min((PreviewWidth - 24) / dx, (PreviewHeight - 24) / dy);
    const double ox = (PreviewWidth - s * dx) / 2, oy = (PreviewHeight - s * dy) / 2;
    context.SetForeColor(EdgeColour);
    for (const auto& segment : segments) {
        context.MoveTo(static_cast<float>((segment.x1 - box.minX) * s + ox),
                       static_cast<float>((box.maxY - segment.y1) * s + oy));
        context.LineTo(static_cast<float>((segment.x2 - box.minX) * s + ox),
                       static_cast<float>((box.maxY - segment.y2) * s + oy));
    }
}

void OptimizeDialog::UserItemMouseDown(const DG::UserItemMouseDownEvent& event, bool* processed) {
    if (!IsPreviewItem(event.GetSource()))
        return;
    const auto p = event.GetPosition();
    // The last argument is true for a right or wheel button; BeginOrbitDrag decides what that
    // selects.
    Archicad::BeginOrbitDrag(orbit, static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y),
                             event.IsRightButton() || event.IsWheelButton());
    if (processed != nullptr)
        *processed = true;
}

void OptimizeDialog::UserItemMouseMoved(const DG::UserItemMouseMoveEvent& event, bool*) {
    // Moves count only while a drag started on a mesh preview is under way.
    if (orbit.dragMode == 0 || !IsPreviewItem(event.GetSource()))
        return;
    const auto p = event.GetPosition();
    // Redraws only when DragOrbit reports that the orbit changed.
    if (Archicad::DragOrbit(orbit, static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y)))
        RedrawPreviews();
}

void OptimizeDialog::UserItemMouseUp(const DG::UserItemMouseUpEvent&, bool* processed) {
    // Ends any drag wherever the button is released.
    Archicad::EndOrbitDrag(orbit);
    if (processed != nullptr)
        *processed = true;
}

void OptimizeDialog::UserItemMouseExited(const DG::UserItemMouseExitEvent&) {
    // Leaving the item also ends the drag, so a release outside it cannot leave the orbit
    // dragging.
    Archicad::EndOrbitDrag(orbit);
}

void OptimizeDialog::UserItemDoubleClicked(const DG::UserItemDoubleClickEvent& event, bool*) {
    if (!IsPreviewItem(event.GetSource()))
        return;
    // Both previews return to the starting orbit together.
    Archicad::ResetPreviewOrbit(orbit);
    RedrawPreviews();
}

void OptimizeDialog::ItemWheelTrackEntered(const DG::ItemWheelTrackEvent& event, bool* processed) {
    // Marks wheel events over the mesh previews as handled.
    if (IsPreviewItem(event.GetSource()) && processed != nullptr)
        *processed = true;
}

void OptimizeDialog::ItemWheelTracked(const DG::ItemWheelTrackEvent& event, bool* processed) {
    if (!IsPreviewItem(event.GetSource()))
        return;
    if (event.GetYTrackValue() != 0) {
        // Only the sign of the wheel value is used, so each event zooms one step.
        Archicad::ZoomPreviewOrbit(orbit, event.GetYTrackValue() < 0 ? -1 : 1);
        RedrawPreviews();
    }
    if (processed != nullptr)
        *processed = true;
}

void OptimizeDialog::ItemWheelTrackExited(const DG::ItemWheelTrackEvent& event, bool* processed) {
    if (IsPreviewItem(event.GetSource()) && processed != nullptr)
        *processed = true;
}

} // namespace Kandelor
