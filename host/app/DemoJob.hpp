#pragma once
// The steps of the main job that `solvane demo` runs on the open project: the add-on's commands one after the
// other, the pictures of what they drew, the report and a summary per Zone.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace App {

// Prints the step's title and runs the command; gives the first report line the command wrote.
std::size_t RunDemoCommand(const char* title, std::int16_t command);
// Selects the lamps and objects of the current storey (the command takes the add-on's luminaires among them).
void SelectDemoLuminaires();
// A picture of each storey with Zones as the combination "Solvane - Simulacao" shows it, of each worksheet, and
// of the 3D model with the project combination.
void WriteDemoPictures(const std::filesystem::path& folder);
void WriteDemoReport(const std::filesystem::path& file);
// Em, Emin, U0, UGR, activity and verdict of each Zone the calculation reported from that line on.
void PrintDemoSummary(std::size_t calculationFrom);

} // namespace App
