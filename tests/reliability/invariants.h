// What must hold of the game's record and of save.txt after any frame, for soak and fuzz runs.
#pragma once

#include <cstdio>

#include "base/record.h"
#include "puzzle/board.h"
#include "puzzle/play.h"
#include "screens/title.h"

namespace reliability {

// A puzzle is in force on the play, result and ending screens: the board, the move count and the
// scramble count there all belong to it. The title keeps whatever the last puzzle left (after a
// "yes" on the erase question the stage is the first one while the board is still the old one),
// so only the ranges are checked there.
inline bool PuzzleInForce(const GameState& state) {
  return state.screen == kPlayScreen || state.screen == kResultScreen ||
         state.screen == kEndingScreen;
}

inline int LitMosaicCells(const MosaicState& mosaic) {
  int lit = 0;
  for (int flag : mosaic.mosaicLit) lit += flag != 0;
  return lit;
}

// nullptr while everything holds, else what does not.
inline const char* BrokenInvariant(const GameState& state, const MosaicState& mosaic) {
  if (state.screen != kTitleScreen && state.screen != kPlayScreen &&
      state.screen != kResultScreen && state.screen != kEndingScreen) {
    return "the screen is not 0, 1, 2 or 9";
  }
  if (state.boardSize < kMinBoardSize || state.boardSize > kMaxBoardSize) {
    return "the board size is outside 3..5";
  }
  if (state.scrambles < kMinScrambles || state.scrambles > kMaxScrambles) {
    return "the scramble count is outside 1..7";
  }
  if (state.moves < 0 || state.moves > kMaxScrambles) return "the move count is outside 0..7";
  for (int c = 0; c < kMaxBoardSize; ++c) {
    for (int r = 0; r < kMaxBoardSize; ++r) {
      const int tile = state.board[c][r];
      if (tile != kBackFace && tile != kFrontFace && tile != kOffBoard) {
        return "a board entry is not -1, 0 or 1";
      }
      if (!PuzzleInForce(state)) continue;
      const bool inside = c < state.boardSize && r < state.boardSize;
      if (inside && tile == kOffBoard) return "a tile inside the board is -1";
      if (!inside && tile != kOffBoard) return "an entry outside the board is not -1";
    }
  }
  if (PuzzleInForce(state) && state.moves > state.scrambles) {
    return "more moves than scrambles";
  }
  if (state.flipping && state.screen != kPlayScreen) return "a flip runs off the play screen";
  if (state.flipFrame < 0 || state.flipFrame > kFlipFrames) return "the flip frame is off 0..60";
  if (!state.flipping && state.flipFrame != 0) return "a flip frame is left without a flip";
  if (state.eraseConfirm && state.screen != kTitleScreen)
    return "the question is open off the title";
  if (LitMosaicCells(mosaic) % kCellsLitPerCycle != 0) {
    return "the lit mosaic count is not a multiple of 8";
  }
  if (mosaic.mosaicFrame < 0 || mosaic.mosaicFrame >= kMosaicCycle) {
    return "the mosaic frame is outside its cycle";
  }
  return nullptr;
}

// Reads at most `capacity` bytes of a file; -1 when it cannot be opened.
inline int ReadFileBytes(const char* path, unsigned char* bytes, int capacity) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return -1;
  const int got = static_cast<int>(std::fread(bytes, 1, static_cast<std::size_t>(capacity), file));
  std::fclose(file);
  return got;
}

// nullptr when the file holds exactly two bytes that make a stage the game can play.
inline const char* BrokenSaveFile(const char* path) {
  unsigned char bytes[3] = {};
  const int got = ReadFileBytes(path, bytes, 3);
  if (got < 0) return "save.txt cannot be opened";
  if (got != 2) return "save.txt does not hold exactly two bytes";
  if (!IsPlayableStage(bytes[0], bytes[1])) return "save.txt does not hold a playable stage";
  return nullptr;
}

}  // namespace reliability
