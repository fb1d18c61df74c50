#include "Analysis/ZoneTaskStorage.hpp"

#include <cstring>

#include "api/Memory.hpp"
#include "api/ModuleData.hpp"

namespace Kandelor::Archicad {

namespace {

// What the project holds under the name: nothing, a text, or a block the host could not hand over.
struct StoredBlock {
    bool present = false;
    GSErrCode readError = NoError; // not NoError: a block may be there but could not be read
    std::string text;
};

StoredBlock ReadStoredBlock(const char* name = kZoneTasksModuleName) {
    StoredBlock block;
    API_ModulData data;
    const GSErrCode err = HostGetModuleData(name, &data);
    if (err != NoError || data.dataHdl == nullptr) {
        if (data.dataHdl != nullptr) {
            BMKillHandle(&data.dataHdl);
        }
        // Only "nothing under this name" means there is nothing to keep.
        if (err != NoError && err != APIERR_BADINDEX) {
            block.readError = err;
        }
        return block;
    }
    const GSSize size = BMGetHandleSize(data.dataHdl);
    block.present = true;
    block.text.assign(*data.dataHdl, static_cast<std::size_t>(size));
    BMKillHandle(&data.dataHdl);
    return block;
}

constexpr const char* kKeptLine =
    "as atividades das Zonas guardadas no projeto nao puderam ser lidas; o proximo calculo as guarda inteiras sob o "
    "nome KandelorZoneTasksIlegiveis e grava um bloco novo";
constexpr const char* kUnreachableLine =
    "as atividades das Zonas guardadas no projeto nao puderam ser obtidas; elas sao mantidas e nao serao substituidas";

// Names tried for kept blocks before the save gives up.
constexpr int kKeptNames = 20;

GSErrCode StoreText(const char* name, const std::string& text) {
    GSHandle handle = BMAllocateHandle(static_cast<GSSize>(text.size()), ALLOCATE_CLEAR, 0);
    if (handle == nullptr) {
        return APIERR_MEMFULL;
    }
    std::memcpy(*handle, text.data(), text.size());
    const GSErrCode err = HostStoreModuleData(name, 1, 0x5757, handle);
    BMKillHandle(&handle);
    return err;
}

} // namespace

Simulation::ZoneTaskMap LoadZoneTasks(Simulation::ReferenceStandard* standard, std::vector<std::string>* lines) {
    Simulation::ZoneTaskMap tasks;
    if (standard != nullptr) {
        *standard = Simulation::ReferenceStandard::Nbr;
    }
    const StoredBlock stored = ReadStoredBlock();
    if (!stored.present) {
        if (stored.readError != NoError && lines != nullptr) {
            lines->push_back(kUnreachableLine);
        }
        return tasks;
    }
    std::vector<std::string> skipped;
    if (!Simulation::ReadZoneTasksText(stored.text, tasks, standard, &skipped)) {
        if (lines != nullptr) {
            lines->push_back(kKeptLine);
        }
        return tasks;
    }
    if (lines != nullptr) {
        lines->insert(lines->end(), skipped.begin(), skipped.end());
    }
    return tasks;
}

GSErrCode SaveZoneTasks(const Simulation::ZoneTaskMap& tasks, Simulation::ReferenceStandard standard,
                        std::vector<std::string>* lines) {
    const StoredBlock stored = ReadStoredBlock();
    if (stored.readError != NoError) {
        return stored.readError;
    }
    if (stored.present) {
        Simulation::ZoneTaskMap unused;
        if (!Simulation::ReadZoneTasksText(stored.text, unused, nullptr)) {
            // Kept whole under a name of its own, so a later version or a repair can recover it, and never locked:
            // the fresh block is written next. A block kept before is never replaced: the next free name is used.
            std::string name;
            for (int n = 1; n <= kKeptNames && name.empty(); ++n) {
                const std::string candidate = kZoneTasksKeptModuleName + (n == 1 ? std::string() : std::to_string(n));
                const StoredBlock kept = ReadStoredBlock(candidate.c_str());
                if (kept.readError != NoError) {
                    return kept.readError;
                }
                if (!kept.present || kept.text == stored.text) {
                    name = candidate;
                    if (!kept.present) {
                        const GSErrCode err = StoreText(name.c_str(), stored.text);
                        if (err != NoError) {
                            return err;
                        }
                    }
                }
            }
            if (name.empty()) {
                return APIERR_READONLY;
            }
            if (lines != nullptr) {
                lines->push_back(
                    "as atividades das Zonas que nao puderam ser lidas foram guardadas inteiras sob o nome " + name +
                    "; um bloco novo foi gravado");
            }
        }
    }
    return StoreText(kZoneTasksModuleName, Simulation::WriteZoneTasksText(tasks, standard));
}

} // namespace Kandelor::Archicad
