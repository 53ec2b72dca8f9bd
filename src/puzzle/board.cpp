// The board's rules: making a puzzle, turning a block over, judging the board.
#include "puzzle/board.h"

#include "kit/kit.h"

namespace {

// The side in use, never more than the board holds.
int SideInUse(const GameState& state) {
  return state.boardSize < kMaxBoardSize ? state.boardSize : kMaxBoardSize;
}

// Turns over the 3×3 block around (col, row) on a board of `side`, clipped to it.
void FlipBlockOf(GameState& state, int side, int col, int row) {
  for (int c = col - 1; c <= col + 1; ++c) {
    for (int r = row - 1; r <= row + 1; ++r) {
      if (c < 0 || c >= side || r < 0 || r >= side) continue;
      int& tile = state.board[c][r];
      if (tile == kBackFace) {
        tile = kFrontFace;
      } else if (tile == kFrontFace) {
        tile = kBackFace;
      }
    }
  }
}

}  // namespace

// The size * size bound also lets the redraw loop in NewPuzzle end: a 3×3 board has no tenth
// distinct centre to find.
bool IsPlayableStage(int size, int count) {
  return size >= kMinBoardSize && size <= kMaxBoardSize && count >= kMinScrambles &&
         count <= kMaxScrambles && count <= size * size;
}

void NewPuzzle(GameState& state, int size, int count) {
  if (!IsPlayableStage(size, count)) return;
  state.moves = 0;
  state.cellSize = kBoardSide / size;
  for (auto& column : state.board) {
    for (int& tile : column) tile = kOffBoard;
  }
  for (int column = 0; column < size; ++column) {
    for (int row = 0; row < size; ++row) state.board[column][row] = kFrontFace;
  }
  for (int j = 0; j < kMaxScrambles; ++j) state.scrambleCol[j] = state.scrambleRow[j] = -1;

  // Scramble centres are distinct: a repeated tile is drawn again, column first.
  for (int j = 0; j < count;) {
    state.scrambleCol[j] = kit::RandomInt(size - 1);
    state.scrambleRow[j] = kit::RandomInt(size - 1);
    bool repeated = false;
    for (int k = 0; k < j; ++k) {
      repeated |= state.scrambleCol[k] == state.scrambleCol[j] &&
                  state.scrambleRow[k] == state.scrambleRow[j];
    }
    if (!repeated) ++j;
  }
  for (int j = 0; j < count; ++j) {
    FlipBlockOf(state, size, state.scrambleCol[j], state.scrambleRow[j]);
  }
}

void FlipBlock(GameState& state, int col, int row) {
  FlipBlockOf(state, SideInUse(state), col, row);
}

int JudgeBoard(const GameState& state) {
  const int side = SideInUse(state);
  for (int column = 0; column < side; ++column) {
    for (int row = 0; row < side; ++row) {
      if (state.board[column][row] == kBackFace) {
        // Reached only with a back face showing, so a last move that clears the board still counts
        // as cleared.
        return state.scrambles > state.moves ? kPlaying : kFailed;
      }
    }
  }
  return kCleared;
}
