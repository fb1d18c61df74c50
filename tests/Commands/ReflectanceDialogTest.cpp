/*
 * Checks the reflectance dialog built from two sample rows. First it checks that the dialog's
 * items show each row's value, origin and estimate text. Then it checks that a scripted answer of
 * edits, row switches and resets leaves the rows with the expected origins and values.
 */
#include "Simulation/ReflectanceDialog.hpp"
#include "Commands/CommandsTestSupport.hpp"

namespace K = Kandelor;
namespace S = Kandelor::Simulation;

namespace {

using ReflectanceDialogTest = CommandsTest::HostTest;

// The first row is estimated from a white colour. The second takes 50 % from its orientation and
// gets an area of 12.5, which the list shows as "12.50".
std::vector<S::SurfaceReflectance> Rows() {
    S::SurfaceColour white{0.9, 0.9, 0.9, 1.0, 0.0};
    std::vector<S::SurfaceReflectance> rows;
    rows.push_back(S::SurfaceReflectanceFromColour("superficie:Pintura", "Pintura branca", white));
    rows.push_back(S::SurfaceReflectanceByOrientation("orientacao:parede", "parede sem Superficie", 0.5));
    rows.back().area = 12.5;
    return rows;
}

TEST_F(ReflectanceDialogTest, ListShowsValuesAndOriginsAndTheSelectedRow) {
    K::Commands::ReflectanceDialog dialog(Rows());
    EXPECT_EQ(ItemOf(dialog, 1).text, "2 superficie(s) na cena. Selecione uma linha para corrigir a refletancia.");
    const auto& list = ItemOf(dialog, 4).listRows;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1][1], "12.50");
    EXPECT_EQ(list[1][3], "50 %");
    EXPECT_EQ(list[1][4], "padrao (orientacao)");
    EXPECT_EQ(list[0][4], "estimada pela cor");
    EXPECT_EQ(ItemOf(dialog, 5).text, "Pintura branca");
    // A channel of 0.9 reads as RGB 230 (0.9 × 255 = 229.5, rounded up), and rfind at position 0
    // checks only the start of the text.
    EXPECT_EQ(ItemOf(dialog, 9).text.rfind("Estimativa pela cor RGB 230, 230, 230 (transparencia 0 %)", 0), 0u);
    EXPECT_TRUE(ItemOf(dialog, 19).checked);
    EXPECT_FALSE(ItemOf(dialog, 13).enabled);
    S::ReflectanceValues glass;
    glass.glass = true;
    glass.transmittance = 0.8;
    EXPECT_EQ(K::Commands::ReflectanceValueText(glass), "T 80 R 8/8");
}

TEST_F(ReflectanceDialogTest, CorrectionsGlassAndBackToTheEstimate) {
    // The script edits row 1, moves to the second row with select 2 and gives it 50.05, toggles
    // glass on and off, then goes back to row 1, presses 8, clears item 19 and presses 20.
    Answer(R"({"dialogs": [{"dialog": 32630, "actions": [
        {"item": 7, "value": 60}, {"item": 4, "select": 2}, {"item": 7, "value": 50.05},
        {"item": 11, "check": true}, {"item": 11, "check": false}, {"item": 4, "select": 1}, {"press": 8},
        {"item": 19, "check": false}, {"press": 20}]}]})");
    K::Commands::ReflectanceDialog dialog(Rows());
    ASSERT_TRUE(dialog.Invoke());
    const auto& rows = dialog.Rows();
    EXPECT_EQ(rows[0].origin, S::OriginEstimated); // corrected, then back to the estimate
    EXPECT_FALSE(rows[1].used.glass);              // glass on, then off again
    EXPECT_DOUBLE_EQ(rows[1].used.transmittance, 0.8);
    EXPECT_DOUBLE_EQ(rows[1].used.reflectance, 0.5); // 50.05 % is within the threshold
    EXPECT_EQ(rows[1].origin, S::OriginCorrectedNow);
    // Item 19 started checked, the script cleared it, and the dialog then reports that no
    // corrections are stored.
    EXPECT_FALSE(dialog.StoreCorrections());
}

} // namespace
