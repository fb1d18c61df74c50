#include "testing/HostFixture.hpp"
#include "dg/PanelState.hpp"
#include "dg/ScriptedUser.hpp"
#include "gs/Guid.hpp"
#include "gs/Memory.hpp"
#include "project/AddOnRegistry.hpp"
#include "project/PreferenceKeeper.hpp"
#include "project/ProgressWindow.hpp"
#include "project/Project.hpp"
#include "testing/ParameterSessionFixture.hpp"

namespace Host::Fixture {

void ResetHost() {
    TheReportWindow() = ReportWindow{};
    ThePreferenceKeeper() = PreferenceKeeper{};
    TheSession() = Session{};
    TheAddOnRegistry() = AddOnRegistry{};
    TheScriptedUser() = ScriptedUser{};
    TheProgressWindow() = ProgressWindow{};
    ResetParameterSessions();
    ItemChangesBeforeThrow() = -1;
}

void SeedGuids(std::uint64_t seed) {
    Host::SeedGuids(seed);
}

std::size_t LiveHandleCount() {
    return Host::LiveHandleCount();
}
void FailAllocationAfter(int allocations) {
    Host::FailAllocationAfter(allocations);
}

void ThrowFromItemChangeAfter(int changes) {
    ItemChangesBeforeThrow() = changes;
}

const ProgressWindow& Progress() {
    return TheProgressWindow();
}
void CancelProgressAtPhase(int phase) {
    TheProgressWindow().cancelAtPhase = phase;
}
void CancelProgressAfterValues(int values) {
    TheProgressWindow().cancelAfterValues = values;
}

const std::vector<ReportLine>& ReportLines() {
    return TheReportWindow().lines;
}
int ReportShownCount() {
    return TheReportWindow().showCount;
}
void ClearReport() {
    TheReportWindow().lines.clear();
    TheReportWindow().showCount = 0;
}

PreferenceBlock StoredPreferences() {
    const PreferenceKeeper& keeper = ThePreferenceKeeper();
    return {keeper.stored, keeper.version, keeper.bytes};
}

void StorePreferences(std::int32_t version, std::vector<std::uint8_t> bytes) {
    PreferenceKeeper& keeper = ThePreferenceKeeper();
    keeper.stored = true;
    keeper.version = version;
    keeper.bytes = std::move(bytes);
}

void FailPreferenceRead(bool fail) {
    ThePreferenceKeeper().failGet = fail;
}
void FailPreferenceWrite(bool fail) {
    ThePreferenceKeeper().failSet = fail;
}

} // namespace Host::Fixture
