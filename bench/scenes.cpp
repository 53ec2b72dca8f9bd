// The benchmarked frames, set up from a started game as play would leave them.
#include "scenes.h"

#include "kit/kit.h"
#include "main/screens.h"
#include "puzzle/board.h"
#include "puzzle/play.h"
#include "screens/result.h"
#include "screens/title.h"

namespace {

// The drawing step moves the mosaic on by one frame before drawing, so the drawn frame is 240:
// the coloured bars are at their widest there, each a whole cell wide (and, by the rounding of
// its edges, one pixel more), and the mosaic covers the screen.
constexpr int kMosaicFrameBefore = 239;
// A flip is drawn on frames 1..60; on frame 15 the turning tiles are narrowed to under a third.
constexpr int kFlipFrameBefore = 14;

// Every stage of a size has its most stars, one per unused move, when nothing is played yet.
struct Stage {
  int size, scrambles;
};
constexpr Stage kStage3 = {3, 5};
constexpr Stage kStage4 = {4, 6};
constexpr Stage kStage5 = {5, 7};

void StartPuzzle(GameState& state, Stage stage) {
  state.screen = kPlayScreen;
  state.boardSize = stage.size;
  state.scrambles = stage.scrambles;
  NewPuzzle(state, stage.size, stage.scrambles);
}

}  // namespace

const char* const kImageFiles[kImageCount] = {
    "img/ura.png",      "img/omote.png", "img/quillmoss2.png", "img/easy.png",  "img/normal.png",
    "img/hard.png",     "img/clear.png", "img/failed.png",     "img/retry.png", "img/title.png",
    "img/修練.png",     "img/thank.png", "img/present.png",    "img/heya.png",  "img/continue.png",
    "img/newstory.png", "img/hosi.png"};

const char* SceneName(Scene scene) {
  switch (scene) {
    case Scene::kTitle:
      return "title";
    case Scene::kTitleQuestion:
      return "title_question";
    case Scene::kPlay3:
      return "play_3x3";
    case Scene::kPlay5Flip:
      return "play_5x5_flip";
    case Scene::kPlay4:
      return "play_4x4";
    case Scene::kClear:
      return "clear";
    case Scene::kFailed:
      return "failed";
    case Scene::kEnding:
      return "ending";
  }
  return "?";
}

bool IsPlayScene(Scene scene) {
  return scene == Scene::kPlay3 || scene == Scene::kPlay5Flip || scene == Scene::kPlay4;
}

void Arrange(Scene scene, GameState& state, MosaicState& mosaic) {
  state.eraseConfirm = false;
  state.flipping = false;
  state.flipFrame = 0;
  switch (scene) {
    case Scene::kTitle:
    case Scene::kTitleQuestion:
      state.screen = kTitleScreen;
      state.eraseConfirm = scene == Scene::kTitleQuestion;
      // With every cell lit the mosaic starts over before drawing; one left dark keeps it full.
      for (int& lit : mosaic.mosaicLit) lit = 1;
      mosaic.mosaicLit[kMosaicCells - 1] = 0;
      break;
    case Scene::kPlay3:
      StartPuzzle(state, kStage3);
      break;
    case Scene::kPlay4:
      StartPuzzle(state, kStage4);
      break;
    case Scene::kPlay5Flip:
      StartPuzzle(state, kStage5);
      state.moves = 1;
      state.hitCol = 2;
      state.hitRow = 2;
      FlipBlock(state, state.hitCol, state.hitRow);
      state.flipping = true;
      break;
    case Scene::kClear:
    case Scene::kFailed:
      StartPuzzle(state, kStage4);
      state.screen = kResultScreen;
      state.cleared = scene == Scene::kClear;
      break;
    case Scene::kEnding:
      state.screen = kEndingScreen;
      break;
  }
  Rewind(scene, state, mosaic);
}

void Rewind(Scene scene, GameState& state, MosaicState& mosaic) {
  if (scene == Scene::kTitle || scene == Scene::kTitleQuestion) {
    mosaic.mosaicFrame = kMosaicFrameBefore;
  }
  if (scene == Scene::kPlay5Flip) {
    state.flipping = true;
    state.flipFrame = kFlipFrameBefore;
  }
}

void ArrangeBefore(Scene scene, GameState& state, MosaicState& mosaic) {
  switch (scene) {
    case Scene::kTitle:
    case Scene::kTitleQuestion:
    case Scene::kPlay3:
      Arrange(Scene::kTitle, state, mosaic);
      if (scene != Scene::kPlay3) mosaic.mosaicFrame = kMosaicFrameBefore - 1;
      break;
    case Scene::kPlay5Flip:
      Arrange(scene, state, mosaic);
      state.flipFrame = kFlipFrameBefore - 1;
      break;
    case Scene::kPlay4:
    case Scene::kEnding:
      Arrange(Scene::kClear, state, mosaic);
      break;
    case Scene::kClear:
    case Scene::kFailed:
      Arrange(Scene::kPlay4, state, mosaic);
      break;
  }
}

void DrawOurs(GameState& state, MosaicState& mosaic) {
  kit::ClearScreen();
  for (const ScreenSteps* steps : Screens()) {
    if (state.screen == steps->screen) steps->draw(state, mosaic);
  }
  kit::Flip();
}
