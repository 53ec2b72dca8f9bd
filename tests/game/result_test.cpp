// The clear, failed and ending screens driven through whole frames.
#include <cstring>

#include "harness.h"
#include "puzzle/board.h"

namespace testgame {
namespace {

using Bytes = std::vector<unsigned char>;
using ResultScreen = GameTest;

// The pixel at the centre of an image drawn by the result screens.
void ExpectImageAt(int x, int y, int slot, double scale) {
  // The half side is cut down to a whole pixel, so the corner checks step one pixel in and the
  // outside checks two pixels out. A drawn side of 16 gives 8: the corners at -7 and +7 must have
  // the image's colour, and the points 10 to the left and right must be black.
  const int half = static_cast<int>(kFixtureImageSide * scale / 2);
  const kit::Canvas& screen = kit::headless::Screen();
  EXPECT_EQ(screen.At(x, y), SlotColour(slot)) << "centre of slot " << slot;
  EXPECT_EQ(screen.At(x - half + 1, y - half + 1), SlotColour(slot)) << "slot " << slot;
  EXPECT_EQ(screen.At(x + half - 1, y + half - 1), SlotColour(slot)) << "slot " << slot;
  EXPECT_EQ(screen.At(x - half - 2, y), 0u) << "left of slot " << slot;
  EXPECT_EQ(screen.At(x + half + 2, y), 0u) << "right of slot " << slot;
}

int LitPixels() {
  int lit = 0;
  // Black is pixel value 0, so this counts what was drawn only while the drawn colours are not 0.
  for (std::uint32_t pixel : kit::headless::Screen().pixels) lit += pixel != 0;
  return lit;
}

TEST_F(ResultScreen, TheLastMovesClickDoesNotActOnTheResultScreen) {
  StartPlaying();
  Solve();
  Frame();
  ASSERT_EQ(state_.screen, kResultScreen);
  EXPECT_TRUE(state_.cleared);
  EXPECT_EQ(state_.clickButton, 0);
  // On the clear screen a left click would go on to the next stage, so a leftover from the last
  // move would show within these frames.
  Frames(5);
  EXPECT_EQ(state_.screen, kResultScreen);
}

TEST_F(ResultScreen, ClearScreenDrawsItsImageAndGoesOnFromAnyClick) {
  StartPlaying();
  Solve();
  Frame();
  ExpectImageAt(400, 200, clearImage, 0.8);
  EXPECT_EQ(LitPixels(), 16 * 16) << "nothing but the image is drawn";
  Click(5, 595);
  EXPECT_EQ(state_.screen, kPlayScreen);
  EXPECT_EQ(state_.boardSize, 3);
  // Going on from a clear here keeps the size and raises only the count, from (3, 1) to (3, 2);
  // stage cycling on the play screen would have given (4, 2).
  EXPECT_EQ(state_.scrambles, 2);
  EXPECT_EQ(state_.moves, 0);
  EXPECT_EQ(SaveBytes(), (Bytes{3, 2}));
}

TEST_F(ResultScreen, FailedScreenDrawsItsThreeImages) {
  StartPlaying();
  Fail();
  Frame();
  ASSERT_FALSE(state_.cleared);
  ExpectImageAt(400, 160, failedImage, 0.85);
  ExpectImageAt(250, 400, retryImage, 0.45);
  ExpectImageAt(550, 400, titleImage, 0.45);
}

struct FailedClickCase {
  int x, y, button;
  int screen;
};

class FailedClicks : public GameTest, public testing::WithParamInterface<FailedClickCase> {};

TEST_P(FailedClicks, SplitAt400WhateverTheY) {
  const FailedClickCase fc = GetParam();
  StartPlaying();
  Click(580, 100);  // (4, 2)
  Fail();
  Frame();
  const GameState failed = state_;
  Click(fc.x, fc.y, fc.button);
  EXPECT_EQ(state_.screen, fc.screen);
  EXPECT_EQ(state_.boardSize, 4);
  EXPECT_EQ(state_.scrambles, 2);
  EXPECT_EQ(state_.clickButton, 0);
  if (fc.screen == kPlayScreen) {
    EXPECT_EQ(state_.moves, 0) << "a fresh puzzle of the same stage";
  } else {
    EXPECT_EQ(std::memcmp(state_.board, failed.board, sizeof failed.board), 0) << "no new puzzle";
  }
  // Cycling to (4, 2) leaves the save at (3, 1). A left click on either half of the failed screen
  // writes the stage reached; the other buttons leave the old bytes.
  const Bytes expected = fc.button == kit::kButtonLeft ? Bytes{4, 2} : Bytes{3, 1};
  EXPECT_EQ(SaveBytes(), expected) << "progress is recorded by a left click only";
}

// The last retry column is x 399 and the first title one is 400; the y values 0 and 599 show that
// height plays no part.
INSTANTIATE_TEST_SUITE_P(
    Points, FailedClicks,
    testing::Values(FailedClickCase{399, 400, kit::kButtonLeft, kPlayScreen},
                    FailedClickCase{0, 0, kit::kButtonLeft, kPlayScreen},
                    FailedClickCase{399, 599, kit::kButtonLeft, kPlayScreen},
                    FailedClickCase{400, 400, kit::kButtonLeft, kTitleScreen},
                    FailedClickCase{400, 0, kit::kButtonLeft, kTitleScreen},
                    FailedClickCase{799, 599, kit::kButtonLeft, kTitleScreen},
                    FailedClickCase{100, 400, kit::kButtonRight, kResultScreen},
                    FailedClickCase{600, 400, kit::kButtonMiddle, kResultScreen}));

TEST_F(ResultScreen, RetryDrawsANewScrambleOfTheSameStage) {
  StartPlaying(11);
  Click(580, 100);
  Click(580, 100);  // (5, 3)
  bool differs = false;
  for (int attempt = 0; attempt < 5 && !differs; ++attempt) {
    const GameState before = state_;
    // The stage allows three moves. Turning the same block three times equals turning it once, so
    // this uses up the budget with the effect of a single move.
    Play(4, 4);
    Play(4, 4);
    Play(4, 4);
    Frame();
    // Only a failed attempt offers a retry, so the others are passed over.
    if (state_.screen != kResultScreen || state_.cleared) continue;
    Click(100, 300);
    ASSERT_EQ(state_.screen, kPlayScreen);
    EXPECT_EQ(state_.boardSize, 5);
    EXPECT_EQ(state_.scrambles, 3);
    differs = !SameScramble(state_, before);
  }
  EXPECT_TRUE(differs);
}

TEST_F(ResultScreen, RightAndMiddleClicksChangeNothingAndAreNotKept) {
  StartPlaying();
  Solve();
  Frame();
  Click(400, 300, kit::kButtonRight);
  Click(400, 300, kit::kButtonMiddle);
  EXPECT_EQ(state_.screen, kResultScreen);
  EXPECT_EQ(state_.clickButton, 0);
  EXPECT_EQ(SaveBytes(), (Bytes{3, 1}));
}

TEST_F(ResultScreen, FailingAndReturningToTheTitleKeepsALaterSave) {
  WriteSaveBytes({4, 4});
  StartPlaying();
  ASSERT_EQ(state_.boardSize, 4);
  Click(580, 100);
  Click(580, 100);
  Click(580, 100);  // (4, 7)? no: (4,4) -> (5,5) -> (3,6) -> (4,7)
  ASSERT_EQ(state_.boardSize, 4);
  ASSERT_EQ(state_.scrambles, 7);
  Click(580, 100);
  Click(580, 100);  // (5, 1) -> (3, 2)
  ASSERT_EQ(state_.boardSize, 3);
  ASSERT_EQ(state_.scrambles, 2);
  // The stage failed here, (3, 2), comes before the saved (4, 4), so the click on the title half
  // must not lower the save.
  Fail();
  Frame();
  Click(600, 300);
  EXPECT_EQ(state_.screen, kTitleScreen);
  EXPECT_EQ(SaveBytes(), (Bytes{4, 4}));
}

TEST_F(ResultScreen, ClearingTheLastStageShowsTheEndingInThatFrame) {
  WriteSaveBytes({5, 7});
  StartPlaying();
  ASSERT_EQ(state_.scrambles, 7);
  Solve();
  Frame();
  ASSERT_TRUE(state_.cleared);
  Click(400, 300);
  EXPECT_EQ(state_.screen, kEndingScreen);
  EXPECT_EQ(state_.boardSize, 5);
  // The record now holds count 3, while the save keeps (5, 7). The continue at the end of the test
  // therefore gets its 7 from the save, not from the record.
  EXPECT_EQ(state_.scrambles, 3);
  EXPECT_EQ(SaveBytes(), (Bytes{5, 7}));
  ExpectImageAt(400, 250, thankImage, 0.8);
  ExpectImageAt(600, 550, presentImage, 0.5);
  Frames(3);
  EXPECT_EQ(state_.screen, kEndingScreen) << "the same click does not leave the ending";

  Click(10, 10, kit::kButtonRight);
  EXPECT_EQ(state_.screen, kEndingScreen);
  Click(10, 10);
  EXPECT_EQ(state_.screen, kTitleScreen);
  Click(100, 300);  // continue replays the last stage
  EXPECT_EQ(state_.boardSize, 5);
  EXPECT_EQ(state_.scrambles, 7);
}

}  // namespace
}  // namespace testgame
