// The board's rules: the flip rule, new puzzles and the judgement.
#include "puzzle/board.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/headless.h"

namespace {

// Puts FlipBlock, NewPuzzle and JudgeBoard through tables of cases and compares the whole tile
// array, not just the played square, with boards worked out separately. Tests of flips and
// judgement start from an all-front board built here, with its other fields left at their
// defaults; those of new puzzles let NewPuzzle fill the record from seeded or scripted random
// draws. Counting back faces is the common measure: none left means solved. The random source must
// be seeded or scripted before NewPuzzle runs, or a case would not repeat.
GameState FrontBoard(int size) {
  GameState state;
  state.boardSize = size;
  for (auto& column : state.board) {
    for (int& tile : column) tile = kOffBoard;
  }
  for (int c = 0; c < size; ++c) {
    for (int r = 0; r < size; ++r) state.board[c][r] = kFrontFace;
  }
  return state;
}

// Scans the whole array, not only the played square, so a tile wrongly turned outside the board
// raises the count too.
int BackFaces(const GameState& state) {
  int count = 0;
  for (const auto& column : state.board) {
    for (int tile : column) count += tile == kBackFace;
  }
  return count;
}

// `turned` is the block's size after clipping at the edges: 2x2 = 4 in a corner, 2x3 = 6 on an
// edge, 3x3 = 9 inside. On size 4, column 3, row 2 covers columns 2..3 and rows 1..3, hence 6.
struct FlipCase {
  int size, col, row, turned;
};

class FlipBlockTest : public testing::TestWithParam<FlipCase> {};

TEST_P(FlipBlockTest, TurnsTheClippedBlockAndLeavesTheRest) {
  const FlipCase fc = GetParam();
  GameState state = FrontBoard(fc.size);
  FlipBlock(state, fc.col, fc.row);
  EXPECT_EQ(BackFaces(state), fc.turned);
  for (int c = 0; c < kMaxBoardSize; ++c) {
    for (int r = 0; r < kMaxBoardSize; ++r) {
      const bool onBoard = c < fc.size && r < fc.size;
      const bool inBlock = std::abs(c - fc.col) <= 1 && std::abs(r - fc.row) <= 1;
      // Off-board is decided before the block: around (2, 2) on a 3x3 board, column 3 is within
      // one step of the centre but must stay kOffBoard.
      const int expected = !onBoard ? kOffBoard : inBlock ? kBackFace : kFrontFace;
      EXPECT_EQ(state.board[c][r], expected) << "tile " << c << "," << r;
    }
  }
  FlipBlock(state, fc.col, fc.row);
  EXPECT_EQ(BackFaces(state), 0) << "turning a block twice restores the board";
}

INSTANTIATE_TEST_SUITE_P(CornersEdgesInner, FlipBlockTest,
                         testing::Values(FlipCase{3, 0, 0, 4}, FlipCase{3, 2, 2, 4},
                                         FlipCase{3, 1, 0, 6}, FlipCase{3, 0, 1, 6},
                                         FlipCase{3, 1, 1, 9}, FlipCase{4, 3, 0, 4},
                                         FlipCase{4, 3, 2, 6}, FlipCase{4, 2, 2, 9},
                                         FlipCase{5, 4, 4, 4}, FlipCase{5, 2, 4, 6},
                                         FlipCase{5, 3, 3, 9}));

// A tile holding neither face must pass through a flip unchanged, so the full block of 9 around
// the centre yields only 8 back faces.
TEST(FlipBlock, LeavesValuesOtherThanFacesAlone) {
  GameState state = FrontBoard(3);
  state.board[1][1] = 7;
  FlipBlock(state, 1, 1);
  EXPECT_EQ(state.board[1][1], 7);
  EXPECT_EQ(BackFaces(state), 8);
}

struct StageCase {
  int size, count;
};

class NewPuzzleTest : public testing::TestWithParam<StageCase> {};

TEST_P(NewPuzzleTest, ScramblesByDistinctCentresThatUndoTheScramble) {
  const StageCase stage = GetParam();
  // Seeded once per stage, outside the loop: the 200 trials go on along one sequence and differ
  // from each other, yet a failure repeats on the next run. Stage 3,5 gets seed 1035.
  kit::headless::SeedRandom(1000 + stage.size * 10 + stage.count);
  for (int trial = 0; trial < 200; ++trial) {
    GameState state;
    state.boardSize = stage.size;
    state.scrambles = stage.count;
    // A stale count, so that the zero expected below shows NewPuzzle resets it.
    state.moves = 3;
    NewPuzzle(state, stage.size, stage.count);
    EXPECT_EQ(state.moves, 0);
    // Holds only when the cell size divides the board's side without a remainder, so no strip is
    // left over at the edge.
    EXPECT_EQ(state.cellSize * stage.size, kBoardSide);

    std::set<std::pair<int, int>> centres;
    for (int j = 0; j < kMaxScrambles; ++j) {
      if (j >= stage.count) {
        EXPECT_EQ(state.scrambleCol[j], -1);
        EXPECT_EQ(state.scrambleRow[j], -1);
        continue;
      }
      // ASSERT rather than EXPECT: these centres are passed to FlipBlock further down, so the test
      // stops at one outside the board.
      ASSERT_GE(state.scrambleCol[j], 0);
      ASSERT_LT(state.scrambleCol[j], stage.size);
      ASSERT_GE(state.scrambleRow[j], 0);
      ASSERT_LT(state.scrambleRow[j], stage.size);
      centres.insert({state.scrambleCol[j], state.scrambleRow[j]});
    }
    // The set merges equal pairs, so a repeated centre shows up as a size below the count.
    EXPECT_EQ(static_cast<int>(centres.size()), stage.count) << "centres are distinct";
    // On 5x5 distinct centres can cancel out, as the scripted case with four centres in column 0
    // shows, so no back face is promised there.
    if (stage.size < 5) {
      EXPECT_GT(BackFaces(state), 0) << "3x3 and 4x4 never cancel out";
    }

    for (int c = 0; c < kMaxBoardSize; ++c) {
      for (int r = 0; r < kMaxBoardSize; ++r) {
        if (c >= stage.size || r >= stage.size) {
          EXPECT_EQ(state.board[c][r], kOffBoard);
        }
      }
    }
    // The set gives the centres in sorted order, not the order drawn. That is fine because a
    // tile's face depends only on whether it was turned an odd or even number of times.
    for (const auto& [col, row] : centres) FlipBlock(state, col, row);
    EXPECT_EQ(BackFaces(state), 0) << "clicking every centre once clears the board";
  }
}

INSTANTIATE_TEST_SUITE_P(Stages, NewPuzzleTest,
                         testing::Values(StageCase{3, 1}, StageCase{3, 5}, StageCase{3, 7},
                                         StageCase{4, 2}, StageCase{4, 6}, StageCase{4, 1},
                                         StageCase{5, 3}, StageCase{5, 7}));

// Sizes outside 3..5 and counts outside 1..7 must be refused with the record's cell size and faces
// kept. 255 is the largest value a byte of the save can hold.
TEST(NewPuzzle, RefusesStagesTheBoardCannotHold) {
  for (const StageCase stage : {StageCase{2, 1}, StageCase{6, 3}, StageCase{3, 0}, StageCase{4, 8},
                                StageCase{-1, -1}, StageCase{255, 255}}) {
    GameState state = FrontBoard(3);
    state.cellSize = 180;
    NewPuzzle(state, stage.size, stage.count);
    EXPECT_EQ(state.cellSize, 180) << stage.size << "," << stage.count;
    EXPECT_EQ(BackFaces(state), 0);
  }
}

// A puzzle is scrambled on the board of the size asked for, whatever size the record held
// before: one scramble turns a block of 4, 6 or 9 tiles, all on that board.
TEST(NewPuzzle, ScramblesTheBoardOfTheSizeAskedForWhateverTheRecordHeld) {
  for (const int before : {0, 3, 4, 5}) {
    for (const int size : {3, 4, 5}) {
      // Varies the centre, so that corners, edges and inner tiles get their chance to come up.
      for (int seed = 0; seed < 20; ++seed) {
        kit::headless::SeedRandom(static_cast<unsigned>(seed));
        GameState state;
        state.boardSize = before;
        NewPuzzle(state, size, 1);
        const int turned = BackFaces(state);
        EXPECT_TRUE(turned == 4 || turned == 6 || turned == 9)
            << turned << " turned on a board of " << size << " after " << before;
        // Catches a scramble or clip by the old size: a centre at column 4, possible on a board of
        // 5, would turn tiles in columns 3 and 4, which a 3x3 board does not have.
        for (int c = 0; c < kMaxBoardSize; ++c) {
          for (int r = 0; r < kMaxBoardSize; ++r) {
            if (c >= size || r >= size) {
              EXPECT_EQ(state.board[c][r], kOffBoard);
            }
          }
        }
      }
    }
  }
}

// The random draws a puzzle is made from, and the board they must give.
struct ScriptedPuzzleCase {
  const char* what;
  int size, count;
  // Two draws per attempt, column then row. The first number of a draw is the highest index, size
  // - 1; the second is the value drawn.
  std::vector<kit::headless::ScriptedDraw> draws;
  std::vector<int> cols, rows;     // the centres, in the order they were kept
  std::vector<std::string> board;  // one string per row, top row first: '1' front, '0' back
};

class ScriptedPuzzle : public testing::TestWithParam<ScriptedPuzzleCase> {
 protected:
  // Runs after each case, even one that stopped on a failure, so the kit is ended before the next.
  void TearDown() override { kit::End(); }
};

TEST_P(ScriptedPuzzle, DrawsEachCentresColumnThenRowAndRedrawsARepeat) {
  const ScriptedPuzzleCase pc = GetParam();
  kit::headless::ScriptRandom(pc.draws);
  GameState state;
  state.boardSize = pc.size;
  state.scrambles = pc.count;
  NewPuzzle(state, pc.size, pc.count);
  EXPECT_EQ(kit::headless::ScriptProblem(), "") << pc.what;
  // A leftover draw would mean a repeat was accepted or a centre skipped. A repeat costs a whole
  // new pair: two centres on 3x3 with one repeat take 3 pairs, 6 draws.
  EXPECT_EQ(kit::headless::ScriptedDrawsLeft(), 0) << pc.what;
  for (int j = 0; j < kMaxScrambles; ++j) {
    const bool used = j < pc.count;
    EXPECT_EQ(state.scrambleCol[j], used ? pc.cols[j] : -1) << pc.what << ", centre " << j;
    EXPECT_EQ(state.scrambleRow[j], used ? pc.rows[j] : -1) << pc.what << ", centre " << j;
  }
  for (int c = 0; c < kMaxBoardSize; ++c) {
    for (int r = 0; r < kMaxBoardSize; ++r) {
      // The indices swap because the strings are rows while the record is stored by column.
      // Subtracting '0' turns the digit into the face value, 1 front or 0 back. The size test
      // comes first, so no string is read past its end.
      const int expected = c < pc.size && r < pc.size ? pc.board[r][c] - '0' : kOffBoard;
      EXPECT_EQ(state.board[c][r], expected) << pc.what << ", tile " << c << "," << r;
    }
  }
}

using D = kit::headless::ScriptedDraw;

// The 4x4 board, traced: (3, 0) turns columns 2..3 of rows 0..1, (0, 3) columns 0..1 of rows 2..3,
// and (1, 2) columns 0..2 of rows 1..3. Row 1 goes from 1100 to 0010, and rows 2 and 3 from 0011
// to 1101.
INSTANTIATE_TEST_SUITE_P(
    Draws, ScriptedPuzzle,
    testing::Values(
        // (1, 0) turns the top two rows; (1, 0) again is redrawn; (2, 2) turns the bottom-right
        // 2x2 back and forth.
        ScriptedPuzzleCase{"3x3, a repeat of the last centre",
                           3,
                           2,
                           {D{2, 1}, D{2, 0}, D{2, 1}, D{2, 0}, D{2, 2}, D{2, 2}},
                           {1, 2},
                           {0, 2},
                           {"000", "011", "100"}},
        // The repeat is of the first of two centres, not the one just before it.
        ScriptedPuzzleCase{"4x4, a repeat of an earlier centre",
                           4,
                           3,
                           {D{3, 3}, D{3, 0}, D{3, 0}, D{3, 3}, D{3, 3}, D{3, 0}, D{3, 1}, D{3, 2}},
                           {3, 0, 1},
                           {0, 3, 2},
                           {"1100", "0010", "1101", "1101"}},
        // A single centre off the diagonal: column 4, row 1 turns columns 3..4, rows 0..2.
        ScriptedPuzzleCase{"5x5, one centre",
                           5,
                           1,
                           {D{4, 4}, D{4, 1}},
                           {4},
                           {1},
                           {"11100", "11100", "11100", "11111", "11111"}},
        // Four blocks down column 0, skipping the middle, turn every tile an even number of
        // times: the puzzle comes out solved.
        ScriptedPuzzleCase{"5x5, four centres that cancel: it comes out solved",
                           5,
                           4,
                           {D{4, 0}, D{4, 0}, D{4, 0}, D{4, 1}, D{4, 0}, D{4, 3}, D{4, 0}, D{4, 4}},
                           {0, 0, 0, 0},
                           {0, 1, 3, 4},
                           {"11111", "11111", "11111", "11111", "11111"}}),
    [](const auto& info) {
      // Test names must be unique within the suite and free of spaces, so a new case needs a size
      // and count pair not yet used here.
      return "Size" + std::to_string(info.param.size) + "Count" + std::to_string(info.param.count);
    });

struct JudgeCase {
  const char* what;
  int backFaces, moves, scrambles, expected;
};

class JudgeBoardTest : public testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeBoardTest, Judges) {
  const JudgeCase jc = GetParam();
  GameState state = FrontBoard(4);
  // Places back faces along the diagonal from the bottom left up, each on its own tile. At most 4
  // fit; a fifth would index row -1.
  for (int i = 0; i < jc.backFaces; ++i) state.board[i][3 - i] = kBackFace;
  state.moves = jc.moves;
  state.scrambles = jc.scrambles;
  EXPECT_EQ(JudgeBoard(state), jc.expected) << jc.what;
}

// A clear wins over a used-up budget: 3 moves of 3 with no back face is kCleared. With a back face
// left, reaching the budget fails, and so does passing it, as with 4 of 3.
INSTANTIATE_TEST_SUITE_P(Outcomes, JudgeBoardTest,
                         testing::Values(JudgeCase{"cleared with budget left", 0, 1, 3, kCleared},
                                         JudgeCase{"cleared with the budget used", 0, 3, 3,
                                                   kCleared},
                                         JudgeCase{"back face, budget left", 1, 2, 3, kPlaying},
                                         JudgeCase{"back face, budget used", 2, 3, 3, kFailed},
                                         JudgeCase{"back face, over budget", 1, 4, 3, kFailed}));

TEST(JudgeBoard, IgnoresEntriesOutsideTheSquare) {
  GameState state = FrontBoard(3);
  state.board[4][4] = kBackFace;
  state.board[3][0] = kBackFace;
  // The budget is used up on purpose: if either stray back face counted, the verdict would be
  // kFailed instead of kCleared.
  state.scrambles = 1;
  state.moves = 1;
  EXPECT_EQ(JudgeBoard(state), kCleared);
}

}  // namespace
