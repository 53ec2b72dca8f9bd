// The game's shell: start-up, one frame of the loop, and the ways the process ends.
#pragma once

#include "base/record.h"
#include "kit/kit.h"

// The exit status of a run that ends because save.txt cannot be read or written.
inline constexpr int kSaveFailureStatus = 1;

// Opens the window, reads the saved stage, loads the images and prepares the title.
// 0 when the loop can begin, else the run's exit status: -1 when the kit cannot start; 1 when
// save.txt can be neither read nor created, said on stderr and told to the player, the kit
// ended before its window has shown.
int StartUp(GameState& state, MosaicState& mosaic);

// How a pass of the loop ended: quit, moving, or at rest.
using FrameEnd = kit::FrameEnd;

// One pass of the loop: events, one click, the screens' click steps, drawing, flip. Quits on
// Escape, on the window's closing, and when the player lets the save failure's message go.
FrameEnd StepFrame(GameState& state, MosaicState& mosaic);
// StepFrame, false once the player has pressed Escape or closed the window.
bool RunFrame(GameState& state, MosaicState& mosaic);

// The exit status of a run whose loop ended in this state: 1 when it ended on the save failure's
// message, else 0.
int ExitStatus(const GameState& state);

// The whole run, handed to the kit: start-up, the frames (which the kit runs at the game's pace,
// and not at all at rest until input comes), kit end. The process's exit status.
int RunGame();
