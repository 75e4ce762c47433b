// An index from echo tags (at most seven bytes, compared exactly: case,
// blanks and length count) to positions in a list. Every conference line of
// every report is looked up in the echo list and the routing table, so the
// index is a flat open-addressed table of tags packed into 64-bit keys: one
// or two memory reads a lookup, no string built.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace vantrel {

class TagIndex {
 public:
  static constexpr std::size_t kMaxTag = 7;

  // `tag` (at most kMaxTag bytes) now leads to `position`; for a tag already
  // there, the earlier position stays unless `replace`.
  void Insert(std::string_view tag, std::size_t position, bool replace) {
    if (tag.size() > kMaxTag) return;
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    Slot& slot = slots_[SlotOf(Key(tag))];
    if (slot.key == kEmpty) {
      slot.key = Key(tag);
      slot.position = position;
      ++used_;
    } else if (replace) {
      slot.position = position;
    }
  }

  // A tag packed once for lookups in more than one index (a conference
  // line's tag is looked up in the echo list and the routing table).
  struct Packed {
    std::uint64_t key;
  };
  static Packed Pack(std::string_view tag) { return {tag.size() > kMaxTag ? kTooLong : Key(tag)}; }

  // The slot a Find of `tag` reads first, for the caller to fetch ahead
  // (__builtin_prefetch) so that the Find a little later does not wait for
  // memory; nullptr when there is none. The fetch stays with the caller:
  // the compiler takes a function that only fetches for one without effect
  // and drops its calls.
  const void* SlotAddress(Packed tag) const {
    if (tag.key == kTooLong || slots_.empty()) return nullptr;
    return &slots_[Mix(tag.key) & (slots_.size() - 1)];
  }

  bool empty() const { return used_ == 0; }

  // The position of `tag`, or nullopt (always for a tag of over seven bytes).
  std::optional<std::size_t> Find(std::string_view tag) const { return Find(Pack(tag)); }
  std::optional<std::size_t> Find(Packed tag) const {
    if (tag.key == kTooLong || slots_.empty()) return std::nullopt;
    const Slot& slot = slots_[SlotOf(tag.key)];
    if (slot.key == kEmpty) return std::nullopt;
    return slot.position;
  }

 private:
  struct Slot {
    std::uint64_t key;
    std::size_t position;
  };
  // No packed tag is 0: the length byte of the empty tag is its own mark.
  static constexpr std::uint64_t kEmpty = 0;
  // Nor all ones (a length byte of 255): the mark of a tag too long to keep.
  static constexpr std::uint64_t kTooLong = ~std::uint64_t{0};

  // The bytes in the low seven bytes, the length + 1 in the high one. A tag
  // of four bytes or more is read as two words that overlap.
  static std::uint64_t Key(std::string_view tag) {
    std::uint64_t key = static_cast<std::uint64_t>(tag.size() + 1) << 56;
    if (std::endian::native == std::endian::little && tag.size() >= 4) {
      std::uint32_t low = 0;
      std::uint32_t high = 0;
      std::memcpy(&low, tag.data(), 4);
      std::memcpy(&high, tag.data() + tag.size() - 4, 4);
      return key | low | static_cast<std::uint64_t>(high) << (8 * (tag.size() - 4));
    }
    for (std::size_t i = 0; i < tag.size(); ++i) {
      key |= static_cast<std::uint64_t>(static_cast<unsigned char>(tag[i])) << (8 * i);
    }
    return key;
  }

  static std::size_t Mix(std::uint64_t key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return static_cast<std::size_t>(key);
  }

  // The slot that holds `key`, or the empty slot where it would go.
  std::size_t SlotOf(std::uint64_t key) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Mix(key) & mask;; i = (i + 1) & mask) {
      if (slots_[i].key == key || slots_[i].key == kEmpty) return i;
    }
  }

  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{kEmpty, 0});
    for (const Slot& slot : old) {
      if (slot.key != kEmpty) slots_[SlotOf(slot.key)] = slot;
    }
  }

  std::vector<Slot> slots_;  // a power of two, at most half full
  std::size_t used_ = 0;
};

}  // namespace vantrel
