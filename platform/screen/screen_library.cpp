// The screen toolkit: numbered slots of saved screens, the sliding restore of
// a rectangle, the cursor shape and the growing filled framed box. Frames
// and pauses of the animations reach the terminal through PresentScreen and
// PauseScreen, so without a terminal only the final picture is made.
#include "platform/screen/screen_library.h"

#include <algorithm>
#include <map>
#include <string>

#include "platform/process/program_end.h"
#include "platform/screen/screen.h"

namespace vantrel {

namespace {

std::map<int, Screen>& Slots() {
  static std::map<int, Screen> slots;
  return slots;
}

int growthDelay = 0;

// The toolkit's own report for a slot that holds nothing.
const Screen& SavedSlot(int slot) {
  auto found = Slots().find(slot);
  if (found == Slots().end()) {
    EndWithMessage(1, "Screen library: no saved screen in slot " + std::to_string(slot));
  }
  return found->second;
}

struct Rectangle {
  int left, top, right, bottom;
  bool Empty() const { return left > right || top > bottom; }
};

Rectangle ClipToScreen(int left, int top, int right, int bottom) {
  return Rectangle{std::max(left, 1), std::max(top, 1), std::min(right, kScreenColumns),
                   std::min(bottom, kScreenRows)};
}

// Frame characters of one style, in code page 437.
struct FrameStyle {
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

FrameStyle StyleFor(int style) {
  switch (style) {
    case 1:
      return {218, 191, 192, 217, 196, 179};  // single lines
    case 2:
      return {201, 187, 200, 188, 205, 186};  // double lines
    case 3:
      return {214, 183, 211, 189, 196, 186};  // single horizontal, double vertical
    case 4:
      return {213, 184, 212, 190, 205, 179};  // double horizontal, single vertical
    default:
      return {' ', ' ', ' ', ' ', ' ', ' '};  // no frame
  }
}

// One filled framed box; cells off the screen are left out.
void DrawBox(const Rectangle& box, const FrameStyle& style, std::uint8_t attribute) {
  Screen& screen = TheScreen();
  const Rectangle shown = ClipToScreen(box.left, box.top, box.right, box.bottom);
  for (int row = shown.top; row <= shown.bottom; ++row) {
    for (int column = shown.left; column <= shown.right; ++column) {
      bool edgeRow = row == box.top || row == box.bottom;
      bool edgeColumn = column == box.left || column == box.right;
      std::uint8_t character = ' ';
      if (box.top == box.bottom) {
        character = style.horizontal;
      } else if (box.left == box.right) {
        character = style.vertical;
      } else if (edgeRow && edgeColumn) {
        if (row == box.top) {
          character = column == box.left ? style.topLeft : style.topRight;
        } else {
          character = column == box.left ? style.bottomLeft : style.bottomRight;
        }
      } else if (edgeRow) {
        character = style.horizontal;
      } else if (edgeColumn) {
        character = style.vertical;
      }
      screen.At(column, row) = Cell{character, attribute};
    }
  }
}

// Frames of the growing box, the last one being the full box.
constexpr int kGrowthFrames = 6;

// One extent of frame `frame`: grows from the centre, at least 2 cells (so a
// frame shows) unless the full extent is smaller.
int GrowingExtent(int full, int frame) {
  if (frame >= kGrowthFrames) return full;
  return std::min(full, std::max(2, full * frame / kGrowthFrames));
}

}  // namespace

void SaveScreen(int slot) { Slots()[slot] = TheScreen(); }

void RestoreRectangleSliding(int slot, int left, int top, int right, int bottom, int direction) {
  const Screen& saved = SavedSlot(slot);
  Screen& screen = TheScreen();
  Rectangle area = ClipToScreen(left, top, right, bottom);
  if (area.Empty()) return;
  auto copyRow = [&](int fromRow, int toRow) {
    for (int column = area.left; column <= area.right; ++column) {
      screen.At(column, toRow) = saved.At(column, fromRow);
    }
  };
  int height = area.bottom - area.top + 1;
  if (direction != 0) {
    // Only the rising picture is animated; other directions restore at once.
    for (int row = area.top; row <= area.bottom; ++row) copyRow(row, row);
    PresentScreen();
    return;
  }
  // Step k: the rectangle's bottom k rows show the saved picture's top k rows.
  for (int step = 1; step <= height; ++step) {
    for (int i = 0; i < step; ++i) copyRow(area.top + i, area.bottom - step + 1 + i);
    PresentScreen();
    PauseScreen(50);
  }
}

void ReleaseSlot(int slot) { Slots().erase(slot); }

int SavedCursorColumn(int slot) { return SavedSlot(slot).CursorColumn(); }

int SavedCursorRow(int slot) { return SavedSlot(slot).CursorRow(); }

void HideCursor() {
  TheScreen().SetCursorVisible(false);
  PresentScreen();
}

void ShowCursorNormal() {
  TheScreen().SetCursorVisible(true);
  PresentScreen();
}

void SetBoxGrowthDelay(int delay) { growthDelay = std::max(delay, 0); }

void DrawGrowingBox(int left, int top, int right, int bottom, int frameStyle, int foreground,
                    int background) {
  if (left > right || top > bottom) return;
  const FrameStyle style = StyleFor(frameStyle);
  const std::uint8_t attribute = AttributeOf(foreground, background);
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  // The delay setting stretches the whole growth; 197 gives some 50 ms a box.
  const int pause = growthDelay / 25;
  for (int frame = 1; frame <= kGrowthFrames; ++frame) {
    int frameWidth = GrowingExtent(width, frame);
    int frameHeight = GrowingExtent(height, frame);
    int frameLeft = left + (width - frameWidth) / 2;
    int frameTop = top + (height - frameHeight) / 2;
    DrawBox(Rectangle{frameLeft, frameTop, frameLeft + frameWidth - 1, frameTop + frameHeight - 1},
            style, attribute);
    PresentScreen();
    PauseScreen(pause);
  }
}

}  // namespace vantrel
