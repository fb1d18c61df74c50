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

StoredBlock ReadStoredBlock() {
    StoredBlock block;
    API_ModulData data;
    const GSErrCode err = HostGetModuleData(kZoneTasksModuleName, &data);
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
    "as atividades das Zonas guardadas no projeto nao puderam ser lidas; elas sao mantidas e nao serao substituidas";

} // namespace

Simulation::ZoneTaskMap LoadZoneTasks(Simulation::ReferenceStandard* standard, std::vector<std::string>* lines) {
    Simulation::ZoneTaskMap tasks;
    if (standard != nullptr) {
        *standard = Simulation::ReferenceStandard::Nbr;
    }
    const StoredBlock stored = ReadStoredBlock();
    if (!stored.present) {
        if (stored.readError != NoError && lines != nullptr) {
            lines->push_back(kKeptLine);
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

GSErrCode SaveZoneTasks(const Simulation::ZoneTaskMap& tasks, Simulation::ReferenceStandard standard) {
    const StoredBlock stored = ReadStoredBlock();
    if (stored.readError != NoError) {
        return stored.readError;
    }
    if (stored.present) {
        Simulation::ZoneTaskMap unused;
        if (!Simulation::ReadZoneTasksText(stored.text, unused, nullptr)) {
            return APIERR_READONLY;
        }
    }
    const std::string text = Simulation::WriteZoneTasksText(tasks, standard);
    GSHandle handle = BMAllocateHandle(static_cast<GSSize>(text.size()), ALLOCATE_CLEAR, 0);
    if (handle == nullptr) {
        return APIERR_MEMFULL;
    }
    std::memcpy(*handle, text.data(), text.size());
    const GSErrCode err = HostStoreModuleData(kZoneTasksModuleName, 1, 0x5757, handle);
    BMKillHandle(&handle);
    return err;
}

} // namespace Kandelor::Archicad
