// The play screen driven through whole frames: moves, the flip animation, clicks and pixels.
#include "puzzle/play.h"

#include <cmath>
#include <cstring>

#include "harness.h"
#include "puzzle/board.h"

namespace testgame {
namespace {

using PlayScreen = GameTest;

int BackFaces(const GameState& state) {
  int count = 0;
  for (int c = 0; c < state.boardSize; ++c) {
    for (int r = 0; r < state.boardSize; ++r) count += state.board[c][r] == kBackFace;
  }
  return count;
}

// The middle of a tile on the screen.
int Middle(const GameState& state, int index) {
  return 30 + index * state.cellSize + state.cellSize / 2;
}

TEST_F(PlayScreen, BoardClickCountsAMoveTakesAStarAndStartsTheFlipInItsFrame) {
  StartPlaying();
  ASSERT_EQ(state_.boardSize, 3);
  ASSERT_EQ(state_.scrambles, 1);
  EXPECT_EQ(Pixel(700, 100), SlotColour(starImage));

  Click(Middle(state_, 1), Middle(state_, 1));
  EXPECT_EQ(state_.moves, 1);
  EXPECT_TRUE(state_.flipping);
  EXPECT_EQ(state_.flipFrame, 1);
  EXPECT_EQ(state_.hitCol, 1);
  EXPECT_EQ(state_.hitRow, 1);
  EXPECT_NE(Pixel(700, 100), SlotColour(starImage)) << "the star goes in the click's frame";
}

TEST_F(PlayScreen, JudgesTheMoveInThe61stFrameCountedFromTheClick) {
  StartPlaying();
  Click(Middle(state_, state_.scrambleCol[0]), Middle(state_, state_.scrambleRow[0]));
  Frames(kFlipFrames - 1);
  EXPECT_FALSE(state_.flipping);
  EXPECT_EQ(state_.flipFrame, 0);
  EXPECT_EQ(state_.screen, kPlayScreen);
  Frame();
  EXPECT_EQ(state_.screen, kResultScreen);
  EXPECT_TRUE(state_.cleared);
}

TEST_F(PlayScreen, ClickDuringTheFlipWaitsAndIsHandledAfterIt) {
  StartPlaying();
  Click(570, 100);  // stage cycling: (3, 1) -> (4, 2)
  ASSERT_EQ(state_.boardSize, 4);
  const GameState puzzle = state_;
  Click(Middle(state_, puzzle.scrambleCol[0]), Middle(state_, puzzle.scrambleRow[0]));
  Frames(10);
  ASSERT_TRUE(kit::headless::Press(kit::kButtonLeft, Middle(state_, puzzle.scrambleCol[1]),
                                   Middle(state_, puzzle.scrambleRow[1])));
  Frame();
  EXPECT_EQ(state_.clickButton, kit::kButtonLeft) << "the click waits in the record";
  EXPECT_EQ(state_.moves, 1);
  Frames(kFlipFrames - 12);
  EXPECT_EQ(state_.moves, 1);
  Frame();  // the 61st frame: judged still playing, then the waiting click is a move
  EXPECT_EQ(state_.moves, 2);
  EXPECT_TRUE(state_.flipping);
  Frames(kFlipFrames);
  EXPECT_EQ(state_.screen, kResultScreen);
  EXPECT_TRUE(state_.cleared);
}

TEST_F(PlayScreen, ClickWaitingWhenTheJudgementEndsThePuzzleIsDropped) {
  StartPlaying();
  Click(Middle(state_, state_.scrambleCol[0]), Middle(state_, state_.scrambleRow[0]));
  ASSERT_TRUE(kit::headless::Press(kit::kButtonLeft, 580, 100));
  Frames(kFlipFrames);
  EXPECT_EQ(state_.screen, kResultScreen);
  EXPECT_EQ(state_.clickButton, 0);
  EXPECT_EQ(state_.boardSize, 3) << "the stage-cycling click was dropped";
  Frame();
  EXPECT_EQ(state_.screen, kResultScreen) << "nor does it act on the result screen";
}

TEST_F(PlayScreen, TheLastClickTakenDuringTheFlipIsTheOneThatWaits) {
  StartPlaying();
  Click(570, 100);  // (4, 2): the first move cannot end the puzzle
  Click(Middle(state_, 0), Middle(state_, 0));
  ASSERT_TRUE(kit::headless::Press(kit::kButtonLeft, 580, 100));
  Frame();
  ASSERT_TRUE(kit::headless::Press(kit::kButtonRight, 580, 100));
  Frames(kFlipFrames);
  EXPECT_EQ(state_.screen, kPlayScreen);
  EXPECT_EQ(state_.boardSize, 4) << "the right click cancelled the waiting left click";
  EXPECT_EQ(state_.clickButton, 0);
}

TEST_F(PlayScreen, UsingUpTheBudgetPlaysTheFullFlipThenFails) {
  StartPlaying();
  Fail();
  EXPECT_EQ(state_.screen, kPlayScreen);
  Frame();
  EXPECT_EQ(state_.screen, kResultScreen);
  EXPECT_FALSE(state_.cleared);
}

enum class Effect { kMove, kCycle, kTitle, kRetry };

struct RegionCase {
  int x, y;
  Effect effect;
  int col = -1, row = -1;  // the tile hit, for a move
};

class PlayRegions : public GameTest, public testing::WithParamInterface<RegionCase> {};

TEST_P(PlayRegions, ClickGoesWhereItsRegionSays) {
  const RegionCase rc = GetParam();
  StartPlaying();
  Click(570, 100);  // (4, 2), so no single move ends the puzzle
  const GameState before = state_;
  Click(rc.x, rc.y);
  switch (rc.effect) {
    case Effect::kMove:
      EXPECT_EQ(state_.moves, 1);
      EXPECT_EQ(state_.hitCol, rc.col);
      EXPECT_EQ(state_.hitRow, rc.row);
      break;
    case Effect::kCycle:
      EXPECT_EQ(state_.moves, 0);
      EXPECT_EQ(state_.boardSize, 5);
      EXPECT_EQ(state_.scrambles, 3);
      EXPECT_EQ(state_.screen, kPlayScreen);
      break;
    case Effect::kTitle:
      EXPECT_EQ(state_.screen, kTitleScreen);
      EXPECT_EQ(state_.boardSize, 4);
      EXPECT_EQ(std::memcmp(state_.board, before.board, sizeof before.board), 0);
      break;
    case Effect::kRetry:
      EXPECT_EQ(state_.screen, kPlayScreen);
      EXPECT_EQ(state_.boardSize, 4);
      EXPECT_EQ(state_.scrambles, 2);
      EXPECT_EQ(state_.moves, 0);
      EXPECT_FALSE(state_.flipping);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Borders, PlayRegions,
    testing::Values(RegionCase{30, 300, Effect::kMove, 0, 2},
                    RegionCase{300, 30, Effect::kMove, 2, 0},
                    RegionCase{569, 569, Effect::kMove, 3, 3},
                    RegionCase{164, 165, Effect::kMove, 0, 1},
                    RegionCase{165, 164, Effect::kMove, 1, 0}, RegionCase{29, 300, Effect::kCycle},
                    RegionCase{300, 29, Effect::kCycle}, RegionCase{570, 300, Effect::kCycle},
                    RegionCase{580, 499, Effect::kCycle}, RegionCase{790, 10, Effect::kCycle},
                    RegionCase{580, 500, Effect::kRetry}, RegionCase{300, 570, Effect::kRetry},
                    RegionCase{700, 599, Effect::kRetry}, RegionCase{701, 500, Effect::kTitle},
                    RegionCase{799, 599, Effect::kTitle}));

TEST_F(PlayScreen, StageCyclingStepsSizeAndCountTogetherAndWraps) {
  StartPlaying();
  const int expected[][2] = {{4, 2}, {5, 3}, {3, 4}, {4, 5}, {5, 6}, {3, 7}, {4, 1}, {5, 2}};
  for (const auto& stage : expected) {
    Click(700, 300);
    EXPECT_EQ(state_.boardSize, stage[0]);
    EXPECT_EQ(state_.scrambles, stage[1]);
    EXPECT_EQ(state_.moves, 0);
    EXPECT_EQ(state_.cellSize, 540 / stage[0]);
  }
  state_.boardSize = 5;
  state_.scrambles = 7;
  Click(700, 300);
  EXPECT_EQ(state_.boardSize, 3);
  EXPECT_EQ(state_.scrambles, 1);
  EXPECT_EQ(SaveBytes(), (std::vector<unsigned char>{3, 1})) << "cycling never touches the save";
}

TEST_F(PlayScreen, RightAndMiddleClicksChangeNothingAndAreNotKept) {
  StartPlaying();
  const GameState before = state_;
  for (int button : {kit::kButtonRight, kit::kButtonMiddle}) {
    Click(Middle(state_, 1), Middle(state_, 1), button);
    Click(580, 100, button);
    Click(750, 520, button);
  }
  EXPECT_EQ(state_.moves, 0);
  EXPECT_EQ(state_.boardSize, before.boardSize);
  EXPECT_EQ(state_.screen, kPlayScreen);
  EXPECT_EQ(state_.clickButton, 0);
  EXPECT_EQ(std::memcmp(state_.board, before.board, sizeof before.board), 0);
}

TEST_F(PlayScreen, RetryMakesANewScrambleOfTheSameStage) {
  StartPlaying(7);
  Click(570, 100);
  Click(570, 100);  // (5, 3): many possible scrambles
  bool differs = false;
  for (int attempt = 0; attempt < 10 && !differs; ++attempt) {
    const GameState before = state_;
    Click(650, 550);
    EXPECT_EQ(state_.boardSize, 5);
    EXPECT_EQ(state_.scrambles, 3);
    differs = !SameScramble(state_, before);
  }
  EXPECT_TRUE(differs);
}

TEST_F(PlayScreen, DrawsTheLayout) {
  StartPlaying();
  Click(570, 100);  // (4, 2)
  const kit::Colour room = SlotColour(roomImage);
  EXPECT_EQ(Pixel(0, 0), room);
  EXPECT_EQ(Pixel(29, 300), room);
  EXPECT_EQ(Pixel(599, 599), room);
  EXPECT_EQ(Pixel(600, 300), 0u) << "the right column has no background";
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      const kit::Colour face =
          SlotColour(state_.board[c][r] == kFrontFace ? frontImage : backImage);
      const int x1 = 30 + c * 135, y1 = 30 + r * 135;
      EXPECT_EQ(Pixel(x1, y1), face);
      EXPECT_EQ(Pixel(x1 + 134, y1 + 134), face);
    }
  }
  EXPECT_EQ(Pixel(570, 300), room);
  // The 4x4 label is 32 pixels high.
  EXPECT_EQ(Pixel(610, 20), SlotColour(normalImage));
  EXPECT_EQ(Pixel(789, 51), SlotColour(normalImage));
  EXPECT_EQ(Pixel(700, 52), 0u);
  EXPECT_EQ(Pixel(609, 30), 0u);
  // Two stars for two moves left, none below them.
  EXPECT_EQ(Pixel(700, 100), SlotColour(starImage));
  EXPECT_EQ(Pixel(700, 160), SlotColour(starImage));
  EXPECT_EQ(Pixel(700, 220), 0u);
  EXPECT_EQ(Pixel(620, 500), SlotColour(retryImage));
  EXPECT_EQ(Pixel(689, 549), SlotColour(retryImage));
  EXPECT_EQ(Pixel(690, 549), 0u);
  EXPECT_EQ(Pixel(710, 500), SlotColour(titleImage));
  EXPECT_EQ(Pixel(779, 549), SlotColour(titleImage));
  EXPECT_EQ(Pixel(780, 549), 0u);
}

struct LabelCase {
  int size;
  int slot;
  int bottom;
};

class PlayLabels : public GameTest, public testing::WithParamInterface<LabelCase> {};

TEST_P(PlayLabels, EachBoardSizeHasItsLabel) {
  const LabelCase lc = GetParam();
  StartPlaying();
  while (state_.boardSize != lc.size) Click(700, 300);
  EXPECT_EQ(Pixel(700, 20), SlotColour(lc.slot));
  EXPECT_EQ(Pixel(700, lc.bottom - 1), SlotColour(lc.slot));
  EXPECT_NE(Pixel(700, lc.bottom), SlotColour(lc.slot));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlayLabels,
                         testing::Values(LabelCase{3, easyImage, 84}, LabelCase{4, normalImage, 52},
                                         LabelCase{5, hardImage, 84}));

TEST_F(PlayScreen, TheStarCountFollowsTheMovesLeft) {
  StartPlaying();
  while (state_.scrambles != 7) Click(700, 300);  // (3, 7)
  for (int moves = 0; moves < 3; ++moves) {
    const int left = state_.scrambles - state_.moves;
    for (int i = 0; i < 7; ++i) {
      const bool star = Pixel(700, 100 + 60 * i) == SlotColour(starImage);
      EXPECT_EQ(star, i < left) << "star " << i << " with " << left << " left";
    }
    Play(0, 0);
    Frame();
  }
}

struct FlipFrameCase {
  int frame;
  bool oldFace;
};

class FlipAnimation : public GameTest, public testing::WithParamInterface<FlipFrameCase> {};

TEST_P(FlipAnimation, NarrowsTheTurnedTilesAboutTheirCentreLines) {
  const FlipFrameCase fc = GetParam();
  StartPlaying();
  Click(570, 100);
  Click(570, 100);  // (5, 3), cells of 108
  Click(Middle(state_, 3), Middle(state_, 2));
  Frames(fc.frame - 1);
  ASSERT_EQ(state_.flipFrame, fc.frame == kFlipFrames ? 0 : fc.frame);

  const double h = std::sin(fc.frame * 3.14159265358 / 60.0) * 108 * 0.5;
  const kit::Colour room = SlotColour(roomImage);
  for (int c = 0; c < 5; ++c) {
    for (int r = 0; r < 5; ++r) {
      const int face = state_.board[c][r];
      const int y = 30 + r * 108 + 50;
      const bool turned = c >= 2 && c <= 4 && r >= 1 && r <= 3;
      if (!turned) {
        EXPECT_EQ(Pixel(30 + c * 108, y), SlotColour(face == kFrontFace ? frontImage : backImage));
        continue;
      }
      const int shown = fc.oldFace ? 1 - face : face;
      const kit::Colour colour = SlotColour(shown == kFrontFace ? frontImage : backImage);
      const int x1 = static_cast<int>((c * 108 + h) + 30);
      const int x2 = static_cast<int>(((c + 1) * 108 - h) + 30);
      if (x1 >= x2) {
        EXPECT_EQ(Pixel(30 + c * 108 + 54, y), room) << "the background shows through";
        continue;
      }
      EXPECT_EQ(Pixel(x1, y), colour) << c << "," << r;
      EXPECT_EQ(Pixel(x2 - 1, y), colour) << c << "," << r;
      if (x1 > 30 + c * 108) {
        EXPECT_EQ(Pixel(x1 - 1, y), room) << c << "," << r;
      }
      if (x2 < 30 + (c + 1) * 108) {
        EXPECT_EQ(Pixel(x2, y), room) << c << "," << r;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, FlipAnimation,
                         testing::Values(FlipFrameCase{1, true}, FlipFrameCase{12, true},
                                         FlipFrameCase{29, true}, FlipFrameCase{30, false},
                                         FlipFrameCase{45, false}, FlipFrameCase{60, false}));

TEST_F(PlayScreen, SolvedLargestBoardIsJudgedClearedWithNoMove) {
  StartPlaying();
  // A 5x5 scramble whose four blocks cancel out, as NewPuzzle can make it.
  state_.boardSize = 5;
  state_.scrambles = 4;
  state_.cellSize = 108;
  for (int c = 0; c < 5; ++c) {
    for (int r = 0; r < 5; ++r) state_.board[c][r] = kFrontFace;
  }
  for (int row : {0, 1, 3, 4}) FlipBlock(state_, 0, row);
  Frame();
  EXPECT_EQ(state_.screen, kResultScreen);
  EXPECT_TRUE(state_.cleared);
  EXPECT_EQ(state_.moves, 0);
  EXPECT_EQ(BackFaces(state_), 0);
}

}  // namespace
}  // namespace testgame
