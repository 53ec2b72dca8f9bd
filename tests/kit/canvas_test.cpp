// Tests of the draw primitives over the software canvas: exact edges, clipping, sampling and
// blending, each checked on every pixel of a small canvas.
#include "kit/canvas.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <numbers>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "kit/system.h"
#include "support.h"

namespace {

using kittest::Hex;
using kittest::PrintTo;
using kittest::TempDir;

namespace fs = std::filesystem;

using Pixel = std::uint32_t;
// Rows of letters: '.' is the untouched background, every letter its own opaque colour.
using Picture = std::vector<std::string>;

// Its three channels differ, so a swapped channel shows up, and it can't equal a Letter colour,
// whose red is 0xC0.
constexpr Pixel kBackground = 0x123456;
constexpr double kPi = std::numbers::pi;
// A blend is a mode and a parameter. Mode 0 draws the colour and mode 10 its complement, and 255
// is full strength.
constexpr kit::Blend kNormal{0, 255};
constexpr kit::Blend kComplement{10, 255};

// Puts the character code in the green byte between a fixed red and blue: 'A', 0x41, becomes
// 0xC04111. Describe relies on this layout to turn a pixel back into its letter.
Pixel Letter(char c) {
  return 0xC00000u | Pixel{static_cast<unsigned char>(c)} << 8 | 0x11u;
}

// A pixel in failure messages: a picture's letter, the background, or the colour value.
std::string Describe(Pixel pixel) {
  if (pixel == kBackground) return "background";
  // Red 0xC0 with blue 0x11 marks a Letter colour, and the green byte is then the character. The
  // shift binds tighter than the mask, so no extra parentheses are needed.
  if ((pixel & 0xFF00FFu) == 0xC00011u) return std::string("'") + char(pixel >> 8 & 0xFF) + "'";
  return Hex(pixel);
}

kit::Canvas CanvasOf(int width, int height, Pixel colour) {
  kit::Canvas canvas = kit::MakeCanvas(width, height);
  kit::FillCanvas(canvas, colour);
  return canvas;
}

// The width comes from the first row, so a picture needs at least one row and rows of equal
// length, or the pixels would slip out of step with the width.
kit::Image ImageOf(const Picture& rows) {
  kit::Image image;
  image.height = static_cast<int>(rows.size());
  image.width = static_cast<int>(rows.front().size());
  for (const std::string& row : rows) {
    // Letter leaves the top byte clear, which as alpha would mean invisible, so it is set to fully
    // opaque here.
    for (char c : row) image.argb.push_back(0xFF000000u | Letter(c));
  }
  return image;
}

kit::Image SolidImage(int width, int height, Pixel argb) {
  kit::Image image;
  image.width = width;
  image.height = height;
  // The cast comes first so that the product is computed as size_t and not as int.
  image.argb.assign(static_cast<std::size_t>(width) * height, argb);
  return image;
}

// The blend every draw must give: (s * a + d * (255 - a) + 127) / 255 in each channel.
Pixel Mixed(Pixel source, Pixel destination, unsigned alpha) {
  Pixel out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned s = source >> shift & 0xFF;
    const unsigned d = destination >> shift & 0xFF;
    // The division happens before the shift, and its result is at most 255, so a channel can't
    // spill into its neighbour.
    out |= (s * alpha + d * (255 - alpha) + 127) / 255 << shift;
  }
  return out;
}

Pixel Complement(Pixel colour) {
  // Inverting also sets the unused top byte, and the mask clears it again so the result compares
  // equal to canvas pixels.
  return ~colour & 0xFFFFFFu;
}

// Compares every pixel of the canvas, naming the first few that differ.
testing::AssertionResult CanvasIs(const kit::Canvas& canvas,
                                  const std::function<Pixel(int, int)>& want) {
  return kittest::CanvasIs(canvas, want, Describe);
}

testing::AssertionResult CanvasIs(const kit::Canvas& canvas, const Picture& picture) {
  // Checked first because the lookup below indexes the picture by canvas coordinates and would
  // read past a smaller one.
  if (static_cast<int>(picture.size()) != canvas.height ||
      static_cast<int>(picture.front().size()) != canvas.width) {
    return testing::AssertionFailure() << "the picture is not the canvas size";
  }
  return CanvasIs(canvas, [&picture](int x, int y) {
    // Rows come first in a picture, so y is the outer index.
    const char c = picture[y][x];
    return c == '.' ? kBackground : Letter(c);
  });
}

// ---- Boxes ------------------------------------------------------------------------------------

enum class Shape { kFilled, kFrame };

// GoogleTest finds this overload through the type's namespace and prints the word in failure
// messages instead of a raw value.
void PrintTo(Shape shape, std::ostream* out) {
  *out << (shape == Shape::kFilled ? "filled" : "frame");
}

// The right and bottom bounds are exclusive: 2, 1, 6, 4 covers x 2 to 5 and y 1 to 3. Equal or
// reversed bounds cover nothing.
struct BoxCase {
  const char* name;
  int x1, y1, x2, y2;
};

struct BlendCase {
  const char* name;
  kit::Blend blend;
};

// On an 8×6 canvas.
const BoxCase kBoxes[] = {
    {"Inside", 2, 1, 6, 4},
    {"SinglePixel", 3, 2, 4, 3},
    {"OneColumn", 3, 1, 4, 5},
    {"OneRow", 1, 2, 7, 3},
    {"TwoByTwo", 2, 2, 4, 4},
    {"ThreeByThree", 2, 1, 5, 4},
    {"WholeCanvas", 0, 0, 8, 6},
    {"ZeroWidth", 3, 1, 3, 5},
    {"ZeroHeight", 1, 2, 7, 2},
    {"RightBeforeLeft", 5, 1, 2, 4},
    {"BottomAboveTop", 1, 4, 6, 1},
    {"PastLeftEdge", -3, 1, 3, 5},
    {"PastTopEdge", 1, -4, 5, 3},
    {"PastRightEdge", 5, 1, 12, 5},
    {"PastBottomEdge", 1, 3, 5, 9},
    {"PastEveryEdge", -2, -2, 10, 8},
    {"HugeBounds", INT_MIN, INT_MIN, INT_MAX, INT_MAX},
    {"LeftOfCanvas", -5, 0, 0, 6},
    {"RightOfCanvas", 8, 0, 12, 6},
    {"AboveCanvas", 0, -4, 8, 0},
    {"BelowCanvas", 0, 6, 8, 9},
};

// With a partial parameter a pixel drawn twice would come out different from one drawn once.
const BlendCase kBoxBlends[] = {
    {"Normal", kNormal},
    {"Complement", kComplement},
    {"NormalHalf", {0, 128}},
    {"ComplementHalf", {10, 128}},
};

// Runs both shapes over the whole box table in four blends, so clipping is tested together with
// mixing: 2 * 21 * 4 = 168 cases.
class BoxTest : public testing::TestWithParam<std::tuple<Shape, BoxCase, BlendCase>> {};

TEST_P(BoxTest, DrawsEachOfItsPixelsOnceAndNothingElse) {
  const auto& [shape, box, blendCase] = GetParam();
  // Three different channels, none of them symmetrical under the complement, so a wrong mode or
  // channel order changes the result.
  constexpr Pixel kColour = 0xA1B2C3;
  kit::Canvas canvas = CanvasOf(8, 6, kBackground);
  if (shape == Shape::kFilled) {
    kit::FillBox(canvas, blendCase.blend, box.x1, box.y1, box.x2, box.y2, kColour);
  } else {
    kit::FrameBox(canvas, blendCase.blend, box.x1, box.y1, box.x2, box.y2, kColour);
  }

  const Pixel ink = blendCase.blend.mode == 10 ? Complement(kColour) : kColour;
  // An opaque colour mixed by alpha 255 × parameter / 255 is mixed by the parameter itself.
  const Pixel painted = Mixed(ink, kBackground, blendCase.blend.parameter);
  // Widened so that subtracting 1 from a bound can't overflow, whatever extreme value a case uses.
  const long long x1 = box.x1, y1 = box.y1, x2 = box.x2, y2 = box.y2;
  EXPECT_TRUE(CanvasIs(canvas, [&](int x, int y) {
    const bool inside = x1 <= x && x < x2 && y1 <= y && y < y2;
    // The sides are taken from the box as given and not from its clipped part. For the box from x
    // -3 to 3 the left side lies off the canvas, so pixel (0, 2) stays background, and a frame
    // past every edge shows nothing.
    const bool onFrame = x == x1 || x == x2 - 1 || y == y1 || y == y2 - 1;
    return inside && (shape == Shape::kFilled || onFrame) ? painted : kBackground;
  }));
}

// Test names must be unique and made of letters, digits and underscores, so the three parts are
// simply joined, as in FilledInsideNormal.
std::string BoxName(const testing::TestParamInfo<BoxTest::ParamType>& info) {
  const auto& [shape, box, blendCase] = info.param;
  return std::string(shape == Shape::kFilled ? "Filled" : "Frame") + box.name + blendCase.name;
}

INSTANTIATE_TEST_SUITE_P(Edges, BoxTest,
                         testing::Combine(testing::Values(Shape::kFilled, Shape::kFrame),
                                          testing::ValuesIn(kBoxes), testing::ValuesIn(kBoxBlends)),
                         BoxName);

// States the answer as a literal, 0xFFFFFF - 0x336699 = 0xCC9966, so it would catch a mistake that
// the expectations built with Complement share with the drawing code.
TEST(Box, ComplementOverBlackIsTheComplementColour) {
  kit::Canvas canvas = CanvasOf(4, 4, 0);
  kit::FillBox(canvas, kComplement, 0, 0, 4, 4, 0x336699);
  EXPECT_TRUE(CanvasIs(canvas, [](int, int) { return Pixel{0xCC9966}; }));
}

// Canvas pixels hold 24-bit colour with a zero top byte. The exact comparisons in these tests
// depend on it, since a stored 0xFF would make equal colours differ.
TEST(Canvas, FillIgnoresTheTopByte) {
  kit::Canvas canvas = kit::MakeCanvas(3, 2);
  kit::FillCanvas(canvas, 0xFF102030);
  EXPECT_TRUE(CanvasIs(canvas, [](int, int) { return Pixel{0x102030}; }));
}

// A canvas may draw into memory lent to it for a while; a copy of it, and the canvas once the
// memory is taken back, draw into pixels of their own, keeping what was drawn.
TEST(Canvas, CopiesAndTakeBacksOfALentCanvasDrawIntoTheirOwnPixels) {
  constexpr Pixel kUnwritten = 0xABCDEF, kRed = 0xC01010, kGreen = 0x10C010, kBlue = 0x1010C0;
  // Holds the whole canvas of 4 by 2 pixels, and starts with a colour that is never drawn, so the
  // next check proves that lending itself writes the current pixels into it.
  std::vector<Pixel> memory(4 * 2, kUnwritten);
  kit::Canvas canvas = CanvasOf(4, 2, 0x000000);
  canvas.pixels.Lend(memory.data());
  EXPECT_EQ(memory, std::vector<Pixel>(4 * 2, 0x000000)) << "lent";
  kit::FillBox(canvas, kNormal, 0, 0, 1, 1, kRed);
  EXPECT_EQ(Hex(memory[0]), Hex(kRed)) << "drawn while lent";

  // Copied while the memory is still lent, which is the case where a copy could wrongly keep
  // pointing at the lender's memory.
  kit::Canvas copy = canvas;
  kit::FillBox(copy, kNormal, 1, 0, 2, 1, kBlue);
  // Blue went into the copy alone. The red in the copy, checked next, shows that the pixels drawn
  // so far came along with it.
  EXPECT_EQ(Hex(memory[1]), Hex(0x000000)) << "the copy drew into the lent memory";
  EXPECT_EQ(Hex(copy.At(0, 0)), Hex(kRed)) << "the copy";
  EXPECT_EQ(Hex(copy.At(1, 0)), Hex(kBlue)) << "the copy";

  canvas.pixels.TakeBack();
  kit::FillBox(canvas, kNormal, 2, 0, 3, 1, kGreen);
  // After the take-back the memory must not change, so green is absent here and appears only in
  // the canvas's own pixels below.
  EXPECT_EQ(Hex(memory[2]), Hex(0x000000)) << "taken back, drawn into the memory";
  // Red, drawn while lent, has been kept, and the copy's blue has not leaked in.
  EXPECT_EQ(canvas.pixels, (std::vector<Pixel>{kRed, 0, kGreen, 0, 0, 0, 0, 0})) << "taken back";
}

// ---- Stretched images ----------------------------------------------------------------------

struct StretchCase {
  const char* name;
  Picture image;
  int x1, y1, x2, y2;
  Picture want;  // 8×6
};

const StretchCase kStretches[] = {
    {"TwoByTwoIntoFiveByThree",
     {"AB", "CD"},
     1,
     1,
     6,
     4,
     {"........", ".AABBB..", ".CCDDD..", ".CCDDD..", "........", "........"}},
    {"SameSize",
     {"AB", "CD"},
     3,
     2,
     5,
     4,
     {"........", "........", "...AB...", "...CD...", "........", "........"}},
    {"FourIntoTwo",
     {"ABCD"},
     2,
     0,
     4,
     1,
     {"..BD....", "........", "........", "........", "........", "........"}},
    {"ThreeIntoTwo",
     {"ABC"},
     2,
     0,
     4,
     1,
     {"..AC....", "........", "........", "........", "........", "........"}},
    {"ThreeIntoFour",
     {"ABC"},
     2,
     0,
     6,
     1,
     {"..ABBC..", "........", "........", "........", "........", "........"}},
    {"TwoIntoFiveDown",
     {"A", "B"},
     0,
     0,
     1,
     5,
     {"A.......", "A.......", "B.......", "B.......", "B.......", "........"}},
    {"ZeroWidth",
     {"AB", "CD"},
     3,
     1,
     3,
     4,
     {"........", "........", "........", "........", "........", "........"}},
    {"ZeroHeight",
     {"AB", "CD"},
     1,
     2,
     6,
     2,
     {"........", "........", "........", "........", "........", "........"}},
    {"RightBeforeLeft",
     {"AB", "CD"},
     6,
     1,
     1,
     4,
     {"........", "........", "........", "........", "........", "........"}},
    {"BottomAboveTop",
     {"AB", "CD"},
     1,
     4,
     6,
     1,
     {"........", "........", "........", "........", "........", "........"}},
    {"CutAtLeft",
     {"ABCD"},
     -2,
     1,
     2,
     2,
     {"........", "CD......", "........", "........", "........", "........"}},
    {"CutAtRight",
     {"ABCD"},
     6,
     1,
     10,
     2,
     {"........", "......AB", "........", "........", "........", "........"}},
    {"CutAtTop",
     {"A", "B", "C", "D"},
     2,
     -3,
     3,
     1,
     {"..D.....", "........", "........", "........", "........", "........"}},
    {"CutAtBottom",
     {"A", "B", "C", "D"},
     2,
     4,
     3,
     8,
     {"........", "........", "........", "........", "..A.....", "..B....."}},
    {"EnlargedAndCut",
     {"AB"},
     -3,
     0,
     3,
     1,
     {"BBB.....", "........", "........", "........", "........", "........"}},
    {"OverhangsEveryEdge",
     {"AB", "CD"},
     -4,
     -3,
     12,
     9,
     {"AAAABBBB", "AAAABBBB", "AAAABBBB", "CCCCDDDD", "CCCCDDDD", "CCCCDDDD"}},
    {"LeftOfCanvas",
     {"AB"},
     -2,
     0,
     0,
     1,
     {"........", "........", "........", "........", "........", "........"}},
    {"RightOfCanvas",
     {"AB"},
     8,
     0,
     10,
     1,
     {"........", "........", "........", "........", "........", "........"}},
    {"BelowCanvas",
     {"AB"},
     0,
     6,
     2,
     7,
     {"........", "........", "........", "........", "........", "........"}},
};

class StretchTest : public testing::TestWithParam<StretchCase> {};

// The letters are opaque and the blend is full strength, so a wrong picture here means wrong
// sampling or clipping, never mixing.
TEST_P(StretchTest, TakesTheSourcePixelUnderEachCentre) {
  const StretchCase& c = GetParam();
  kit::Canvas canvas = CanvasOf(8, 6, kBackground);
  kit::StretchImage(canvas, kNormal, ImageOf(c.image), c.x1, c.y1, c.x2, c.y2, true);
  EXPECT_TRUE(CanvasIs(canvas, c.want));
}

INSTANTIATE_TEST_SUITE_P(Sampling, StretchTest, testing::ValuesIn(kStretches),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- How a source pixel lands: alpha, transparency and the complement ----------------------

struct InkCase {
  const char* name;
  Pixel argb;
  Pixel under;
  bool transparent;
  kit::Blend blend;
  Pixel want;
};

// Worked for HalfAlpha, alpha 128: red (255 * 128 + 127) / 255 = 0x80, green (255 * 127 + 127) /
// 255 = 0x7F, and blue (200 * 128 + 100 * 127 + 127) / 255 = 0x96. In the complement rows the
// source is inverted before it is mixed, and its alpha is left as it is.
const InkCase kInks[] = {
    {"Opaque", 0xFF336699, 0x808080, true, kNormal, 0x336699},
    {"AlphaZero", 0x00336699, 0x808080, true, kNormal, 0x808080},
    {"AlphaZeroNotTransparent", 0x00336699, 0x808080, false, kNormal, 0x336699},
    {"HalfAlpha", 0x80FF00C8, 0x00FF64, true, kNormal, 0x807F96},
    {"HalfAlphaNotTransparent", 0x80FF00C8, 0x00FF64, false, kNormal, 0xFF00C8},
    {"AlphaOne", 0x010A0A0A, 0xFAFAFA, true, kNormal, 0xF9F9F9},
    {"Alpha254", 0xFE0A0A0A, 0xFAFAFA, true, kNormal, 0x0B0B0B},
    {"Alpha64", 0x40C8C8C8, 0x646464, true, kNormal, 0x7D7D7D},
    {"HalfBlackOverWhite", 0x80000000, 0xFFFFFF, true, kNormal, 0x7F7F7F},
    {"HalfParameter", 0xFF336699, 0x000000, true, {0, 128}, 0x1A334D},
    {"ComplementOpaque", 0xFF336699, 0x808080, true, kComplement, 0xCC9966},
    {"ComplementOfWhite", 0xFFFFFFFF, 0xABCDEF, true, kComplement, 0x000000},
    {"ComplementHalfAlpha", 0x80FF8040, 0x204060, true, kComplement, 0x106090},
    {"ComplementAlphaZero", 0x00336699, 0x808080, true, kComplement, 0x808080},
    {"ComplementAlphaZeroNotTransparent", 0x00336699, 0x808080, false, kComplement, 0xCC9966},
    {"ComplementHalfParameter", 0xFF336699, 0x000000, true, {10, 128}, 0x664D33},
};

enum class Draw { kStretch, kRotate };

void PrintTo(Draw draw, std::ostream* out) {
  *out << (draw == Draw::kStretch ? "stretch" : "rotate");
}

class InkTest : public testing::TestWithParam<std::tuple<Draw, InkCase>> {};

// Stretching and rotating have to agree to the bit, so both are held to the same table of results.
TEST_P(InkTest, MixesExactly) {
  const auto& [draw, c] = GetParam();
  kit::Canvas canvas = CanvasOf(1, 1, c.under);
  const kit::Image image = SolidImage(1, 1, c.argb);
  if (draw == Draw::kStretch) {
    kit::StretchImage(canvas, c.blend, image, 0, 0, 1, 1, c.transparent);
  } else {
    // Centre 0.5, 0.5 is the middle of the only pixel, so at scale 1 and angle 0 the image covers
    // the canvas exactly. The last argument is the mirror flag.
    kit::RotateImage(canvas, c.blend, image, 0.5, 0.5, 1, 0, c.transparent, false);
  }
  EXPECT_EQ(Hex(canvas.At(0, 0)), Hex(c.want));
}

std::string InkName(const testing::TestParamInfo<InkTest::ParamType>& info) {
  const auto& [draw, c] = info.param;
  return std::string(draw == Draw::kStretch ? "Stretch" : "Rotate") + c.name;
}

INSTANTIATE_TEST_SUITE_P(Blending, InkTest,
                         testing::Combine(testing::Values(Draw::kStretch, Draw::kRotate),
                                          testing::ValuesIn(kInks)),
                         InkName);

// Every alpha, every source value in each channel, over a few destinations, in both modes.
TEST(Ink, EveryAlphaMixesByTheRoundedFormula) {
  const Pixel destinations[] = {0x000000, 0xFFFFFF, 0x017F80, 0xFE8001, 0x3C5A96, 0x964B1E};
  constexpr int kRows = static_cast<int>(std::size(destinations));
  for (const kit::Blend blend : {kNormal, kComplement}) {
    // Unsigned matters here: 255 shifted left by 24 does not fit a signed int.
    for (unsigned alpha = 0; alpha <= 255; ++alpha) {
      kit::Image image = SolidImage(256, 1, 0);
      for (Pixel s = 0; s < 256; ++s) {
        // Each channel takes all 256 values across the row but in a different order: rising,
        // falling, and in steps of 7 that wrap round. As 7 is odd, no blue value repeats, and a
        // mix-up between channels can't go unnoticed.
        image.argb[s] = alpha << 24 | s << 16 | (255 - s) << 8 | (s * 7 & 0xFF);
      }
      kit::Canvas canvas = kit::MakeCanvas(256, kRows);
      // One canvas row for each destination colour. The image is one pixel high, so stretching it
      // to kRows lays the same source row over them all.
      for (int y = 0; y < kRows; ++y)
        kit::FillBox(canvas, kNormal, 0, y, 256, y + 1, destinations[y]);
      kit::StretchImage(canvas, blend, image, 0, 0, 256, kRows, true);
      EXPECT_TRUE(CanvasIs(canvas,
                           [&](int x, int y) {
                             // The alpha byte is cut off so that the complement and the mix see
                             // the colour only.
                             const Pixel source = image.argb[x] & 0xFFFFFFu;
                             return Mixed(blend.mode == 10 ? Complement(source) : source,
                                          destinations[y], alpha);
                           }))
          << "mode " << blend.mode << ", alpha " << alpha;
    }
  }
}

// ---- Complemented translucent pixels through every way an image is laid down ----------------

// Source pixels of four kinds and what each leaves over kUnder when complemented: 255 minus each
// component, mixed by the pixel's alpha as (s * a + d * (255 - a) + 127) / 255.
constexpr Pixel kUnder = 0x204060;
// PathCase names these by position, so the order matters. For the last kind, 255 - 200 = 55 is
// mixed at alpha 64: red (55 * 64 + 32 * 191 + 127) / 255 = 0x26.
const struct {
  Pixel argb, want;
} kKinds[] = {
    {0xFF336699, 0xCC9966},  // opaque: its complement
    {0x80FF8040, 0x106090},  // alpha 128 of 0x007FBF
    {0x00FFFFFF, 0x204060},  // clear: the canvas stays
    {0x40C8C8C8, 0x263E56},  // alpha 64 of 0x373737
};

// One way of laying an image down, with a row of source pixels given by kind and a function
// telling which of them each drawn pixel shows.
struct PathCase {
  const char* name;
  std::vector<int> kinds;  // the source pixels, by kind
  bool upright;            // a row image, else a column image
  std::function<void(kit::Canvas&, const kit::Image&)> draw;
  int top, bottom;                   // the canvas rows drawn, from x = 2 on
  std::function<int(int)> sourceOf;  // the source pixel the i-th drawn pixel of a row shows
};

// 26 pixels from x = 2: a group of eight opaque, a group of eight mixed, eight clear and two
// more, so that every width the rows are laid in meets every kind.
const std::vector<int> kOwnSize = {0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 2, 0, 1,
                                   3, 2, 0, 2, 2, 2, 2, 2, 2, 2, 2, 1, 3};
// The same groups from 13 pixels, each drawn twice as wide.
const std::vector<int> kHalfSize = {0, 0, 0, 0, 1, 3, 1, 3, 2, 2, 2, 2, 1};

// All five ways fill x 2 to 27. The rotated ones are centred on x 15, and 15 - 13 = 2. Drawn twice
// as wide, pixel i shows source i / 2, and after the quarter turn the order is reversed, 25 - i.
const PathCase kPaths[] = {
    {"StretchedAtItsOwnSize", kOwnSize, true,
     [](kit::Canvas& c, const kit::Image& image) {
       kit::StretchImage(c, kComplement, image, 2, 1, 28, 2, true);
     },
     1, 2, [](int i) { return i; }},
    {"StretchedTwiceAsWide", kHalfSize, true,
     [](kit::Canvas& c, const kit::Image& image) {
       kit::StretchImage(c, kComplement, image, 2, 1, 28, 3, true);
     },
     1, 3, [](int i) { return i / 2; }},
    {"UprightAtItsOwnSize", kOwnSize, true,
     [](kit::Canvas& c, const kit::Image& image) {
       kit::RotateImage(c, kComplement, image, 15, 1.5, 1, 0, true, false);
     },
     1, 2, [](int i) { return i; }},
    {"UprightTwiceAsLarge", kHalfSize, true,
     [](kit::Canvas& c, const kit::Image& image) {
       kit::RotateImage(c, kComplement, image, 15, 2, 2, 0, true, false);
     },
     1, 3, [](int i) { return i / 2; }},
    // A column turned a quarter clockwise: its top pixel lands at the right end of the row.
    {"TurnedAQuarter", kOwnSize, false,
     [](kit::Canvas& c, const kit::Image& image) {
       kit::RotateImage(c, kComplement, image, 15, 1.5, 1, kPi / 2, true, false);
     },
     1, 2, [](int i) { return 25 - i; }},
};

class ComplementPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(ComplementPathTest, MixesTheComplementOfTranslucentPixels) {
  const PathCase& c = GetParam();
  const int count = static_cast<int>(c.kinds.size());
  // A column image is used for the quarter turn, which lays it flat, so the result is a row in
  // that case as well.
  kit::Image image = SolidImage(c.upright ? count : 1, c.upright ? 1 : count, 0);
  for (int k = 0; k < count; ++k) image.argb[k] = kKinds[c.kinds[k]].argb;
  // The pixels are written here by hand, so the flag is set to agree with the alphas 0x80 and 0x40
  // among them.
  image.anyTranslucent = true;
  kit::Canvas canvas = CanvasOf(32, 4, kUnder);
  c.draw(canvas, image);
  EXPECT_TRUE(CanvasIs(canvas, [&c](int x, int y) {
    // The canvas is wider and taller than the drawn strip, so a pixel written before, after, above
    // or below it is also caught.
    if (y < c.top || y >= c.bottom || x < 2 || x >= 28) return kUnder;
    return kKinds[c.kinds[c.sourceOf(x - 2)]].want;
  }));
}

INSTANTIATE_TEST_SUITE_P(Paths, ComplementPathTest, testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Images without an alpha channel: pure black is left out -------------------------------

TEST(BlackKey, KeepsAllButPureBlack) {
  const struct {
    Pixel rgb, argb;
  } cases[] = {
      {0x000000, 0x00000000},   {0x000001, 0xFF000001}, {0x010000, 0xFF010000},
      {0xFF000000, 0x00000000}, {0xFFFFFF, 0xFFFFFFFF}, {0x336699, 0xFF336699},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(kit::KeyBlack(c.rgb)), Hex(c.argb)) << Hex(c.rgb);
}

// An RGB file decoded and drawn: its black shows the canvas through, near-black does not.
TEST(BlackKey, DecodedRgbImageDrawsWithoutItsBlack) {
  TempDir dir;
  const std::string path = dir.File("rgb.png");
  kit::Canvas source = kit::MakeCanvas(4, 1);
  // The list has to match the 4 by 1 canvas: pure black, the nearest blue and red to it, and a
  // plain colour.
  source.pixels = {0x000000, 0x000001, 0x010000, 0x336699};
  ASSERT_TRUE(kit::WriteCanvasPng(path.c_str(), source));
  kit::Image image;
  ASSERT_TRUE(kit::ReadPngFile(path.c_str(), image));
  // The canvas was written without alpha, so the zero in the first pixel comes from reading the
  // file and not from writing it.
  ASSERT_EQ(image.argb, (std::vector<Pixel>{0x00000000, 0xFF000001, 0xFF010000, 0xFF336699}));

  const struct {
    const char* name;
    bool transparent;
    std::vector<Pixel> want;
  } cases[] = {
      {"Transparent", true, {0x808080, 0x000001, 0x010000, 0x336699}},
      {"NotTransparent", false, {0x000000, 0x000001, 0x010000, 0x336699}},
  };
  // The same image drawn twice: with transparency its black lets the grey through, and without it
  // the black is painted, because the colour bits behind alpha 0 are still 0x000000.
  for (const auto& c : cases) {
    kit::Canvas canvas = CanvasOf(4, 1, 0x808080);
    kit::StretchImage(canvas, kNormal, image, 0, 0, 4, 1, c.transparent);
    EXPECT_EQ(canvas.pixels, c.want) << c.name;
  }
}

// ---- Rotated images -------------------------------------------------------------------------

struct RotateCase {
  const char* name;
  Picture image;
  double cx, cy, scale, angle;
  bool mirror;
  Picture want;  // 8×8
};

// Not square and with eight different letters, so each turn and flip of it gives a picture of its
// own.
const Picture kWide = {"ABCD", "EFGH"};

// Upright, a 4 by 2 image centred on 4, 4 covers x 2 to 5 and y 3 to 4. Halved, the first centre
// lies 0.5 / 0.5 = 1 into the image, so F, in the second row and column, is the first letter
// shown. The 3 by 3 image needs centre 4.5 to fall on whole pixels.
const RotateCase kRotations[] = {
    {"Upright",
     kWide,
     4,
     4,
     1,
     0,
     false,
     {"........", "........", "........", "..ABCD..", "..EFGH..", "........", "........",
      "........"}},
    {"QuarterClockwise",
     kWide,
     4,
     4,
     1,
     kPi / 2,
     false,
     {"........", "........", "...EA...", "...FB...", "...GC...", "...HD...", "........",
      "........"}},
    {"HalfTurn",
     kWide,
     4,
     4,
     1,
     kPi,
     false,
     {"........", "........", "........", "..HGFE..", "..DCBA..", "........", "........",
      "........"}},
    {"QuarterAnticlockwise",
     kWide,
     4,
     4,
     1,
     -kPi / 2,
     false,
     {"........", "........", "...DH...", "...CG...", "...BF...", "...AE...", "........",
      "........"}},
    {"ThreeQuartersClockwise",
     kWide,
     4,
     4,
     1,
     3 * kPi / 2,
     false,
     {"........", "........", "...DH...", "...CG...", "...BF...", "...AE...", "........",
      "........"}},
    {"FullTurn",
     kWide,
     4,
     4,
     1,
     2 * kPi,
     false,
     {"........", "........", "........", "..ABCD..", "..EFGH..", "........", "........",
      "........"}},
    {"Mirrored",
     kWide,
     4,
     4,
     1,
     0,
     true,
     {"........", "........", "........", "..DCBA..", "..HGFE..", "........", "........",
      "........"}},
    // The image is flipped first, then turned.
    {"MirroredQuarterClockwise",
     kWide,
     4,
     4,
     1,
     kPi / 2,
     true,
     {"........", "........", "...HD...", "...GC...", "...FB...", "...EA...", "........",
      "........"}},
    {"Doubled",
     {"AB", "CD"},
     4,
     4,
     2,
     0,
     false,
     {"........", "........", "..AABB..", "..AABB..", "..CCDD..", "..CCDD..", "........",
      "........"}},
    {"DoubledQuarterClockwise",
     {"AB", "CD"},
     4,
     4,
     2,
     kPi / 2,
     false,
     {"........", "........", "..CCAA..", "..CCAA..", "..DDBB..", "..DDBB..", "........",
      "........"}},
    {"Halved",
     {"ABCD", "EFGH", "IJKL", "MNOP"},
     4,
     4,
     0.5,
     0,
     false,
     {"........", "........", "........", "...FH...", "...NP...", "........", "........",
      "........"}},
    {"OddSizeOnPixelCentre",
     {"ABC", "DEF", "GHI"},
     4.5,
     4.5,
     1,
     0,
     false,
     {"........", "........", "........", "...ABC..", "...DEF..", "...GHI..", "........",
      "........"}},
    {"CutAtTopLeft",
     kWide,
     0,
     0,
     1,
     0,
     false,
     {"GH......", "........", "........", "........", "........", "........", "........",
      "........"}},
    {"CutAtBottomRight",
     kWide,
     8,
     8,
     1,
     0,
     false,
     {"........", "........", "........", "........", "........", "........", "........",
      "......AB"}},
    {"QuarterClockwiseCutAtTop",
     kWide,
     4,
     0,
     1,
     kPi / 2,
     false,
     {"...GC...", "...HD...", "........", "........", "........", "........", "........",
      "........"}},
};

class RotateTest : public testing::TestWithParam<RotateCase> {};

// Compares the whole 8 by 8 canvas, so holes inside the turned image and strays outside it both
// fail.
TEST_P(RotateTest, TakesTheImagePixelUnderEachCentre) {
  const RotateCase& c = GetParam();
  kit::Canvas canvas = CanvasOf(8, 8, kBackground);
  kit::RotateImage(canvas, kNormal, ImageOf(c.image), c.cx, c.cy, c.scale, c.angle, true, c.mirror);
  EXPECT_TRUE(CanvasIs(canvas, c.want));
}

INSTANTIATE_TEST_SUITE_P(Turning, RotateTest, testing::ValuesIn(kRotations),
                         [](const auto& info) { return std::string(info.param.name); });

// The bounds here include the last pixel, unlike those of a box. A 20 pixel square centred on 100
// covers 90 to 109. A 40 by 10 image doubled and turned is 20 wide and 80 high: x 90 to 109, y 60
// to 139.
struct FootprintCase {
  const char* name;
  int width, height;
  double scale, angle;
  int left, top, right, bottom;  // inclusive
};

// Centred on (100, 100) of a 200×200 canvas.
const FootprintCase kFootprints[] = {
    {"SquareScaleOne", 20, 20, 1, 0, 90, 90, 109, 109},
    {"SquareHalved", 20, 20, 0.5, 0, 95, 95, 104, 104},
    {"SquareDoubled", 20, 20, 2, 0, 80, 80, 119, 119},
    {"WideUpright", 40, 10, 1, 0, 80, 95, 119, 104},
    {"WideQuarterTurn", 40, 10, 1, kPi / 2, 95, 80, 104, 119},
    {"WideHalfTurn", 40, 10, 1, kPi, 80, 95, 119, 104},
    {"WideQuarterTurnDoubled", 40, 10, 2, -kPi / 2, 90, 60, 109, 139},
};

class FootprintTest : public testing::TestWithParam<FootprintCase> {};

TEST_P(FootprintTest, CoversExactlyTheScaledImage) {
  const FootprintCase& c = GetParam();
  constexpr Pixel kColour = 0x40A0E0;
  kit::Canvas canvas = CanvasOf(200, 200, kBackground);
  // The image is one solid colour, so this checks only where it lands; which source pixel is shown
  // is RotateTest's concern.
  kit::RotateImage(canvas, kNormal, SolidImage(c.width, c.height, 0xFF000000 | kColour), 100, 100,
                   c.scale, c.angle, true, false);
  EXPECT_TRUE(CanvasIs(canvas, [&c](int x, int y) {
    return c.left <= x && x <= c.right && c.top <= y && y <= c.bottom ? kColour : kBackground;
  }));
}

INSTANTIATE_TEST_SUITE_P(Scaling, FootprintTest, testing::ValuesIn(kFootprints),
                         [](const auto& info) { return std::string(info.param.name); });

// Draws that must leave the canvas alone.
TEST(Degenerate, DrawNothing) {
  // Opaque white, so that even one pixel drawn by mistake would differ from the background.
  const kit::Image image = SolidImage(4, 4, 0xFFFFFFFF);
  const kit::Image empty;
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    std::function<void(kit::Canvas&)> draw;
  } cases[] = {
      {"StretchEmptyImage",
       [&](kit::Canvas& c) { kit::StretchImage(c, kNormal, empty, 0, 0, 8, 8, true); }},
      {"RotateEmptyImage",
       [&](kit::Canvas& c) { kit::RotateImage(c, kNormal, empty, 4, 4, 1, 0, true, false); }},
      {"ScaleZero",
       [&](kit::Canvas& c) { kit::RotateImage(c, kNormal, image, 4, 4, 0, 0, true, false); }},
      {"ScaleNegative",
       [&](kit::Canvas& c) { kit::RotateImage(c, kNormal, image, 4, 4, -1, 0, true, false); }},
      {"ScaleNan",
       [&](kit::Canvas& c) { kit::RotateImage(c, kNormal, image, 4, 4, kNan, 0, true, false); }},
      {"AngleInfinite",
       [&](kit::Canvas& c) {
         // The sine and cosine of infinity are not numbers, so no position in the image can be
         // worked out from this angle.
         kit::RotateImage(c, kNormal, image, 4, 4, 1, kInfinity, true, false);
       }},
      {"CentreNan",
       [&](kit::Canvas& c) { kit::RotateImage(c, kNormal, image, kNan, 4, 1, 0, true, false); }},
      {"CentreFarAway",
       [&](kit::Canvas& c) { kit::RotateImage(c, kNormal, image, -1e9, 1e9, 1, 0, true, false); }},
      {"ParameterZero",
       [&](kit::Canvas& c) {
         // With parameter 0 the ink has no weight: (d * 255 + 127) / 255 gives back d, so the
         // canvas is unchanged to the bit.
         kit::FillBox(c, {0, 0}, 0, 0, 8, 8, 0xFFFFFF);
       }},
  };
  for (const auto& c : cases) {
    // A new canvas for each case, so one that draws can't make the following ones fail too.
    kit::Canvas canvas = CanvasOf(8, 8, kBackground);
    c.draw(canvas);
    EXPECT_TRUE(CanvasIs(canvas, [](int, int) { return kBackground; })) << c.name;
  }
}

// ---- Glyphs ---------------------------------------------------------------------------------

struct GlyphCase {
  const char* name;
  int width, x, y;
};

// On a 12×18 canvas.
const GlyphCase kGlyphs[] = {
    {"Inside", 8, 2, 1},        {"PastLeftAndTop", 8, -3, -5}, {"PastRightAndBottom", 8, 7, 10},
    {"WideInside", 16, 0, 0},   {"WidePastRight", 16, 5, -2},  {"LeftOfCanvas", 8, -8, 0},
    {"BelowCanvas", 16, 0, 18},
};

class GlyphTest : public testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphTest, ColoursOnlyItsSetBits) {
  const GlyphCase& c = GetParam();
  std::uint16_t rows[16];
  // Gives 16 different, lopsided rows, so a flipped or shifted glyph can't pass. The later
  // products exceed 16 bits, and the cast keeps the low part.
  for (int r = 0; r < 16; ++r) rows[r] = static_cast<std::uint16_t>(0xA5C3u ^ (r * 0x1357u));
  constexpr Pixel kColour = 0xFFEE00;
  kit::Canvas canvas = CanvasOf(12, 18, kBackground);
  kit::DrawGlyph(canvas, kNormal, c.x, c.y, rows, c.width, kColour);
  EXPECT_TRUE(CanvasIs(canvas, [&](int x, int y) {
    const int column = x - c.x;
    const int row = y - c.y;
    if (column < 0 || column >= c.width || row < 0 || row >= 16) return kBackground;
    // The leftmost pixel is bit width - 1. At width 8 only the low byte is used: row 0 is 0xA5C3,
    // its low byte 0xC3 is 11000011, and columns 0, 1, 6 and 7 are coloured.
    return (rows[row] >> (c.width - 1 - column) & 1) != 0 ? kColour : kBackground;
  }));
}

INSTANTIATE_TEST_SUITE_P(Cells, GlyphTest, testing::ValuesIn(kGlyphs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Rows wider than the canvas: the spare pixels past the right edge are never drawn ---------

TEST(Pitch, DrawsStayInsideEachRow) {
  // Differs from the background and from what the draws below paint, so a spare pixel that was
  // touched can be recognised.
  constexpr Pixel kSpare = 0xDEAD01;
  const kit::Image image = SolidImage(3, 3, 0xFF00FF00);
  const std::uint16_t rows[16] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                  0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  // The shapes are chosen to reach past the right edge. The frame from x 1 to 7 has its right side
  // exactly at x 6, the first spare pixel of the row.
  const struct {
    const char* name;
    std::function<void(kit::Canvas&)> draw;
  } cases[] = {
      {"Fill", [](kit::Canvas& c) { kit::FillCanvas(c, 0xFFFFFF); }},
      {"FilledBox", [](kit::Canvas& c) { kit::FillBox(c, kNormal, -5, -5, 20, 20, 0xFFFFFF); }},
      {"FrameAtTheRightEdge",
       [](kit::Canvas& c) { kit::FrameBox(c, kComplement, 1, 1, 7, 3, 0x000000); }},
      {"Stretch",
       [&](kit::Canvas& c) { kit::StretchImage(c, kNormal, image, -5, -5, 20, 20, true); }},
      {"Rotate",
       [&](kit::Canvas& c) { kit::RotateImage(c, kNormal, image, 3, 2, 9, 0.3, true, false); }},
      {"Glyph", [&](kit::Canvas& c) { kit::DrawGlyph(c, kNormal, 1, -3, rows, 16, 0xFFFFFF); }},
  };
  for (const auto& c : cases) {
    kit::Canvas canvas;
    canvas.width = 6;
    canvas.height = 4;
    // Rows are 9 pixels apart but only 6 are visible, so a pixel is found at y * 9 + x. Code that
    // used the width as the row step would write into the wrong places.
    canvas.pitch = 9;
    canvas.pixels.assign(9 * 4, kSpare);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 6; ++x) canvas.pixels[y * 9 + x] = kBackground;
    }
    c.draw(canvas);
    for (int y = 0; y < 4; ++y) {
      // Only columns 6 to 8 are looked at, since this test is about the spare pixels and not about
      // what is drawn beside them.
      for (int x = 6; x < 9; ++x) {
        EXPECT_EQ(Hex(canvas.pixels[y * 9 + x]), Hex(kSpare))
            << c.name << " at (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(Stretch, CornersFarOffTheCanvasStillSampleByTheirCentres) {
  // A 2x2 image stretched over four thousand million pixels each way: the canvas starts at its
  // very middle, so it shows the bottom-right source pixel only.
  kit::Image image;
  image.width = image.height = 2;
  image.argb = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  kit::Canvas canvas = kit::MakeCanvas(4, 4);
  // The width, 4,000,000,000, does not fit a 32-bit int, so the span has to be worked out in a
  // wider type. Canvas pixel 0 has its centre 2,000,000,000.5 pixels in, and times 2 /
  // 4,000,000,000 that is just over 1, the second source pixel in both directions.
  kit::StretchImage(canvas, kNormal, image, -2000000000, -2000000000, 2000000000, 2000000000, true);
  // White is the last of the four source pixels, the bottom-right one, with its alpha byte dropped
  // on the canvas.
  for (std::uint32_t pixel : canvas.pixels) EXPECT_EQ(pixel, 0xFFFFFFu);
}

}  // namespace
