// One frame of the game loop, and the loop itself.
#include "kit/kit.h"
#include "main/cursor.h"
#include "main/screens.h"
#include "main/shell.h"
#include "screens/description.h"

FrameEnd StepFrame(GameState& state, MosaicState& mosaic) {
  if (kit::PumpMessages() != 0) return FrameEnd::kQuit;
  if (kit::KeyHeld(kit::kEscapeKey) != 0) return FrameEnd::kQuit;
  const GameState before = state;
  const MosaicState mosaicBefore = mosaic;
  // A key's press goes into the click log ahead of the read, so it acts in its own frame.
  const bool keyed = TakeKey(state);
  const bool clicked = kit::ReadClick(&state.clickButton, &state.clickX, &state.clickY) == 0;
  if (clicked) FollowClick(state);

  // Each step reads `screen` when its turn comes, so a screen entered by an earlier step runs
  // in the same frame, finding the click already used.
  for (const ScreenSteps* steps : Screens()) {
    if (state.screen == steps->screen) steps->click(state);
  }
  if (state.leaving) return FrameEnd::kQuit;

  kit::ClearScreen();
  for (const ScreenSteps* steps : Screens()) {
    if (state.screen == steps->screen) steps->draw(state, mosaic);
  }
  DrawCursor(state);
  kit::Flip();
  // The words change with the record's fields they come from, never with a flip's frames.
  if (!DescribedAlike(state, before)) TellWhatShows(state);

  // A frame that began and ended in the same state, with no click and no key, begins the next
  // one the same way: the frames stay this one until something arrives.
  const bool atRest =
      !clicked && !keyed && state == before && mosaic == mosaicBefore && kit::SameFrameShown() != 0;
  return atRest ? FrameEnd::kAtRest : FrameEnd::kMoving;
}

bool RunFrame(GameState& state, MosaicState& mosaic) {
  return StepFrame(state, mosaic) != FrameEnd::kQuit;
}

int ExitStatus(const GameState& state) {
  return state.screen == kSaveFailureScreen ? kSaveFailureStatus : 0;
}

namespace {

// The whole run's state, owned here for as long as the kit runs the game.
struct Run {
  GameState state;
  MosaicState mosaic;
};

int Start(void* data) {
  Run& run = *static_cast<Run*>(data);
  return StartUp(run.state, run.mosaic);
}

FrameEnd Frame(void* data) {
  Run& run = *static_cast<Run*>(data);
  return StepFrame(run.state, run.mosaic);
}

int Finish(void* data) {
  kit::End();
  return ExitStatus(static_cast<Run*>(data)->state);
}

int Status(void* data) {
  return ExitStatus(static_cast<Run*>(data)->state);
}

}  // namespace

int RunGame() {
  static Run run;
  run = Run{};
  kit::Game game;
  game.data = &run;
  game.start = Start;
  game.frame = Frame;
  game.finish = Finish;
  game.status = Status;
  return kit::Run(game);
}
