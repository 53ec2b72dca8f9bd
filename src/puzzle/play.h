// The play screen: judging the board, handling clicks on and beside it, drawing the puzzle.
#pragma once

#include "base/places.h"
#include "base/record.h"
#include "base/screen.h"

inline constexpr int kFlipFrames = 60;

void PlayStep(GameState& state);
void PlayClick(GameState& state);
void PlayDraw(GameState& state);
// The keyboard cursor's places: every tile, then stage cycling, retry and back to title. A
// tile's number is column * kMaxBoardSize + row, whatever the board's size; the three beside the
// board follow.
enum PlayPlace : int {
  kStageCyclingPlace = kMaxBoardSize * kMaxBoardSize,
  kRetryPlace,
  kBackToTitlePlace,
};
void PlayPlaces(const GameState& state, Places& places);

// Its click step is PlayStep: the judgement, then the click.
extern const ScreenSteps kPlaySteps;
