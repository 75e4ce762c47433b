// XXH64 with seed 0, fed in pieces, and its hexadecimal form (see
// content_hash.h). Lanes are read as little-endian words, so the value is
// the same on every machine.
#include "support/content_hash.h"

#include <bit>
#include <cstring>

namespace vantrel {

namespace {

// The multipliers fixed by XXH64. Changing one changes the hashes, so a value kept as text by an
// earlier run would no longer match the same bytes.
constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4F;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5;
constexpr char kDigits[] = "0123456789abcdef";

std::uint64_t Word64(const unsigned char* p) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Copied rather than read through a cast pointer, since a stripe taken straight from the
    // caller's bytes may start at any address.
    std::memcpy(&word, p, sizeof word);
  } else {
    // From p[7] down to p[0], so that the first byte ends lowest, as in a little-endian load.
    for (int i = 7; i >= 0; --i) word = word << 8 | p[i];
  }
  return word;
}

// Each byte is widened before its shift: as a 32-bit int, a p[3] of 128 or more would turn
// negative and fill the upper half with ones.
std::uint64_t Word32(const unsigned char* p) {
  return static_cast<std::uint64_t>(p[0]) | static_cast<std::uint64_t>(p[1]) << 8 |
         static_cast<std::uint64_t>(p[2]) << 16 | static_cast<std::uint64_t>(p[3]) << 24;
}

std::uint64_t Round(std::uint64_t lane, std::uint64_t input) {
  return std::rotl(lane + input * kPrime2, 31) * kPrime1;
}

std::uint64_t MergeLane(std::uint64_t hash, std::uint64_t lane) {
  return (hash ^ Round(0, lane)) * kPrime1 + kPrime4;
}

}  // namespace

std::array<std::uint64_t, 4> ContentHash::StartLanes() {
  // The four start values for seed 0; the sum and the negation wrap modulo 2^64 by design.
  return {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
}

void ContentHash::Consume(const unsigned char* stripe) {
  for (std::size_t i = 0; i < 4; ++i) lanes_[i] = Round(lanes_[i], Word64(stripe + 8 * i));
}

// The bulk of every file read or written passes here: the lanes stay in
// registers for the whole run of stripes rather than in memory.
void ContentHash::ConsumeStripes(const unsigned char*& data, std::size_t& size) {
  if (size < kStripe) return;
  std::uint64_t lane0 = lanes_[0], lane1 = lanes_[1], lane2 = lanes_[2], lane3 = lanes_[3];
  for (; size >= kStripe; data += kStripe, size -= kStripe) {
    lane0 = Round(lane0, Word64(data));
    lane1 = Round(lane1, Word64(data + 8));
    lane2 = Round(lane2, Word64(data + 16));
    lane3 = Round(lane3, Word64(data + 24));
  }
  lanes_ = {lane0, lane1, lane2, lane3};
}

// Completes a stripe begun by earlier calls, consumes whole stripes straight from `bytes`, and
// keeps the rest, so fewer than 32 bytes are pending on return. With 20 pending, 50 more give 12
// to the old stripe, 32 to a new one and leave 6.
void ContentHash::Add(std::string_view bytes) {
  auto data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t size = bytes.size();
  totalSize_ += size;
  if (pendingSize_ > 0) {
    const std::size_t take = std::min(size, kStripe - pendingSize_);
    std::memcpy(pending_.data() + pendingSize_, data, take);
    pendingSize_ += take;
    data += take;
    size -= take;
    // Still short of a stripe: going on would reset pendingSize_ and lose the bytes just gathered.
    if (pendingSize_ < kStripe) return;
    Consume(pending_.data());
    pendingSize_ = 0;
  }
  ConsumeStripes(data, size);
  std::memcpy(pending_.data(), data, size);
  pendingSize_ = size;
}

// Works on copies of the state, so more bytes may be added afterwards and the value taken again.
std::uint64_t ContentHash::value() const {
  std::uint64_t hash;
  // Below 32 bytes no stripe has reached the lanes. The total decides, because pendingSize_ is 0
  // both for no input and for exactly 64 bytes.
  if (totalSize_ >= kStripe) {
    hash = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12) +
           std::rotl(lanes_[3], 18);
    for (const std::uint64_t lane : lanes_) hash = MergeLane(hash, lane);
  } else {
    hash = kPrime5;
  }
  hash += totalSize_;
  const unsigned char* p = pending_.data();
  std::size_t left = pendingSize_;
  // The tail goes in as words of 8, then one of 4, then single bytes: 15 bytes take one, one and
  // three steps.
  for (; left >= 8; p += 8, left -= 8) {
    hash ^= Round(0, Word64(p));
    hash = std::rotl(hash, 27) * kPrime1 + kPrime4;
  }
  if (left >= 4) {
    hash ^= Word32(p) * kPrime1;
    hash = std::rotl(hash, 23) * kPrime2 + kPrime3;
    p += 4;
    left -= 4;
  }
  for (; left > 0; ++p, --left) {
    hash ^= *p * kPrime5;
    hash = std::rotl(hash, 11) * kPrime1;
  }
  // Multiplying carries bits only upwards; the shifts bring the high ones back down.
  hash ^= hash >> 33;
  hash *= kPrime2;
  hash ^= hash >> 29;
  hash *= kPrime3;
  hash ^= hash >> 32;
  return hash;
}

std::uint64_t HashOf(std::string_view bytes) {
  ContentHash hash;
  hash.Add(bytes);
  return hash.value();
}

std::string HashText(std::uint64_t hash) {
  std::string text(16, '0');
  // Filled from the last digit backwards, leaving leading zeros in place: 0x2a becomes fourteen
  // zeros and "2a".
  for (int i = 15; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
    hash >>= 4;
  }
  return text;
}

std::optional<std::uint64_t> ParseHashText(std::string_view text) {
  // Sixteen digits are exactly 64 bits, so the shifts below lose nothing.
  if (text.size() != 16) return std::nullopt;
  std::uint64_t hash = 0;
  for (const char c : text) {
    std::uint64_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint64_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint64_t>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
    hash = hash << 4 | digit;
  }
  return hash;
}

}  // namespace vantrel
