// Start-up and the ways the process ends: the window, the saved stage, the image set.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "kit/kit.h"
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

// In code page 932: "セーブファイルを開けませんでした" (the save file could not be opened).
constexpr const char* kSaveFailureMessage =
    "\x83\x5a\x81\x5b\x83\x75\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8a\x4a\x82\xaf\x82\xdc"
    "\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";
constexpr int kMessageX = 10;
constexpr int kMessageY = 10;

constexpr int kRequestedDepth = 16;
constexpr int kRequestedRefreshRate = 60;

// save.txt is created holding the first stage only when there is none; a damaged one is repaired.
// One that is there but cannot be read is left as it is: it may hold someone's progress.
void ReadStageAtStartUp(GameState& state) {
  kit::FileReadResult read;
  if (!ReadSaveFile(state.boardSize, state.scrambles, &read)) {
    if (read.status != kit::FileRead::kMissing) {
      std::error_code noPath;
      const std::filesystem::path path = std::filesystem::absolute(kSaveFile, noPath);
      std::fprintf(stderr, "quillmoss: cannot read %s: %s\n", path.string().c_str(),
                   read.reason.c_str());
      EndOnSaveFailure(false);
    }
    if (!WriteSaveFile(kFirstStageSize, kFirstStageScrambles) ||
        !ReadSaveFile(state.boardSize, state.scrambles)) {
      EndOnSaveFailure(false);
    }
  }
  if (!RepairSavedStage(state.boardSize, state.scrambles)) EndOnSaveFailure(false);
}

}  // namespace

void EndOnSaveFailure(bool tellPlayer) {
  if (tellPlayer) {
    kit::DrawText(kMessageX, kMessageY, kit::ColourOf(255, 255, 255), kSaveFailureMessage);
    kit::Flip();
  }
  std::exit(1);
}

int StartUp(GameState& state, MosaicState& mosaic) {
  kit::SetWindowMode(true);
  kit::SetScreenMode(kScreenWidth, kScreenHeight, kRequestedDepth, kRequestedRefreshRate);
  if (kit::Start() == -1) return -1;
  kit::SetDrawTarget(kit::kBackBuffer);
  ReadStageAtStartUp(state);
  for (int slot = 0; slot < kImageCount; ++slot) {
    state.images[slot] = kit::LoadImage(kImagePaths[slot], 0);
  }
  mosaic.mosaicFrame = 0;
  for (int& lit : mosaic.mosaicLit) lit = 0;
  BuildMosaicColours(mosaic);
  LightMosaicCells(mosaic);
  return 0;
}
