// The title screen: the mosaic's life and pixels, the erase-save question, continue.
#include "screens/title.h"

#include <cmath>
#include <cstring>

#include "harness.h"
#include "kit/canvas.h"
#include "puzzle/stages.h"

namespace testgame {
namespace {

using Bytes = std::vector<unsigned char>;

// Adds the flags up, so the sum is a count of cells only while a flag is 0 or 1.
int LitCells(const MosaicState& mosaic) {
  int lit = 0;
  for (int flag : mosaic.mosaicLit) lit += flag;
  return lit;
}

TEST(Mosaic, LightsEightCellsAtEachCycleEndAndStartsAgainWhenFull) {
  // A fixed seed makes the cells that are picked the same on each run, though the counts below
  // hold for any seed.
  kit::headless::SeedRandom(5);
  MosaicState mosaic;
  BuildMosaicColours(mosaic);
  LightMosaicCells(mosaic);
  ASSERT_EQ(LitCells(mosaic), 8);
  // The first call lit 8 cells and each cycle end adds 8, so 95 cycles give 8 + 8 * 95 = 768, the
  // full grid that the check after the loop compares with kMosaicCells.
  for (int cycleEnd = 1; cycleEnd <= 95; ++cycleEnd) {
    for (int frame = 0; frame < kMosaicCycle; ++frame) {
      StepMosaic(mosaic);
      // Holds on the frames inside a cycle too, so a step that lit part of a group, or lit cells
      // early, would fail here and not at the cycle end.
      ASSERT_EQ(LitCells(mosaic) % 8, 0);
    }
    ASSERT_EQ(mosaic.mosaicFrame, 0);
    ASSERT_EQ(LitCells(mosaic), 8 + 8 * cycleEnd);
  }
  EXPECT_EQ(LitCells(mosaic), kMosaicCells);
  StepMosaic(mosaic);
  EXPECT_EQ(LitCells(mosaic), 0) << "the frame after a full grid unlights every cell";
  EXPECT_EQ(mosaic.mosaicFrame, 1);
  // Starts at 1 because the step above, which unlit the grid, was already the first of this cycle.
  // The remaining steps reach the cycle end, where the first eight cells light again.
  for (int frame = 1; frame < kMosaicCycle; ++frame) StepMosaic(mosaic);
  EXPECT_EQ(LitCells(mosaic), 8);
}

TEST(Mosaic, ColoursAreDrawnRedGreenBlueAndDrawnAgainWhileTooDull) {
  // The script has to be in place before the colours are built, since BuildMosaicColours takes its
  // random numbers as it runs.
  kit::headless::ScriptRandom(MosaicColourDraws());
  MosaicState mosaic;
  BuildMosaicColours(mosaic);
  ExpectScriptFollowed();
  ExpectScriptedColours(mosaic);
  kit::End();
}

TEST(Mosaic, LightsCellsByColumnThenRowAndDrawsAgainOnALitCell) {
  MosaicState mosaic;
  // Cells are stored column after column, so an index is column * kMosaicRows + row. Swapping the
  // two would point at another cell.
  const int column1Row2 = 1 * kMosaicRows + 2;
  mosaic.mosaicLit[column1Row2] = 1;
  // These two draws name column 1 and then row 2, the cell lit above. It must be refused and drawn
  // again, so the draws appended after them supply the eight new cells.
  std::vector<kit::headless::ScriptedDraw> draws = {{31, 1}, {23, 2}};  // already lit
  const auto more = MosaicLightDraws();
  draws.insert(draws.end(), more.begin(), more.end());
  kit::headless::ScriptRandom(draws);
  LightMosaicCells(mosaic);
  ExpectScriptFollowed();
  std::vector<int> lit(std::begin(kScriptLitCells), std::end(kScriptLitCells));
  // The cell lit beforehand stays lit, so nine cells are expected in total.
  lit.push_back(column1Row2);
  ExpectLitCells(mosaic, lit);
  kit::End();
}

// A mosaic frame to draw, and whether the bar then shows in the cell's own colour or in black.
struct BarCase {
  int frame;
  bool coloured;
};

class MosaicBars : public testing::TestWithParam<BarCase> {
 protected:
  void SetUp() override { ASSERT_EQ(kit::Start(), 0); }
  void TearDown() override { kit::End(); }
};

TEST_P(MosaicBars, BarEdgesFollowTheCosineAndAreTruncated) {
  const BarCase bc = GetParam();
  MosaicState mosaic;
  // Column 13 and row 7 put the cell at x 325 to 349 and y 175 to 199.
  const int column = 13, row = 7;
  mosaic.mosaicLit[column * kMosaicRows + row] = 1;
  mosaic.mosaicColour[column * kMosaicRows + row] = kit::ColourOf(10, 200, 250);
  mosaic.mosaicFrame = bc.frame;
  // Mid grey differs from both the black bar and the coloured one, so either kind can be told from
  // untouched canvas.
  kit::FillCanvas(kit::headless::MutableScreen(), 0x808080);
  DrawMosaic(mosaic);
  const kit::Canvas& screen = kit::headless::Screen();

  const int phase = bc.frame / 80;
  // The half-width cosine shrinks the bar from both sides. At frame 40 it is about 8.84, so the
  // edges 333.84 and 341.16 truncate to 333 and 341. Keep the digits of pi as written: at frame 80
  // the cosine is then a hair above zero, the inset a hair below, and the left edge 324.99...
  // truncates to 324, not 325.
  const double h = std::cos(bc.frame * 3.14159265358 / 160) * 25 * 0.5;
  // The sign follows the quarter of the cycle because the cosine is negative in the two middle
  // quarters. It keeps the inset positive but for the tiny rounding near frames 80 and 240.
  const double inset = phase == 0 || phase == 3 ? h : -h;
  const int left = static_cast<int>(25 * column + inset);
  const int right = static_cast<int>(25 * column + 25 - inset);
  const kit::Colour bar = bc.coloured ? kit::ColourOf(10, 200, 250) : 0u;
  // Runs from two columns left of the cell to two right of it, which takes in the edge at 324. The
  // rows below are the first and last of the cell and the ones just outside them.
  for (int x = 25 * column - 2; x < 25 * column + 27; ++x) {
    for (int y : {25 * row - 1, 25 * row, 25 * row + 24, 25 * row + 25}) {
      const bool inside = x >= left && x < right && y >= 25 * row && y < 25 * row + 25;
      EXPECT_EQ(screen.At(x, y), inside ? bar : 0x808080u) << "x " << x << " y " << y;
    }
  }
}

// The frames sit on the quarter boundaries and between them. At 0 and 160 both edges truncate to
// 337, so no bar is expected at all.
INSTANTIATE_TEST_SUITE_P(Phases, MosaicBars,
                         testing::Values(BarCase{0, false}, BarCase{1, false}, BarCase{40, false},
                                         BarCase{80, false}, BarCase{120, false},
                                         BarCase{160, true}, BarCase{200, true}, BarCase{239, true},
                                         BarCase{240, true}, BarCase{281, true},
                                         BarCase{319, true}));

using TitleScreen = GameTest;

// The middle of mosaic cell (column, row).
int CellX(int column) {
  // With cells 25 pixels wide, 12 is the middle pixel: column 2 starts at 50 and gives 62.
  return 25 * column + 12;
}
int CellY(int row) {
  return 25 * row + 12;
}

// Lights one cell far from the logo and the dialog, and sets the frame so the next title frame
// draws it at its widest in its own colour.
void ShowOneColouredBar(MosaicState& mosaic, kit::Colour colour) {
  for (int& lit : mosaic.mosaicLit) lit = 0;
  mosaic.mosaicLit[2 * kMosaicRows + 20] = 1;
  mosaic.mosaicColour[2 * kMosaicRows + 20] = colour;
  // One step takes this to 200, in the half where bars have their own colour. The inset is then
  // about 8.84, so column 2 is painted from x 58 to 65, which includes the probed x of 62.
  mosaic.mosaicFrame = 199;
}

TEST_F(TitleScreen, FirstFrameDrawsTheMosaicAtFrameOneWithLogoAndButtons) {
  Start();
  Frame();
  EXPECT_EQ(mosaic_.mosaicFrame, 1);
  EXPECT_EQ(Pixel(400, 200), SlotColour(logoImage));
  EXPECT_EQ(Pixel(250, 410), SlotColour(continueImage));
  EXPECT_EQ(Pixel(550, 410), SlotColour(newStoryImage));
  EXPECT_EQ(kit::headless::BlendMode(), kit::kBlendNone);
}

TEST_F(TitleScreen, CycleEndLightsEightMoreCellsThenDrawsEveryColourAnew) {
  Start();
  for (int& lit : mosaic_.mosaicLit) lit = 0;
  const int column1Row2 = 1 * kMosaicRows + 2;
  mosaic_.mosaicLit[column1Row2] = 1;
  // On the last frame of the cycle, a single title frame is enough to wrap to 0 and trigger both
  // the lighting and the new colours.
  mosaic_.mosaicFrame = kMosaicCycle - 1;
  auto draws = MosaicLightDraws();
  const auto colours = MosaicColourDraws();
  // Both sets of draws form one script, so this order also checks that the cells are lit before
  // the colours are drawn.
  draws.insert(draws.end(), colours.begin(), colours.end());
  kit::headless::ScriptRandom(draws);
  Frame();
  EXPECT_EQ(mosaic_.mosaicFrame, 0);
  ExpectScriptFollowed();
  std::vector<int> lit(std::begin(kScriptLitCells), std::end(kScriptLitCells));
  lit.push_back(column1Row2);
  ExpectLitCells(mosaic_, lit);
  ExpectScriptedColours(mosaic_);
}

TEST_F(TitleScreen, ColouredBarsShowOnTheBlackTitle) {
  Start();
  ShowOneColouredBar(mosaic_, kit::ColourOf(250, 100, 60));
  Frame();
  EXPECT_EQ(Pixel(CellX(2), CellY(20)), kit::ColourOf(250, 100, 60));
  EXPECT_EQ(Pixel(CellX(5), CellY(20)), 0u);
}

TEST_F(TitleScreen, QuestionDrawsTheTitleComplementedAndTheDialogNormally) {
  Start();
  Click(600, 100);
  ASSERT_TRUE(state_.eraseConfirm);
  // Set after the click, because a click runs a frame of its own and would move the mosaic on
  // before the frame under test.
  ShowOneColouredBar(mosaic_, kit::ColourOf(250, 100, 60));
  Frame();
  EXPECT_EQ(Pixel(5, 5), 0xFFFFFFu) << "the background is white";
  // Each channel is taken from 255: 250, 100 and 60 become 5, 155 and 195.
  EXPECT_EQ(Pixel(CellX(2), CellY(20)), kit::ColourOf(5, 155, 195)) << "the bar is complemented";
  EXPECT_EQ(Pixel(400, 200), ~SlotColour(logoImage) & 0xFFFFFFu) << "the logo is a negative";
  EXPECT_EQ(Pixel(160, 340), 0u) << "the dialog box is black";
  EXPECT_EQ(Pixel(272, 405), 0xFFFFFFu) << "the yes frame";
  EXPECT_EQ(Pixel(319, 429), 0xFFFFFFu);
  EXPECT_EQ(Pixel(273, 406), 0u) << "inside the yes frame is dark but for its text";
  EXPECT_EQ(Pixel(443, 405), 0xFFFFFFu) << "the no frame";
  EXPECT_EQ(Pixel(504, 429), 0xFFFFFFu);
  // These two neighbours fix the right edge of the dialog: 649 is its last black column and 650 is
  // already the white background.
  EXPECT_EQ(Pixel(649, 459), 0u);
  EXPECT_EQ(Pixel(650, 459), 0xFFFFFFu);
  int white = 0;
  // A band 16 rows high where the question's text lies. Only a minimum of white pixels is asked
  // for, so the test does not depend on the exact glyphs.
  for (int y = 360; y < 376; ++y) {
    for (int x = 200; x < 620; ++x) white += Pixel(x, y) == 0xFFFFFFu;
  }
  EXPECT_GT(white, 300) << "the question is written";
  EXPECT_EQ(kit::headless::BlendMode(), kit::kBlendNone) << "complement mode is not left set";

  Click(600, 100);  // closes the question
  EXPECT_FALSE(state_.eraseConfirm);
  EXPECT_EQ(Pixel(5, 5), 0u);
  EXPECT_EQ(Pixel(400, 200), SlotColour(logoImage));
}

TEST_F(TitleScreen, TiltsTheLogoWhileTheQuestionIsOpen) {
  Start();
  Click(600, 100);
  // The 14-pixel logo square, upright over y 193..206, turned 7.5 degrees anticlockwise: its
  // top-right corner rises above that and its top-left corner drops.
  const kit::Colour logo = ~SlotColour(logoImage) & 0xFFFFFFu;
  EXPECT_EQ(Pixel(404, 192), logo);
  EXPECT_EQ(Pixel(395, 192), 0xFFFFFFu);
  // This is the corner pixel of the upright square, which spans x 393 to 406, so it shows
  // background only if the logo is really turned.
  EXPECT_EQ(Pixel(393, 193), 0xFFFFFFu);
}

// One click: whether the question is open before it, where and with which button it lands, and the
// screen, question and save expected afterwards.
struct TitleClickCase {
  bool questionOpen;
  int x, y, button;
  int screen;
  bool questionAfter;
  bool erased;
};

class TitleClicks : public GameTest, public testing::WithParamInterface<TitleClickCase> {};

TEST_P(TitleClicks, GoWhereTheirRegionsSay) {
  const TitleClickCase tc = GetParam();
  // Written before Start and different from the first stage {3, 1}, so an erased save can be told
  // from an untouched one.
  WriteSaveBytes({4, 5});
  Start();
  state_.eraseConfirm = tc.questionOpen;
  Click(tc.x, tc.y, tc.button);
  EXPECT_EQ(state_.screen, tc.screen);
  EXPECT_EQ(state_.eraseConfirm, tc.questionAfter);
  EXPECT_EQ(state_.clickButton, 0);
  // The outer parentheses are needed: without them the preprocessor would split the macro's
  // arguments at the commas inside the braces.
  EXPECT_EQ(SaveBytes(), (tc.erased ? Bytes{3, 1} : Bytes{4, 5}));
  if (tc.erased) {
    EXPECT_EQ(state_.boardSize, 3);
    EXPECT_EQ(state_.scrambles, 1);
  }
}

// The closed title splits at x 400. With the question open, yes accepts 272 to 320 by 405 to 430,
// both ends included, one pixel beyond the frame drawn to 319, 429. Other left clicks close the
// question, while buttons 2 and 4 leave it open.
INSTANTIATE_TEST_SUITE_P(
    Points, TitleClicks,
    testing::Values(TitleClickCase{false, 399, 0, 1, kPlayScreen, false, false},
                    TitleClickCase{false, 0, 599, 1, kPlayScreen, false, false},
                    TitleClickCase{false, 400, 599, 1, kTitleScreen, true, false},
                    TitleClickCase{false, 799, 0, 1, kTitleScreen, true, false},
                    TitleClickCase{false, 100, 300, 2, kTitleScreen, false, false},
                    TitleClickCase{false, 600, 300, 4, kTitleScreen, false, false},
                    TitleClickCase{true, 320, 430, 1, kTitleScreen, false, true},
                    TitleClickCase{true, 272, 405, 1, kTitleScreen, false, true},
                    TitleClickCase{true, 296, 418, 1, kTitleScreen, false, true},
                    TitleClickCase{true, 321, 430, 1, kTitleScreen, false, false},
                    TitleClickCase{true, 320, 431, 1, kTitleScreen, false, false},
                    TitleClickCase{true, 271, 420, 1, kTitleScreen, false, false},
                    TitleClickCase{true, 300, 404, 1, kTitleScreen, false, false},
                    TitleClickCase{true, 470, 418, 1, kTitleScreen, false, false},
                    TitleClickCase{true, 100, 300, 1, kTitleScreen, false, false},
                    TitleClickCase{true, 296, 418, 2, kTitleScreen, true, false},
                    TitleClickCase{true, 296, 418, 4, kTitleScreen, true, false}));

TEST_F(TitleScreen, AfterYesContinueStartsTheFirstStage) {
  WriteSaveBytes({5, 6});
  Start();
  Click(600, 300);
  // Lands inside the yes region, and the pixels below are read without another frame, so the
  // click's own frame must already show the normal title.
  Click(300, 420);
  EXPECT_EQ(Pixel(400, 200), SlotColour(logoImage)) << "the upright logo again";
  EXPECT_EQ(Pixel(250, 410), SlotColour(continueImage));
  EXPECT_EQ(Pixel(550, 410), SlotColour(newStoryImage));
  Click(100, 100);
  EXPECT_EQ(state_.boardSize, 3);
  EXPECT_EQ(state_.scrambles, 1);
}

TEST_F(TitleScreen, ContinueDrawsThePlayScreenAndJudgesInTheSameFrame) {
  WriteSaveBytes({4, 3});
  Start();
  Frame();
  const long frames = kit::headless::Frames();
  Click(100, 300);
  // The click may cost one frame only, so the play screen checked below was drawn in the frame
  // that left the title.
  EXPECT_EQ(kit::headless::Frames(), frames + 1);
  EXPECT_EQ(state_.screen, kPlayScreen);
  EXPECT_EQ(state_.boardSize, 4);
  EXPECT_EQ(state_.scrambles, 3);
  EXPECT_EQ(Pixel(5, 5), SlotColour(roomImage));
  EXPECT_EQ(state_.clickButton, 0);
}

TEST_F(TitleScreen, ContinueReadsTheSaveNotTheStageInMemory) {
  StartPlaying();
  Click(580, 100);  // (4, 2) in memory only
  Click(750, 550);  // back to the title
  ASSERT_EQ(state_.screen, kTitleScreen);
  // The later stage is still in memory here, so the 3 found after continuing can only come from
  // reading the save again.
  EXPECT_EQ(state_.boardSize, 4);
  Click(100, 300);
  EXPECT_EQ(state_.boardSize, 3);
  EXPECT_EQ(state_.scrambles, 1);
}

TEST_F(TitleScreen, TheMosaicStandsStillWhileAwayAndResumes) {
  Start();
  Frames(50);
  Click(100, 300);
  // Copied after the click that leaves, so whatever that frame did to the mosaic is already
  // included.
  const MosaicState before = mosaic_;
  Frames(30);
  Click(750, 550);  // back to the title: drawn in this frame, one mosaic step
  ASSERT_EQ(state_.screen, kTitleScreen);
  // Fifty frames are far from a cycle end, so one step only adds 1 to the frame. That is also why
  // the lit cells and colours must be identical below.
  EXPECT_EQ(mosaic_.mosaicFrame, before.mosaicFrame + 1);
  EXPECT_EQ(std::memcmp(mosaic_.mosaicLit, before.mosaicLit, sizeof before.mosaicLit), 0);
  EXPECT_EQ(std::memcmp(mosaic_.mosaicColour, before.mosaicColour, sizeof before.mosaicColour), 0);
}

}  // namespace
}  // namespace testgame
