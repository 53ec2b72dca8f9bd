// The play screen driven through whole frames: moves, the flip animation, clicks and pixels.
#include "puzzle/play.h"

#include <cstring>
#include <string>

#include "harness.h"
#include "puzzle/board.h"

namespace testgame {
namespace {

using PlayScreen = GameTest;

// The middle of a tile on the screen.
int Middle(const GameState& state, int index) {
  // The board's first pixel is 30 on both axes, so one function serves columns and rows. With
  // 180-pixel cells, index 1 gives 30 + 180 + 90 = 300.
  return 30 + index * state.cellSize + state.cellSize / 2;
}

// Stage (3, 1) allows a single move and so shows a single star. Click delivers the press and runs
// exactly one frame, so the checks after it see what that frame produced.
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
  // The click ran frame 1, so 59 more reach frame 60. There the flip has ended and flipFrame is
  // back at 0, but the screen changes only in the frame after it.
  Frames(kFlipFrames - 1);
  EXPECT_FALSE(state_.flipping);
  EXPECT_EQ(state_.flipFrame, 0);
  EXPECT_EQ(state_.screen, kPlayScreen);
  Frame();
  EXPECT_EQ(state_.screen, kResultScreen);
  EXPECT_TRUE(state_.cleared);
}

// Two scrambles are needed here: the first move must leave the puzzle open, or the waiting click
// would be dropped by the judgement instead of becoming the second move.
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
  EXPECT_EQ(kit::headless::PendingClicks(), 0) << "the click is taken from the log";
  EXPECT_EQ(state_.clickButton, kit::kButtonLeft) << "and waits in the record";
  EXPECT_EQ(state_.moves, 1);
  // Twelve flip frames have run, the click's own among them, so 48 more end exactly on the 60th.
  // One more would already handle the waiting click.
  Frames(kFlipFrames - 12);
  EXPECT_EQ(state_.moves, 1);
  EXPECT_FALSE(state_.flipping) << "the flip has ended in its 60th frame";
  EXPECT_EQ(state_.clickButton, kit::kButtonLeft) << "the click waits for the next frame's step";
  Frame();  // the 61st frame: judged still playing, then the waiting click is a move
  EXPECT_EQ(state_.moves, 2);
  EXPECT_EQ(state_.hitCol, puzzle.scrambleCol[1]);
  EXPECT_EQ(state_.hitRow, puzzle.scrambleRow[1]);
  EXPECT_TRUE(state_.flipping);
  EXPECT_EQ(state_.flipFrame, 1) << "its flip starts in the frame it is handled";
  Frames(kFlipFrames);
  EXPECT_EQ(state_.screen, kResultScreen);
  EXPECT_TRUE(state_.cleared);
}

TEST_F(PlayScreen, ClickWaitingWhenTheJudgementEndsThePuzzleIsDropped) {
  StartPlaying();
  Click(Middle(state_, state_.scrambleCol[0]), Middle(state_, state_.scrambleRow[0]));
  // This point cycles the stage on the play screen, and on the clear screen a left click goes on
  // to the next puzzle, so a click that survived the judgement would show on either.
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
  // The record holds one click at a time, so this right click replaces the left one, and after the
  // flip it does nothing. Had the left one survived, the size would be 5.
  ASSERT_TRUE(kit::headless::Press(kit::kButtonRight, 580, 100));
  Frames(kFlipFrames);
  EXPECT_EQ(state_.screen, kPlayScreen);
  EXPECT_EQ(state_.boardSize, 4) << "the right click cancelled the waiting left click";
  EXPECT_EQ(state_.clickButton, 0);
}

TEST_F(PlayScreen, UsingUpTheBudgetPlaysTheFullFlipThenFails) {
  StartPlaying();
  // Fail runs the last move's flip to its end but stops before the judgement, so the play screen
  // is still up and one more frame is needed.
  Fail();
  EXPECT_EQ(state_.screen, kPlayScreen);
  Frame();
  EXPECT_EQ(state_.screen, kResultScreen);
  EXPECT_FALSE(state_.cleared);
}

// RegionName turns these values into indexes of its name table, so the two must keep the same
// order.
enum class Effect { kMove, kCycle, kTitle, kRetry };

struct RegionCase {
  int x, y;
  Effect effect;
  int col = -1, row = -1;  // the tile hit, for a move
};

class PlayRegions : public GameTest, public testing::WithParamInterface<RegionCase> {};

// From a puzzle with a move made, a stage-cycling or retry click must make a new puzzle (from
// the scripted draws), and no other click may draw anything.
TEST_P(PlayRegions, ClickGoesWhereItsRegionSays) {
  const RegionCase rc = GetParam();
  StartPlaying();
  Click(570, 100);  // (4, 2), so no single move ends the puzzle
  // Play makes the move and runs its flip to the end. During a flip, the click under test would
  // wait instead of acting in its own frame.
  Play(0, 0);
  ASSERT_EQ(state_.moves, 1);
  ASSERT_FALSE(state_.flipping);
  const GameState before = state_;
  using D = kit::headless::ScriptedDraw;
  // Each scramble takes two draws, column then row. The first number of a draw is the board size
  // less one and the second is the value handed out, so these four give the centres (3, 3) and (0,
  // 1) of a 4x4 puzzle.
  if (rc.effect == Effect::kRetry) {
    kit::headless::ScriptRandom({D{3, 3}, D{3, 3}, D{3, 0}, D{3, 1}});
  } else if (rc.effect == Effect::kCycle) {
    kit::headless::ScriptRandom({D{4, 4}, D{4, 4}, D{4, 0}, D{4, 0}, D{4, 2}, D{4, 2}});
  } else {
    kit::headless::ScriptRandom({});
  }
  Click(rc.x, rc.y);
  ExpectScriptFollowed();
  EXPECT_EQ(state_.clickButton, 0);
  switch (rc.effect) {
    case Effect::kMove:
      EXPECT_EQ(state_.moves, 2);
      EXPECT_TRUE(state_.flipping);
      EXPECT_EQ(state_.hitCol, rc.col);
      EXPECT_EQ(state_.hitRow, rc.row);
      break;
    case Effect::kCycle:
      EXPECT_EQ(state_.screen, kPlayScreen);
      EXPECT_EQ(state_.boardSize, 5);
      EXPECT_EQ(state_.scrambles, 3);
      EXPECT_EQ(state_.moves, 0);
      EXPECT_EQ(state_.scrambleCol[2], 2);
      break;
    case Effect::kTitle:
      EXPECT_EQ(state_.screen, kTitleScreen);
      EXPECT_EQ(state_.boardSize, 4);
      EXPECT_EQ(state_.moves, 1);
      EXPECT_EQ(std::memcmp(state_.board, before.board, sizeof before.board), 0);
      break;
    case Effect::kRetry:
      EXPECT_EQ(state_.screen, kPlayScreen);
      EXPECT_EQ(state_.boardSize, 4);
      EXPECT_EQ(state_.scrambles, 2);
      EXPECT_EQ(state_.moves, 0);
      EXPECT_FALSE(state_.flipping);
      EXPECT_EQ(state_.scrambleCol[0], 3);
      EXPECT_EQ(state_.scrambleRow[1], 1);
      break;
  }
}

std::string RegionName(const testing::TestParamInfo<RegionCase>& info) {
  const char* const effects[] = {"Move", "Cycle", "Title", "Retry"};
  return std::string(effects[static_cast<int>(info.param.effect)]) + "At" +
         std::to_string(info.param.x) + "x" + std::to_string(info.param.y);
}

// The cases sit close to the borders between regions. The board takes 30 to 569 on both axes, and
// its cells are 135 wide, so 164 is the last pixel of index 0 and 165 the first of index 1. Off
// the board, y 499 still cycles the stage, while from y 500 on x decides: up to 700 is retry, from
// 701 title.
INSTANTIATE_TEST_SUITE_P(
    Borders, PlayRegions,
    testing::Values(RegionCase{30, 300, Effect::kMove, 0, 2},
                    RegionCase{300, 30, Effect::kMove, 2, 0},
                    RegionCase{569, 569, Effect::kMove, 3, 3},
                    RegionCase{164, 165, Effect::kMove, 0, 1},
                    RegionCase{165, 164, Effect::kMove, 1, 0}, RegionCase{0, 0, Effect::kCycle},
                    RegionCase{29, 300, Effect::kCycle}, RegionCase{29, 499, Effect::kCycle},
                    RegionCase{300, 29, Effect::kCycle}, RegionCase{570, 300, Effect::kCycle},
                    RegionCase{580, 499, Effect::kCycle}, RegionCase{700, 100, Effect::kCycle},
                    RegionCase{790, 10, Effect::kCycle}, RegionCase{799, 499, Effect::kCycle},
                    RegionCase{0, 500, Effect::kRetry}, RegionCase{29, 569, Effect::kRetry},
                    RegionCase{300, 570, Effect::kRetry}, RegionCase{569, 599, Effect::kRetry},
                    RegionCase{580, 500, Effect::kRetry}, RegionCase{650, 525, Effect::kRetry},
                    RegionCase{700, 500, Effect::kRetry}, RegionCase{700, 599, Effect::kRetry},
                    RegionCase{701, 500, Effect::kTitle}, RegionCase{750, 525, Effect::kTitle},
                    RegionCase{799, 599, Effect::kTitle}),
    RegionName);

TEST_F(PlayScreen, StageCyclingStepsSizeAndCountTogetherAndWraps) {
  StartPlaying();
  // Size runs through 3, 4, 5 and the scramble count through 1 to 7, each wrapping on its own, so
  // (3, 7) is followed by (4, 1).
  const int expected[][2] = {{4, 2}, {5, 3}, {3, 4}, {4, 5}, {5, 6}, {3, 7}, {4, 1}, {5, 2}};
  for (const auto& stage : expected) {
    Click(700, 300);
    EXPECT_EQ(state_.boardSize, stage[0]);
    EXPECT_EQ(state_.scrambles, stage[1]);
    EXPECT_EQ(state_.moves, 0);
    EXPECT_EQ(state_.cellSize, 540 / stage[0]);
  }
  // Both wrap together only after (5, 7), which lies 20 clicks from (3, 1); setting it directly
  // takes one click.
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
  // A new scramble may equal the old one by chance, so one difference within ten tries is enough,
  // and the loop stops at the first.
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
  // Each button picture is 70 by 50 pixels, smaller than the area that reacts to it: retry is
  // drawn over x 620 to 689, yet clicks from 580 to 700 count as retry at the same height.
  EXPECT_EQ(Pixel(620, 500), SlotColour(retryImage));
  EXPECT_EQ(Pixel(689, 549), SlotColour(retryImage));
  EXPECT_EQ(Pixel(690, 549), 0u);
  EXPECT_EQ(Pixel(710, 500), SlotColour(titleImage));
  EXPECT_EQ(Pixel(779, 549), SlotColour(titleImage));
  EXPECT_EQ(Pixel(780, 549), 0u);
}

// The bottom is the first row below the label, which starts at y 20. So 84 means a label 64 pixels
// high and 52 one of 32.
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
      // The seven places run from y 100 to 460. Stars fill them from the top, so each move takes
      // away the lowest star.
      const bool star = Pixel(700, 100 + 60 * i) == SlotColour(starImage);
      EXPECT_EQ(star, i < left) << "star " << i << " with " << left << " left";
    }
    Play(0, 0);
    Frame();
  }
}

// For size 5 at frame 1, 54 * sin(3 degrees) is 2.83, so the left edge is 2 and the right edge,
// 108 - 2.83 = 105.17, is 105. When left equals right the tile has no columns and the room shows
// through.
struct FlipFrameCase {
  int size, frame;
  int left, right;  // a turned tile covers its cell's columns left <= x < right, from its edge
  bool oldFace;
};

class FlipAnimation : public GameTest, public testing::WithParamInterface<FlipFrameCase> {};

// Every pixel of two screen rows, one through the turned block and one below it (on 4x4 and
// 5x5), at a given frame of the flip started by a click on tile (1, 1).
TEST_P(FlipAnimation, NarrowsTheTurnedTilesAboutTheirCentreLines) {
  const FlipFrameCase fc = GetParam();
  StartPlaying();
  while (state_.boardSize != fc.size) Click(570, 100);
  const int cell = 540 / fc.size;
  Click(30 + cell + cell / 2, 30 + cell + cell / 2);
  Frames(fc.frame - 1);
  ASSERT_TRUE(fc.frame == kFlipFrames ? !state_.flipping : state_.flipFrame == fc.frame);

  const kit::Colour room = SlotColour(roomImage);
  const auto faceColour = [](int face) {
    return SlotColour(face == kFrontFace ? frontImage : backImage);
  };
  // A click on (1, 1) turns columns and rows 0 to 2. Row 1 is inside that block on all three
  // sizes; the last row is row 2 on 3x3, still inside, but row 3 or 4 on the larger boards,
  // outside it.
  for (int r : {1, fc.size - 1}) {
    const int y = 30 + r * cell + cell / 3;
    for (int x = 0; x < 600; ++x) {
      kit::Colour want = room;
      if (x >= 30 && x < 570) {
        const int c = (x - 30) / cell;
        const int face = state_.board[c][r];
        const int offset = x - 30 - c * cell;
        if (c > 2 || r > 2) {
          want = faceColour(face);
        } else if (offset >= fc.left && offset < fc.right) {
          // The board takes its new faces as soon as the click is handled, while the picture shows
          // the old ones until frame 30. The old face is 1 - face, which needs the two face values
          // to be 0 and 1.
          want = faceColour(fc.oldFace ? 1 - face : face);
        }
      }
      ASSERT_EQ(Pixel(x, y), want) << "x " << x << ", y " << y;
    }
  }
}

// Tiles of 180, 135 and 108 pixels; h = sin(frame * pi / 60) * cell / 2 is cut from the left
// edge and from the right edge, each edge truncated: 4.71 at frames 1 and 59 on 3x3, 89.88 at
// frames 29 and 31, exactly half the cell at frame 30 (67.5 on 4x4, whose edges then meet at
// 97), and a tiny fraction of a pixel at frame 60, which takes the cell's last column.
INSTANTIATE_TEST_SUITE_P(
    Frames, FlipAnimation,
    testing::Values(FlipFrameCase{3, 1, 4, 175, true}, FlipFrameCase{3, 29, 89, 90, true},
                    FlipFrameCase{3, 30, 90, 90, false}, FlipFrameCase{3, 31, 89, 90, false},
                    FlipFrameCase{3, 59, 4, 175, false}, FlipFrameCase{3, 60, 0, 179, false},
                    FlipFrameCase{4, 1, 3, 131, true}, FlipFrameCase{4, 15, 47, 87, true},
                    FlipFrameCase{4, 29, 67, 67, true}, FlipFrameCase{4, 30, 67, 67, false},
                    FlipFrameCase{4, 45, 47, 87, false}, FlipFrameCase{4, 59, 3, 131, false},
                    FlipFrameCase{4, 60, 0, 134, false}, FlipFrameCase{5, 1, 2, 105, true},
                    FlipFrameCase{5, 29, 53, 54, true}, FlipFrameCase{5, 30, 54, 54, false},
                    FlipFrameCase{5, 31, 53, 54, false}, FlipFrameCase{5, 59, 2, 105, false},
                    FlipFrameCase{5, 60, 0, 107, false}),
    [](const auto& info) {
      return "Size" + std::to_string(info.param.size) + "Frame" + std::to_string(info.param.frame);
    });

TEST_F(PlayScreen, PuzzleThatComesOutSolvedIsJudgedClearedInTheFrameOfTheContinue) {
  WriteSaveBytes({5, 4});
  Start();
  Frame();
  const long frames = kit::headless::Frames();
  // Four centres down column 0, skipping the middle: every tile turns an even number of times.
  kit::headless::ScriptRandom({{4, 0}, {4, 0}, {4, 0}, {4, 1}, {4, 0}, {4, 3}, {4, 0}, {4, 4}});
  // A click on the title's left half continues the saved stage. In column 0 the scripted centres
  // turn rows 0 and 1 from centres 0 and 1, row 2 from 1 and 3, and rows 3 and 4 from 3 and 4:
  // twice each, so the board ends as it began and no move is needed.
  Click(100, 300);
  ExpectScriptFollowed();
  EXPECT_EQ(kit::headless::Frames(), frames + 1);
  EXPECT_EQ(state_.screen, kResultScreen) << "judged in the very frame of the continue";
  EXPECT_TRUE(state_.cleared);
  EXPECT_EQ(state_.moves, 0);
  EXPECT_EQ(state_.clickButton, 0);
  EXPECT_EQ(Pixel(400, 200), SlotColour(clearImage)) << "and the clear screen drawn in it";
  // The room picture would cover this corner, so black here shows that the play screen was not
  // drawn underneath.
  EXPECT_EQ(Pixel(5, 5), 0u);
  Frame();
  EXPECT_EQ(state_.screen, kResultScreen) << "the continue's click does not act on the result";
  EXPECT_EQ(state_.boardSize, 5);
  EXPECT_EQ(state_.scrambles, 4);
}

}  // namespace
}  // namespace testgame
