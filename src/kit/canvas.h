// The software canvas and its draw primitives: every pixel the game shows is made here.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace kit {

// The pixels x1 <= x < x2, y1 <= y < y2; empty when x1 >= x2 or y1 >= y2.
struct Rect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool Empty() const { return x1 >= x2 || y1 >= y2; }
  long long Area() const {
    return Empty() ? 0 : (static_cast<long long>(x2) - x1) * (static_cast<long long>(y2) - y1);
  }
  bool operator==(const Rect&) const = default;
};

inline Rect Meet(Rect a, Rect b) {
  return {a.x1 > b.x1 ? a.x1 : b.x1, a.y1 > b.y1 ? a.y1 : b.y1, a.x2 < b.x2 ? a.x2 : b.x2,
          a.y2 < b.y2 ? a.y2 : b.y2};
}
inline bool Contains(Rect outer, Rect inner) {
  return outer.x1 <= inner.x1 && outer.y1 <= inner.y1 && inner.x2 <= outer.x2 &&
         inner.y2 <= outer.y2;
}

// A canvas's pixels: its own, or memory lent to it for a while (a window's image, so that frames
// are drawn straight where the display reads them). A copy always holds pixels of its own.
class Pixels {
 public:
  using value_type = std::uint32_t;
  using iterator = std::uint32_t*;
  using const_iterator = const std::uint32_t*;

  Pixels() = default;
  Pixels(std::initializer_list<std::uint32_t> values) : own_(values) {}
  Pixels(const Pixels& other) : own_(other.begin(), other.end()) {}
  Pixels(Pixels&& other) noexcept
      : own_(std::move(other.own_)), lent_(other.lent_), lentSize_(other.lentSize_) {
    other.lent_ = nullptr;
    other.lentSize_ = 0;
  }
  Pixels& operator=(const Pixels& other) {
    if (this != &other) {
      std::vector<std::uint32_t> copy(other.begin(), other.end());
      *this = Pixels(std::move(copy));
    }
    return *this;
  }
  Pixels& operator=(Pixels&& other) noexcept {
    own_ = std::move(other.own_);
    lent_ = other.lent_;
    lentSize_ = other.lentSize_;
    other.lent_ = nullptr;
    other.lentSize_ = 0;
    return *this;
  }
  Pixels& operator=(std::initializer_list<std::uint32_t> values) {
    return *this = Pixels(std::vector<std::uint32_t>(values));
  }

  std::uint32_t* data() { return lent_ != nullptr ? lent_ : own_.data(); }
  const std::uint32_t* data() const { return lent_ != nullptr ? lent_ : own_.data(); }
  std::size_t size() const { return lent_ != nullptr ? lentSize_ : own_.size(); }
  bool empty() const { return size() == 0; }
  std::uint32_t& operator[](std::size_t i) { return data()[i]; }
  const std::uint32_t& operator[](std::size_t i) const { return data()[i]; }
  iterator begin() { return data(); }
  iterator end() { return data() + size(); }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size(); }

  // These end a loan: the pixels are the canvas's own again.
  void assign(std::size_t count, std::uint32_t value) {
    *this = Pixels(std::vector<std::uint32_t>(count, value));
  }
  void resize(std::size_t count) {
    std::vector<std::uint32_t> kept(begin(), end());
    kept.resize(count);
    *this = Pixels(std::move(kept));
  }
  void clear() { *this = Pixels(); }

  // From now on the pixels are those at `memory` (as many as now, copied there first), which
  // must outlast the loan; the canvas lets go of its own.
  void Lend(std::uint32_t* memory) {
    const std::size_t count = size();
    std::copy(begin(), end(), memory);
    own_ = {};
    lent_ = memory;
    lentSize_ = count;
  }
  bool Lent() const { return lent_ != nullptr; }
  // Ends a loan: the pixels at the memory lent are copied back into the canvas's own.
  void TakeBack() {
    if (lent_ != nullptr) *this = Pixels(std::vector<std::uint32_t>(begin(), end()));
  }

  friend bool operator==(const Pixels& a, const Pixels& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const Pixels& a, const std::vector<std::uint32_t>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  explicit Pixels(std::vector<std::uint32_t> own) : own_(std::move(own)) {}

  std::vector<std::uint32_t> own_;
  std::uint32_t* lent_ = nullptr;  // while lent, the pixels are here and own_ holds none
  std::size_t lentSize_ = 0;
};

// Each canvas pixel is 0x00RRGGBB in a uint32_t: blue in the low byte, the top byte unused.
struct Canvas {
  int width = 0;
  int height = 0;
  int pitch = 0;  // pixels from one row to the next
  Pixels pixels;
  // Draws touch only the pixels inside this as well: a part of a frame can be drawn again alone,
  // each pixel exactly as drawing everything makes it.
  Rect clip = {0, 0, INT_MAX, INT_MAX};

  std::uint32_t At(int x, int y) const { return pixels[y * pitch + x]; }
};

Canvas MakeCanvas(int width, int height);

// Each image pixel is 0xAARRGGBB with straight (not premultiplied) alpha.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
  bool anyTranslucent = false;  // some pixel has 0 < alpha < 255
};

// The blend in force for a draw: mode 0 draws the source, mode 10 its complement; in both the
// source is mixed over the canvas by its alpha × parameter / 255.
struct Blend {
  int mode = 0;
  int parameter = 255;
};

// Every pixel, whatever the clip.
void FillCanvas(Canvas& canvas, std::uint32_t colour);
void FillBox(Canvas& canvas, Blend blend, int x1, int y1, int x2, int y2, std::uint32_t colour);
void FrameBox(Canvas& canvas, Blend blend, int x1, int y1, int x2, int y2, std::uint32_t colour);
void StretchImage(Canvas& canvas, Blend blend, const Image& image, int x1, int y1, int x2, int y2,
                  bool transparent);
// The image resampled to width × height (both above 0) as StretchImage samples it: stretching the
// result over the same box draws the same pixels, reading its rows in place.
Image ResampleImage(const Image& image, int width, int height);
void RotateImage(Canvas& canvas, Blend blend, const Image& image, double cx, double cy,
                 double scale, double angle, bool transparent, bool mirror);
// The pixels RotateImage may touch with the same arguments (before the clip); empty when none.
Rect RotatedArea(const Canvas& canvas, const Image& image, double cx, double cy, double scale,
                 double angle);
// One glyph: `rows` holds 16 rows, the leftmost pixel in bit (width - 1). Its place may lie past
// an int's ends, as the later glyphs of a text that starts near them do.
void DrawGlyph(Canvas& canvas, Blend blend, long long x, long long y, const std::uint16_t* rows,
               int width, std::uint32_t colour);

// The alpha of an image without an alpha channel: its pure black is left out.
inline std::uint32_t KeyBlack(std::uint32_t rgb) {
  rgb &= 0xFFFFFFu;
  return rgb == 0 ? 0u : (0xFF000000u | rgb);
}

}  // namespace kit
