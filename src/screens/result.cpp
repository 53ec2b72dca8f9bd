// The result and ending screens: each a click step and a drawing step over the record.
#include "screens/result.h"

#include "kit/kit.h"
#include "puzzle/board.h"
#include "puzzle/stages.h"
#include "screens/save_failure.h"

namespace {

// The failed screen's halves: retry to the left of this x, back to the title from it on.
constexpr int kFailedSplitX = 400;

// One entry feeds both DrawAll and AddPlace, so an image and its keyboard place cannot drift
// apart.
struct Placement {
  int slot;
  double x, y, scale;
};
constexpr Placement kClear = {clearImage, 400, 200, 0.8};
// Its x must stay below kFailedSplitX, and kFailedTitle's at or above it, because ResultClick
// tells the two apart by x alone.
constexpr Placement kFailedRetry = {retryImage, 250, 400, 0.45};
constexpr Placement kFailedTitle = {titleImage, 550, 400, 0.45};
constexpr Placement kThanks = {thankImage, 400, 250, 0.8};
constexpr Placement kClearImages[] = {kClear};
constexpr Placement kFailedImages[] = {{failedImage, 400, 160, 0.85}, kFailedRetry, kFailedTitle};
constexpr Placement kEndingImages[] = {kThanks, {presentImage, 600, 550, 0.5}};

void AddPlace(const GameState& state, Places& places, int id, const Placement& p) {
  places.Add(id, static_cast<int>(p.x), static_cast<int>(p.y),
             ImageArea(state.images[p.slot], p.x, p.y, p.scale));
}

template <std::size_t N>
void DrawAll(const GameState& state, const Placement (&placements)[N]) {
  for (const Placement& p : placements) {
    kit::DrawRotated(p.x, p.y, p.scale, 0.0, state.images[p.slot], true, false);
  }
}

}  // namespace

void ResultClick(GameState& state) {
  if (state.clickButton == kit::kButtonLeft) {
    if (state.cleared) {
      // Advancing comes before KeepProgress so that the stage reached, not the one just cleared,
      // is what gets recorded.
      AdvanceStage(state);
      // On false KeepProgress has already turned to the failure message, so no puzzle may be
      // started over it.
      if (KeepProgress(state)) NewPuzzle(state, state.boardSize, state.scrambles);
    } else if (KeepProgress(state)) {
      // Progress is kept before the choice, so leaving for the title records it too. A click at x
      // 399 retries, one at 400 leaves, at whatever height.
      if (state.clickX >= kFailedSplitX) {
        state.screen = kTitleScreen;
      } else {
        state.screen = kPlayScreen;
        NewPuzzle(state, state.boardSize, state.scrambles);
      }
    }
  }
  // Dropped whichever button it was, so that one click is not acted on again by a later step.
  state.clickButton = 0;
}

void ResultDraw(const GameState& state) {
  if (state.cleared) {
    DrawAll(state, kClearImages);
  } else {
    DrawAll(state, kFailedImages);
  }
}

void EndingClick(GameState& state) {
  if (state.clickButton == kit::kButtonLeft) state.screen = kTitleScreen;
  state.clickButton = 0;
}

void EndingDraw(const GameState& state) {
  DrawAll(state, kEndingImages);
}

// Follows the same `cleared` test as ResultDraw, so places are offered only on images being shown.
void ResultPlaces(const GameState& state, Places& places) {
  if (state.cleared) {
    AddPlace(state, places, kNextStagePlace, kClear);
  } else {
    AddPlace(state, places, kRetryStagePlace, kFailedRetry);
    AddPlace(state, places, kLeaveToTitlePlace, kFailedTitle);
  }
}

void EndingPlaces(const GameState& state, Places& places) {
  AddPlace(state, places, kEndingPlace, kThanks);
}

// The lambda drops the mosaic, which the shared drawing signature passes but this screen does not
// use.
const ScreenSteps kResultSteps = {kResultScreen, ResultClick,
                                  [](GameState& state, MosaicState&) { ResultDraw(state); },
                                  ResultPlaces};
const ScreenSteps kEndingSteps = {kEndingScreen, EndingClick,
                                  [](GameState& state, MosaicState&) { EndingDraw(state); },
                                  EndingPlaces};
