// The play screen: judging the board, handling clicks on and beside it, drawing the puzzle.
#pragma once

#include "main/game.h"

inline constexpr int kFlipFrames = 60;

void PlayStep(GameState& state);
void PlayClick(GameState& state);
void PlayDraw(GameState& state);
