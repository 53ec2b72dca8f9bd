// Start-up and the ways the process ends: the window, the saved stage, the image set.
#include <cstdio>
#include <string>

#include "kit/kit.h"
#include "main/cursor.h"
#include "main/shell.h"
#include "puzzle/stages.h"
#include "screens/title.h"

namespace {

// The image set's files, in the order of the slots. "img/修練.png" is in code page 932.
constexpr const char* kImagePaths[kImageCount] = {
    "img/ura.png",
    "img/omote.png",
    "img/quillmoss2.png",
    "img/easy.png",
    "img/normal.png",
    "img/hard.png",
    "img/clear.png",
    "img/failed.png",
    "img/retry.png",
    "img/title.png",
    "img/\x8f\x43\x97\xfb.png",
    "img/thank.png",
    "img/present.png",
    "img/heya.png",
    "img/continue.png",
    "img/newstory.png",
    "img/hosi.png",
};

constexpr int kRequestedDepth = 16;
constexpr int kRequestedRefreshRate = 60;

// What went wrong at start-up: said on stderr (`said`, after "quillmoss: ") and told to the
// player in their language (`told`, a sentence that begins with the game's name).
struct StartUpFailure {
  std::string said;
  std::string told;
};

// save.txt is created holding the first stage only when there is none; a damaged one is repaired.
// One that is there but cannot be read is left as it is: it may hold someone's progress. Empty
// when the stage was read.
StartUpFailure ReadStageAtStartUp(GameState& state) {
  const std::string save = SaveFilePath();
  kit::FileReadResult read;
  if (!ReadSaveFile(state.boardSize, state.scrambles, &read)) {
    if (read.status != kit::FileRead::kMissing) {
      return {"cannot read " + save + ": " + read.reason,
              kit::Sentence("Quillmoss cannot read %s: %s.", {save, read.reason})};
    }
    if (!WriteSaveFile(kFirstStageSize, kFirstStageScrambles)) {
      return {"cannot create " + save, kit::Sentence("Quillmoss cannot create %s.", {save})};
    }
    if (!ReadSaveFile(state.boardSize, state.scrambles, &read)) {
      return {"cannot read " + save + " once it was made: " + read.reason,
              kit::Sentence("Quillmoss cannot read %s once it was made: %s.", {save, read.reason})};
    }
  }
  if (!RepairSavedStage(state.boardSize, state.scrambles)) {
    return {"cannot write " + save, kit::Sentence("Quillmoss cannot write %s.", {save})};
  }
  return {};
}

}  // namespace

int StartUp(GameState& state, MosaicState& mosaic) {
  kit::SetWindowMode(true);
  kit::SetScreenMode(kScreenWidth, kScreenHeight, kRequestedDepth, kRequestedRefreshRate);
  if (kit::Start() == -1) return -1;
  kit::SetDrawTarget(kit::kBackBuffer);
  const StartUpFailure failure = ReadStageAtStartUp(state);
  if (!failure.said.empty()) {
    std::fprintf(stderr, "quillmoss: %s\n", failure.said.c_str());
    // The window has not shown yet: it goes, and the player hears why from the system.
    kit::End();
    kit::TellPlayer(failure.told.c_str());
    return kSaveFailureStatus;
  }
  for (int slot = 0; slot < kImageCount; ++slot) {
    state.images[slot] = kit::LoadImage(kImagePaths[slot], 0);
  }
  mosaic.mosaicFrame = 0;
  for (int& lit : mosaic.mosaicLit) lit = 0;
  BuildMosaicColours(mosaic);
  LightMosaicCells(mosaic);
  TellWhatShows(state);
  return 0;
}
