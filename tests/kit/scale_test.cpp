// The window's whole-factor scale: what the desktop asks for, what the screen holds, and presses
// mapped back to game pixels.
#include "kit/scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// One desktop's settings and the factor they must give. Both strings go to DesktopScale as they
// stand, so a null pointer and an empty string stay separate cases.
struct AskedCase {
  const char* name;
  const char* gdkScale;  // null: unset
  // Resource lines of a name, a colon, white space and a value; null when the desktop publishes
  // none.
  const char* resources;
  int expected;
};

class DesktopScaleTest : public testing::TestWithParam<AskedCase> {};

// A whole GDK scale of at least 1 decides alone; otherwise the Xft.dpi value counts, divided by 96
// and rounded down, so 191 gives 1 and 192 gives 2. Values that cannot be used fall back to 1, and
// neither source gets past 8.
TEST_P(DesktopScaleTest, TakesTheWholeFactorTheDesktopPublishes) {
  const AskedCase& c = GetParam();
  EXPECT_EQ(kit::DesktopScale(c.gdkScale, c.resources), c.expected);
}

// The last argument turns each case name into part of the test name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Desktops, DesktopScaleTest,
    testing::Values(
        AskedCase{"NothingPublished", nullptr, nullptr, 1},
        AskedCase{"NoDpiResource", nullptr, "Xcursor.size:\t24\n", 1},
        AskedCase{"Dpi96", nullptr, "Xft.dpi:\t96\n", 1},
        // 150 %: no whole factor above 1 fits within it.
        AskedCase{"Dpi144", nullptr, "Xft.dpi:\t144\n", 1},
        AskedCase{"Dpi191", nullptr, "Xft.dpi:\t191\n", 1},
        AskedCase{"Dpi192", nullptr, "Xft.dpi:\t192\n", 2},
        AskedCase{"Dpi192AsXrdbWritesIt", nullptr, "Xft.dpi: 192", 2},
        AskedCase{"Dpi240", nullptr, "Xft.dpi:\t240\n", 2},
        AskedCase{"Dpi288AmongOthers", nullptr,
                  "Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi:\t288\nXft.hinting:\t1\n", 3},
        AskedCase{"FractionalDpi", nullptr, "Xft.dpi:\t192.0\n", 2},
        AskedCase{"OtherDpiResourceIgnored", nullptr, "Xterm.dpi:\t192\n", 1},
        AskedCase{"GarbledDpi", nullptr, "Xft.dpi:\tlarge\n", 1},
        AskedCase{"GdkScale2", "2", nullptr, 2},
        AskedCase{"GdkScaleOverridesTheResource", "1", "Xft.dpi:\t192\n", 1},
        AskedCase{"GdkScale2OverA96Resource", "2", "Xft.dpi:\t96\n", 2},
        AskedCase{"EmptyGdkScaleLeavesTheResource", "", "Xft.dpi:\t192\n", 2},
        AskedCase{"FractionalGdkScaleLeavesTheResource", "1.5", "Xft.dpi:\t192\n", 2},
        AskedCase{"ZeroGdkScaleLeavesTheResource", "0", nullptr, 1},
        AskedCase{"NegativeGdkScale", "-2", nullptr, 1},
        AskedCase{"HugeGdkScaleIsCapped", "1000000", nullptr, 8},
        AskedCase{"HugeDpiIsCapped", nullptr, "Xft.dpi:\t1e9\n", 8}),
    [](const testing::TestParamInfo<AskedCase>& info) { return info.param.name; });

struct FitCase {
  const char* name;
  // The factor asked for, which is an upper limit: 3840 by 2160 would hold the game three times
  // over, yet a desktop asking for 1 gets 1.
  int desktopScale;
  int usableWidth, usableHeight;
  int expected;
};

class ChooseScaleTest : public testing::TestWithParam<FitCase> {};

// A factor f needs 800f columns and 600f rows at once. When the asked factor does not fit, the
// next lower one is tried, down to 1, which is the answer even where the game itself does not fit.
TEST_P(ChooseScaleTest, TakesTheLargestFactorTheUsableAreaHolds) {
  const FitCase& c = GetParam();
  EXPECT_EQ(kit::ChooseScale(c.desktopScale, 800, 600, c.usableWidth, c.usableHeight), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ChooseScaleTest,
    testing::Values(
        FitCase{"OneOnAnyScreen", 1, 3840, 2160, 1}, FitCase{"TwoOn1920x1440", 2, 1920, 1440, 2},
        FitCase{"TwoExactlyFits", 2, 1600, 1200, 2}, FitCase{"TwoOneColumnShort", 2, 1599, 1200, 1},
        FitCase{"TwoOneRowShort", 2, 1600, 1199, 1}, FitCase{"TwoOn1024x768", 2, 1024, 768, 1},
        // 2400 columns fit, but 1800 rows do not.
        FitCase{"ThreeWhereOnlyTwoFits", 3, 2560, 1600, 2}, FitCase{"ThreeOn5K", 3, 5120, 2880, 3},
        FitCase{"TinyScreenStillOne", 2, 640, 480, 1}, FitCase{"NoUsableArea", 2, 0, 0, 1}),
    [](const testing::TestParamInfo<FitCase>& info) { return info.param.name; });

// The division must round down, not towards zero as C++ does: -1 / 2 would be 0, making a press
// just outside the window land on the game's first column.
TEST(GamePixel, EveryWindowPixelOfABlockIsThatGamePixel) {
  struct Case {
    int window, factor, game;
  };
  const Case cases[] = {
      {0, 1, 0},     {799, 1, 799}, {0, 2, 0},     {1, 2, 0},     {2, 2, 1},
      {201, 2, 100}, {418, 2, 209}, {419, 2, 209}, {420, 2, 210}, {1599, 2, 799},
      {5, 3, 1},     {6, 3, 2},     {-1, 2, -1},   {-2, 2, -1},   {-3, 2, -2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kit::ToGamePixel(c.window, c.factor), c.game)
        << "window " << c.window << " at factor " << c.factor;
  }
}

// Both pitches count pixels, not bytes. The 9s lie in the source row but outside the region, so
// one in the result means the width was not respected.
TEST(CopyEnlarged, MakesEachPixelABlockAndLeavesTheRestOfTheDestination) {
  // A 2×2 region of a 3-wide source, doubled into a 5-wide destination at (1, 1).
  const std::uint32_t from[] = {1, 2, 9,  //
                                3, 4, 9};
  std::vector<std::uint32_t> to(5 * 6, 0);
  // Adding 5 + 1 moves one destination row down and one column right.
  kit::CopyEnlarged(from, 3, to.data() + 5 + 1, 5, 2, 2, 2);
  const std::vector<std::uint32_t> expected = {
      0, 0, 0, 0, 0,  //
      0, 1, 1, 2, 2,  //
      0, 1, 1, 2, 2,  //
      0, 3, 3, 4, 4,  //
      0, 3, 3, 4, 4,  //
      0, 0, 0, 0, 0,
  };
  EXPECT_EQ(to, expected);
}

// Widths on both sides of the groups of pixels a row may be copied in, each region taken from
// the middle of a wider source and put inside a wider destination: every destination pixel is
// worked out from where it lies (its block's source pixel, or untouched).
TEST(CopyEnlarged, EveryWidthAndFactorFillsItsBlocksAndNothingElse) {
  // The source values run from 0x100 to 0x13B, so kSpare can never be mistaken for a copied pixel.
  constexpr int kSourcePitch = 20, kRows = 3, kLeft = 1, kTop = 1, kSpare = 0xEEEEEE;
  std::vector<std::uint32_t> from(static_cast<std::size_t>(kSourcePitch) * kRows);
  for (std::size_t i = 0; i < from.size(); ++i) from[i] = 0x100 + static_cast<std::uint32_t>(i);
  for (int factor = 1; factor <= 3; ++factor) {
    for (int width = 1; width <= 13; ++width) {
      // Leaves untouched pixels on all four sides of the block at every factor, so writing too far
      // in any direction shows up.
      const int pitch = (width + 2) * factor + 3;
      const int height = (kRows + 2) * factor;
      std::vector<std::uint32_t> to(static_cast<std::size_t>(pitch) * height, kSpare);
      // Source columns 2 .. 2 + width of rows 0 .. kRows, into the destination at (1, 1).
      kit::CopyEnlarged(from.data() + 2, kSourcePitch, to.data() + kTop * pitch + kLeft, pitch,
                        width, kRows, factor);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < pitch; ++x) {
          // Position relative to the block; negative values are margin and must be ruled out
          // before dividing, since -1 / 2 would pick source column 0.
          const int column = x - kLeft, row = y - kTop;
          const bool inside =
              column >= 0 && column < width * factor && row >= 0 && row < kRows * factor;
          // At factor 2, (4, 3) is column 3, row 2 of the block, so source row 1, column 1 of the
          // region: index 20 + 2 + 1 = 23, value 0x117.
          const std::uint32_t want =
              inside ? from[static_cast<std::size_t>(row / factor) * kSourcePitch + 2 +
                            column / factor]
                     : kSpare;
          // Stops at the first wrong pixel, as one mistake would otherwise report a great many.
          ASSERT_EQ(to[static_cast<std::size_t>(y) * pitch + x], want)
              << "factor " << factor << ", width " << width << ", at (" << x << ", " << y << ")";
        }
      }
    }
  }
}

// Region and both buffers are all two pixels wide, so the rows lie end to end and the result
// equals the source.
TEST(CopyEnlarged, AtFactorOneCopiesAsIs) {
  const std::uint32_t from[] = {5, 6, 7, 8};
  std::vector<std::uint32_t> to(4, 0);
  kit::CopyEnlarged(from, 2, to.data(), 2, 2, 2, 1);
  EXPECT_EQ(to, (std::vector<std::uint32_t>{5, 6, 7, 8}));
}

}  // namespace
