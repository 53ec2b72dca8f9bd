// The board of two-faced tiles: new puzzles, the 3×3 flip rule, the judgement, and where the
// board lies on the screen.
#pragma once

#include "base/geometry.h"
#include "base/record.h"

inline constexpr int kBackFace = 0;
inline constexpr int kFrontFace = 1;
inline constexpr int kOffBoard = -1;

inline constexpr int kMinBoardSize = 3;
inline constexpr int kMinScrambles = 1;

enum Judgement : int { kPlaying = 0, kCleared = 1, kFailed = 2 };

// A stage the board and the scramble lists can hold.
bool IsPlayableStage(int size, int count);

// A fresh random puzzle of side `size` scrambled by `count` block turns around distinct tiles.
// A stage that is not playable is refused and nothing changes.
void NewPuzzle(GameState& state, int size, int count);
// Turns over the 3×3 block around (col, row), clipped to the board.
void FlipBlock(GameState& state, int col, int row);
// kCleared when every tile shows its front face, else kFailed once the budget is spent.
int JudgeBoard(const GameState& state);

// Screen position of a tile's left (or top) edge.
inline int CellEdge(const GameState& state, int index) {
  return kBoardOrigin + index * state.cellSize;
}
