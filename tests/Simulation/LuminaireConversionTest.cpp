// Which luminaires a calculation leaves out because Radiance's converter cannot take their photometry.

#include "Simulation/LuminaireConversion.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace S = Kandelor::Simulation;

S::Luminaire Placed(const std::string& guid, const std::string& name) {
    S::Luminaire l;
    l.guidText = guid;
    l.name = name;
    l.photometry.verticalAngles = {0, 90};
    l.photometry.horizontalAngles = {0, 90, 180, 270, 345};
    l.photometry.candela.assign(5, {100, 50});
    return l;
}

// Each luminaire left out is named once, the pieces of a linear one together, with the part's field and why; the
// others stay in their order, a table one step short of 360 degrees among them.
TEST(LuminaireConversion, WhatTheConverterCannotTakeIsLeftOutNamedOnce) {
    std::vector<S::Luminaire> luminaires;
    luminaires.push_back(Placed("{A}", "lum_a"));
    S::Luminaire tilted = Placed("{B}", "lum_b");
    tilted.photometry.tiltMode = 2;
    tilted.photometry.tiltFile = "lampada.tlt";
    luminaires.push_back(tilted);
    S::Luminaire piece = Placed("{C}", "lum_c_p1");
    piece.photometry.horizontalAngles = {10, 90, 180, 270, 350};
    piece.lengthFactor = 0.5;
    luminaires.push_back(piece);
    piece.name = "lum_c_p2";
    luminaires.push_back(piece);
    luminaires.push_back(Placed("{D}", "lum_d"));
    S::Luminaire unnamed = Placed("", "lum_e");
    unnamed.photometry.verticalAngles = {20, 30, 160}; // 20 degrees short of the nadir, in steps of 10
    unnamed.photometry.candela.assign(5, {100, 90, 50});
    luminaires.push_back(unnamed);

    std::vector<std::string> log{"antes"};
    S::LeaveOutUnconvertible(luminaires, log);
    ASSERT_EQ(luminaires.size(), 2u);
    EXPECT_EQ(luminaires[0].name, "lum_a");
    EXPECT_EQ(luminaires[1].name, "lum_d");
    EXPECT_EQ(log, (std::vector<std::string>{
                       "antes",
                       "luminaria {B} ignorada: kdTiltMode: 2, fatores de TILT num arquivo externo, que o calculo nao "
                       "le",
                       "luminaria {C} ignorada: kdHorizontalAngles: de 10 a 350, fora das simetrias que o Radiance "
                       "converte no tipo C (0 a 90, 0 a 180, 90 a 270, ou de 0 a um angulo acima de 180 ate 360)",
                       "luminaria lum_e ignorada: kdVerticalAngles: de 20 a 160, fora das faixas que o Radiance "
                       "converte no tipo C (0 a 90, 90 a 180 ou 0 a 180, ou a no maximo um passo da tabela de um polo)",
                       "3 luminaria(s) fora do calculo: fotometria que o Radiance nao converte"}));

    // Nothing left out, nothing said.
    std::vector<std::string> quiet;
    S::LeaveOutUnconvertible(luminaires, quiet);
    EXPECT_EQ(luminaires.size(), 2u);
    EXPECT_TRUE(quiet.empty());

    // A TILT file is never converted, whatever reaches the conversion.
    Kandelor::Photometry::IesPhotometry converted;
    EXPECT_FALSE(S::ConversionPhotometry(tilted, converted));
}

} // namespace
