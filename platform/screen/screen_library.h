// The screen toolkit on top of the virtual screen: saved-screen slots, the
// sliding restore, cursor shape, and the growing filled framed box.
// Animations and their pauses happen only when a screen sink is installed.
#pragma once

namespace vantrel {

// Saves the whole screen with its cursor into a numbered slot.
void SaveScreen(int slot);
// Puts the rectangle back from a slot with the sliding effect. Direction 0:
// the saved picture rises from the rectangle's bottom row, one row further
// each step (13 steps, 50 ms after each on a terminal).
void RestoreRectangleSliding(int slot, int left, int top, int right, int bottom, int direction);
// Forgets a slot.
void ReleaseSlot(int slot);
// The saved cursor of a slot, for the driver's "cursor back" step.
int SavedCursorColumn(int slot);
int SavedCursorRow(int slot);

void HideCursor();
void ShowCursorNormal();

// The growth delay of the growing boxes (the status screen uses 197).
void SetBoxGrowthDelay(int delay);
// A filled framed box, frame and blank interior in the given colours,
// growing from its centre to its full size. Style 1: single lines; style 3:
// single horizontal, double vertical lines.
void DrawGrowingBox(int left, int top, int right, int bottom, int frameStyle, int foreground,
                    int background);

}  // namespace vantrel
