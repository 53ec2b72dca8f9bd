// Paints the game's seventeen images (tiles, lettering, buttons, star, room) as PNG files.
//
// Usage: imagegen OUTDIR [FONTFILE]   writes OUTDIR/img/*.png, the desktop icon at each size,
//                                     OUTDIR/packaging/icons/<size>.png, the web app's icon for
//                                     launchers that cut it to a shape, maskable-512.png there,
//                                     and the Windows program's icon, packaging/icons/quillmoss.ico
//
// Everything here is deterministic: the only "randomness" is a hash of pixel coordinates and a
// fixed seed, so running the tool twice gives byte-identical files. Lettering is unifont scaled
// up by whole numbers with a blocky outline and drop shadow; shapes are anti-aliased by 4x4
// supersampling.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "kit/canvas.h"
#include "kit/font.h"
#include "kit/system.h"

namespace {

constexpr float kPi = 3.14159265f;

// ---- Colours ------------------------------------------------------------------------------

// A colour with straight alpha, every channel in 0..1.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

constexpr Rgba Hex(std::uint32_t rgb, float a = 1.0f) {
  return {static_cast<float>((rgb >> 16) & 255) / 255.0f,
          static_cast<float>((rgb >> 8) & 255) / 255.0f, static_cast<float>(rgb & 255) / 255.0f, a};
}

float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

Rgba Mix(Rgba p, Rgba q, float t) {
  return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t,
          p.a + (q.a - p.a) * t};
}

Rgba WithAlpha(Rgba c, float a) {
  c.a = a;
  return c;
}

// The palette shared by every image.
constexpr Rgba kInk = Hex(0x17130d);  // outlines
constexpr Rgba kShadow = Hex(0x000000, 0.55f);
constexpr Rgba kGap = Hex(0x0f1711);  // the grout between tiles
constexpr Rgba kWhite = Hex(0xffffff);

// A vertical fill for lettering: `top` at the top of the letters, `bottom` at the baseline.
struct Fill {
  Rgba top;
  Rgba bottom;
};

constexpr Fill kGold = {Hex(0xfff6c8), Hex(0xe59a2f)};
constexpr Fill kMoss = {Hex(0xe4f7a8), Hex(0x4f9a3a)};
constexpr Fill kRust = {Hex(0xffd0b8), Hex(0xc8443a)};
constexpr Fill kCream = {Hex(0xfffdf2), Hex(0xf0d79a)};

// ---- Deterministic noise ------------------------------------------------------------------

constexpr std::uint32_t kSeed = 0x0111B055u;  // fixed: the images never change between runs

std::uint32_t Hash(int x, int y, std::uint32_t salt) {
  std::uint32_t h = kSeed ^ (salt * 0x9E3779B9u);
  h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
  h = (h << 13) | (h >> 19);
  h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

// A value in 0..1 fixed for each integer lattice point.
float Lattice(int x, int y, std::uint32_t salt) {
  return static_cast<float>(Hash(x, y, salt) >> 8) / static_cast<float>(1u << 24);
}

float Smooth(float t) {
  return t * t * (3.0f - 2.0f * t);
}

// Smoothly interpolated lattice noise in 0..1 with features about `cell` units across.
float ValueNoise(float x, float y, float cell, std::uint32_t salt) {
  const float fx = x / cell, fy = y / cell;
  const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  const float tx = Smooth(fx - static_cast<float>(ix)), ty = Smooth(fy - static_cast<float>(iy));
  const float top =
      Lattice(ix, iy, salt) + (Lattice(ix + 1, iy, salt) - Lattice(ix, iy, salt)) * tx;
  const float bottom =
      Lattice(ix, iy + 1, salt) + (Lattice(ix + 1, iy + 1, salt) - Lattice(ix, iy + 1, salt)) * tx;
  return top + (bottom - top) * ty;
}

// ---- Pictures -----------------------------------------------------------------------------

// A picture being painted, held premultiplied so that layers compose simply.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgba> px;  // premultiplied

  Picture(int w, int h)
      : width(w), height(h), px(static_cast<std::size_t>(w * h), Rgba{0, 0, 0, 0}) {}

  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

  // Lays `colour` over the pixel, weighted by `coverage`.
  void Blend(int x, int y, Rgba colour, float coverage) {
    if (!Contains(x, y)) return;
    const float a = Clamp01(colour.a * coverage);
    if (a <= 0.0f) return;
    Rgba& d = px[static_cast<std::size_t>(y * width + x)];
    d.r = colour.r * a + d.r * (1 - a);
    d.g = colour.g * a + d.g * (1 - a);
    d.b = colour.b * a + d.b * (1 - a);
    d.a = a + d.a * (1 - a);
  }
};

std::uint32_t ToByte(float v) {
  return static_cast<std::uint32_t>(std::lround(Clamp01(v) * 255.0f));
}

kit::Image ToImage(const Picture& pic) {
  kit::Image image;
  image.width = pic.width;
  image.height = pic.height;
  image.argb.reserve(pic.px.size());
  for (const Rgba& p : pic.px) {
    const std::uint32_t a = ToByte(p.a);
    std::uint32_t r = 0, g = 0, b = 0;
    if (a > 0) {  // back to straight alpha
      r = ToByte(p.r / p.a);
      g = ToByte(p.g / p.a);
      b = ToByte(p.b / p.a);
    }
    if (a > 0 && a < 255) image.anyTranslucent = true;
    image.argb.push_back((a << 24) | (r << 16) | (g << 8) | b);
  }
  return image;
}

// ---- Shapes -------------------------------------------------------------------------------

// A shape as a signed distance: negative inside, positive outside, roughly in pixels.
using Field = std::function<float(float x, float y)>;
// The colour of a shape at a point.
using Shader = std::function<Rgba(float x, float y)>;

Shader Solid(Rgba c) {
  return [c](float, float) { return c; };
}

Shader VerticalGradient(Rgba top, Rgba bottom, float y0, float y1) {
  return [=](float, float y) { return Mix(top, bottom, Clamp01((y - y0) / (y1 - y0))); };
}

// Paints where the field is <= 0; edges are anti-aliased by 4x4 supersampling.
void FillShape(Picture& pic, const Field& field, const Shader& shader) {
  constexpr int kSub = 4;
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      int inside = 0;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          const float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSub;
          const float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSub;
          if (field(px, py) <= 0.0f) ++inside;
        }
      }
      if (inside == 0) continue;
      const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
      pic.Blend(x, y, shader(cx, cy), static_cast<float>(inside) / (kSub * kSub));
    }
  }
}

// Paints every pixel of the picture.
void Flood(Picture& pic, const Shader& shader) {
  FillShape(
      pic, [](float, float) { return -1.0f; }, shader);
}

Field Grow(Field f, float by) {
  return [f, by](float x, float y) { return f(x, y) - by; };
}

Field Shift(Field f, float dx, float dy) {
  return [f, dx, dy](float x, float y) { return f(x - dx, y - dy); };
}

// A rectangle from (x0, y0) to (x1, y1) with corners rounded by `radius`.
Field RoundRect(float x0, float y0, float x1, float y1, float radius) {
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const float hw = (x1 - x0) / 2 - radius, hh = (y1 - y0) / 2 - radius;
  return [=](float x, float y) {
    const float qx = std::abs(x - cx) - hw, qy = std::abs(y - cy) - hh;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
  };
}

struct Point {
  float x, y;
};

float SegmentDistance(Point p, Point a, Point b) {
  const float abx = b.x - a.x, aby = b.y - a.y;
  const float t = Clamp01(((p.x - a.x) * abx + (p.y - a.y) * aby) / (abx * abx + aby * aby));
  return std::hypot(p.x - (a.x + abx * t), p.y - (a.y + aby * t));
}

// A closed polygon, any winding; the inside is decided by the even-odd rule.
Field Polygon(std::vector<Point> points) {
  return [points](float x, float y) {
    float best = 1e9f;
    bool inside = false;
    const std::size_t n = points.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
      const Point a = points[j], b = points[i];
      best = std::min(best, SegmentDistance({x, y}, a, b));
      if ((b.y > y) != (a.y > y) && x < (a.x - b.x) * (y - b.y) / (a.y - b.y) + b.x) {
        inside = !inside;
      }
    }
    return inside ? -best : best;
  };
}

// A thick line with round ends.
Field Stroke(Point a, Point b, float halfWidth) {
  return [=](float x, float y) { return SegmentDistance({x, y}, a, b) - halfWidth; };
}

// The points of a star: `tips` points at `outer` radius, dents at `inner`, first tip straight up.
std::vector<Point> StarPoints(float cx, float cy, int tips, float outer, float inner) {
  std::vector<Point> points;
  for (int i = 0; i < tips * 2; ++i) {
    const float angle = -kPi / 2 + static_cast<float>(i) * kPi / static_cast<float>(tips);
    const float radius = (i % 2 == 0) ? outer : inner;
    points.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
  }
  return points;
}

// A four-pointed twinkle: concave sides meeting at sharp tips.
Field Twinkle(float cx, float cy, float radius) {
  return [=](float x, float y) {
    const float u = std::abs(x - cx) / radius, v = std::abs(y - cy) / radius;
    return (std::sqrt(u) + std::sqrt(v) - 1.0f) * radius * 0.5f;
  };
}

// Shades a raised surface: along a rim `bevel` wide inside the edge, the parts facing up-left
// catch the light and the parts facing down-right fall into shade.
Shader Raised(Field field, Shader body, Rgba light, Rgba shade, float bevel) {
  return [=](float x, float y) {
    const Rgba base = body(x, y);
    const float d = field(x, y);
    if (d < -bevel) return base;
    const float gx = field(x + 0.5f, y) - field(x - 0.5f, y);
    const float gy = field(x, y + 0.5f) - field(x, y - 0.5f);
    const float length = std::hypot(gx, gy);
    if (length < 1e-4f) return base;
    // Snapped to three steps so the rim reads as pixel-art bands rather than a blur.
    const float facing = -(gx + gy) / (length * std::sqrt(2.0f));
    const float step = std::round(facing * 2.0f) / 2.0f;
    return step >= 0 ? Mix(base, light, step) : Mix(base, shade, -step);
  };
}

// ---- Lettering ----------------------------------------------------------------------------

// Text set in font pixels ("cells"): which cells hold ink, and which character each came from.
struct GlyphGrid {
  int width = 0;
  int height = 0;
  std::vector<int> owner;  // index of the character in the text, or -1 for no ink

  bool Ink(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           owner[static_cast<std::size_t>(y * width + x)] >= 0;
  }
};

constexpr int kLinePitch = kit::kGlyphHeight;

struct GlyphInk {
  int left = 0;    // first inked column
  int right = -1;  // last inked column
};

GlyphInk InkColumns(const kit::Glyph& glyph) {
  GlyphInk ink{glyph.width, -1};
  for (int row = 0; row < kit::kGlyphHeight; ++row) {
    for (int col = 0; col < glyph.width; ++col) {
      if (glyph.rows[row] & (1u << (glyph.width - 1 - col))) {
        ink.left = std::min(ink.left, col);
        ink.right = std::max(ink.right, col);
      }
    }
  }
  return ink;
}

const kit::Glyph& GlyphFor(const kit::Font& font, char c) {
  const kit::Glyph* glyph = kit::FindGlyph(font, static_cast<unsigned char>(c));
  if (glyph == nullptr) {
    std::fprintf(stderr, "imagegen: the font has no glyph for '%c'\n", c);
    std::exit(1);
  }
  return *glyph;
}

struct TextSetting {
  bool bold = true;    // every stroke doubled to the right
  int tracking = 1;    // empty columns between letters
  int spaceWidth = 4;  // columns for a space
};

// Width in cells of one line set proportionally (each letter trimmed to its ink).
int LineWidth(const kit::Font& font, const std::string& line, const TextSetting& setting) {
  int width = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (i > 0) width += setting.tracking;
    if (line[i] == ' ') {
      width += setting.spaceWidth;
      continue;
    }
    const GlyphInk ink = InkColumns(GlyphFor(font, line[i]));
    width += ink.right - ink.left + 1 + (setting.bold ? 1 : 0);
  }
  return width;
}

// Sets lines of ASCII text, each line centred, one line every 16 rows.
GlyphGrid SetText(const kit::Font& font, const std::vector<std::string>& lines,
                  const TextSetting& setting) {
  GlyphGrid grid;
  for (const std::string& line : lines)
    grid.width = std::max(grid.width, LineWidth(font, line, setting));
  grid.height = kLinePitch * static_cast<int>(lines.size());
  grid.owner.assign(static_cast<std::size_t>(grid.width * grid.height), -1);
  int index = 0;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const std::string& line = lines[l];
    int x = (grid.width - LineWidth(font, line, setting)) / 2;
    const int top = kLinePitch * static_cast<int>(l);
    for (std::size_t i = 0; i < line.size(); ++i, ++index) {
      if (i > 0) x += setting.tracking;
      if (line[i] == ' ') {
        x += setting.spaceWidth;
        continue;
      }
      const kit::Glyph& glyph = GlyphFor(font, line[i]);
      const GlyphInk ink = InkColumns(glyph);
      for (int row = 0; row < kit::kGlyphHeight; ++row) {
        for (int col = ink.left; col <= ink.right; ++col) {
          if (!(glyph.rows[row] & (1u << (glyph.width - 1 - col)))) continue;
          for (int extra = 0; extra <= (setting.bold ? 1 : 0); ++extra) {
            const int gx = x + col - ink.left + extra;
            grid.owner[static_cast<std::size_t>((top + row) * grid.width + gx)] = index;
          }
        }
      }
      x += ink.right - ink.left + 1 + (setting.bold ? 1 : 0);
    }
  }
  return grid;
}

// The rows of a grid that hold ink.
struct RowSpan {
  int top = 0;
  int bottom = -1;
};

RowSpan InkRows(const GlyphGrid& grid) {
  RowSpan span{grid.height, -1};
  for (int y = 0; y < grid.height; ++y) {
    for (int x = 0; x < grid.width; ++x) {
      if (grid.Ink(x, y)) {
        span.top = std::min(span.top, y);
        span.bottom = std::max(span.bottom, y);
      }
    }
  }
  return span;
}

// How lettering is drawn: cell size, colours, outline and shadow, all in output pixels.
struct Lettering {
  int cellWidth = 6;
  int cellHeight = 6;
  int outline = 4;
  int shadowX = 0;
  int shadowY = 5;
  bool solidCounters = false;  // fill the holes of letters (o, e, ...) with outline ink
  std::function<Fill(int character)> fill = [](int) { return kGold; };
};

// The big words of the logo and the result screens.
Lettering BannerStyle(int cellHeight, std::function<Fill(int character)> fill) {
  Lettering style;
  style.cellWidth = 9;
  style.cellHeight = cellHeight;
  style.outline = 5;
  style.shadowX = 3;
  style.shadowY = 7;
  style.fill = std::move(fill);
  return style;
}

// The small words of the difficulty labels.
Lettering LabelStyle(Fill fill) {
  Lettering style;
  style.cellWidth = 3;
  style.cellHeight = 4;
  style.outline = 2;
  style.shadowX = 1;
  style.shadowY = 2;
  style.fill = [fill](int) { return fill; };
  return style;
}

// A bitmap of output pixels.
struct Mask {
  int width = 0;
  int height = 0;
  std::vector<char> on;

  Mask(int w, int h) : width(w), height(h), on(static_cast<std::size_t>(w * h), 0) {}
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           on[static_cast<std::size_t>(y * width + x)];
  }
  void Set(int x, int y) { on[static_cast<std::size_t>(y * width + x)] = 1; }
};

// Grows a mask by `r` pixels in every direction, square-cornered to keep the blocky look.
Mask Dilate(const Mask& m, int r) {
  Mask across(m.width, m.height), out(m.width, m.height);
  for (int y = 0; y < m.height; ++y) {
    for (int x = 0; x < m.width; ++x) {
      for (int dx = -r; dx <= r; ++dx) {
        if (m.At(x + dx, y)) {
          across.Set(x, y);
          break;
        }
      }
    }
  }
  for (int y = 0; y < m.height; ++y) {
    for (int x = 0; x < m.width; ++x) {
      for (int dy = -r; dy <= r; ++dy) {
        if (across.At(x, y + dy)) {
          out.Set(x, y);
          break;
        }
      }
    }
  }
  return out;
}

// Adds to a mask every pixel it encloses, i.e. that cannot be reached from the picture's border.
Mask FillHoles(const Mask& m) {
  Mask outside(m.width, m.height);
  std::vector<std::pair<int, int>> todo;
  const auto visit = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= m.width || y >= m.height || m.At(x, y) || outside.At(x, y)) return;
    outside.Set(x, y);
    todo.emplace_back(x, y);
  };
  for (int x = 0; x < m.width; ++x) {
    visit(x, 0);
    visit(x, m.height - 1);
  }
  for (int y = 0; y < m.height; ++y) {
    visit(0, y);
    visit(m.width - 1, y);
  }
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    visit(x + 1, y);
    visit(x - 1, y);
    visit(x, y + 1);
    visit(x, y - 1);
  }
  Mask filled(m.width, m.height);
  for (int y = 0; y < m.height; ++y) {
    for (int x = 0; x < m.width; ++x) {
      if (!outside.At(x, y)) filled.Set(x, y);
    }
  }
  return filled;
}

// Stops the tool when lettering would not fit its picture: a clipped word is a bug here.
void CheckFits(const Picture& pic, const GlyphGrid& grid, const Lettering& style, int originX,
               int originY) {
  const RowSpan ink = InkRows(grid);
  const int left = originX - style.outline + std::min(0, style.shadowX);
  const int right =
      originX + grid.width * style.cellWidth + style.outline + std::max(0, style.shadowX);
  const int top = originY + ink.top * style.cellHeight - style.outline + std::min(0, style.shadowY);
  const int bottom =
      originY + (ink.bottom + 1) * style.cellHeight + style.outline + std::max(0, style.shadowY);
  if (left < 0 || top < 0 || right > pic.width || bottom > pic.height) {
    std::fprintf(stderr, "imagegen: lettering spans %d..%d x %d..%d, past a %dx%d picture\n", left,
                 right, top, bottom, pic.width, pic.height);
    std::exit(1);
  }
}

// The fill colour of one pixel of a letter: the letter's gradient by cell row within its line,
// stepped per cell, with a light lip along the top edge of every stroke.
Rgba LetterColour(const GlyphGrid& grid, const Lettering& style, int cx, int cy, int subY) {
  const Fill fill = style.fill(grid.owner[static_cast<std::size_t>(cy * grid.width + cx)]);
  const int row = cy % kLinePitch;
  const float t = Clamp01(static_cast<float>(row - 3) / 10.0f);
  Rgba colour = Mix(fill.top, fill.bottom, t);
  const int lip = std::max(1, style.cellHeight / 3);
  if (!grid.Ink(cx, cy - 1) && subY < lip) colour = Mix(colour, kWhite, 0.55f);
  if (!grid.Ink(cx, cy + 1) && subY >= style.cellHeight - lip) colour = Mix(colour, kInk, 0.18f);
  return colour;
}

// Draws a grid so that its columns are centred on `centreX` and the rows `rows` on `centreY`.
void DrawLettering(Picture& pic, const GlyphGrid& grid, const Lettering& style, RowSpan rows,
                   float centreX, float centreY) {
  const int textW = grid.width * style.cellWidth;
  const int spanTop = rows.top * style.cellHeight;
  const int spanH = (rows.bottom - rows.top + 1) * style.cellHeight;
  const int originX = static_cast<int>(std::lround(centreX - static_cast<float>(textW) / 2));
  const int originY =
      static_cast<int>(std::lround(centreY - static_cast<float>(spanH) / 2)) - spanTop;
  CheckFits(pic, grid, style, originX, originY);

  Mask letters(pic.width, pic.height);
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      const int lx = x - originX, ly = y - originY;
      if (lx < 0 || ly < 0) continue;
      if (grid.Ink(lx / style.cellWidth, ly / style.cellHeight)) letters.Set(x, y);
    }
  }
  Mask outlined = Dilate(letters, style.outline);
  if (style.solidCounters) outlined = FillHoles(outlined);
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      if (outlined.At(x - style.shadowX, y - style.shadowY)) pic.Blend(x, y, kShadow, 1);
    }
  }
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      if (outlined.At(x, y)) pic.Blend(x, y, kInk, 1);
      if (!letters.At(x, y)) continue;
      const int lx = x - originX, ly = y - originY;
      pic.Blend(x, y,
                LetterColour(grid, style, lx / style.cellWidth, ly / style.cellHeight,
                             ly % style.cellHeight),
                1);
    }
  }
}

// Lettering of a single piece of text centred in the picture by its ink.
void DrawWords(Picture& pic, const kit::Font& font, const std::vector<std::string>& lines,
               const TextSetting& setting, const Lettering& style, float centreX, float centreY) {
  const GlyphGrid grid = SetText(font, lines, setting);
  DrawLettering(pic, grid, style, InkRows(grid), centreX, centreY);
}

// ---- Tiles --------------------------------------------------------------------------------

constexpr int kTile = 180;
constexpr float kTileInset = 5.0f;
constexpr float kTileRadius = 20.0f;

Field TileBody() {
  return RoundRect(kTileInset, kTileInset, kTile - kTileInset, kTile - kTileInset, kTileRadius);
}

// The back face: deep moss in chunky 4-pixel blocks, dark overall.
Picture TileBack() {
  Picture pic(kTile, kTile);
  Flood(pic, Solid(kGap));
  const Rgba greens[] = {Hex(0x183019), Hex(0x1f3d22), Hex(0x28502b), Hex(0x336434)};
  const Rgba sprout = Hex(0x6a9e48);
  const Shader moss = [&](float x, float y) {
    const int bx = static_cast<int>(x) / 4, by = static_cast<int>(y) / 4;
    const float fx = static_cast<float>(bx), fy = static_cast<float>(by);
    float n = 0.6f * ValueNoise(fx, fy, 6.0f, 1) + 0.3f * ValueNoise(fx, fy, 2.5f, 2) +
              0.1f * Lattice(bx, by, 3);
    // A soft dome: the middle of the tile is a touch lighter than its edges.
    const float dx = x / kTile - 0.5f, dy = y / kTile - 0.5f;
    n += 0.18f - 0.9f * (dx * dx + dy * dy);
    if (n > 0.62f && Lattice(bx, by, 4) > 0.86f) return sprout;
    const int level = std::clamp(static_cast<int>(n * 4.0f - 0.4f), 0, 3);
    return greens[level];
  };
  const Field body = TileBody();
  FillShape(pic, body, Raised(body, moss, Hex(0x4f7f46), Hex(0x0c170d), 7.0f));
  return pic;
}

// A quill feather lying on the diagonal, nib at the lower left, drawn into the front face.
void DrawQuill(Picture& pic) {
  const Point centre{92.0f, 88.0f};
  const Point along{0.7071f, -0.7071f};  // towards the tip, up and to the right
  const Point across{0.7071f, 0.7071f};
  const float base = -34.0f, tip = 66.0f, widest = 25.0f;

  // Feather coordinates: u along the shaft, v across it.
  const auto toU = [=](float x, float y) {
    return (x - centre.x) * along.x + (y - centre.y) * along.y;
  };
  const auto toV = [=](float x, float y) {
    return (x - centre.x) * across.x + (y - centre.y) * across.y;
  };
  const auto halfWidth = [=](float u, float v) {
    const float s = Clamp01((u - base) / (tip - base));
    const float side = v < 0 ? 0.82f : 1.0f;  // one vane narrower than the other
    return widest * side * std::pow(std::sin(kPi * std::pow(s, 0.8f)), 0.75f);
  };
  // The vane with a few barbs split apart, as a ruffled feather does.
  const Field vane = [=](float x, float y) {
    const float u = toU(x, y), v = toV(x, y);
    if (u < base || u > tip) return 10.0f;
    const float edge = std::abs(v) - halfWidth(u, v);
    const float cuts[] = {v > 0 ? 2.0f : 22.0f, v > 0 ? 30.0f : -8.0f};
    for (float cut : cuts) {
      const float slit = std::abs(u - cut - 0.75f * std::abs(v));
      const float open = 1.2f + 0.14f * std::abs(v);
      if (std::abs(v) > 7.0f && slit < open) return std::max(edge, open - slit);
    }
    return edge;
  };
  const Point at = {centre.x + along.x * base, centre.y + along.y * base};
  const Point nib = {centre.x + along.x * (base - 30.0f), centre.y + along.y * (base - 30.0f)};
  const Point end = {centre.x + along.x * (tip - 6.0f), centre.y + along.y * (tip - 6.0f)};

  const Rgba brown = Hex(0x4a2e12);
  FillShape(pic, Grow(vane, 3.0f), Solid(brown));
  const Shader vaneShade = [=](float x, float y) {
    const float v = toV(x, y);
    const Rgba lit = Hex(0xf1bf5a), dim = Hex(0xc98a2c);
    return v < 0 ? lit : Mix(dim, Hex(0xa86c20), Clamp01(v / widest));
  };
  FillShape(pic, vane, vaneShade);
  FillShape(pic, Stroke(nib, end, 3.2f), Solid(brown));
  FillShape(pic, Stroke(at, end, 1.3f), Solid(Hex(0xfff2c8)));
  // The nib, cut to a point.
  const Point n0 = {nib.x + across.x * 4.5f - along.x * 1.0f,
                    nib.y + across.y * 4.5f - along.y * 1.0f};
  const Point n1 = {nib.x - across.x * 4.5f - along.x * 1.0f,
                    nib.y - across.y * 4.5f - along.y * 1.0f};
  const Point point = {nib.x - along.x * 12.0f, nib.y - along.y * 12.0f};
  FillShape(pic, Polygon({n0, n1, point}), Solid(brown));
}

// The front face: warm cream parchment in the same chunky blocks, with the quill on it.
Picture TileFront() {
  Picture pic(kTile, kTile);
  Flood(pic, Solid(kGap));
  const Shader parchment = [](float x, float y) {
    const int bx = static_cast<int>(x) / 4, by = static_cast<int>(y) / 4;
    const float n = ValueNoise(static_cast<float>(bx), static_cast<float>(by), 5.0f, 11);
    const float warm = Clamp01((x + y) / (2.0f * kTile));
    Rgba c = Mix(Hex(0xfff5d6), Hex(0xf2d9a0), warm);
    if (n > 0.68f) c = Mix(c, Hex(0xe8c784), 0.45f);
    return c;
  };
  const Field body = TileBody();
  FillShape(pic, body, Raised(body, parchment, Hex(0xffffff), Hex(0xb88a44), 7.0f));
  DrawQuill(pic);
  return pic;
}

// ---- Lettering images ----------------------------------------------------------------------

Picture Logo(const kit::Font& font) {
  Picture pic(680, 180);
  // Quill | moss
  Lettering style = BannerStyle(9, [](int character) { return character < 5 ? kGold : kMoss; });
  style.solidCounters = true;  // it lies over the moving colour bars of the title
  DrawWords(pic, font, {"Quillmoss"}, TextSetting{}, style, 340, 88);
  return pic;
}

// One of the three difficulty words, each in its own colour; all three share one cell size.
Picture DifficultyLabel(const kit::Font& font, const std::string& word, Fill fill) {
  Picture pic(180, 64);
  DrawWords(pic, font, {word}, TextSetting{}, LabelStyle(fill), 90, 31);
  return pic;
}

void Sparkle(Picture& pic, float x, float y, float radius, Rgba colour) {
  FillShape(pic, Grow(Twinkle(x, y, radius), 1.5f), Solid(WithAlpha(kInk, 0.8f)));
  FillShape(pic, Twinkle(x, y, radius), Solid(colour));
}

Picture Clear(const kit::Font& font) {
  Picture pic(560, 200);
  DrawWords(pic, font, {"CLEAR!"}, TextSetting{}, BannerStyle(10, [](int) { return kGold; }), 280,
            100);
  Sparkle(pic, 30, 40, 20, Hex(0xfff6c8));
  Sparkle(pic, 530, 150, 24, Hex(0xfff6c8));
  Sparkle(pic, 520, 36, 11, Hex(0xd8f0a0));
  Sparkle(pic, 44, 166, 10, Hex(0xd8f0a0));
  return pic;
}

Picture Failed(const kit::Font& font) {
  Picture pic(520, 180);
  DrawWords(pic, font, {"failed"}, TextSetting{}, BannerStyle(9, [](int) { return kRust; }), 260,
            90);
  return pic;
}

Picture ThankYou(const kit::Font& font) {
  Picture pic(700, 260);
  Lettering style;
  style.cellWidth = 7;
  style.cellHeight = 7;
  style.outline = 4;
  style.shadowX = 2;
  style.shadowY = 6;
  style.fill = [](int character) { return character < 9 ? kGold : kMoss; };
  DrawWords(pic, font, {"thank you", "for playing"}, TextSetting{}, style, 350, 128);
  return pic;
}

Picture Present(const kit::Font& font) {
  Picture pic(360, 60);
  Lettering style;
  style.cellWidth = 2;
  style.cellHeight = 2;
  style.outline = 2;
  style.shadowX = 0;
  style.shadowY = 2;
  style.fill = [](int character) { return (character >= 2 && character < 11) ? kGold : kCream; };
  DrawWords(pic, font, {"a Quillmoss production"}, TextSetting{}, style, 180, 30);
  return pic;
}

Picture Training(const kit::Font& font) {
  Picture pic(200, 64);
  DrawWords(pic, font, {"training"}, TextSetting{}, LabelStyle(kMoss), 100, 31);
  return pic;
}

// ---- Buttons ------------------------------------------------------------------------------

struct PlateColours {
  Rgba top;
  Rgba bottom;
  Rgba light;
  Rgba shade;
};

constexpr PlateColours kMossPlate = {Hex(0x6aa747), Hex(0x2f6a2c), Hex(0xb9e487), Hex(0x1b3a18)};
constexpr PlateColours kAmberPlate = {Hex(0xe0a445), Hex(0x9a5a1e), Hex(0xffe2a0), Hex(0x52300c)};

// A rounded, raised plate with a dark rim and a shadow under it.
void DrawPlate(Picture& pic, float x0, float y0, float x1, float y1, float radius,
               const PlateColours& colours) {
  const Field plate = RoundRect(x0, y0, x1, y1, radius);
  FillShape(pic, Shift(Grow(plate, 4.0f), 0, 7.0f), Solid(kShadow));
  FillShape(pic, Grow(plate, 4.0f), Solid(kInk));
  const Shader body = VerticalGradient(colours.top, colours.bottom, y0, y1);
  FillShape(pic, plate, Raised(plate, body, colours.light, colours.shade, 6.0f));
  // A soft gloss over the upper half.
  const Field gloss = RoundRect(x0 + 14, y0 + 12, x1 - 14, (y0 + y1) / 2, radius * 0.6f);
  FillShape(pic, gloss, Solid(WithAlpha(kWhite, 0.12f)));
}

// A button with a word on it; `cellWidth` x `cellHeight` sizes the letters.
Picture Button(const kit::Font& font, int width, int height, const std::string& word,
               const PlateColours& colours, int cellWidth, int cellHeight,
               const std::vector<std::string>& companions) {
  Picture pic(width, height);
  const float margin = 8.0f;
  DrawPlate(pic, margin, margin, static_cast<float>(width) - margin,
            static_cast<float>(height) - margin - 6.0f, std::min(width, height) * 0.22f, colours);
  Lettering style;
  style.cellWidth = cellWidth;
  style.cellHeight = cellHeight;
  style.outline = 4;
  style.shadowX = 0;
  style.shadowY = 4;
  style.fill = [](int) { return kCream; };
  // Words on buttons shown together share one baseline: centre on the rows all of them use.
  RowSpan rows = InkRows(SetText(font, {word}, TextSetting{}));
  for (const std::string& other : companions) {
    const RowSpan span = InkRows(SetText(font, {other}, TextSetting{}));
    rows.top = std::min(rows.top, span.top);
    rows.bottom = std::max(rows.bottom, span.bottom);
  }
  DrawLettering(pic, SetText(font, {word}, TextSetting{}), style, rows,
                static_cast<float>(width) / 2, (static_cast<float>(height) - 6.0f) / 2);
  return pic;
}

// ---- Star and room ------------------------------------------------------------------------

Picture Star() {
  Picture pic(80, 80);
  const float cx = 40, cy = 42;
  const Field star = Polygon(StarPoints(cx, cy, 5, 33, 14.5f));
  FillShape(pic, Shift(Grow(star, 3.5f), 1.5f, 3.0f), Solid(kShadow));
  FillShape(pic, Grow(star, 3.5f), Solid(kInk));
  // Each point is folded along its ridge: the left half lit, the right half in shade.
  const Shader facets = [=](float x, float y) {
    float angle = std::atan2(y - cy, x - cx) + kPi / 2;  // 0 at the top tip, clockwise
    angle = std::fmod(angle + 4 * kPi, 2 * kPi / 5);
    const bool lit = angle > kPi / 5;
    const float fromCentre = std::hypot(x - cx, y - cy) / 33.0f;
    const Rgba base = lit ? Hex(0xffe27a) : Hex(0xe8a22a);
    return Mix(base, lit ? Hex(0xfff7d0) : Hex(0xc9801c), Clamp01(0.8f - fromCentre) * 0.6f);
  };
  FillShape(pic, star, facets);
  FillShape(pic, Twinkle(31, 30, 7), Solid(WithAlpha(kWhite, 0.9f)));
  return pic;
}

// The room behind the board: a quiet dark green wall with a faint diamond pattern, a wooden
// frame around the place where the board lies (30..570), and felt inside it.
Picture Room() {
  constexpr int kSize = 600;
  Picture pic(kSize, kSize);
  const Shader wall = [](float x, float y) {
    const int bx = static_cast<int>(x) / 6, by = static_cast<int>(y) / 6;
    const float dx = x / kSize - 0.5f, dy = y / kSize - 0.5f;
    const float vignette = Clamp01(1.0f - 1.6f * (dx * dx + dy * dy));
    Rgba c = Mix(Hex(0x0c1410), Hex(0x1d3325), vignette);
    // Diamonds of slightly lighter wall, one every 40 pixels, offset on alternate rows.
    const int row = static_cast<int>(y) / 40;
    const float px = std::fmod(x + (row % 2) * 20.0f, 40.0f) - 20.0f;
    const float py = std::fmod(y, 40.0f) - 20.0f;
    if (std::abs(px) + std::abs(py) < 6.0f) c = Mix(c, Hex(0x35573c), 0.5f);
    if (Lattice(bx, by, 21) > 0.93f) c = Mix(c, Hex(0x000000), 0.25f);
    return c;
  };
  Flood(pic, wall);

  const Field frame = RoundRect(12, 12, kSize - 12, kSize - 12, 10);
  FillShape(pic, Shift(Grow(frame, 2), 0, 5), Solid(kShadow));
  FillShape(pic, Grow(frame, 2), Solid(kInk));
  const Shader wood = [](float x, float y) {
    const float grain =
        ValueNoise(x * 0.15f, y * 0.15f, 1.6f, 31) + 0.5f * ValueNoise(x + y, x - y, 40.0f, 32);
    const Rgba c = Mix(Hex(0x6b4220), Hex(0x8c5a2c), Clamp01(grain - 0.4f));
    return std::fmod(grain * 7.0f, 1.0f) < 0.15f ? Mix(c, Hex(0x4a2c14), 0.5f) : c;
  };
  FillShape(pic, frame, Raised(frame, wood, Hex(0xd9a35c), Hex(0x2e1a0a), 5));
  // A gold fillet just outside the board, then the felt the tiles rest on.
  FillShape(pic, RoundRect(25, 25, kSize - 25, kSize - 25, 4), Solid(Hex(0xe6b85a)));
  FillShape(pic, RoundRect(28, 28, kSize - 28, kSize - 28, 2), Solid(kInk));
  const Shader felt = [](float x, float y) {
    const int bx = static_cast<int>(x) / 6, by = static_cast<int>(y) / 6;
    const float n = ValueNoise(static_cast<float>(bx), static_cast<float>(by), 4.0f, 41);
    return n > 0.6f ? Hex(0x1a2e20) : Hex(0x142419);
  };
  FillShape(pic, RoundRect(30, 30, kSize - 30, kSize - 30, 0), felt);
  return pic;
}

// ---- Desktop icon ---------------------------------------------------------------------------

// `src` shrunk to `width` x `height`, each new pixel the average of the area it covers.
Picture Shrink(const Picture& src, int width, int height) {
  Picture out(width, height);
  const float sx = static_cast<float>(src.width) / static_cast<float>(width);
  const float sy = static_cast<float>(src.height) / static_cast<float>(height);
  for (int y = 0; y < height; ++y) {
    const float y0 = static_cast<float>(y) * sy, y1 = y0 + sy;
    for (int x = 0; x < width; ++x) {
      const float x0 = static_cast<float>(x) * sx, x1 = x0 + sx;
      Rgba sum{0, 0, 0, 0};
      for (int v = static_cast<int>(y0); v < src.height && static_cast<float>(v) < y1; ++v) {
        const float wy =
            std::min(y1, static_cast<float>(v + 1)) - std::max(y0, static_cast<float>(v));
        for (int u = static_cast<int>(x0); u < src.width && static_cast<float>(u) < x1; ++u) {
          const float w =
              wy * (std::min(x1, static_cast<float>(u + 1)) - std::max(x0, static_cast<float>(u)));
          const Rgba& p = src.px[static_cast<std::size_t>(v * src.width + u)];
          sum = {sum.r + p.r * w, sum.g + p.g * w, sum.b + p.b * w, sum.a + p.a * w};
        }
      }
      const float area = sx * sy;
      out.px[static_cast<std::size_t>(y * width + x)] = {sum.r / area, sum.g / area, sum.b / area,
                                                         sum.a / area};
    }
  }
  return out;
}

// Lays a picture over another with its top-left corner at (left, top).
void Paste(Picture& pic, const Picture& piece, int left, int top) {
  for (int y = 0; y < piece.height; ++y) {
    for (int x = 0; x < piece.width; ++x) {
      const Rgba& p = piece.px[static_cast<std::size_t>(y * piece.width + x)];
      if (p.a <= 0.0f) continue;
      pic.Blend(left + x, top + y, {p.r / p.a, p.g / p.a, p.b / p.a, 1.0f}, p.a);
    }
  }
}

// The icon at full size: the game's board in its wooden frame, two tiles up and two down,
// one of them caught in the middle of its flip, narrowed as the game draws it.
constexpr int kIconTiles = 2;
constexpr int kIconBorder = 36;
constexpr int kIconSize = kIconTiles * kTile + 2 * kIconBorder;

Picture IconPicture() {
  Picture pic(kIconSize, kIconSize);
  const float far = static_cast<float>(kIconSize);
  const Field frame = RoundRect(6, 4, far - 6, far - 12, 34);
  FillShape(pic, Shift(Grow(frame, 2), 0, 6), Solid(kShadow));
  FillShape(pic, Grow(frame, 2), Solid(kInk));
  const Shader wood = [](float x, float y) {
    const float grain = ValueNoise(x * 0.15f, y * 0.15f, 1.6f, 31);
    return Mix(Hex(0x6b4220), Hex(0x8c5a2c), Clamp01(grain - 0.2f));
  };
  FillShape(pic, frame, Raised(frame, wood, Hex(0xd9a35c), Hex(0x2e1a0a), 7));
  const float inner = static_cast<float>(kIconBorder);
  FillShape(pic, RoundRect(inner - 8, inner - 10, far - inner + 8, far - inner - 2, 6),
            Solid(Hex(0xe6b85a)));
  FillShape(pic, RoundRect(inner - 4, inner - 6, far - inner + 4, far - inner + 2, 4), Solid(kGap));

  const Picture front = TileFront();
  const Picture back = TileBack();
  const Picture turning = Shrink(back, kTile * 2 / 5, kTile);
  const int top = kIconBorder - 4;
  Paste(pic, front, kIconBorder, top);
  Paste(pic, turning, kIconBorder + kTile + (kTile - turning.width) / 2, top);
  Paste(pic, back, kIconBorder, top + kTile);
  Paste(pic, front, kIconBorder + kTile, top + kTile);
  return pic;
}

// The sizes of the icon the desktop and the web page take. The largest, for a splash screen or an
// app store, is the icon enlarged a little: each of its pixels the average of the less than one
// pixel of the icon it covers, as Shrink makes it.
constexpr int kIconSizes[] = {48, 64, 128, 192, 256, 512};

// The icon for a launcher that cuts every app's icon to a shape of its own (a circle, a rounded
// square, a drop): the board on the page's dark ground, filling the circle four fifths of the
// icon across in the middle, which every such shape keeps, and never going past it.
constexpr int kMaskableSize = 512;
constexpr Rgba kPageGround = Hex(0x0e100d);

Picture MaskableIcon(const Picture& icon) {
  // How far from the icon's middle its paint reaches, to the far corner of its farthest pixel.
  const float middle = static_cast<float>(icon.width) / 2.0f;
  float reach = 0.0f;
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) {
      if (icon.px[static_cast<std::size_t>(y * icon.width + x)].a <= 0.0f) continue;
      const float dx = std::max(std::abs(static_cast<float>(x) - middle),
                                std::abs(static_cast<float>(x + 1) - middle));
      const float dy = std::max(std::abs(static_cast<float>(y) - middle),
                                std::abs(static_cast<float>(y + 1) - middle));
      reach = std::max(reach, std::sqrt(dx * dx + dy * dy));
    }
  }
  // Shrunk, a pixel the board touches at all is painted: a pixel's diagonal to spare. The side is
  // even, as the icon's, so that the two middles meet.
  const float safe = 0.4f * static_cast<float>(kMaskableSize) - std::sqrt(2.0f);
  const int side =
      static_cast<int>(std::floor(static_cast<float>(icon.width) * safe / reach / 2.0f)) * 2;
  Picture pic(kMaskableSize, kMaskableSize);
  Flood(pic, Solid(kPageGround));
  const int at = (kMaskableSize - side) / 2;
  Paste(pic, Shrink(icon, side, side), at, at);
  return pic;
}

// ---- Output -------------------------------------------------------------------------------

bool Write(const std::filesystem::path& dir, const std::string& name, const Picture& pic) {
  const std::filesystem::path path = dir / name;
  if (!kit::WriteImagePng(path.string().c_str(), ToImage(pic))) {
    std::fprintf(stderr, "imagegen: cannot write %s\n", path.string().c_str());
    return false;
  }
  std::printf("%s  %dx%d\n", path.string().c_str(), pic.width, pic.height);
  return true;
}

// ---- Windows icon -------------------------------------------------------------------------

// The sizes Windows asks a program's icon for: 16 to 48 for title bars, task bars and lists at
// 100 to 200 %, 64 and 128 for Explorer's larger views (all as 32-bit bitmaps, which every
// Windows reads), 256 for its largest (as a PNG, which Windows Vista and later read there).
constexpr int kIcoBitmapSizes[] = {16, 20, 24, 32, 40, 48, 64, 128};
constexpr int kIcoPngSize = 256;

void PutLittleEndian(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// One icon image as an .ico keeps it: a bitmap header of twice the height, the colour rows
// bottom-up as blue, green, red, alpha, then the mask rows (1 where the pixel is transparent,
// for what cannot read alpha), each mask row padded to 32 bits.
std::vector<unsigned char> IcoBitmap(const kit::Image& image) {
  const int maskRowBytes = (image.width + 31) / 32 * 4;
  std::vector<unsigned char> out;
  PutLittleEndian(out, 40, 4);  // the size of BITMAPINFOHEADER
  PutLittleEndian(out, static_cast<std::uint32_t>(image.width), 4);
  PutLittleEndian(out, static_cast<std::uint32_t>(2 * image.height), 4);
  PutLittleEndian(out, 1, 2);   // planes
  PutLittleEndian(out, 32, 2);  // bits per pixel
  PutLittleEndian(out, 0, 4);   // BI_RGB
  PutLittleEndian(
      out, static_cast<std::uint32_t>(image.width * image.height * 4 + maskRowBytes * image.height),
      4);
  for (int i = 0; i < 4; ++i) PutLittleEndian(out, 0, 4);  // resolution and palette: none
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      PutLittleEndian(out, image.argb[static_cast<std::size_t>(y * image.width + x)], 4);
    }
  }
  for (int y = image.height - 1; y >= 0; --y) {
    std::vector<unsigned char> row(static_cast<std::size_t>(maskRowBytes), 0);
    for (int x = 0; x < image.width; ++x) {
      if ((image.argb[static_cast<std::size_t>(y * image.width + x)] >> 24) == 0) {
        row[static_cast<std::size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// The .ico file: its header, one directory entry per image, then the images in that order.
bool WriteIco(const std::filesystem::path& path,
              const std::vector<std::pair<int, std::vector<unsigned char>>>& images) {
  constexpr std::uint32_t kHeaderBytes = 6;
  constexpr std::uint32_t kEntryBytes = 16;
  std::vector<unsigned char> out;
  PutLittleEndian(out, 0, 2);  // reserved
  PutLittleEndian(out, 1, 2);  // an icon, not a cursor
  PutLittleEndian(out, static_cast<std::uint32_t>(images.size()), 2);
  std::uint32_t offset = kHeaderBytes + kEntryBytes * static_cast<std::uint32_t>(images.size());
  for (const auto& [size, bytes] : images) {
    const std::uint32_t side = size >= 256 ? 0 : static_cast<std::uint32_t>(size);  // 0 is 256
    PutLittleEndian(out, side, 1);
    PutLittleEndian(out, side, 1);
    PutLittleEndian(out, 0, 1);  // no palette
    PutLittleEndian(out, 0, 1);  // reserved
    PutLittleEndian(out, 1, 2);  // planes
    PutLittleEndian(out, 32, 2);
    PutLittleEndian(out, static_cast<std::uint32_t>(bytes.size()), 4);
    PutLittleEndian(out, offset, 4);
    offset += static_cast<std::uint32_t>(bytes.size());
  }
  for (const auto& image : images) out.insert(out.end(), image.second.begin(), image.second.end());
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "imagegen: cannot write %s\n", path.string().c_str());
    return false;
  }
  std::printf("%s  %zu images\n", path.string().c_str(), images.size());
  return true;
}

// The icon at every size Windows asks for; the largest is the PNG written at that size.
bool WriteWindowsIcon(const std::filesystem::path& icons, const Picture& icon) {
  std::vector<std::pair<int, std::vector<unsigned char>>> images;
  for (int size : kIcoBitmapSizes) {
    images.emplace_back(size, IcoBitmap(ToImage(Shrink(icon, size, size))));
  }
  std::ifstream png(icons / (std::to_string(kIcoPngSize) + ".png"), std::ios::binary);
  std::vector<unsigned char> pngBytes((std::istreambuf_iterator<char>(png)),
                                      std::istreambuf_iterator<char>());
  if (!png || pngBytes.empty()) {
    std::fprintf(stderr, "imagegen: cannot read back the %d-pixel icon\n", kIcoPngSize);
    return false;
  }
  images.emplace_back(kIcoPngSize, std::move(pngBytes));
  return WriteIco(icons / "quillmoss.ico", images);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: imagegen OUTDIR [FONTFILE]\n");
    return 2;
  }
  const char* fontPath = argc == 3 ? argv[2] : "/usr/share/unifont/unifont_jp.hex";
  kit::Font font;
  if (!kit::LoadFont(fontPath, font)) {
    std::fprintf(stderr, "imagegen: cannot read the font %s\n", fontPath);
    return 1;
  }
  const std::filesystem::path dir = std::filesystem::path(argv[1]) / "img";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::fprintf(stderr, "imagegen: cannot create %s\n", dir.string().c_str());
    return 1;
  }

  const std::vector<std::string> menu = {"continue", "new story"};
  const std::vector<std::string> result = {"retry", "title"};
  bool ok = true;
  ok &= Write(dir, "ura.png", TileBack());
  ok &= Write(dir, "omote.png", TileFront());
  ok &= Write(dir, "quillmoss2.png", Logo(font));
  ok &= Write(dir, "easy.png", DifficultyLabel(font, "easy", kMoss));
  ok &= Write(dir, "normal.png", DifficultyLabel(font, "normal", kGold));
  ok &= Write(dir, "hard.png", DifficultyLabel(font, "hard", kRust));
  ok &= Write(dir, "clear.png", Clear(font));
  ok &= Write(dir, "failed.png", Failed(font));
  ok &= Write(dir, "retry.png", Button(font, 280, 200, "retry", kMossPlate, 5, 7, result));
  ok &= Write(dir, "title.png", Button(font, 280, 200, "title", kAmberPlate, 5, 7, result));
  ok &= Write(dir, "\u4fee\u7df4.png", Training(font));  // "training", named in UTF-8
  ok &= Write(dir, "thank.png", ThankYou(font));
  ok &= Write(dir, "present.png", Present(font));
  ok &= Write(dir, "heya.png", Room());
  ok &= Write(dir, "continue.png", Button(font, 480, 180, "continue", kMossPlate, 5, 6, menu));
  ok &= Write(dir, "newstory.png", Button(font, 480, 180, "new story", kAmberPlate, 5, 6, menu));
  ok &= Write(dir, "hosi.png", Star());

  const std::filesystem::path icons = std::filesystem::path(argv[1]) / "packaging" / "icons";
  std::filesystem::create_directories(icons, error);
  const Picture icon = IconPicture();
  for (int size : kIconSizes) {
    ok &= Write(icons, std::to_string(size) + ".png", Shrink(icon, size, size));
  }
  ok &= Write(icons, "maskable-" + std::to_string(kMaskableSize) + ".png", MaskableIcon(icon));
  if (ok) ok = WriteWindowsIcon(icons, icon);
  return ok ? 0 : 1;
}
