/*
 * Checks the Portuguese summary that DistributionEstimateText writes for a layout, in automatic
 * and manual cases, with missing flux, low mounting, no grid that meets the request and no grid at
 * all. Grid builds fake estimates holding only the fields the text reads.
 */
#include "Documentation/DistributeDialog.hpp"

#include <gtest/gtest.h>

using namespace Kandelor::Commands;

namespace {

// Spacing is a 6 x 4 m box divided by columns and rows (3 x 2 gives 2,00 x 2,00 m), and Emin is Em
// times U0 (531.4 x 0.714 = 379.4, shown as 379 lx).
LayoutEstimate Grid(int columns, int rows, std::size_t inside, double em, double u0, bool meets) {
    LayoutEstimate e;
    e.columns = columns;
    e.rows = rows;
    // The position count can be below columns times rows, as for a grid partly outside the Zona.
    e.positions.resize(inside);
    e.spacingX = 6.0 / columns;
    e.spacingY = 4.0 / rows;
    e.statistics.mean = em;
    e.statistics.min = em * u0;
    e.statistics.uniformity = u0;
    e.meetsRequest = meets;
    return e;
}

} // namespace

TEST(DistributeDialogText, EstimateLinesByCase) {
    const LayoutEstimate chosen = Grid(3, 2, 6, 531.4, 0.714, true);
    const LayoutEstimate emOnly = Grid(2, 2, 4, 540.0, 0.62, true);
    EstimateTextInput in;
    in.chosen = &chosen;
    in.emOnly = &emOnly;
    in.automatic = true;
    in.uniformity = true;
    in.desiredEm = 500;
    in.flux = 3000;
    in.watts = 30;
    in.roomArea = 24;
    in.heightAboveWorkPlane = 1.95;
    // 6 luminaires x 3000 lm give 18000 lm, 6 x 30 W give 180 W, and 180 / 24 m² gives 7,5 W/m².
    // The target 500 x 1.05 gives 525 lx.
    EXPECT_EQ(DistributionEstimateText(in),
              "6 luminária(s), grade 3 x 2: espaçamento 2,00 x 2,00 m, afastamento das paredes 1,00 x 1,00 m\n"
              "Estimativa na área de tarefa: Em 531 lx, Emin 379 lx, U0 0,71\n"
              "Fluxo instalado 18000 lm, potência 180 W (7,5 W/m² da caixa)\n"
              "Meta da escolha: 525 lx (5% de folga sobre a Em desejada: a estimativa não vê janelas nem mobiliário)\n"
              "Só pela Em bastariam 4 (Em 540 lx, U0 0,62): a quantidade foi decidida pelo U0 0,70.");

    // Manual, some cells outside, a flux that cannot be computed, luminaires low over the work plane.
    const LayoutEstimate partial = Grid(3, 3, 8, 200, 0.5, false);
    EstimateTextInput manual = in;
    manual.chosen = &partial;
    manual.automatic = false;
    manual.flux = -1;
    manual.watts = 0;
    // At 1.15 m the low-mounting warning appears, and at 1.25 m it does not.
    manual.heightAboveWorkPlane = 1.15;
    const std::string text = DistributionEstimateText(manual);
    EXPECT_NE(text.find("8 luminária(s), grade 3 x 3 (só as que caem dentro da Zona)"), std::string::npos);
    EXPECT_NE(text.find("Fluxo instalado - lm\n"), std::string::npos);
    EXPECT_EQ(text.find("Meta da escolha"), std::string::npos);
    EXPECT_NE(text.find("Luminárias a só 1,15 m do plano de trabalho"), std::string::npos);
    manual.heightAboveWorkPlane = 1.25;
    EXPECT_EQ(DistributionEstimateText(manual).find("Luminárias a só"), std::string::npos);

    // Automatic without a grid that meets the request, and without any grid at all.
    EstimateTextInput short_ = in;
    // The request is automatic, but the chosen grid does not meet it.
    short_.chosen = &partial;
    EXPECT_NE(DistributionEstimateText(short_).find(
                  "\nNenhuma grade de até 300 luminárias atinge o pedido: mostrando a de maior Em."),
              std::string::npos);
    // A default estimate has no positions.
    const LayoutEstimate none;
    EstimateTextInput empty = in;
    empty.chosen = &none;
    empty.automatic = false;
    EXPECT_EQ(DistributionEstimateText(empty), "Nenhuma posição cai dentro da Zona com essa grade.");
    empty.automatic = true;
    empty.nothingFits = true;
    EXPECT_NE(DistributionEstimateText(empty).find("Nenhuma grade de até 60 x 60"), std::string::npos);
}
