// The title screen: its mosaic, its click step and its drawing step.
#include "screens/title.h"

#include <cmath>

#include "base/geometry.h"
#include "kit/kit.h"
#include "puzzle/board.h"
#include "puzzle/stages.h"
#include "screens/save_failure.h"

namespace {

constexpr int kPhaseFrames = kMosaicCycle / 4;
constexpr int kMinColourSum = 380;  // mosaic colours are bright: red + green + blue at least this

// The window's halves: continue to the left of this x, new story from it on.
constexpr int kTitleSplitX = 400;

// The erase-save question and its yes box (a click on its border counts).
constexpr Box kDialog = {150, 330, 650, 460};
constexpr Box kYesBox = {272, 405, 320, 430};
constexpr Box kNoBox = {443, 405, 505, 430};

constexpr double kLogoX = 400;
constexpr double kLogoY = 200;
constexpr double kLogoScale = 0.7;
constexpr double kLogoTilt = -0.13089969389916667;  // 7.5 degrees anticlockwise
constexpr double kButtonY = 410;
constexpr double kContinueX = 250;
constexpr double kNewStoryX = 550;
constexpr double kButtonScale = 0.45;

// In code page 932: "セーブデータ ヲ ケシテ はじめから アソブ ？", "ハイ", "イイエ".
constexpr const char* kEraseQuestion =
    "\x83\x5a\x81\x5b\x83\x75\x83\x66\x81\x5b\x83\x5e\x20\x83\x92\x20\x83\x50\x83\x56\x83\x65"
    "\x20\x82\xcd\x82\xb6\x82\xdf\x82\xa9\x82\xe7\x20\x83\x41\x83\x5c\x83\x75\x20\x81\x48";
constexpr const char* kYes = "\x83\x6e\x83\x43";
constexpr const char* kNo = "\x83\x43\x83\x43\x83\x47";
constexpr int kQuestionX = 200, kQuestionY = 360;
constexpr int kYesX = 280, kNoX = 450, kAnswerY = 410;

int UnlitCells(const MosaicState& mosaic) {
  int unlit = 0;
  for (int lit : mosaic.mosaicLit) unlit += lit == 0;
  return unlit;
}

void Continue(GameState& state) {
  if (!ReadSaveFile(state.boardSize, state.scrambles)) {
    ShowSaveFailure(state, SaveAction::kRead);
    return;
  }
  if (!RepairSavedStage(state.boardSize, state.scrambles)) {
    ShowSaveFailure(state, SaveAction::kWrite);
    return;
  }
  state.screen = kPlayScreen;
  NewPuzzle(state, state.boardSize, state.scrambles);
}

void EraseSave(GameState& state) {
  state.boardSize = kFirstStageSize;
  state.scrambles = kFirstStageScrambles;
  if (!WriteSaveFile(state.boardSize, state.scrambles)) ShowSaveFailure(state, SaveAction::kWrite);
}

void DrawDialog() {
  const kit::Colour black = kit::ColourOf(0, 0, 0);
  const kit::Colour white = kit::ColourOf(255, 255, 255);
  kit::SetBlendMode(kit::kBlendNone, 255);
  kit::DrawBox(kDialog.x1, kDialog.y1, kDialog.x2, kDialog.y2, black, true);
  kit::DrawBox(kYesBox.x1, kYesBox.y1, kYesBox.x2, kYesBox.y2, white, false);
  kit::DrawBox(kNoBox.x1, kNoBox.y1, kNoBox.x2, kNoBox.y2, white, false);
  kit::DrawText(kQuestionX, kQuestionY, white, kEraseQuestion);
  kit::DrawText(kYesX, kAnswerY, white, kYes);
  kit::DrawText(kNoX, kAnswerY, white, kNo);
}

}  // namespace

void BuildMosaicColours(MosaicState& mosaic) {
  for (kit::Colour& colour : mosaic.mosaicColour) {
    int red, green, blue;
    do {
      red = kit::RandomInt(255);
      green = kit::RandomInt(255);
      blue = kit::RandomInt(255);
    } while (red + green + blue < kMinColourSum);
    colour = kit::ColourOf(red, green, blue);
  }
}

void LightMosaicCells(MosaicState& mosaic) {
  // The cells are lit eight a cycle and all unlit again once every one is: the loop below finds
  // eight unlit cells only because the cells come in whole eights.
  static_assert(kMosaicCells % kCellsLitPerCycle == 0);
  for (int lit = 0; lit < kCellsLitPerCycle;) {
    const int column = kit::RandomInt(kMosaicColumns - 1);
    const int row = kit::RandomInt(kMosaicRows - 1);
    int& flag = mosaic.mosaicLit[column * kMosaicRows + row];
    if (flag == 1) continue;
    flag = 1;
    ++lit;
  }
}

void StepMosaic(MosaicState& mosaic) {
  if (UnlitCells(mosaic) == 0) {
    for (int& lit : mosaic.mosaicLit) lit = 0;
  }
  mosaic.mosaicFrame += 1;
  if (mosaic.mosaicFrame >= kMosaicCycle) {
    mosaic.mosaicFrame = 0;
    LightMosaicCells(mosaic);
    BuildMosaicColours(mosaic);
  }
}

// Each lit cell is a bar on the cell's vertical centre line that opens and closes twice a cycle:
// black in the first half (unseen on the black title), in the cell's colour in the second.
void DrawMosaic(const MosaicState& mosaic) {
  const int phase = mosaic.mosaicFrame / kPhaseFrames;
  const double theta = mosaic.mosaicFrame * kPi / (kMosaicCycle / 2);
  const double h = std::cos(theta) * kMosaicCell * 0.5;
  const double inset = phase == 0 || phase == 3 ? h : -h;
  for (int column = 0; column < kMosaicColumns; ++column) {
    for (int row = 0; row < kMosaicRows; ++row) {
      const int cell = column * kMosaicRows + row;
      if (mosaic.mosaicLit[cell] == 0) continue;
      const kit::Colour colour = phase < 2 ? kit::ColourOf(0, 0, 0) : mosaic.mosaicColour[cell];
      const int left = static_cast<int>(kMosaicCell * column + inset);
      const int right = static_cast<int>(kMosaicCell * column + kMosaicCell - inset);
      kit::DrawBox(left, kMosaicCell * row, right, kMosaicCell * row + kMosaicCell, colour, true);
    }
  }
}

void TitleClick(GameState& state) {
  if (state.clickButton == kit::kButtonLeft) {
    if (!state.eraseConfirm) {
      if (state.clickX >= kTitleSplitX) {
        state.eraseConfirm = true;
      } else {
        Continue(state);
      }
    } else {
      state.eraseConfirm = false;
      if (Inside(kYesBox, state.clickX, state.clickY)) EraseSave(state);
    }
  }
  state.clickButton = 0;
}

void TitleDraw(const GameState& state, MosaicState& mosaic) {
  // With the question open, the title behind it is drawn in complemented colours.
  if (state.eraseConfirm) {
    kit::SetBlendMode(kit::kBlendComplement, 255);
    kit::DrawBox(0, 0, kScreenWidth, kScreenHeight, kit::ColourOf(0, 0, 0), true);
  }
  StepMosaic(mosaic);
  DrawMosaic(mosaic);
  kit::DrawRotated(kLogoX, kLogoY, kLogoScale, state.eraseConfirm ? kLogoTilt : 0.0,
                   state.images[logoImage], true, false);
  if (state.eraseConfirm) {
    DrawDialog();
  } else {
    kit::DrawRotated(kContinueX, kButtonY, kButtonScale, 0.0, state.images[continueImage], true,
                     false);
    kit::DrawRotated(kNewStoryX, kButtonY, kButtonScale, 0.0, state.images[newStoryImage], true,
                     false);
  }
}

void TitlePlaces(const GameState& state, Places& places) {
  if (state.eraseConfirm) {
    places.Add(kYesPlace, kYesBox);
    places.Add(kNoPlace, kNoBox);
    places.start = 1;  // no: keeping the save is the safe answer
    return;
  }
  const auto button = [&](int id, double x, int slot) {
    places.Add(id, static_cast<int>(x), static_cast<int>(kButtonY),
               ImageArea(state.images[slot], x, kButtonY, kButtonScale));
  };
  button(kContinuePlace, kContinueX, continueImage);
  button(kNewStoryPlace, kNewStoryX, newStoryImage);
}

const ScreenSteps kTitleSteps = {
    kTitleScreen, TitleClick,
    [](GameState& state, MosaicState& mosaic) { TitleDraw(state, mosaic); }, TitlePlaces};
