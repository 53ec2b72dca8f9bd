// The window's whole-factor enlargement on dense displays, and presses mapped back to the game.
#include <gtest/gtest.h>

#include "kit/scale.h"
#include "support.h"

namespace {

struct ScaleCase {
  const char* name;
  int dpi;
  int usableWidth, usableHeight;
  int scale;
};

class DensityScaleTest : public testing::TestWithParam<ScaleCase> {};

// The 800×600 game in a window whose caption and borders add 16 × 39 pixels.
TEST_P(DensityScaleTest, IsTheLargestWholeFactorThatFits) {
  const ScaleCase& c = GetParam();
  EXPECT_EQ(
      kit::ChooseScale(c.dpi / kit::kBaseDpi, 800, 600, c.usableWidth - 16, c.usableHeight - 39),
      c.scale);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, DensityScaleTest,
    testing::Values(
        ScaleCase{"Normal", 96, 1920, 1040, 1},
        // 125 % and 150 % are no whole factor: the game stays at its own size, sharp.
        ScaleCase{"OneAndAQuarter", 120, 1920, 1040, 1},
        ScaleCase{"OneAndAHalf", 144, 2560, 1400, 1}, ScaleCase{"Double", 192, 3840, 2100, 2},
        // 1600 + 16 by 1200 + 39 fits exactly; one pixel less each way does not.
        ScaleCase{"DoubleJustFits", 192, 1616, 1239, 2},
        ScaleCase{"DoubleOnePixelTooNarrow", 192, 1615, 1239, 1},
        ScaleCase{"DoubleOnePixelTooLow", 192, 1616, 1238, 1},
        // 250 % asks for 2; 300 % for 3, which a 1440-line screen's usable height cannot hold.
        ScaleCase{"TwoAndAHalf", 240, 3840, 2100, 2},
        ScaleCase{"TripleTooTall", 288, 2560, 1400, 2}, ScaleCase{"Triple", 288, 5120, 2800, 3},
        ScaleCase{"NoDensityKnown", 0, 1920, 1040, 1}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

TEST(WindowsPressMapping, EveryScreenPixelOfABlockIsThatGamePixel) {
  EXPECT_EQ(kit::ToGamePixel(0, 1), 0);
  EXPECT_EQ(kit::ToGamePixel(799, 1), 799);
  EXPECT_EQ(kit::ToGamePixel(0, 2), 0);
  EXPECT_EQ(kit::ToGamePixel(1, 2), 0);
  EXPECT_EQ(kit::ToGamePixel(2, 2), 1);
  EXPECT_EQ(kit::ToGamePixel(1599, 2), 799);
  EXPECT_EQ(kit::ToGamePixel(1198, 3), 399);
  // Left of or above the client area (a press the window still receives) stays outside it.
  EXPECT_EQ(kit::ToGamePixel(-1, 2), -1);
  EXPECT_EQ(kit::ToGamePixel(-2, 2), -1);
  EXPECT_EQ(kit::ToGamePixel(-3, 2), -2);
}

}  // namespace
