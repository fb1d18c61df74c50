#include "app/InterruptedSave.hpp"

#include "app/Runner.hpp"

#include "library/LibrarySession.hpp"
#include "platform/PairJournal.hpp"

namespace App {

bool SetRightInterruptedSave(const std::filesystem::path& project) {
    const std::filesystem::path library = HostLibrary::EmbeddedLibraryFolderOf(project);
    std::string why;
    switch (Platform::RecoverPairSave(project, library, why)) {
    case Platform::PairRecovery::Nothing:
        return true;
    case Platform::PairRecovery::RolledBack:
        Complain("aviso: uma gravação de " + project.string() +
                 " foi interrompida antes de pôr o projeto no lugar; o projeto e a biblioteca inserida ficaram como "
                 "estavam antes dela");
        return true;
    case Platform::PairRecovery::RolledForward:
        Complain("aviso: uma gravação de " + project.string() +
                 " foi interrompida depois de pôr o projeto no lugar; ela foi concluída, e a biblioteca inserida "
                 "anterior foi removida");
        return true;
    case Platform::PairRecovery::Busy:
        Complain("o projeto " + project.string() +
                 " está sendo gravado por outra execução do solvane; espere ela terminar e repita (nada foi alterado)");
        return false;
    case Platform::PairRecovery::Unclear:
        break;
    }
    // What the save left hidden goes with the next save once the journal is removed: an earlier library among it
    // would be lost unless the user is told where it is.
    std::string hidden;
    for (const std::filesystem::path& entry : Platform::PairSaveLeftovers(project, library))
        hidden += (hidden.empty() ? "" : ", ") + entry.string();
    Complain("uma gravação interrompida de " + project.string() +
             " deixou o projeto e a biblioteca inserida num estado que não se acerta com segurança (" + why +
             "); nada foi removido: guarde com outro nome o que quiser manter das pastas citadas" +
             (hidden.empty() ? "" : " e do que a gravação deixou oculto (" + hidden + ")") + " e remova " +
             Platform::PairJournalPath(library).string() + " para abrir o projeto");
    return false;
}

} // namespace App
