// The draws of the contract at the far ends of their arguments: any int and any finite double,
// without undefined behaviour (the sanitizer build stops at the first), and the pixels their
// rules give even there.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>

#include "kit/canvas.h"
#include "kit/headless.h"
#include "kit/kit.h"
#include "kit/system.h"
#include "support.h"

namespace {

using kittest::Hex;
using kittest::PrintTo;
using kittest::TempDir;

using Pixel = std::uint32_t;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr Pixel kInk = 0x336699;
// A pixel that may be black or kInk: where rounding at the far ends of a double decides.
constexpr Pixel kEither = 0xFFFFFFFFu;

// Four colours in a 2×2 image: a stretched draw shows which source pixel each canvas pixel took.
constexpr Pixel kTopLeft = 0x0000FF, kTopRight = 0x00FF00, kBottomLeft = 0xFF0000,
                kBottomRight = 0xFFFFFF;

constexpr double kDenormal = std::numeric_limits<double>::denorm_min();

struct Images {
  int solid;  // 20×20 of kInk
  int quad;   // the four colours above
};

struct ExtremeCase {
  const char* name;
  std::function<void(const Images&)> draw;
  std::function<Pixel(int x, int y)> want;
};

Pixel Nothing(int, int) {
  return 0;
}
Pixel Everywhere(int, int) {
  return kInk;
}

// The rows of a 2×2 image stretched over 10 rows take its top line for rows 0 to 4.
Pixel IssueStretch(int, int y) {
  if (y >= 10) return 0;
  return y < 5 ? kTopRight : kBottomRight;
}

// A 20×20 image turned about (400, 300) at any angle covers every pixel whose centre lies within
// 10 of it (the square's inner circle) and none whose centre lies beyond 10√2 (its corners).
Pixel TurnedSquare(int x, int y) {
  const double distance = std::hypot(x + 0.5 - 400, y + 0.5 - 300);
  if (distance < 9.9) return kInk;
  return distance > 14.2 ? 0 : kEither;
}

// The same square upright: the pixels 390..409 each way.
Pixel UprightSquare(int x, int y) {
  return 390 <= x && x < 410 && 290 <= y && y < 310 ? kInk : 0;
}

const ExtremeCase kExtremes[] = {
    // Stretched: a pixel takes the source pixel under its centre, however far the corners.
    {"StretchAcrossFourThousandMillion",
     [](const Images& i) { kit::DrawStretched(-2000000000, 0, 2000000000, 10, i.quad, false); },
     IssueStretch},
    {"StretchFromIntMinToIntMax",
     [](const Images& i) { kit::DrawStretched(INT_MIN, INT_MIN, INT_MAX, INT_MAX, i.quad, false); },
     [](int, int) { return kBottomRight; }},
    {"StretchToIntMaxFromJustOffTheCanvas",
     [](const Images& i) { kit::DrawStretched(-10, -10, INT_MAX, INT_MAX, i.quad, true); },
     [](int, int) { return kTopLeft; }},
    {"StretchOneRowIntMinToIntMax",
     [](const Images& i) { kit::DrawStretched(INT_MIN, 599, INT_MAX, 600, i.quad, false); },
     [](int, int y) { return y == 599 ? kBottomRight : 0; }},
    {"StretchOneColumnIntMinToIntMax",
     [](const Images& i) { kit::DrawStretched(0, INT_MIN, 1, INT_MAX, i.quad, false); },
     [](int x, int) { return x == 0 ? kBottomRight : 0; }},
    {"StretchInverted",
     [](const Images& i) { kit::DrawStretched(INT_MAX, INT_MAX, INT_MIN, INT_MIN, i.quad, false); },
     Nothing},
    {"StretchAtIntMax",
     [](const Images& i) {
       kit::DrawStretched(INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX, i.quad, false);
     },
     Nothing},
    {"StretchAtIntMin",
     [](const Images& i) {
       kit::DrawStretched(INT_MIN, INT_MIN, INT_MIN + 1, INT_MIN + 1, i.quad, false);
     },
     Nothing},
    {"StretchTwiceAtOneHugeSize",
     [](const Images& i) {
       kit::DrawStretched(INT_MIN, INT_MIN, INT_MAX, INT_MAX, i.solid, false);
       kit::DrawStretched(INT_MIN, INT_MIN, INT_MAX, INT_MAX, i.solid, true);
     },
     Everywhere},

    // Turned: scales far beyond the canvas cover it; scales far below a pixel cover no centre.
    {"RotatedScale1e300",
     [](const Images& i) { kit::DrawRotated(400, 300, 1e300, 0, i.solid, true, false); },
     Everywhere},
    {"RotatedScaleLargestDouble",
     [](const Images& i) { kit::DrawRotated(400, 300, DBL_MAX, 0, i.solid, true, false); },
     Everywhere},
    {"RotatedScaleLargestDoubleTurned",
     [](const Images& i) { kit::DrawRotated(400, 300, DBL_MAX, 1, i.solid, true, true); },
     Everywhere},
    {"RotatedScaleLargestDoubleUpsideDown",
     [](const Images& i) {
       kit::DrawRotated(400, 300, DBL_MAX, std::numbers::pi, i.solid, false, false);
     },
     Everywhere},
    {"RotatedScaleOneOverTenTo300",
     [](const Images& i) { kit::DrawRotated(400.25, 300.25, 1e-300, 0.3, i.solid, true, false); },
     Nothing},
    {"RotatedScaleDenormal",
     [](const Images& i) { kit::DrawRotated(400.25, 300.25, kDenormal, 0, i.solid, true, false); },
     Nothing},
    {"RotatedScaleDenormalTurned",
     [](const Images& i) { kit::DrawRotated(10.25, 10.25, kDenormal, 2, i.solid, true, true); },
     Nothing},
    {"RotatedAngle1e300",
     [](const Images& i) { kit::DrawRotated(400, 300, 1, 1e300, i.solid, true, false); },
     TurnedSquare},
    {"RotatedAngleMinus1e300",
     [](const Images& i) { kit::DrawRotated(400, 300, 1, -1e300, i.solid, true, true); },
     TurnedSquare},
    {"RotatedAngleLargestDouble",
     [](const Images& i) { kit::DrawRotated(400, 300, 1, -DBL_MAX, i.solid, true, false); },
     TurnedSquare},
    {"RotatedAngleDenormal",
     [](const Images& i) { kit::DrawRotated(400, 300, 1, kDenormal, i.solid, true, false); },
     UprightSquare},
    {"RotatedCentre1e300",
     [](const Images& i) { kit::DrawRotated(1e300, 1e300, 1, 0.5, i.solid, true, false); },
     Nothing},
    {"RotatedCentreMinus1e300",
     [](const Images& i) { kit::DrawRotated(-1e300, -1e300, 1, 0.5, i.solid, true, false); },
     Nothing},
    {"RotatedCentreLargestDouble",
     [](const Images& i) { kit::DrawRotated(DBL_MAX, -DBL_MAX, 2, 0, i.solid, true, false); },
     Nothing},
    {"RotatedCentreAndScale1e300",
     [](const Images& i) { kit::DrawRotated(1e300, 300, 1e300, 0, i.solid, true, false); },
     Everywhere},
    {"RotatedCentreAndScaleLargestDouble",
     [](const Images& i) {
       kit::DrawRotated(DBL_MAX, DBL_MAX, DBL_MAX, 0.5, i.solid, true, false);
     },
     [](int, int) { return kEither; }},
    {"RotatedCentreDenormal",
     [](const Images& i) { kit::DrawRotated(kDenormal, -kDenormal, 1, 0, i.solid, true, false); },
     [](int x, int y) { return x < 10 && y < 10 ? kInk : 0; }},

    // Boxes: clipped to the canvas, the outline along the inside of the whole box.
    {"BoxFilledFromIntMinToIntMax",
     [](const Images&) { kit::DrawBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kInk, true); },
     Everywhere},
    {"BoxOutlinedFromIntMinToIntMax",
     [](const Images&) { kit::DrawBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kInk, false); }, Nothing},
    {"BoxOutlinedWithItsLeftEdgeOnTheCanvas",
     [](const Images&) { kit::DrawBox(0, INT_MIN, INT_MAX, INT_MAX, kInk, false); },
     [](int x, int) { return x == 0 ? kInk : 0; }},
    {"BoxOutlinedWithItsTopAndRightEdgesOnTheCanvas",
     [](const Images&) { kit::DrawBox(INT_MIN, 0, kWidth, INT_MAX, kInk, false); },
     [](int x, int y) { return y == 0 || x == kWidth - 1 ? kInk : 0; }},
    {"BoxInverted",
     [](const Images&) {
       kit::DrawBox(INT_MAX, INT_MAX, INT_MIN, INT_MIN, kInk, true);
       kit::DrawBox(INT_MAX, INT_MAX, INT_MIN, INT_MIN, kInk, false);
     },
     Nothing},
    {"BoxAtIntMax",
     [](const Images&) {
       kit::DrawBox(INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX, kInk, true);
       kit::DrawBox(INT_MAX - 2, INT_MAX - 2, INT_MAX, INT_MAX, kInk, false);
     },
     Nothing},
    {"BoxAtIntMin",
     [](const Images&) {
       kit::DrawBox(INT_MIN, INT_MIN, INT_MIN + 1, INT_MIN + 1, kInk, true);
       kit::DrawBox(INT_MIN, INT_MIN, INT_MIN + 2, INT_MIN + 2, kInk, false);
     },
     Nothing},

    // Texts: laid out from any corner, their cells past an int's end never reach the canvas.
    {"TextAtIntMax", [](const Images&) { kit::DrawText(INT_MAX, INT_MAX, kInk, "AB\x83\x6E"); },
     Nothing},
    {"TextRunningPastIntMax",
     [](const Images&) { kit::DrawText(INT_MAX - 20, 10, kInk, "ABCDEFGH\x83\x6E"); }, Nothing},
    {"TextBelowIntMax", [](const Images&) { kit::DrawText(10, INT_MAX - 5, kInk, "AB"); }, Nothing},
    {"TextAtIntMin", [](const Images&) { kit::DrawText(INT_MIN, INT_MIN, kInk, "AB\x83\x6E"); },
     Nothing},
    {"TextAboveTheCanvas", [](const Images&) { kit::DrawText(10, INT_MIN + 3, kInk, "AB"); },
     Nothing},

    // A clear after all of them leaves black.
    {"ClearAfterEveryExtreme",
     [](const Images& i) {
       kit::DrawStretched(INT_MIN, INT_MIN, INT_MAX, INT_MAX, i.quad, false);
       kit::DrawRotated(DBL_MAX, DBL_MAX, DBL_MAX, -DBL_MAX, i.solid, true, true);
       kit::DrawBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kInk, true);
       kit::DrawText(INT_MAX, INT_MAX, kInk, "AB");
       kit::ClearScreen();
     },
     Nothing},
};

class ExtremeDrawTest : public testing::TestWithParam<ExtremeCase> {
 protected:
  void SetUp() override {
    kit::SetWindowMode(true);
    kit::SetScreenMode(kWidth, kHeight, 32, 60);
    ASSERT_EQ(kit::Start(), 0);
    kit::Image solid;
    solid.width = solid.height = 20;
    solid.argb.assign(20 * 20, 0xFF000000u | kInk);
    kit::Image quad;
    quad.width = quad.height = 2;
    quad.argb = {0xFF000000u | kTopLeft, 0xFF000000u | kTopRight, 0xFF000000u | kBottomLeft,
                 0xFF000000u | kBottomRight};
    images_.solid = Load(solid, "solid.png");
    images_.quad = Load(quad, "quad.png");
  }
  void TearDown() override { kit::End(); }

  int Load(const kit::Image& image, const char* name) {
    const std::string path = dir_.File(name);
    EXPECT_TRUE(kit::WriteImagePng(path.c_str(), image));
    const int handle = kit::LoadImage(path.c_str(), 0);
    EXPECT_NE(handle, kit::kNoImage);
    return handle;
  }

  TempDir dir_;
  Images images_;
};

// The same frame twice (the second is matched against the first, draw by draw), then once more
// after a frame of something else.
TEST_P(ExtremeDrawTest, DrawsByItsRuleWithoutUndefinedBehaviour) {
  const ExtremeCase& c = GetParam();
  for (const char* frame : {"first", "repeated", "after another"}) {
    if (std::string(frame) == "after another") {
      kit::ClearScreen();
      kit::DrawBox(100, 100, 700, 500, 0x808080, true);
      kit::Flip();
    }
    kit::ClearScreen();
    c.draw(images_);
    kit::Flip();
    const kit::Canvas& screen = kit::headless::Screen();
    int wrong = 0;
    std::string first;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Pixel want = c.want(x, y);
        const Pixel got = screen.At(x, y);
        const bool fine = want == kEither ? got == 0 || got == kInk : got == want;
        if (!fine && wrong++ == 0) {
          std::ostringstream where;
          where << "(" << x << ", " << y << ") is " << Hex(got) << ", want " << Hex(want);
          first = where.str();
        }
      }
    }
    EXPECT_EQ(wrong, 0) << frame << " frame; the first: " << first;
  }
}

INSTANTIATE_TEST_SUITE_P(Draws, ExtremeDrawTest, testing::ValuesIn(kExtremes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
