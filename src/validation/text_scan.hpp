#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "validation/byte_classes.hpp"
#include "validation/scan_path.hpp"
#include "validation/vector_isa.hpp"

namespace velquarin {

inline constexpr std::size_t kNowhere = std::string_view::npos;

// What one forward scan finds in the part of a URI after its authority (its path, query and
// fragment). Positions are offsets into the scanned text.
struct TextScan {
  // Only URI characters, every "%" followed by two hex digits, at most one "#".
  bool wellFormed = false;
  std::size_t firstQuestion = kNowhere;
  std::size_t firstHash = kNowhere;

  bool operator==(const TextScan&) const = default;
};

// Where a scanned text's escapes, "&" and "=" stand, one bit per byte as the scan found them,
// and a mark on the first hex digit of every escape of a byte past ASCII.
class PositionIndex {
 public:
  // Left unset until the scan writes it, which it does for every block.
  struct Block {
    std::uint64_t percent;
    std::uint64_t ampersand;
    std::uint64_t equals;
    std::uint64_t wideEscape;

    bool operator==(const Block&) const = default;
  };
  using Kind = std::uint64_t Block::*;

  PositionIndex() = default;
  PositionIndex(const PositionIndex&) = delete;
  PositionIndex& operator=(const PositionIndex&) = delete;
  ~PositionIndex() = default;

  // Room for a text of that length. The scan writes every block, and after a scan that fails the
  // index says nothing, so the blocks are not cleared first. A link's rest is short as a rule, and
  // then the index takes no allocation.
  void start(std::size_t textLength) {
    count_ = (textLength + kBlockSize - 1) / kBlockSize;
    if (count_ <= inline_.size()) {
      blocks_ = inline_.data();
      return;
    }
    if (count_ > heapBlocks_) {
      heap_.reset(new Block[count_]);  // not cleared, as the scan writes each block
      heapBlocks_ = count_;
    }
    blocks_ = heap_.get();
  }
  Block& operator[](std::size_t block) { return blocks_[block]; }
  const Block& operator[](std::size_t block) const { return blocks_[block]; }

  // The first position of the kind in [from, to), or `to`.
  [[nodiscard]] std::size_t next(Kind kind, std::size_t from, std::size_t to) const {
    if (from >= to) return to;
    std::size_t block = from / kBlockSize;
    const std::size_t last = (to - 1) / kBlockSize;
    std::uint64_t bits = blocks_[block].*kind & (~std::uint64_t{0} << (from % kBlockSize));
    while (bits == 0) {
      if (block == last) return to;
      bits = blocks_[++block].*kind;
    }
    return std::min(block * kBlockSize + static_cast<std::size_t>(std::countr_zero(bits)), to);
  }
  // How many there are in [from, to). Inlined where the instruction set is chosen, so that the
  // count of bits is the processor's own where it has one.
  [[nodiscard]] VELQUARIN_ALWAYS_INLINE std::size_t count(Kind kind, std::size_t from,
                                                          std::size_t to) const {
    if (from >= to) return 0;
    const std::size_t first = from / kBlockSize;
    const std::size_t last = (to - 1) / kBlockSize;
    auto found = static_cast<std::size_t>(std::popcount(bitsIn(kind, first, from, to)));
    if (first == last) return found;
    for (std::size_t block = first + 1; block < last; ++block) {
      found += static_cast<std::size_t>(std::popcount(blocks_[block].*kind));
    }
    return found + static_cast<std::size_t>(std::popcount(bitsIn(kind, last, from, to)));
  }
  // The same with the given path's instructions; `path` is one of availableScanPaths().
  [[nodiscard]] std::size_t count(Kind kind, std::size_t from, std::size_t to, ScanPath path) const;

  // The positions of the kind in one block that lie in [from, to), one bit each.
  [[nodiscard]] std::uint64_t bitsIn(Kind kind, std::size_t block, std::size_t from,
                                     std::size_t to) const {
    const std::size_t start = block * kBlockSize;
    std::uint64_t bits = blocks_[block].*kind;
    if (from > start) bits &= ~std::uint64_t{0} << (from - start);
    if (to < start + kBlockSize) bits &= (std::uint64_t{1} << (to - start)) - 1;
    return bits;
  }

  // The positions of the kind from `from` on, bit 0 for `from`, as far as one word reaches.
  [[nodiscard]] std::uint64_t bitsFrom(Kind kind, std::size_t from) const {
    const std::size_t block = from / kBlockSize;
    const std::size_t offset = from % kBlockSize;
    std::uint64_t bits = blocks_[block].*kind >> offset;
    if (offset != 0 && block + 1 < count_) {
      bits |= blocks_[block + 1].*kind << (kBlockSize - offset);
    }
    return bits;
  }

  bool operator==(const PositionIndex& other) const {
    return std::equal(blocks_, blocks_ + count_, other.blocks_, other.blocks_ + other.count_);
  }

 private:
  std::array<Block, 4> inline_;
  std::unique_ptr<Block[]> heap_;
  std::size_t heapBlocks_ = 0;
  Block* blocks_ = inline_.data();
  std::size_t count_ = 0;
};

// What crosses from one block to the next: the escapes still open at a block's end, the first
// delimiters found so far, and where the next block starts.
class ScanState {
 public:
  ScanState(std::size_t textLength, PositionIndex* index) : index_(index) {
    if (index_ != nullptr) index_->start(textLength);
  }

  // Takes the classes of the next block, whose bytes past `length` are zeros. False as soon as
  // the text cannot be well formed.
  VELQUARIN_ALWAYS_INLINE bool add(const BlockClasses& classes, std::size_t length) {
    const std::uint64_t inText =
        length == kBlockSize ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
    const std::uint64_t afterPercent = (classes.percent << 1U) | (openPercent_ >> 63U);
    const std::uint64_t secondAfterPercent = (classes.percent << 2U) | (openPercent_ >> 62U);
    openPercent_ = classes.percent;
    // A zero past the text is no hex digit, so an escape cut short by the end shows here too.
    if ((classes.notUri & inText) != 0 ||
        ((afterPercent | secondAfterPercent) & ~classes.hex) != 0) {
      return false;
    }
    if (classes.hash != 0) {
      if (firstHash_ != kNowhere || (classes.hash & (classes.hash - 1)) != 0) return false;
      firstHash_ = start_ + static_cast<std::size_t>(std::countr_zero(classes.hash));
    }
    if (firstQuestion_ == kNowhere && classes.question != 0) {
      firstQuestion_ = start_ + static_cast<std::size_t>(std::countr_zero(classes.question));
    }
    if (index_ != nullptr) {
      (*index_)[start_ / kBlockSize] = {.percent = classes.percent,
                                        .ampersand = classes.ampersand,
                                        .equals = classes.equals,
                                        .wideEscape = afterPercent & classes.highHex};
    }
    start_ += kBlockSize;
    return true;
  }

  // An escape that the last block leaves open has run into the end of the text.
  [[nodiscard]] TextScan finish() const {
    if ((openPercent_ >> 62U) != 0) return {};
    return {.wellFormed = true, .firstQuestion = firstQuestion_, .firstHash = firstHash_};
  }

 private:
  PositionIndex* index_;
  std::uint64_t openPercent_ = 0;
  std::size_t start_ = 0;
  std::size_t firstQuestion_ = kNowhere;
  std::size_t firstHash_ = kNowhere;
};

// The text in blocks: whole ones where they stand, then the rest copied into a zeroed block, so
// that a vector load never reads past the text.
class TextBlocks {
 public:
  explicit TextBlocks(std::string_view text) : text_(text) {}

  // The next block, or nullptr after the last.
  const char* next() {
    if (done_ >= text_.size()) return nullptr;
    const std::size_t left = text_.size() - done_;
    const char* block = text_.data() + done_;
    done_ += kBlockSize;
    if (left >= kBlockSize) {
      length_ = kBlockSize;
      return block;
    }
    length_ = left;
    std::memcpy(rest_.data(), block, left);
    return rest_.data();
  }
  [[nodiscard]] std::size_t length() const { return length_; }

 private:
  std::string_view text_;
  std::size_t done_ = 0;
  std::size_t length_ = 0;
  std::array<char, kBlockSize> rest_{};
};

// Defines one path's scan, name(text, index), as a function of the path's instruction set, whose
// attributes `attributes` are: the loop, shared by every path, calls the path's `classify` from
// within it, where that classification may be inlined with the path's own instructions. A
// template instead would call it from a function of the baseline instruction set, which may not
// inline it. Without an index, the classes only the index takes fall out of the inlined
// classification.
#define VELQUARIN_DEFINE_SCAN(name, attributes, classify)                          \
  attributes VELQUARIN_ALWAYS_INLINE TextScan name##Into(std::string_view text,    \
                                                         PositionIndex* index) {   \
    ScanState state(text.size(), index);                                           \
    TextBlocks blocks(text);                                                       \
    while (const char* block = blocks.next()) {                                    \
      if (!state.add(classify(block), blocks.length())) return {};                 \
    }                                                                              \
    return state.finish();                                                         \
  }                                                                                \
  attributes TextScan name(std::string_view text, PositionIndex* index) {          \
    return index != nullptr ? name##Into(text, index) : name##Into(text, nullptr); \
  }

// A text shorter than a block scanned without an index, as a target's path and query are, a byte
// at a time.
inline TextScan scanShortText(std::string_view text) {
  constexpr std::uint8_t kStops =
      kNotUriClassBit | kPercentClassBit | kHashClassBit | kQuestionClassBit;
  TextScan scan{.wellFormed = true};
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::uint8_t bits = kClassBits[static_cast<unsigned char>(text[at])];
    if ((bits & kStops) == 0) continue;
    if ((bits & kNotUriClassBit) != 0) return {};
    if ((bits & kPercentClassBit) != 0) {
      if (text.size() - at < 3 ||
          (kClassBits[static_cast<unsigned char>(text[at + 1])] &
           kClassBits[static_cast<unsigned char>(text[at + 2])] & kHexClassBit) == 0) {
        return {};
      }
      at += 2;
    } else if ((bits & kHashClassBit) != 0) {
      if (scan.firstHash != kNowhere) return {};
      scan.firstHash = at;
    } else if (scan.firstQuestion == kNowhere) {
      scan.firstQuestion = at;
    }
  }
  return scan;
}

// One block's classes as the given path finds them, for the tests that hold the paths to one
// another; `path` is one of availableScanPaths().
BlockClasses classifyBlock(const char* block, ScanPath path);

// Scans a text with the given path, one of availableScanPaths(); with an index, also notes where
// its escapes and item delimiters stand.
TextScan scanText(std::string_view text, ScanPath path, PositionIndex* index);

}  // namespace velquarin
