/*
 * Declares a modal dialog that keeps its own copy of an imported triangle mesh with its colour and
 * texture maps, and after closing offers the reduced mesh, keep percentage, crease angle, plan
 * segments, edge counts and camera orbit through read-only accessors. It observes its own panel,
 * buttons, two positive-integer edits and three user items, so all of their wheel, mouse, click
 * and update events reach this one object. The private Update and Draw methods share the fields
 * original, reduced, segments and the two edge counts. The accessors return references into those
 * fields, so the results must be read while the dialog still exists.
 */
#pragma once
// "Otimizar geometria": how much of an imported mesh to keep, with the unreduced and the reduced mesh side by side
// under one interactive camera, and the plan of the edges the luminaire's plan symbol will show.

#include "LibraryParts/MeshTypes.hpp"
#include "LibraryParts/PreviewRenderer.hpp"
#include "LibraryParts/SurfaceTexture.hpp"
#include "LightSources/PreviewOrbit.hpp"

#include "api/DG.hpp"

#include <cstdint>
#include <map>

namespace Kandelor {

// One line of the plan, from (x1, y1) to (x2, y2); a default-built segment has all four
// coordinates at zero.
struct PlanSegment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

class OptimizeDialog : public DG::ModalDialog,
                       public DG::PanelObserver,
                       public DG::ButtonItemObserver,
                       public DG::PosIntEditObserver,
                       public DG::UserItemObserver,
                       public DG::CompoundItemObserver {
public:
    static constexpr GSResID ResourceId = 32610;
    // These numbers tie each member item declared below to its item in the dialog resource, so
    // they must change together with that resource.
    enum Items : std::int16_t {
        SourceText = 4,
        KeepEdit = 6,
        CreaseEdit = 9,
        OriginalPreview = 10,
        ReducedPreview = 11,
        PlanPreview = 12,
        OriginalCount = 13,
        ReducedCount = 14,
        PlanCount = 15,
        ApplyButton = 17,
        CancelButton = 18,
    };
    static constexpr std::int32_t PreviewWidth = 390;
    static constexpr std::int32_t PreviewHeight = 330;

    // The texture map is taken by rvalue reference, so the caller hands it over with std::move or
    // a temporary. The mesh, name and colours are taken by const reference and only read.
    OptimizeDialog(const Archicad::TriangleMesh& mesh, const GS::UniString& sourceName,
                   const std::map<std::int32_t, Archicad::PreviewColour>& colours,
                   std::map<std::int32_t, Archicad::SurfaceTexture>&& textures, std::int16_t keepPercent,
                   std::int16_t creaseAngle);
    ~OptimizeDialog() override;

    const Archicad::TriangleMesh& ReducedMesh() const { return reduced; }
    std::int16_t CreaseAngle() const { return crease; }
    std::int16_t KeepPercent() const { return keep; }
    const std::vector<PlanSegment>& PlanSegments() const { return segments; }
    std::uint64_t VisibleEdges() const { return visibleEdges; }
    std::uint64_t AllEdges() const { return allEdges; }
    const Archicad::PreviewOrbit& Orbit() const { return orbit; }

    void PanelOpened(const DG::PanelOpenEvent& event) override;
    void ItemWheelTrackEntered(const DG::ItemWheelTrackEvent& event, bool* processed) override;
    void ItemWheelTracked(const DG::ItemWheelTrackEvent& event, bool* processed) override;
    void ItemWheelTrackExited(const DG::ItemWheelTrackEvent& event, bool* processed) override;
    void ButtonClicked(const DG::ButtonClickEvent& event) override;
    void PosIntEditChanged(const DG::PosIntEditChangeEvent& event) override;
    void UserItemMouseDown(const DG::UserItemMouseDownEvent& event, bool* processed) override;
    void UserItemDoubleClicked(const DG::UserItemDoubleClickEvent& event, bool* processed) override;
    void UserItemMouseUp(const DG::UserItemMouseUpEvent& event, bool* processed) override;
    void UserItemMouseMoved(const DG::UserItemMouseMoveEvent& event, bool* processed) override;
    void UserItemMouseExited(const DG::UserItemMouseExitEvent& event) override;
    void UserItemUpdate(const DG::UserItemUpdateEvent& event) override;

private:
    // Static, so it uses no dialog state and can test any item pointer an event carries.
    static bool IsPreviewItem(const DG::Item* item);
    void UpdateReducedMesh();
    void UpdatePlanEdges();
    void UpdateCountTexts();
    void RedrawPreviews();
    void DrawMeshPreview(const DG::UserItemUpdateEvent& event, const Archicad::TriangleMesh& mesh);
    void DrawPlanPreview(const DG::UserItemUpdateEvent& event);

    Archicad::TriangleMesh original;
    Archicad::Box3D box;
    std::map<std::int32_t, Archicad::PreviewColour> colours;
    std::map<std::int32_t, Archicad::SurfaceTexture> textures;
    Archicad::TriangleMesh reduced;
    // These are only defaults: the constructor receives its own keep percentage and crease angle.
    std::int16_t keep = 25;
    std::int16_t crease = 30;
    std::vector<PlanSegment> segments;
    std::uint64_t visibleEdges = 0;
    std::uint64_t allEdges = 0;
    Archicad::PreviewOrbit orbit;
    DG::StaticText sourceText;
    DG::PosIntEdit keepEdit;
    DG::PosIntEdit creaseEdit;
    DG::UserItem originalPreview;
    DG::UserItem reducedPreview;
    DG::UserItem planPreview;
    DG::StaticText originalCount;
    DG::StaticText reducedCount;
    DG::StaticText planCount;
    DG::Button applyButton;
    DG::Button cancelButton;
};

} // namespace Kandelor
