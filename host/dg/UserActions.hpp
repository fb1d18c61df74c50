#pragma once
// What a user does to a panel, with the observer calls the real dialog manager makes. Used by the scripted user
// for modal dialogs and by tests for palettes. Each returns false (and changes nothing) when the user could not
// do it: an unknown, hidden or disabled item, or an item of another kind.

#include "dg/PanelState.hpp"

#include <string>

namespace Host {

bool UserPress(PanelState& panel, std::int16_t item);
// Types the text into a text edit one character at a time (one change event per character).
bool UserType(PanelState& panel, std::int16_t item, const std::string& text);
// A real, length or positive-integer edit; the value is limited to the item's range as the host does, and the
// change event comes when the field is left.
bool UserEnterValue(PanelState& panel, std::int16_t item, double value);
bool UserCheck(PanelState& panel, std::int16_t item, bool checked);
// Pop-up or list box row (from 1).
bool UserSelect(PanelState& panel, std::int16_t item, std::int16_t row);
bool UserDoubleClick(PanelState& panel, std::int16_t item, std::int16_t row);
// The mouse over a user item (position in item pixels): down, up, move, double click, leaving it.
bool UserMouseDown(PanelState& panel, std::int16_t item, DG::Point at, DG::MouseButton button = DG::MouseButton::Left);
bool UserMouseUp(PanelState& panel, std::int16_t item, DG::Point at, DG::MouseButton button = DG::MouseButton::Left);
bool UserMouseMove(PanelState& panel, std::int16_t item, DG::Point at);
bool UserMouseExit(PanelState& panel, std::int16_t item);
bool UserMouseDoubleClick(PanelState& panel, std::int16_t item, DG::Point at);
// One wheel step over a button, real edit, positive-integer edit or user item: entered, tracked, exited.
bool UserWheel(PanelState& panel, std::int16_t item, DG::Point at, std::int32_t yTrack);
// The close box: palettes ask their panel observers; modal dialogs close as cancelled.
bool UserClose(PanelState& panel);
void SendPanelOpened(PanelState& panel);

} // namespace Host
