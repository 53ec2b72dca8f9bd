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

// save.txt is created holding the first stage only when there is none; a damaged one is repaired.
// One that is there but cannot be read is left as it is: it may hold someone's progress. What
// went wrong, as the end of a sentence that begins with the game's name; empty when the stage
// was read.
std::string ReadStageAtStartUp(GameState& state) {
  kit::FileReadResult read;
  if (!ReadSaveFile(state.boardSize, state.scrambles, &read)) {
    if (read.status != kit::FileRead::kMissing) {
      return "cannot read " + SaveFilePath() + ": " + read.reason;
    }
    if (!WriteSaveFile(kFirstStageSize, kFirstStageScrambles)) {
      return "cannot create " + SaveFilePath();
    }
    if (!ReadSaveFile(state.boardSize, state.scrambles, &read)) {
      return "cannot read " + SaveFilePath() + " once it was made: " + read.reason;
    }
  }
  if (!RepairSavedStage(state.boardSize, state.scrambles)) return "cannot write " + SaveFilePath();
  return "";
}

}  // namespace

int StartUp(GameState& state, MosaicState& mosaic) {
  kit::SetWindowMode(true);
  kit::SetScreenMode(kScreenWidth, kScreenHeight, kRequestedDepth, kRequestedRefreshRate);
  if (kit::Start() == -1) return -1;
  kit::SetDrawTarget(kit::kBackBuffer);
  const std::string failure = ReadStageAtStartUp(state);
  if (!failure.empty()) {
    std::fprintf(stderr, "quillmoss: %s\n", failure.c_str());
    // The window has not shown yet: it goes, and the player hears why from the system.
    kit::End();
    const std::string sentence = "Quillmoss " + failure + ".";
    kit::TellPlayer(sentence.c_str());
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
