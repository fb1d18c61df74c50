// The alert of a command that has no luminaire left to take, for each mix of reasons its luminaires were left out.

#include "Commands/NoLuminaireText.hpp"

#include <gtest/gtest.h>

namespace K = Kandelor;

namespace {

// With no luminaire to calculate, the alert sends the user to make luminaires only when none was refused for a value:
// luminaires left out for a value out of range or a photometry the calculation cannot convert are said to be, with
// what to correct, and the unreadable and unconvertible ones among them keep that advice. Those read otherwise or dark
// are calculated and change nothing.
TEST(NoLuminaireText, SendsToMakeLuminairesOnlyWhenNoneWasRefusedForAValue) {
    using Kind = K::Archicad::LuminaireNote::Kind;
    const auto notes = [](std::initializer_list<Kind> kinds) {
        std::vector<K::Archicad::LuminaireNote> out;
        for (const Kind kind : kinds)
            out.push_back({kind, "guid", "SV-DL-25", "motivo", "linha"});
        return out;
    };
    const std::string none = "Nenhuma luminaria Solvane ligada. Crie luminarias.";
    const std::string all = "Nenhuma luminaria entra no calculo: as ";
    const struct {
        std::vector<K::Archicad::LuminaireNote> notes;
        std::string alert;
    } cases[] = {
        {{}, none},
        {notes({Kind::Unreadable, Kind::Unreadable}), none},
        {notes({Kind::ReadAs, Kind::Dark}), none},
        {notes({Kind::Refused, Kind::ReadAs, Kind::Refused}),
         all + "2 luminaria(s) Solvane ligada(s) ficaram de fora por valores fora da faixa ou luz negativa, nomeados "
               "acima. Corrija esses valores nas luminarias e rode de novo."},
        {notes({Kind::Unreadable, Kind::Refused}),
         all + "2 luminaria(s) Solvane ligada(s) ficaram de fora pelos motivos nomeados acima. Corrija os valores "
               "nomeados; as de fotometria ilegivel, refaca-as com \"Importar luminaria\" ou \"Adicionar fotometria "
               "IES\"."},
        {notes({Kind::Unconvertible}),
         all + "1 luminaria(s) Solvane ligada(s) ficaram de fora pelos motivos nomeados acima. As de fotometria que o "
               "Radiance nao converte, refaca-as com \"Importar luminaria\" ou \"Adicionar fotometria IES\"."},
        {notes({Kind::Unreadable, Kind::Unconvertible, Kind::Refused}),
         all + "3 luminaria(s) Solvane ligada(s) ficaram de fora pelos motivos nomeados acima. Corrija os valores "
               "nomeados; as de fotometria ilegivel ou que o Radiance nao converte, refaca-as com \"Importar "
               "luminaria\" ou \"Adicionar fotometria IES\"."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(K::Commands::NoLuminaireText(none, c.notes), c.alert);
}

} // namespace
