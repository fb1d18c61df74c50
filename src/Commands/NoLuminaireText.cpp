/*
 * Composes the alert for a command left with no luminaire. It counts the notes by kind, then
 * returns either the caller's own text or a sentence built from the counts that says which values
 * or photometry to mend and how.
 */
#include "Commands/NoLuminaireText.hpp"

namespace Kandelor::Commands {

std::string NoLuminaireText(const std::string& none, const std::vector<Archicad::LuminaireNote>& notes,
                            const std::string& into) {
    // Each note adds to at most one counter, the one matching its kind; notes of any other kind
    // are not counted.
    std::size_t refused = 0, unconvertible = 0, unreadable = 0;
    for (const Archicad::LuminaireNote& note : notes) {
        refused += note.kind == Archicad::LuminaireNote::Kind::Refused ? 1 : 0;
        unconvertible += note.kind == Archicad::LuminaireNote::Kind::Unconvertible ? 1 : 0;
        unreadable += note.kind == Archicad::LuminaireNote::Kind::Unreadable ? 1 : 0;
    }
    // Luminaires placed and switched on but refused for a value or a photometry the calculation cannot convert: a
    // luminaire imported anew mends only what cannot be read or converted.
    if (refused == 0 && unconvertible == 0)
        return none;
    // The total counts all three kinds: for example, 2 refused and 1 unreadable give 3, and the
    // closing sentence then opens with "Corrija os valores nomeados; as" followed by the
    // unreadable-photometry wording.
    const std::string all = "Nenhuma luminaria entra " + into + ": as " +
                            std::to_string(refused + unconvertible + unreadable) +
                            " luminaria(s) Solvane ligada(s) ficaram de fora ";
    // With only refused luminaires, the alert points to the out-of-range values rather than to
    // importing the luminaires again.
    if (unreadable == 0 && unconvertible == 0)
        return all + "por valores fora da faixa ou luz negativa, nomeados acima. Corrija esses valores nas luminarias "
                     "e rode de novo.";
    // The photometry wording depends on which of the two photometry kinds are present.
    const std::string which = unreadable == 0      ? "de fotometria que o Radiance nao converte"
                              : unconvertible == 0 ? "de fotometria ilegivel"
                                                   : "de fotometria ilegivel ou que o Radiance nao converte";
    return all + "pelos motivos nomeados acima. " + (refused > 0 ? "Corrija os valores nomeados; as " : "As ") + which +
           ", refaca-as com \"Importar luminaria\" ou \"Adicionar fotometria IES\".";
}

} // namespace Kandelor::Commands
