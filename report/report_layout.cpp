// The layout of a rebuilt table (see report_layout.h).
#include "report/report_layout.h"

#include <array>

namespace vantrel {

namespace {

// Writes a rebuilt conference table to a byte sink, section by section, in the numeric order of
// Category. That number indexes the titles and underlines here as well as the counts and texts in
// Sections, so all of them must keep the same order. The lines must be classified into Sections
// beforehand, as they are only read here.
struct CategoryText {
  std::string_view title;
  std::string_view underline;
};

// Dead's title is built from the day limit; its entry here holds the words
// in front of the number.
constexpr std::array<CategoryText, kCategoryCount> kCategoryTexts = {{
    {" Echos I am receiving from you:", " =============================="},
    {" Echos leaving here for you:", " ==========================="},
    {" Other conferences available:", " ============================"},
    {" Echos sponsored here:", " ====================="},
    {" Echos that I have not seen for ", " ==============================================="},
    {" Echos that have been requested, but have not yet arrived here:",
     " =============================================================="},
}};

void WriteLine(ByteSink& out, std::string_view line) {
  out.Write(line);
  out.Write("\r\n");
}

}  // namespace

std::string CategoryTitle(Category category, std::int16_t oldDays) {
  const std::string_view title = kCategoryTexts[static_cast<int>(category)].title;
  if (category == Category::kDead) {
    return std::string(title) + std::to_string(oldDays) + " days or more:";
  }
  return std::string(title);
}

// Dead's underline keeps one length, however many digits the day limit has.
std::string_view CategoryUnderline(Category category) {
  return kCategoryTexts[static_cast<int>(category)].underline;
}

void WriteRebuiltTable(ByteSink& out, const Settings& settings, const Sections& sections,
                       std::int16_t oldDays, bool showNone) {
  WriteLine(out, RebuiltOpeningLine(settings));
  WriteLine(out, "");
  for (std::string_view heading : kRebuiltHeadingLines) WriteLine(out, heading);
  WriteLine(out, "");
  for (int i = 0; i < kCategoryCount; ++i) {
    const auto category = static_cast<Category>(i);
    const bool none = sections.count[i] == 0;
    if (none && !showNone) continue;
    WriteLine(out, CategoryTitle(category, oldDays));
    WriteLine(out, CategoryUnderline(category));
    out.Write(sections.text[i]);  // its lines, each with its CR LF
    // An empty section gets this far only with showNone.
    if (none) WriteLine(out, kNoneLine);
    WriteLine(out, "");
  }
  // Comes after the empty line that ends the last section or the headings, so two empty lines
  // close the table.
  WriteLine(out, "");
}

}  // namespace vantrel
