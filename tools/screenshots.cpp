// Renders the README's pictures by playing the game through the headless kit.
//
//   screenshots REPO_DIR OUT_DIR
//
// Plays in a temporary folder (with REPO_DIR/img beside it) and writes title.png,
// title-question.png, play.png, clear.png, failed.png and ending.png into OUT_DIR, and
// play-upright.png: the play screen as a phone held upright shows the web page, the game across
// it in the middle of the page's dark ground (the web app's picture for narrow screens).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/canvas.h"
#include "kit/headless.h"
#include "kit/kit.h"
#include "kit/system.h"
#include "main/shell.h"
#include "puzzle/play.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSeed = 20261215;
// A phone held upright, one by two, the game's width across; the web page's ground around it.
constexpr int kUprightHeight = 1600;
constexpr std::uint32_t kPageGround = 0xff0e100d;

struct Player {
  GameState state;
  MosaicState mosaic;
  fs::path out;

  void Frame() { RunFrame(state, mosaic); }
  void Click(int x, int y) {
    kit::headless::Press(kit::kButtonLeft, x, y);
    Frame();
  }
  void Wait(int frames) {
    for (int i = 0; i < frames; ++i) Frame();
  }
  void Tile(int c, int r) {
    Click(30 + c * state.cellSize + state.cellSize / 2,
          30 + r * state.cellSize + state.cellSize / 2);
  }
  void Solve() {
    const GameState puzzle = state;
    for (int j = 0; j < puzzle.scrambles; ++j) {
      Tile(puzzle.scrambleCol[j], puzzle.scrambleRow[j]);
      Wait(kFlipFrames - 1);
    }
    Frame();  // the judgement
  }
  bool Shoot(const char* name) {
    const fs::path path = out / name;
    const bool ok = kit::headless::SaveScreenshot(path.c_str());
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
    return ok;
  }
  bool ShootUpright(const char* name) {
    const kit::Canvas& screen = kit::headless::Screen();
    kit::Canvas page = kit::MakeCanvas(screen.width, kUprightHeight);
    kit::FillCanvas(page, kPageGround);
    const int top = (kUprightHeight - screen.height) / 2;
    for (int y = 0; y < screen.height; ++y) {
      for (int x = 0; x < screen.width; ++x)
        page.pixels[(top + y) * page.pitch + x] = screen.At(x, y);
    }
    const fs::path path = out / name;
    const bool ok = kit::WriteCanvasPng(path.c_str(), page);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
    return ok;
  }
};

bool WriteSave(unsigned char size, unsigned char count) {
  std::ofstream file("save.txt", std::ios::binary | std::ios::trunc);
  file.put(static_cast<char>(size)).put(static_cast<char>(count));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s REPO_DIR OUT_DIR\n", argv[0]);
    return 2;
  }
  const fs::path repo = fs::absolute(argv[1]);
  Player player;
  player.out = fs::absolute(argv[2]);
  fs::create_directories(player.out);

  char pattern[] = "/tmp/quillmoss-shots-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path folder = pattern;
  fs::create_directory_symlink(repo / "img", folder / "img");
  fs::current_path(folder);

  kit::headless::SeedRandom(kSeed);
  if (StartUp(player.state, player.mosaic) != 0) return 1;
  bool ok = true;

  // The title after a while, its mosaic well filled, bars at their widest.
  player.Wait(40 * 320 + 200);
  ok &= player.Shoot("title.png");
  player.Click(600, 300);
  ok &= player.Shoot("title-question.png");
  player.Click(470, 418);  // no

  // A 5x5 board in the middle of a flip.
  player.Click(100, 300);
  player.Click(580, 100);
  player.Click(580, 100);
  player.Tile(2, 2);
  player.Wait(13);
  ok &= player.Shoot("play.png");
  ok &= player.ShootUpright("play-upright.png");
  player.Wait(kFlipFrames);

  player.Click(650, 550);  // retry, then solve it
  player.Solve();
  ok &= player.Shoot("clear.png");

  player.Click(400, 300);  // the next stage, failed on purpose
  while (player.state.moves < player.state.scrambles) {
    player.Tile(0, 0);
    player.Wait(kFlipFrames);
  }
  player.Frame();
  if (player.state.screen == kResultScreen && !player.state.cleared)
    ok &= player.Shoot("failed.png");

  // The last stage, cleared, and the ending.
  player.Click(600, 300);
  ok &= WriteSave(5, 7);
  player.Click(100, 300);
  player.Solve();
  player.Click(400, 300);
  ok &= player.state.screen == kEndingScreen && player.Shoot("ending.png");

  kit::End();
  fs::current_path(repo);
  fs::remove_all(folder);
  return ok ? 0 : 1;
}
