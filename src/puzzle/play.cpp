// The play screen: its click step, the flip animation and its drawing, side by side.
#include "puzzle/play.h"

#include <cmath>

#include "base/geometry.h"
#include "kit/kit.h"
#include "puzzle/board.h"

namespace {

constexpr int kHalfFlip = kFlipFrames / 2;  // the face changes at the middle of the flip

// Beside the board: stage cycling above this line, the two buttons below it.
constexpr int kButtonRowTop = 500;
constexpr int kTitleButtonLeft = 700;  // the back-to-title region starts right of this x

constexpr Box kRoom = {0, 0, 600, 600};
constexpr Box kLabel = {610, 20, 790, 84};
constexpr Box kNormalLabel = {610, 20, 790, 52};  // the 4×4 label is drawn half as high
constexpr Box kRetryButton = {620, 500, 690, 550};
constexpr Box kTitleButton = {710, 500, 780, 550};

constexpr double kStarX = 700;
constexpr double kStarTop = 100;
constexpr double kStarSpacing = 60;
constexpr double kStarScale = 0.7;

void Stretch(const GameState& state, Box box, int slot) {
  kit::DrawStretched(box.x1, box.y1, box.x2, box.y2, state.images[slot], true);
}

// Stage cycling: size and count both step on, each wrapping within its own range.
void CycleStage(GameState& state) {
  state.boardSize += 1;
  state.scrambles += 1;
  if (state.boardSize == kMaxBoardSize + 1) state.boardSize = kMinBoardSize;
  if (state.scrambles == kMaxScrambles + 1) state.scrambles = kMinScrambles;
  NewPuzzle(state, state.boardSize, state.scrambles);
}

void HitTile(GameState& state) {
  for (int i = 0; i < state.boardSize; ++i) {
    for (int j = 0; j < state.boardSize; ++j) {
      if (CellEdge(state, j) <= state.clickX && state.clickX < CellEdge(state, j + 1) &&
          CellEdge(state, i) <= state.clickY && state.clickY < CellEdge(state, i + 1)) {
        state.hitCol = j;
        state.hitRow = i;
      }
    }
  }
}

int FaceImage(const GameState& state, int face) {
  return face == kBackFace || face == kFrontFace ? state.images[face] : kit::kNoImage;
}

bool InFlippedBlock(const GameState& state, int c, int r) {
  return c >= state.hitCol - 1 && c <= state.hitCol + 1 && r >= state.hitRow - 1 &&
         r <= state.hitRow + 1;
}

// A turning tile is narrowed about its vertical centre line: the old face closes until the
// middle of the flip, then the new face opens.
void DrawTurningTile(const GameState& state, int c, int r, int frame) {
  const double h = std::sin(frame * kPi / kFlipFrames) * state.cellSize * 0.5;
  const int x1 = static_cast<int>((c * state.cellSize + h) + kBoardOrigin);
  const int x2 = static_cast<int>(((c + 1) * state.cellSize - h) + kBoardOrigin);
  const int face = state.board[c][r];
  const int shown = frame < kHalfFlip ? 1 - face : face;
  kit::DrawStretched(x1, CellEdge(state, r), x2, CellEdge(state, r + 1), FaceImage(state, shown),
                     true);
}

void DrawTile(const GameState& state, int c, int r) {
  kit::DrawStretched(CellEdge(state, c), CellEdge(state, r), CellEdge(state, c + 1),
                     CellEdge(state, r + 1), FaceImage(state, state.board[c][r]), true);
}

void DrawBoard(GameState& state) {
  int frame = 0;
  if (state.flipping) frame = ++state.flipFrame;
  for (int r = 0; r < state.boardSize; ++r) {
    for (int c = 0; c < state.boardSize; ++c) {
      if (state.flipping && InFlippedBlock(state, c, r)) {
        DrawTurningTile(state, c, r, frame);
      } else {
        DrawTile(state, c, r);
      }
    }
  }
  if (state.flipping && frame >= kFlipFrames) {
    state.flipFrame = 0;
    state.flipping = false;
  }
}

Box LabelBox(const GameState& state) {
  return state.boardSize == 4 ? kNormalLabel : kLabel;
}

void DrawLabel(const GameState& state) {
  switch (state.boardSize) {
    case 3:
      Stretch(state, kLabel, easyImage);
      break;
    case 4:
      Stretch(state, kNormalLabel, normalImage);
      break;
    case 5:
      Stretch(state, kLabel, hardImage);
      break;
  }
}

void DrawStars(const GameState& state) {
  for (int i = 0; i < state.scrambles - state.moves; ++i) {
    kit::DrawRotated(kStarX, kStarTop + kStarSpacing * i, kStarScale, 0.0, state.images[starImage],
                     true, false);
  }
}

}  // namespace

void PlayStep(GameState& state) {
  // While the flip animation runs, a click waits in the record.
  if (state.flipping) return;
  const int judgement = JudgeBoard(state);
  if (judgement != kPlaying) {
    state.screen = kResultScreen;
    state.cleared = judgement == kCleared;
    state.clickButton = 0;
  }
  PlayClick(state);
}

void PlayClick(GameState& state) {
  if (state.clickButton != kit::kButtonLeft) {
    state.clickButton = 0;
    return;
  }
  if (OnBoard(state.clickX, state.clickY)) {
    state.moves += 1;
    state.flipping = true;
    HitTile(state);
    FlipBlock(state, state.hitCol, state.hitRow);
  } else if (state.clickY < kButtonRowTop) {
    CycleStage(state);
  } else if (state.clickX > kTitleButtonLeft) {
    state.screen = kTitleScreen;
  } else {
    state.screen = kPlayScreen;
    NewPuzzle(state, state.boardSize, state.scrambles);
  }
  state.clickButton = 0;
}

void PlayDraw(GameState& state) {
  Stretch(state, kRoom, roomImage);
  DrawBoard(state);
  DrawLabel(state);
  DrawStars(state);
  Stretch(state, kRetryButton, retryImage);
  Stretch(state, kTitleButton, titleImage);
}

void PlayPlaces(const GameState& state, Places& places) {
  const int size = state.boardSize;
  for (int r = 0; r < size; ++r) {
    for (int c = 0; c < size; ++c) {
      const Box cell = {CellEdge(state, c), CellEdge(state, r), CellEdge(state, c + 1),
                        CellEdge(state, r + 1)};
      places.Add(c * kMaxBoardSize + r, cell, true);
    }
  }
  places.start = size / 2 * size + size / 2;  // the centre tile (right of and below the middle)
  // The label stands for the whole stage-cycling region around it.
  places.Add(kStageCyclingPlace, LabelBox(state));
  places.Add(kRetryPlace, kRetryButton);
  places.Add(kBackToTitlePlace, kTitleButton);
}

const ScreenSteps kPlaySteps = {
    kPlayScreen, PlayStep, [](GameState& state, MosaicState&) { PlayDraw(state); }, PlayPlaces};
