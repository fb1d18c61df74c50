#include "Analysis/ZoneTaskStorage.hpp"

#include <cstring>
#include <optional>

#include "api/Memory.hpp"
#include "api/ModuleData.hpp"

namespace Kandelor::Archicad {

namespace {

// The stored text, or nothing when the host has no block under the name.
std::optional<std::string> StoredText() {
    API_ModulData data;
    const GSErrCode err = HostGetModuleData(kZoneTasksModuleName, &data);
    if (err != NoError || data.dataHdl == nullptr) {
        if (data.dataHdl != nullptr) {
            BMKillHandle(&data.dataHdl);
        }
        return std::nullopt;
    }
    const GSSize size = BMGetHandleSize(data.dataHdl);
    std::string text(*data.dataHdl, static_cast<std::size_t>(size));
    BMKillHandle(&data.dataHdl);
    return text;
}

} // namespace

Simulation::ZoneTaskMap LoadZoneTasks(Simulation::ReferenceStandard* standard, std::vector<std::string>* lines) {
    Simulation::ZoneTaskMap tasks;
    if (standard != nullptr) {
        *standard = Simulation::ReferenceStandard::Nbr;
    }
    const std::optional<std::string> text = StoredText();
    if (!text) {
        return tasks;
    }
    std::vector<std::string> skipped;
    if (!Simulation::ReadZoneTasksText(*text, tasks, standard, &skipped)) {
        if (lines != nullptr) {
            lines->push_back("as atividades das Zonas guardadas no projeto nao puderam ser lidas; elas sao mantidas "
                             "e nao serao substituidas");
        }
        return tasks;
    }
    if (lines != nullptr) {
        lines->insert(lines->end(), skipped.begin(), skipped.end());
    }
    return tasks;
}

GSErrCode SaveZoneTasks(const Simulation::ZoneTaskMap& tasks, Simulation::ReferenceStandard standard) {
    if (const std::optional<std::string> stored = StoredText()) {
        Simulation::ZoneTaskMap unused;
        if (!Simulation::ReadZoneTasksText(*stored, unused, nullptr)) {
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
