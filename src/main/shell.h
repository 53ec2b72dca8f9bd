// The game's shell: start-up, one frame of the loop, and the ways the process ends.
#pragma once

#include "kit/kit.h"
#include "main/game.h"

inline constexpr int kScreenWidth = 800;
inline constexpr int kScreenHeight = 600;

// Opens the window, reads the saved stage, loads the images and prepares the title.
// 0 when the loop can begin; -1 when the kit cannot start. Ends the process with status 1
// when save.txt can be neither read nor created.
int StartUp(GameState& state, MosaicState& mosaic);

// How a pass of the loop ended: quit, moving, or at rest.
using FrameEnd = kit::FrameEnd;

// One pass of the loop: events, one click, the screens' click steps, drawing, flip.
FrameEnd StepFrame(GameState& state, MosaicState& mosaic);
// StepFrame, false once the player has pressed Escape or closed the window.
bool RunFrame(GameState& state, MosaicState& mosaic);

// The whole run, handed to the kit: start-up, the frames (which the kit runs at the game's pace,
// and not at all at rest until input comes), kit end. The process's exit status.
int RunGame();

// Ends the process with status 1 because save.txt could not be opened; after a title-screen
// click the player is told so first.
[[noreturn]] void EndOnSaveFailure(bool tellPlayer);
