// The save failure's message: its click step and its drawing step.
#include "screens/save_failure.h"

#include <cstdio>

#include "kit/kit.h"

namespace {

// In code page 932: "セーブファイルを開けませんでした" (the save file could not be opened).
constexpr const char* kSaveFailureMessage = kit::Translatable(
    // TRANSLATORS: the save file could not be opened: alone on the black screen once the save
    // could not be read or written, until the player clicks; one line of at most 97 Latin letters.
    "\x83\x5a\x81\x5b\x83\x75\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8a\x4a\x82\xaf\x82\xdc"
    "\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd");
constexpr int kMessageX = 10;
constexpr int kMessageY = 10;

}  // namespace

void ShowSaveFailure(GameState& state, SaveAction action) {
  std::fprintf(stderr, "quillmoss: cannot %s %s\n", action == SaveAction::kRead ? "read" : "write",
               SaveFilePath().c_str());
  state.screen = kSaveFailureScreen;
  state.clickButton = 0;
}

bool KeepProgress(GameState& state) {
  switch (RecordProgress(state)) {
    case Progress::kKept:
      return true;
    case Progress::kCannotRead:
      ShowSaveFailure(state, SaveAction::kRead);
      return false;
    case Progress::kCannotWrite:
      ShowSaveFailure(state, SaveAction::kWrite);
      return false;
  }
  return false;
}

void SaveFailureClick(GameState& state) {
  if (state.clickButton == kit::kButtonLeft) state.leaving = true;
  state.clickButton = 0;
}

void SaveFailureDraw() {
  kit::SetBlendMode(kit::kBlendNone, 255);
  kit::DrawText(kMessageX, kMessageY, kit::ColourOf(255, 255, 255),
                kit::Translated(kSaveFailureMessage));
}

const ScreenSteps kSaveFailureSteps = {kSaveFailureScreen, SaveFailureClick,
                                       [](GameState&, MosaicState&) { SaveFailureDraw(); },
                                       nullptr};
