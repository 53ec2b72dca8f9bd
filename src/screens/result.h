// The result screen after each puzzle, and the ending after the last stage.
#pragma once

#include "main/game.h"

void ResultClick(GameState& state);
void ResultDraw(const GameState& state);
void EndingClick(GameState& state);
void EndingDraw(const GameState& state);
