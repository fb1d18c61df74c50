// The office-floor sample project read the way the calculation commands read it.

#include "SecondSample.hpp"

#include "AddOn/GuidText.hpp"
#include "LibraryParts/ElementMeshReader.hpp"
#include "Simulation/ActiveSection.hpp"
#include "Simulation/ElevationWalls.hpp"
#include "Simulation/ProjectLuminaires.hpp"
#include "Simulation/SceneGeometry.hpp"
#include "Simulation/SurfacePanels.hpp"
#include "Simulation/SwitchObjects.hpp"

#include "api/Attributes.hpp"
#include "api/ElementBounds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

namespace {

using namespace SceneTest;
namespace A = Kandelor::Archicad;
namespace S = Kandelor::Simulation;

// Writes the sample project; run it by hand after changing the builder.
TEST(SecondSampleWriter, DISABLED_WriteSample) {
    // Builds the sample into a fresh fixture project and writes its JSON over the sample file that
    // every other test here loads. The gtest DISABLED_ prefix keeps normal runs from overwriting
    // it.
    BuildSecondSample();
    std::ofstream(kSecondSampleFile, std::ios::binary) << Fixture::ProjectJson() << "\n";
}

class SecondSampleTest : public ::testing::Test {
protected:
    // Each test reloads the sample file, so changes a test makes to databases or marker data (as
    // the section test does) never carry into the next test.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(Fixture::LoadProjectJson(ReadText(kSecondSampleFile), error)) << error;
    }

    // Order matters: luminaires are collected first so their GUIDs can be kept out of the
    // geometry, and the materials are built from the rows last. scene.materials comes out
    // index-aligned with rows, which the reflectance test relies on.
    void CollectScene() {
        luminaires = A::CollectLuminaires({0}, luminaireGuids, log);
        zones = A::ZonesForCalculation(log);
        A::CollectSceneGeometry(zones, luminaireGuids, 0.75, scene, rows, log);
        scene.materials = S::SceneMaterials(rows, false);
    }

    // Returns a pointer into rows, or nullptr when no row has the key. It stays valid only until
    // rows is refilled.
    const S::SurfaceReflectance* Row(const std::string& key) const {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.key == key; });
        return it == rows.end() ? nullptr : &*it;
    }

    std::vector<S::Luminaire> luminaires;
    std::set<API_Guid> luminaireGuids;
    std::vector<A::ProjectZone> zones;
    S::Scene scene;
    std::vector<S::SurfaceReflectance> rows;
    std::vector<std::string> log;
};

// Rebuilds the expected face count independently, from each element's own mesh, and compares it
// with what CollectSceneGeometry produced.
TEST_F(SecondSampleTest, SceneHoldsEveryElementTypeWithGlassHolesAndItsRows) {
    CollectScene();
    ASSERT_EQ(zones.size(), 2u);
    // The faces of every model element near the Zones, element type by type, and nothing else.
    std::map<API_ElemTypeID, std::size_t> facesByType;
    std::size_t expectedFaces = 0;
    std::set<API_AttributeIndex> own;
    std::vector<API_Attribute> layers;
    ASSERT_EQ(HostGetAttributesByType(API_LayerID, &layers), NoError);
    for (const API_Attribute& layer : layers)
        if (A::IsOwnLayerName(layer.header.name))
            own.insert(layer.header.index);
    // Of the six sample layers, only "Solvane - Isolux" should count as the add-on's own.
    ASSERT_EQ(own.size(), 1u);
    // Skips the same things the scene should skip: luminaires, own-layer elements, and the shed at
    // x 30–34, whose bounding box starts past x = 11.
    for (const API_ElemTypeID type : A::SceneElementTypes()) {
        std::vector<API_Guid> guids;
        HostGetElementList(type, &guids);
        for (const API_Guid& guid : guids) {
            const Host::ElementRecord* record = Host::FindElement(guid);
            if (luminaireGuids.count(guid) || own.count(record->head.layer))
                continue;
            API_Box3D box;
            ASSERT_EQ(HostCalcElementBounds(guid, &box), NoError);
            if (box.xMin > 11)
                continue; // the shed far outside
            A::ElementMesh mesh;
            ASSERT_EQ(A::ReadElementMesh(guid, mesh, nullptr), NoError) << A::GuidText(guid);
            facesByType[type] += mesh.polygons.size();
            expectedFaces += mesh.polygons.size();
        }
    }
    // Each of these seven types must contribute faces, so a reader that silently drops a type
    // fails here and not only in the total.
    for (const API_ElemTypeID type :
         {API_WallID, API_ColumnID, API_SlabID, API_ObjectID, API_CurtainWallID, API_WindowID, API_DoorID})
        EXPECT_GT(facesByType[type], 0u) << type;
    // Equality means the scene neither loses a face nor adds one beyond the element meshes counted
    // above.
    EXPECT_EQ(scene.polygons.size(), expectedFaces);
    for (const S::ScenePolygon& p : scene.polygons)
        for (const S::Point3D& v : p.vertices) {
            // The building spans x -0.2..10.2, y -0.2..4.2 and z -0.2..3.0, so the box leaves a
            // margin and rejects the far shed.
            EXPECT_TRUE(v.x >= -1.0 && v.x <= 11.0 && v.y >= -1.0 && v.y <= 5.0 && v.z >= -0.6 && v.z <= 4.3);
            // The earlier result on the add-on's own layer lay at 0.75 m over the office: no face is there.
            EXPECT_FALSE(v.x < 6 && (std::abs(v.z - 0.75) < 1e-9 || std::abs(v.z - 0.76) < 1e-9));
        }

    // Keys read "sup:" plus the name for project surfaces and "gdl:" plus the name for materials
    // inside element meshes. The window transmittance of 0.8 comes from the glass surface's
    // transparency of 80.
    const S::SurfaceReflectance* windows = Row("sup:Vidro incolor");
    const S::SurfaceReflectance* curtain = Row("gdl:Vidro");
    ASSERT_TRUE(windows && curtain);
    EXPECT_TRUE(windows->used.glass);
    EXPECT_TRUE(curtain->used.glass);
    EXPECT_DOUBLE_EQ(windows->used.transmittance, 0.8);
    EXPECT_EQ(curtain->name, "Vidro (GDL)");
    EXPECT_NE(Row("gdl:Madeira"), nullptr);
    EXPECT_NE(Row("sup:Pintura branca"), nullptr);
    EXPECT_NE(Row("orientacao:parede"), nullptr); // the column has no surface
    // Three windows of 1.5 m x 1.2 m: their panes, two faces each, inside a frame of 0.05 m.
    EXPECT_NEAR(windows->area, 3 * 2 * 1.4 * 1.1, 1e-9);

    EXPECT_NE(std::find(log.begin(), log.end(), "nenhuma Zona selecionada: calculando todas as 2 do pavimento atual"),
              log.end());
    const auto line = std::find_if(log.begin(), log.end(), [](auto& l) { return l.rfind("geometria: ", 0) == 0; });
    ASSERT_NE(line, log.end());
    // Both sides of the north wall have the three window holes.
    EXPECT_NE(line->find("(2 com aberturas)"), std::string::npos) << *line;
    EXPECT_NE(
        std::find(log.begin(), log.end(), "1 elemento(s) do proprio Solvane (camadas \"Solvane - ...\") fora da cena"),
        log.end());
    // No log line may report a hidden ("oculta") element.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](auto& l) { return l.find("oculta") != std::string::npos; }), 0);
}

TEST_F(SecondSampleTest, RoomReflectancesReadTheFacesEachRoomShows) {
    CollectScene();
    ASSERT_EQ(zones.size(), 2u);
    const auto luminance = [&](const std::string& key) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.key == key; });
        EXPECT_NE(it, rows.end()) << key;
        const S::Material& m = scene.materials[std::size_t(it - rows.begin())];
        // A weighted sum of the material's RGB with weights adding up to 1, so a grey of 0.55
        // gives 0.55 and the 0.85 white paint gives 0.85.
        return 0.265 * m.r + 0.67 * m.g + 0.065 * m.b;
    };
    const double floor = luminance("sup:Piso cer\u00e2mico cinza"), ceiling = luminance("sup:Forro mineral");
    const double paint = luminance("sup:Pintura branca");
    // Both rooms stand on one slab and under one ceiling that run past them; the wall bases resting on the slab
    // and the wall tops are hidden faces, the table top lies at the split height.
    for (const A::ProjectZone& zone : zones) {
        // These start values differ from every expected result: the floor must come out as the
        // tile's 0.55, not 0.2.
        S::RoomReflectanceValues values{0.7, 0.5, 0.2};
        S::RoomReflectances(scene, zone.minX, zone.minY, zone.maxX, zone.maxY, zone.floorLevel, zone.height, 0.75,
                            values);
        const std::string name(zone.name.ToCStr(GS::CC_UTF8));
        EXPECT_TRUE(values.hasFloor && values.hasCeiling && values.hasWalls) << name;
        EXPECT_NEAR(values.floor, floor, 1e-9) << name;
        EXPECT_NEAR(values.ceiling, ceiling, 1e-3) << name; // and the underside of the wall switch
        // The walls mix painted faces with glass, frames and door faces, so the value must sit
        // below the paint's 0.85 but not far below it.
        EXPECT_GT(values.walls, 0.45) << name;
        EXPECT_LE(values.walls, paint + 1e-9) << name;
    }
}

TEST_F(SecondSampleTest, LuminairesStripAndSwitch) {
    CollectScene();
    // Five downlights switched on, the strip as pieces of its IES file's 0.34 m.
    std::size_t pieces = 0;
    double share = 0;
    for (const S::Luminaire& l : luminaires)
        if (l.pieceLength > 0) {
            ++pieces;
            share += l.lengthFactor;
        }
    // Six lamps are placed and one has kdLightOn false, which leaves five.
    EXPECT_EQ(luminaires.size() - pieces, 5u);
    EXPECT_EQ(pieces, 13u);
    // The strip path is 1.5 m straight plus 8 chords of a quarter arc of radius r = 1.5/(π/2) ≈
    // 0.955. Each chord spans π/16 and is 2r·sin(π/32) long, so the total is ≈ 1.5 + 1.498 ≈ 3.0
    // m. The pieces' length factors times the IES length 0.34 must add up to that total.
    EXPECT_NEAR(share * 0.34, 1.5 + 16 * (1.5 / (std::numbers::pi / 2)) * std::sin(std::numbers::pi / 32), 1e-9);
    // Six lamps plus the strip object. The switched-off lamp is still listed, which keeps it out
    // of the geometry; the wall switch is not a luminaire.
    EXPECT_EQ(luminaireGuids.size(), 7u);
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "1 fita(s) / linear(es), 300 cm em 13 trecho(s) do comprimento medido no IES"),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "1 luminaria(s) desligada(s) (kdLightOn) fora do calculo"), log.end());
    const auto switches = Kandelor::Commands::CollectSwitches(0);
    ASSERT_EQ(switches.size(), 1u);
    // modules[1] is module B, which the builder gave circuit "C2".
    EXPECT_EQ(switches[0].modules[1].circuit, "C2");
}

TEST_F(SecondSampleTest, ActiveSectionMapsItsElementsBackOnTheModel) {
    const std::int32_t id = DatabaseNamed("Corte <A>  Longitudinal");
    ASSERT_GT(id, 0);
    struct Case {
        bool reversed;
        double offset, sign;
    } cases[] = {{false, 0, 1}, {false, 12, -1}, {false, 3.5, 1}, {true, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        Database(id).drawingOffset = c.offset;
        Database(id).drawingSign = c.sign;
        Value& data = Host::FindElement(Database(id).linkedElement)->memo["markerData"];
        data["line"] = c.reversed ? Array({Point(11, 2), Point(-1, 2)}) : Array({Point(-1, 2), Point(11, 2)});
        data["depth"] = c.reversed ? Array({Point(5, -0.5)}) : Array({Point(5, 5)});
        Fixture::SetCurrentWindow(APIWind_SectionID, id);
        log.clear();
        A::ActiveSectionView view;
        ASSERT_TRUE(A::ReadActiveSectionLine(view, log));
        // The "<A>" token and the doubled space are dropped from the database name.
        EXPECT_EQ(view.name, "Corte Longitudinal");
        // The line runs from x = -1 to 11, hence 12. The depth point (5, 5) lies 3 from y = 2, and
        // (5, -0.5) lies 2.5 from it.
        EXPECT_DOUBLE_EQ(view.length, 12);
        EXPECT_DOUBLE_EQ(view.ny, c.reversed ? -1 : 1);
        EXPECT_DOUBLE_EQ(view.depth, c.reversed ? 2.5 : 3);
        std::vector<API_Guid> guids;
        ASSERT_EQ(HostGetElementList(API_SectElemID, &guids), NoError);
        EXPECT_GE(guids.size(), 8u);
        for (const API_Guid& guid : guids) {
            API_Element element;
            element.header.guid = guid;
            ASSERT_EQ(HostGetElement(&element), NoError);
            const API_SectElemType sectionElement = ElementFields::GetSectElem(element);
            std::vector<API_Coord> hotspots;
            ASSERT_EQ(HostGetElementHotspots(guid, &hotspots), NoError);
            double minX = 1e9, maxX = -1e9;
            for (const API_Coord& h : hotspots)
                minX = std::min(minX, h.x), maxX = std::max(maxX, h.x);
            API_Box3D box;
            ASSERT_EQ(HostCalcElementBounds(sectionElement.parentGuid, &box), NoError);
            // The parent's bounding-box centre, projected on the line direction. Its drawn x must
            // be offset + sign·projection: with offset 12 and sign -1, an element centred at x = 5
            // draws at 7.
            const double projection = (box.xMin + box.xMax) / 2 * view.ux + (box.yMin + box.yMax) / 2 * view.uy;
            EXPECT_NEAR(view.drawingOffset + view.drawingSign * projection, (minX + maxX) / 2, 1e-9);
        }
    }
}

TEST_F(SecondSampleTest, InteriorElevationOfTheDoorWallGivesItsPiecesOpeningAndReveals) {
    CollectScene();
    const std::int32_t east = DatabaseNamed("Escritório - Leste");
    Fixture::SetCurrentWindow(APIWind_InteriorElevationID, east);
    A::ActiveSectionView view;
    log.clear();
    ASSERT_TRUE(A::ReadActiveSectionLine(view, log));
    EXPECT_TRUE(view.isInteriorElevation);
    EXPECT_EQ(view.segmentIndex, 0);
    // The east segment runs along x = 5.5 and looks towards the depth point (6.2, 2), so its
    // normal points +x.
    EXPECT_DOUBLE_EQ(view.nx, 1);
    const A::ProjectZone& office = zones.at(0);
    const auto panels = S::ZoneSurfacePanels(office.outline, office.floorLevel, office.height);
    const auto segments = S::FacingWallSegments(panels, {view.x1, view.y1}, view.ux, view.uy, view.length, view.nx,
                                                view.ny, view.depth + 0.05);
    ASSERT_EQ(segments.size(), 1u);
    const S::FacingWallSegment& s = segments[0];
    // The office outline Rect(0, 0, 5.925, 4) lists (0,0), (5.925,0), (5.925,4), (0,4), so panel 1
    // is the edge at x = 5.925, the partition's face.
    EXPECT_EQ(s.panelIndex, 1u);
    S::WallPanelFrame frame;
    frame.startX = s.startX, frame.startY = s.startY;
    frame.axisX = s.axisX, frame.axisY = s.axisY;
    frame.normalX = s.normalX, frame.normalY = s.normalY;
    frame.minU = s.t0, frame.maxU = s.t1;
    frame.minV = office.floorLevel, frame.maxV = office.floorLevel + office.height;
    const S::ElevationWallResult wall = S::ElevationWalls(frame, scene, 2);
    EXPECT_TRUE(wall.traced);
    ASSERT_EQ(wall.pieces.size(), 1u);
    EXPECT_TRUE(wall.pieces[0].holes.empty());
    // The rectangle's 4 corners plus 4 more where the door, with its sill at 0, cuts up from the
    // bottom edge. That is why there is no hole.
    EXPECT_EQ(wall.pieces[0].outer.size(), 8u); // the door is a notch in the outline
    EXPECT_EQ(wall.openingCount, 1);
    // Two jambs and a head. Each carries the number 2 passed to ElevationWalls above.
    ASSERT_EQ(wall.reveals.size(), 3u);
    int jambs = 0;
    for (const S::SurfacePanel& r : wall.reveals) {
        EXPECT_EQ(r.number, 2);
        if (r.vertical) {
            ++jambs;
            // The 4 cm frame stands in the middle of the 15 cm partition, 5.5 cm behind its face.
            EXPECT_NEAR(r.outline.outer[1].x, 0.055, 0.011);
        } else {
            EXPECT_TRUE(r.facesDown);
            EXPECT_NEAR(r.level, 2.1 - 0.01, 0.011);
        }
    }
    EXPECT_EQ(jambs, 2);
}

} // namespace
