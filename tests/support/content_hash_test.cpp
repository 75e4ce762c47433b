// The fingerprint of the undo journal: XXH64's known values (bytes above
// 127 taken unsigned; every tail length and more than one stripe), pieces
// of every size adding up to the whole, and its text form.
#include "support/content_hash.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

std::string Bytes771() {
  std::string bytes;
  for (int round = 0; round < 3; ++round) {
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  }
  return bytes + "xyz";
}

TEST(ContentHash, GivesTheXxh64ValuesOfKnownBytes) {
  struct Case {
    std::string_view bytes;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"", 0xef46db3751d8e999},
      {"a", 0xd24ec4f1a98c6e5b},
      {"abc", 0x44bc2cf5ad770999},
      {std::string_view("\xff\x00\x80", 3), 0x4f6ea3723cdb534d},
      {"Nobody inspects the spammish repetition", 0xfbcea83c8a378bf1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HashOf(c.bytes), c.hash) << "bytes: \"" << c.bytes << '"';
  }
}

TEST(ContentHash, PiecesOfAnySizeAddUpToTheWhole) {
  const std::string whole = Bytes771();
  EXPECT_EQ(HashOf(whole), 0xe921a1b45bd779f8u);
  for (std::size_t piece : {1, 5, 31, 32, 33, 100, 770}) {
    ContentHash pieces;
    for (std::size_t at = 0; at < whole.size(); at += piece) {
      pieces.Add(std::string_view(whole).substr(at, piece));
      pieces.Add("");
    }
    EXPECT_EQ(pieces.value(), HashOf(whole)) << "pieces of " << piece;
  }
}

TEST(ContentHash, TextIsSixteenLowerCaseDigitsAndReadsBack) {
  EXPECT_EQ(HashText(0x85944171f73967e8), "85944171f73967e8");
  EXPECT_EQ(HashText(0xa), "000000000000000a");
  EXPECT_EQ(ParseHashText("85944171f73967e8"), 0x85944171f73967e8u);
  for (const char* bad : {"", "85944171f73967e", "85944171f73967e8a", "85944171F73967E8",
                          "85944171f73967g8", " 5944171f73967e8"}) {
    EXPECT_EQ(ParseHashText(bad), std::nullopt) << "text: \"" << bad << '"';
  }
}

}  // namespace
}  // namespace vantrel
