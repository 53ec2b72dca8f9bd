// Renders, with the Linux build of the game on the headless kit, the frames the Windows
// program's window must show, as raw 8-bit RGB rows (what `import ... rgb:` captures):
//
//   reference_frames IMG_DIR OUT_DIR [LANGUAGE]
//
// in the game's own language, or in LANGUAGE's (a catalogue of the build: "en", "ja"):
//
//   title.rgb            the title in the first half of a mosaic cycle (its bars still black)
//   question.rgb         the same with the erase-save question open
//   save-failure.rgb     the save failure's message, after a yes that cannot write the save
//   play-C-R.rgb         the first stage (3x3, one scramble) scrambled around tile (C, R)
//   cleared.rgb          the result screen after a clear
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "kit/headless.h"
#include "kit/kit.h"
#include "main/shell.h"
#include "puzzle/play.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFirstStageSide = 3;
constexpr int kContinueX = 100, kContinueY = 300;
constexpr int kQuestionX = 600, kQuestionY = 300;
constexpr int kYesX = 300, kYesY = 420;
constexpr int kBoardCorner = 30;
constexpr int kMaxSeeds = 10000;

bool WriteFrame(const fs::path& path) {
  const kit::Canvas& canvas = kit::headless::Screen();
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  if (file == nullptr) return false;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const std::uint32_t pixel = canvas.At(x, y);
      const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                    static_cast<unsigned char>(pixel >> 8),
                                    static_cast<unsigned char>(pixel)};
      std::fwrite(rgb, 1, 3, file);
    }
  }
  return std::fclose(file) == 0;
}

struct Run {
  GameState state;
  MosaicState mosaic;

  bool Start(std::uint64_t seed) {
    fs::remove("save.txt");
    kit::End();
    kit::headless::SeedRandom(seed);
    state = GameState{};
    mosaic = MosaicState{};
    return StartUp(state, mosaic) == 0;
  }
  void Click(int x, int y) {
    kit::headless::Press(kit::kButtonLeft, x, y);
    RunFrame(state, mosaic);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: reference_frames IMG_DIR OUT_DIR [LANGUAGE]\n");
    return 2;
  }
  if (argc == 4) {
    kit::headless::ReadCataloguesFrom(QUILLMOSS_CATALOGUES);
    kit::headless::UseLanguages({argv[3]});
    if (kit::headless::CatalogueInUse() != argv[3]) {
      std::fprintf(stderr, "reference_frames: the build has no catalogue %s\n", argv[3]);
      return 2;
    }
  }
  const fs::path images = fs::absolute(argv[1]);
  const fs::path out = fs::absolute(argv[2]);
  fs::create_directories(out);
  const fs::path folder = testing_support::MakeTempFolder("quillmoss-frames-");
  fs::create_directory_symlink(images, folder / "img");
  fs::current_path(folder);

  bool ok = true;
  Run run;
  ok &= run.Start(1);
  RunFrame(run.state, run.mosaic);
  ok &= WriteFrame(out / "title.rgb");
  run.Click(kQuestionX, kQuestionY);
  ok &= run.state.eraseConfirm && WriteFrame(out / "question.rgb");
  // A folder where the new save would go: yes cannot write it.
  fs::create_directory("save.txt.tmp");
  run.Click(kYesX, kYesY);
  ok &= run.state.screen == kSaveFailureScreen && WriteFrame(out / "save-failure.rgb");
  fs::remove("save.txt.tmp");

  // The first stage scrambled around each of its nine tiles, found by trying seeds in turn;
  // one of them is also solved for the result screen.
  int found = 0;
  for (int seed = 1; ok && found < kFirstStageSide * kFirstStageSide && seed < kMaxSeeds; ++seed) {
    ok &= run.Start(seed);
    run.Click(kContinueX, kContinueY);
    ok &= run.state.screen == kPlayScreen && run.state.boardSize == kFirstStageSide;
    const int c = run.state.scrambleCol[0], r = run.state.scrambleRow[0];
    const fs::path frame = out / ("play-" + std::to_string(c) + "-" + std::to_string(r) + ".rgb");
    if (fs::exists(frame)) continue;
    ok &= WriteFrame(frame);
    if (++found == 1) {
      const int side = run.state.cellSize;
      run.Click(kBoardCorner + c * side + side / 2, kBoardCorner + r * side + side / 2);
      for (int i = 0; i < kFlipFrames; ++i) RunFrame(run.state, run.mosaic);
      ok &= run.state.screen == kResultScreen && run.state.cleared;
      ok &= WriteFrame(out / "cleared.rgb");
    }
  }
  ok &= found == kFirstStageSide * kFirstStageSide;
  kit::End();
  fs::current_path(out);
  fs::remove_all(folder);
  if (!ok) std::fprintf(stderr, "reference_frames: could not render every frame\n");
  return ok ? 0 : 1;
}
