// One frame of the game loop, and the loop itself.
#include "kit/kit.h"
#include "main/shell.h"
#include "puzzle/play.h"
#include "screens/result.h"
#include "screens/title.h"

bool RunFrame(GameState& state, MosaicState& mosaic) {
  if (kit::PumpMessages() != 0) return false;
  if (kit::KeyHeld(kit::kEscapeKey) != 0) return false;
  kit::ReadClick(&state.clickButton, &state.clickX, &state.clickY);

  // Each step reads `screen` when its turn comes, so a screen entered by an earlier step runs
  // in the same frame, finding the click already used.
  if (state.screen == kTitleScreen) TitleClick(state);
  if (state.screen == kPlayScreen) PlayStep(state);
  if (state.screen == kResultScreen) ResultClick(state);
  if (state.screen == kEndingScreen) EndingClick(state);

  kit::ClearScreen();
  if (state.screen == kTitleScreen) TitleDraw(state, mosaic);
  if (state.screen == kPlayScreen) PlayDraw(state);
  if (state.screen == kResultScreen) ResultDraw(state);
  if (state.screen == kEndingScreen) EndingDraw(state);
  kit::Flip();
  return true;
}

int RunGame() {
  GameState state;
  MosaicState mosaic;
  if (StartUp(state, mosaic) != 0) return -1;
  while (RunFrame(state, mosaic)) {
  }
  kit::End();
  return 0;
}
