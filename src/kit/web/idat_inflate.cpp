// The image data's zlib stream inflated as libpng 1.6 reads it with zlib: the rows one by one,
// the input handed over a chunk (at most 8 KiB of it) at a time; whatever zlib finds wrong before
// the last row is filled fails the file, and so does running out of image data; past the rows,
// zlib goes on only while its input lasts, and libpng's finish lets most of what it then finds
// go. Each step of the decoder runs whole or waits for input, so that where a step's bits are
// not all there yet nothing is decided, as zlib decides nothing until they come.
#include "idat_inflate.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace kit::web {
namespace {

// libpng's reads: image data handed to zlib in parts of at most this, and its finish inflating
// into a buffer of this size.
constexpr std::size_t kReadPart = 8192;
constexpr std::size_t kFinishBuffer = 1024;

constexpr int kMaxBits = 15;
constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                   33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

// Codes up to this long are looked up at once; longer ones bit by bit.
constexpr int kTableBits = 9;
// The most bits a literal or a match takes in the fast loop (a length code and its extra bits, a
// distance code and its extra bits, each code from the table: 9 + 5 + 9 + 13), and the most bytes
// a match writes.
constexpr std::size_t kFastStepBits = 36;
constexpr std::size_t kLongestMatch = 258;
// A table entry: the symbol in the low bits and the code's length above; kLonger where the code
// is longer than the table, kNone where no code starts with these bits.
constexpr std::uint16_t kLonger = 0;
constexpr std::uint16_t kNone = 0xFFFF;

// A canonical Huffman code as zlib builds it.
struct Code {
  std::array<std::uint16_t, kMaxBits + 1> count{};
  std::array<std::uint16_t, 320> symbol{};
  std::array<std::uint16_t, 1 << kTableBits> table{};
  int longest = 0;    // the longest code's length
  bool empty = true;  // no symbol has a code: every code is invalid
};

// Builds the code; false where zlib's inflate_table fails: over-subscribed, or incomplete
// (allowed for lengths and distances where every code is one bit long, as one code alone).
bool Build(Code& code, const std::uint8_t* lengths, int n, bool codeLengths) {
  code.count.fill(0);
  for (int i = 0; i < n; ++i) ++code.count[lengths[i]];
  int max = kMaxBits;
  while (max >= 1 && code.count[max] == 0) --max;
  code.empty = max == 0;
  code.longest = max;
  if (max == 0) return true;
  int left = 1;
  for (int len = 1; len <= kMaxBits; ++len) {
    left <<= 1;
    left -= code.count[len];
    if (left < 0) return false;
  }
  if (left > 0 && (codeLengths || max != 1)) return false;
  std::array<std::uint16_t, kMaxBits + 2> offsets{};
  for (int len = 1; len <= kMaxBits; ++len) offsets[len + 1] = offsets[len] + code.count[len];
  for (int i = 0; i < n; ++i) {
    if (lengths[i] != 0) code.symbol[offsets[lengths[i]]++] = static_cast<std::uint16_t>(i);
  }
  code.count[0] = 0;
  // The table: each short code, its bits reversed (the stream holds a code's first bit first),
  // under every value of the bits after it; the rest of a longer code's first bits, kLonger.
  code.table.fill(kNone);
  int next = 0, index = 0;
  for (int len = 1; len <= max; ++len) {
    for (int k = 0; k < code.count[len]; ++k, ++next, ++index) {
      if (len > kTableBits) continue;
      int reversed = 0;
      for (int b = 0; b < len; ++b) reversed |= ((next >> b) & 1) << (len - 1 - b);
      for (int high = 0; high < (1 << (kTableBits - len)); ++high) {
        code.table[static_cast<std::size_t>(reversed | high << len)] =
            static_cast<std::uint16_t>(code.symbol[static_cast<std::size_t>(index)] | len << 9);
      }
    }
    next <<= 1;
  }
  if (max > kTableBits) {
    for (auto& entry : code.table) {
      if (entry == kNone) entry = kLonger;
    }
  }
  return true;
}

enum class Stop { kNeedInput, kNeedOutput, kEnd, kError };

class Inflater {
 public:
  Inflater(const std::vector<unsigned char>& data, std::vector<unsigned char>& out)
      : data_(data), out_(out) {}

  // More of the input handed over.
  void Feed(std::size_t bytes) { limit_ += bytes; }
  // The bytes inflated so far (the output's first ones).
  std::size_t Size() const { return size_; }
  // Whether every byte handed over has been taken in (zlib's avail_in is 0).
  bool Drained() const { return stalled_ || (position_ + 7) / 8 >= limit_; }

  // One call of inflate with room for `room` bytes; `produced` says how many came.
  Stop Call(std::size_t room, std::size_t& produced) {
    callStart_ = size_;
    // Room for the call's bytes, written in place; what is past the bytes that came is cut at
    // the end (Size).
    if (out_.size() < size_ + room) out_.resize(size_ + room);
    room_ = room;
    stalled_ = false;
    Stop stop = Run();
    produced = size_ - callStart_;
    if (stop == Stop::kNeedInput) stalled_ = true;
    // zlib's window keeps the last 2^bits bytes once a call is over.
    windowHave_ = size_ < windowSize_ ? size_ : windowSize_;
    return stop;
  }

 private:
  enum class Mode {
    kHeader,
    kType,
    kStored,
    kCopy,
    kTable,
    kCodeLengthLengths,
    kLengths,
    kCodes,
    kLiteral,
    kMatch,
    kCheck,
    kDone,
    kBad
  };

  bool Have(int bits) const { return position_ + static_cast<std::size_t>(bits) <= limit_ * 8; }
  // Up to 25 bits from `at` on (bits past the input read as zeros).
  unsigned PeekAt(std::size_t at, int bits) const {
    const std::size_t byte = at / 8;
    std::uint32_t window = 0;
    for (std::size_t i = 0; i < 4 && byte + i < data_.size(); ++i) {
      window |= static_cast<std::uint32_t>(data_[byte + i]) << (8 * i);
    }
    return static_cast<unsigned>((window >> (at % 8)) & ((1u << bits) - 1));
  }
  unsigned Peek(int bits) const {
    if (bits <= 25) return PeekAt(position_, bits);
    return PeekAt(position_, 16) | PeekAt(position_ + 16, bits - 16) << 16;
  }
  unsigned Take(int bits) {
    const unsigned value = Peek(bits);
    position_ += static_cast<std::size_t>(bits);
    return value;
  }
  // The bits to the next whole byte.
  int ToByte() const { return static_cast<int>((8 - position_ % 8) % 8); }

  // Decodes a symbol from the bits at `at` on: the symbol, or -1 when the bits there do not make
  // one yet, or -2 for bits that mean none.
  int Decode(const Code& code, std::size_t& at) const {
    if (code.longest == 0) return -2;
    const std::size_t available = limit_ * 8 - at;
    const int look = available < kTableBits ? static_cast<int>(available) : kTableBits;
    const std::uint16_t entry = code.table[PeekAt(at, look)];
    if (entry != kLonger) {
      const std::size_t length =
          entry == kNone ? static_cast<std::size_t>(code.longest) : entry >> 9;
      if (length > available) return -1;
      at += length;
      return entry == kNone ? -2 : entry & 0x1FF;
    }
    int first = 0, index = 0, c = 0;
    for (int len = 1; len <= code.longest; ++len) {
      if (at >= limit_ * 8) return -1;
      c |= (data_[at / 8] >> (at % 8)) & 1;
      ++at;
      const int count = code.count[len];
      if (c - count < first) return code.symbol[index + (c - first)];
      index += count;
      first += count;
      first <<= 1;
      c <<= 1;
    }
    return -2;  // an incomplete code's unused pattern, or any bit of a code with none
  }

  bool Room() const { return size_ - callStart_ < room_; }

  // Literals and matches in a row while the input holds every bit of the next one, the output
  // has room for the longest match, and each code is in its table: every step as the modes
  // below take it, without stopping between them. Anything else (a longer code, a code that
  // means none, a distance too far, the block's end) is left to them, so that they alone decide
  // what fails and where the call stops.
  void FastCodes() {
    const std::size_t bitsIn = limit_ * 8;
    while (bitsIn - position_ >= kFastStepBits && position_ / 8 + 8 <= data_.size() &&
           size_ - callStart_ + kLongestMatch <= room_) {
      std::uint64_t bits;
      std::memcpy(&bits, data_.data() + position_ / 8, sizeof bits);
      bits >>= position_ % 8;  // 57 bits or more, the first one lowest (a little-endian load)
      const std::uint16_t entry = literals_.table[bits & ((1u << kTableBits) - 1)];
      if (entry == kLonger || entry == kNone) return;
      const int length = entry >> 9, symbol = entry & 0x1FF;
      if (symbol < 256) {
        position_ += static_cast<std::size_t>(length);
        Put(static_cast<unsigned char>(symbol));
        continue;
      }
      if (symbol == 256 || symbol > 285 || distances_.empty) return;
      bits >>= length;
      const int lengthIndex = symbol - 257;
      const int lengthBits = kLengthExtra[lengthIndex];
      const std::size_t match = static_cast<std::size_t>(kLengthBase[lengthIndex]) +
                                static_cast<std::size_t>(bits & ((1u << lengthBits) - 1));
      bits >>= lengthBits;
      const std::uint16_t far = distances_.table[bits & ((1u << kTableBits) - 1)];
      if (far == kLonger || far == kNone) return;
      const int farLength = far >> 9, farSymbol = far & 0x1FF;
      if (farSymbol > 29) return;
      bits >>= farLength;
      const int farBits = kDistanceExtra[farSymbol];
      const std::size_t distance = static_cast<std::size_t>(kDistanceBase[farSymbol]) +
                                   static_cast<std::size_t>(bits & ((1u << farBits) - 1));
      if (distance > windowHave_ + (size_ - callStart_)) return;
      position_ += static_cast<std::size_t>(length + lengthBits + farLength + farBits);
      // The bytes from `distance` back repeat every `distance` bytes: each copy takes all of
      // them that are there, from the first, so that no copy overlaps what it writes.
      unsigned char* const to = out_.data() + size_;
      const unsigned char* const from = to - distance;
      for (std::size_t written = 0; written < match;) {
        const std::size_t part =
            distance + written < match - written ? distance + written : match - written;
        std::memcpy(to + written, from, part);
        written += part;
      }
      size_ += match;
    }
  }
  void Put(unsigned char byte) { out_[size_++] = byte; }
  // The check sum taken over the output not yet summed, in runs short enough not to overflow.
  void Sum() {
    constexpr std::size_t kRun = 5552;
    while (summed_ < size_) {
      const std::size_t end = size_ - summed_ > kRun ? summed_ + kRun : size_;
      for (; summed_ < end; ++summed_) {
        adlerA_ += out_[summed_];
        adlerB_ += adlerA_;
      }
      adlerA_ %= 65521;
      adlerB_ %= 65521;
    }
  }
  Stop Fail() {
    mode_ = Mode::kBad;
    return Stop::kError;
  }

  Stop Run() {
    for (;;) {
      switch (mode_) {
        case Mode::kHeader: {
          if (!Have(16)) return Stop::kNeedInput;
          const unsigned cmf = Peek(8), flg = Peek(16) >> 8;
          if ((cmf * 256 + flg) % 31 != 0 || (cmf & 15) != 8 || (cmf >> 4) > 7) return Fail();
          windowSize_ = std::size_t{1} << ((cmf >> 4) + 8);
          if ((flg & 0x20) != 0) return Fail();  // a preset dictionary: zlib asks for it
          Take(16);
          mode_ = Mode::kType;
          break;
        }
        case Mode::kType: {
          if (last_) {
            mode_ = Mode::kCheck;
            break;
          }
          if (!Have(3)) return Stop::kNeedInput;
          last_ = Take(1) != 0;
          const unsigned type = Take(2);
          if (type == 0) {
            mode_ = Mode::kStored;
          } else if (type == 1) {
            UseFixedCodes();
            mode_ = Mode::kCodes;
          } else if (type == 2) {
            mode_ = Mode::kTable;
          } else {
            return Fail();
          }
          break;
        }
        case Mode::kStored: {
          const int skip = ToByte();
          if (!Have(skip + 32)) return Stop::kNeedInput;
          Take(skip);
          const unsigned length = Take(16), check = Take(16);
          if (length != (~check & 0xFFFF)) return Fail();
          copyLeft_ = length;
          mode_ = copyLeft_ > 0 ? Mode::kCopy : Mode::kType;
          break;
        }
        case Mode::kCopy: {
          if (!Room()) return Stop::kNeedOutput;
          if (!Have(8)) return Stop::kNeedInput;
          Put(static_cast<unsigned char>(Take(8)));
          if (--copyLeft_ == 0) mode_ = Mode::kType;
          break;
        }
        case Mode::kTable: {
          if (!Have(14)) return Stop::kNeedInput;
          lengthCount_ = static_cast<int>(Peek(5)) + 257;
          distanceCount_ = static_cast<int>(Peek(10) >> 5) + 1;
          codeLengthCount_ = static_cast<int>(Peek(14) >> 10) + 4;
          if (lengthCount_ > 286 || distanceCount_ > 30) return Fail();
          Take(14);
          mode_ = Mode::kCodeLengthLengths;
          break;
        }
        case Mode::kCodeLengthLengths: {
          if (!Have(3 * codeLengthCount_)) return Stop::kNeedInput;
          std::uint8_t lengths[19] = {};
          for (int i = 0; i < codeLengthCount_; ++i) {
            lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(Take(3));
          }
          if (!Build(codeLengths_, lengths, 19, true)) return Fail();
          have_ = 0;
          mode_ = Mode::kLengths;
          break;
        }
        case Mode::kLengths: {
          const int total = lengthCount_ + distanceCount_;
          if (codeLengths_.empty && have_ < total) {
            // zlib reads every bit as a zero length then, and finds no end-of-block code.
            if (!Have(total - have_)) return Stop::kNeedInput;
            return Fail();
          }
          if (have_ == total) {
            if (lengths_[256] == 0) return Fail();  // no end-of-block code
            if (!Build(literals_, lengths_.data(), lengthCount_, false)) return Fail();
            if (!Build(distances_, lengths_.data() + lengthCount_, distanceCount_, false)) {
              return Fail();
            }
            mode_ = Mode::kCodes;
            break;
          }
          std::size_t at = position_;
          const int symbol = Decode(codeLengths_, at);
          if (symbol < 0) return Stop::kNeedInput;
          if (symbol < 16) {
            position_ = at;
            lengths_[have_++] = static_cast<std::uint8_t>(symbol);
            break;
          }
          const int extra = symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
          if (at + static_cast<std::size_t>(extra) > limit_ * 8) return Stop::kNeedInput;
          position_ = at;
          if (symbol == 16 && have_ == 0) return Fail();
          const int repeat = static_cast<int>(Take(extra)) + (symbol == 16   ? 3
                                                              : symbol == 17 ? 3
                                                                             : 11);
          if (have_ + repeat > total) return Fail();
          const std::uint8_t value = symbol == 16 ? lengths_[have_ - 1] : 0;
          for (int i = 0; i < repeat; ++i) lengths_[have_++] = value;
          break;
        }
        case Mode::kCodes: {
          FastCodes();
          std::size_t at = position_;
          const int symbol = Decode(literals_, at);
          if (symbol == -1) return Stop::kNeedInput;
          if (symbol == -2 || symbol > 285) {
            position_ = at;
            return Fail();
          }
          if (symbol < 256) {
            position_ = at;
            literal_ = static_cast<unsigned char>(symbol);
            mode_ = Mode::kLiteral;
            break;
          }
          if (symbol == 256) {
            position_ = at;
            mode_ = Mode::kType;
            break;
          }
          const int lengthIndex = symbol - 257;
          const int lengthBits = kLengthExtra[lengthIndex];
          if (at + static_cast<std::size_t>(lengthBits) > limit_ * 8) return Stop::kNeedInput;
          std::size_t after = at + static_cast<std::size_t>(lengthBits);
          if (distances_.empty) {
            // zlib takes one bit for a distance that no code can give.
            if (after + 1 > limit_ * 8) return Stop::kNeedInput;
            return Fail();
          }
          const int distanceSymbol = Decode(distances_, after);
          if (distanceSymbol == -1) return Stop::kNeedInput;
          if (distanceSymbol == -2 || distanceSymbol > 29) {
            position_ = after;
            return Fail();
          }
          const int distanceBits = kDistanceExtra[distanceSymbol];
          if (after + static_cast<std::size_t>(distanceBits) > limit_ * 8) return Stop::kNeedInput;
          position_ = at;
          matchLeft_ = static_cast<std::size_t>(kLengthBase[lengthIndex]) + Take(lengthBits);
          position_ = after;
          distance_ = static_cast<std::size_t>(kDistanceBase[distanceSymbol]) + Take(distanceBits);
          mode_ = Mode::kMatch;
          break;
        }
        case Mode::kLiteral:
          if (!Room()) return Stop::kNeedOutput;
          Put(literal_);
          mode_ = Mode::kCodes;
          break;
        case Mode::kMatch: {
          if (!Room()) return Stop::kNeedOutput;
          // zlib reaches back into its window and into this call's own output.
          if (distance_ > windowHave_ + (size_ - callStart_)) return Fail();
          while (matchLeft_ > 0 && Room()) {
            const unsigned char byte = out_[size_ - distance_];
            Put(byte);
            --matchLeft_;
          }
          if (matchLeft_ == 0) mode_ = Mode::kCodes;
          break;
        }
        case Mode::kCheck: {
          const int skip = ToByte();
          if (!Have(skip + 32)) return Stop::kNeedInput;
          Take(skip);
          std::uint32_t stored = 0;
          for (int i = 0; i < 4; ++i) stored = stored << 8 | Take(8);
          Sum();
          if (stored != (adlerB_ << 16 | adlerA_)) return Fail();
          mode_ = Mode::kDone;
          return Stop::kEnd;
        }
        case Mode::kDone:
          return Stop::kEnd;
        case Mode::kBad:
          return Stop::kError;
      }
    }
  }

  void UseFixedCodes() {
    std::uint8_t lengths[288];
    for (int i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    Build(literals_, lengths, 288, false);
    // All 32 five-bit codes, as zlib's fixed table has them; 30 and 31 mean no distance.
    std::uint8_t distances[32];
    for (auto& d : distances) d = 5;
    Build(distances_, distances, 32, false);
  }

  const std::vector<unsigned char>& data_;
  std::vector<unsigned char>& out_;
  std::size_t size_ = 0;      // of out_, the bytes inflated
  std::size_t limit_ = 0;     // bytes handed over
  std::size_t position_ = 0;  // bits taken
  bool stalled_ = false;
  Mode mode_ = Mode::kHeader;
  bool last_ = false;
  std::size_t windowSize_ = 32768, windowHave_ = 0, callStart_ = 0, room_ = 0;
  std::uint32_t adlerA_ = 1, adlerB_ = 0;
  std::size_t summed_ = 0;
  std::size_t copyLeft_ = 0, matchLeft_ = 0, distance_ = 0;
  unsigned char literal_ = 0;
  int lengthCount_ = 0, distanceCount_ = 0, codeLengthCount_ = 0, have_ = 0;
  std::array<std::uint8_t, 320> lengths_{};
  Code codeLengths_, literals_, distances_;
};

}  // namespace

bool InflateImageData(const std::vector<unsigned char>& data,
                      const std::vector<std::size_t>& chunks, const std::vector<std::size_t>& rows,
                      std::vector<unsigned char>& out) {
  std::size_t total = 0;
  for (const std::size_t row : rows) total += row;
  out.assign(total, 0);
  Inflater inflater(data, out);
  std::size_t chunk = 0, chunkLeft = chunks.empty() ? 0 : chunks[0];
  // libpng's next read of image data: the rest of this chunk, at most a part; false when the
  // image data has run out (the chunk after it is no IDAT).
  const auto feed = [&]() {
    while (chunkLeft == 0) {
      if (++chunk >= chunks.size()) return false;
      chunkLeft = chunks[chunk];
    }
    const std::size_t part = chunkLeft < kReadPart ? chunkLeft : kReadPart;
    chunkLeft -= part;
    inflater.Feed(part);
    return true;
  };
  bool ended = false;
  for (const std::size_t row : rows) {
    std::size_t wanted = row;
    do {
      if (inflater.Drained() && !feed()) return false;
      std::size_t produced = 0;
      const Stop stop = inflater.Call(wanted, produced);
      wanted -= produced;
      if (stop == Stop::kError) return false;
      if (stop == Stop::kEnd) {
        ended = true;
        break;
      }
    } while (wanted > 0);
    if (wanted > 0) return false;  // the stream ended before the rows
  }
  const std::size_t kept = inflater.Size();
  if (ended) {
    out.resize(kept);
    return true;
  }
  // The finish: on into a scratch buffer while the calls bring something.
  for (;;) {
    if (inflater.Drained() && !feed()) return false;
    std::size_t produced = 0;
    const Stop stop = inflater.Call(kFinishBuffer, produced);
    if (stop == Stop::kError || stop == Stop::kEnd || produced == 0) break;
  }
  out.resize(kept);
  return true;
}

}  // namespace kit::web
