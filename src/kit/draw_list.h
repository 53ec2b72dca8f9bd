// A frame's draws kept as a list: what changed since the last frame, and drawing part of one.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "canvas.h"

namespace kit {

enum class OpKind : std::int32_t { kClear, kFillBox, kFrameBox, kStretch, kRotate, kText };

// One draw with everything its pixels depend on: two equal ops draw the same pixels over the
// same canvas. Every field is a whole number (the rotation's doubles as their bits), so two
// ops are equal exactly when their bytes are.
struct Op {
  std::uint64_t cx = 0, cy = 0, scale = 0, angle = 0;  // a rotation's doubles, as bits
  OpKind kind = OpKind::kClear;
  std::int32_t mode = 0, parameter = 255;  // the blend
  std::int32_t image = -1;
  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // a text keeps its place in the list's text here
  std::uint32_t colour = 0;
  std::int32_t transparent = 0, mirror = 0;
  Rect bounds;              // every pixel the draw may touch lies inside
  std::int32_t opaque = 0;  // it leaves nothing of what was under it inside `bounds`

  bool operator==(const Op&) const = default;
};
// No padding bytes: comparing bytes compares fields.
static_assert(std::has_unique_object_representations_v<Op>);

// The two ops' bytes are equal (a comparison short enough to be worked out inline).
inline bool SameBytes(const Op& a, const Op& b) {
  constexpr std::size_t kWords = sizeof(Op) / sizeof(std::uint64_t);
  static_assert(sizeof(Op) % sizeof(std::uint64_t) == 0);
  const auto* x = reinterpret_cast<const unsigned char*>(&a);
  const auto* y = reinterpret_cast<const unsigned char*>(&b);
  std::uint64_t differ = 0;
  for (std::size_t i = 0; i < kWords; ++i) {
    std::uint64_t u, v;
    std::memcpy(&u, x + i * sizeof u, sizeof u);
    std::memcpy(&v, y + i * sizeof v, sizeof v);
    differ |= u ^ v;
  }
  return differ == 0;
}

// Copied rather than std::bit_cast: the browser build's C++ library (Emscripten 3.1.6) has none.
inline std::uint64_t BitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
inline double DoubleOf(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A frame's draws in order, and the texts they show.
struct DrawList {
  std::vector<Op> ops;
  std::string text;

  void Clear() {
    ops.clear();
    text.clear();
  }
  // Equal lists draw equal frames.
  bool operator==(const DrawList& other) const;
  // The list starts with a draw that covers the whole canvas: what was there before is gone.
  bool StandsAlone() const { return !ops.empty() && ops.front().kind == OpKind::kClear; }
};

// Draws one op of the list, within the canvas's clip.
using DrawOp = void (*)(Canvas& canvas, const DrawList& list, const Op& op);

// The regions where the pixels of `after` may differ from those of `before` (both standing
// alone) over a canvas of `size`. Empty when the two draw the same frame.
std::vector<Rect> ChangedRegions(const DrawList& before, const DrawList& after, Rect size);

// The regions the ops of `list` touch, over a canvas of `size`.
std::vector<Rect> RegionsOf(const DrawList& list, Rect size);

// Draws `list` (standing alone) anew inside `regions` only: afterwards every pixel there is the
// one drawing the whole list would give. Draws hidden in a region under a later opaque draw are
// left out.
void DrawRegions(Canvas& canvas, const DrawList& list, const std::vector<Rect>& regions,
                 DrawOp draw);

}  // namespace kit
