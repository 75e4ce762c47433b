// The status screen of a normal run: the title box, the status line and the
// two progress bars, drawn on the virtual screen.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel {

// Light grey on black, growth delay 197, the title box (8,6)-(72,18) in
// style 3, red on black, and " Vantrel v1.04 " in white from column 9, row 6.
void DrawTitleBox();
// The status box and the two bar boxes with their captions (driver steps 7
// and 9).
void DrawStatusBoxes();
void DrawBarCaptions();
// Row 9, columns 11 to 68, white on black: the text centred to 58.
void ShowStatus(std::string_view text);
// A bar of `barChar` from (column, row), light grey: the integer part of
// 57 * current / total cells; nothing for a total of 0; cells past column 80
// are not drawn.
void ShowProgress(int column, int row, std::int32_t current, std::int32_t total, char barChar);

// The bar character, a light shade block.
inline constexpr char kBarChar = static_cast<char>(176);

}  // namespace vantrel
