#pragma once
// Whether the Radiance programs can be found and really calculate: a plain-text report of the installation, then
// a dialog with a verdict, the programs and a small test calculation with a known exact answer.

#include "Simulation/RadianceInstallation.hpp"
#include "Simulation/SelfTest.hpp"

#include <chrono>
#include <filesystem>
#include <string>

namespace Kandelor::Diagnostics {

// What the dialog shows, kept apart from the dialog so that the texts can be built and checked on their own.
struct RadianceCheckState {
    std::filesystem::path addOnFolder;
    Radiance::Installation installation;
    Simulation::SelfTestResult result;
    bool testRun = false;
    std::chrono::milliseconds testTimeLimit = Simulation::kSelfTestTimeLimit;
};

// The report lines of the installation (without the test line).
std::vector<std::string> InstallationReportLines(const std::filesystem::path& addOnFolder,
                                                 const Radiance::Installation& installation);
std::string InstallationText(const Radiance::Installation& installation);
std::string ProgramsText(const Radiance::Installation& installation);
std::string TestText(const RadianceCheckState& state);
std::string CheckVerdict(const RadianceCheckState& state);
// "Teste do Radiance: OK - ..." after a run.
std::string TestReportLine(const Simulation::SelfTestResult& result);

// Runs the self-test when the installation is complete (its working folder is locked for the run); clears the
// test-run flag otherwise.
void RunRadianceTest(RadianceCheckState& state);

// The dialog as the user closed it: the last installation found and the last test run.
RadianceCheckState ShowRadianceCheck(std::chrono::milliseconds testTimeLimit = Simulation::kSelfTestTimeLimit);

// The command, with the test calculation's time limit given (the menu's command takes the default).
void ReportRadianceInstallation(std::chrono::milliseconds testTimeLimit);

} // namespace Kandelor::Diagnostics
