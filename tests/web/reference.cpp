// Plays a script on the Linux build's headless kit and writes the frames the browser must show at
// its marks, with the script as the browser replays it (every press at a place in game pixels):
//
//   web_reference IMG_DIR SCRIPT OUT_DIR
//
// SCRIPT, a step a line: `seed N` (before anything else), `frames N` (frames run until N have run
// since the start), `rest` (frames run until one ends at rest), `press BUTTON X Y`,
// `press-scrambled J` (a left press at the middle of the tile the J-th scramble turned), `shot
// NAME` (NAME.rgb: the frame as 800x600 8-bit RGB rows), `key NAME [shift]` (a key's press, NAME as
// the page names it: Tab, Enter, Space, ArrowUp...), `hold NAME N` (held for N presses: the first
// and N - 1 repeats). OUT_DIR/replay.txt holds the same steps with `rest` as `rest N` (at rest
// after N frames) and every press as `press BUTTON X Y`.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/headless.h"
#include "kit/kit.h"
#include "main/shell.h"
#include "puzzle/board.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr long kMostFrames = 100000;

// The game's key for the page's name of it, 0 for none.
int KeyNamed(const std::string& name) {
  const struct {
    const char* name;
    int key;
  } keys[] = {{"Tab", kit::kKeyTab},         {"Enter", kit::kKeyEnter},
              {"Space", kit::kKeySpace},     {"ArrowUp", kit::kKeyUp},
              {"ArrowDown", kit::kKeyDown},  {"ArrowLeft", kit::kKeyLeft},
              {"ArrowRight", kit::kKeyRight}};
  for (const auto& entry : keys) {
    if (name == entry.name) return entry.key;
  }
  return 0;
}

bool WriteFrame(const fs::path& path) {
  const kit::Canvas& canvas = kit::headless::Screen();
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const std::uint32_t pixel = canvas.At(x, y);
      const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8),
                           static_cast<char>(pixel)};
      file.write(rgb, 3);
    }
  }
  return static_cast<bool>(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: web_reference IMG_DIR SCRIPT OUT_DIR\n");
    return 2;
  }
  const fs::path images = fs::absolute(argv[1]);
  std::ifstream script(argv[2]);
  const fs::path out = fs::absolute(argv[3]);
  fs::create_directories(out);
  std::ofstream replay(out / "replay.txt", std::ios::trunc);
  if (!script || !replay) {
    std::fprintf(stderr, "web_reference: cannot read %s or write %s\n", argv[2], out.c_str());
    return 1;
  }
  const fs::path folder = testing_support::MakeTempFolder("quillmoss-web-reference-");
  fs::create_directory_symlink(images, folder / "img");
  fs::current_path(folder);

  GameState state;
  MosaicState mosaic;
  bool started = false;
  long frames = 0;
  int status = 0;
  const auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "web_reference: %s\n", why.c_str());
    status = 1;
  };
  for (std::string line; status == 0 && std::getline(script, line);) {
    std::istringstream words(line);
    std::string step;
    if (!(words >> step) || step[0] == '#') continue;
    if (step == "seed") {
      std::uint64_t seed = 0;
      words >> seed;
      kit::headless::SeedRandom(seed);
      if (StartUp(state, mosaic) != 0) fail("the game does not start");
      started = true;
      replay << "seed " << seed << "\n";
      continue;
    }
    if (!started) {
      fail("the script must begin with seed");
      break;
    }
    if (step == "frames") {
      long until = 0;
      words >> until;
      while (frames < until) {
        if (StepFrame(state, mosaic) == FrameEnd::kQuit) fail("the game quit");
        ++frames;
      }
      replay << "frames " << frames << "\n";
    } else if (step == "rest") {
      FrameEnd end = FrameEnd::kMoving;
      while (end == FrameEnd::kMoving && frames < kMostFrames) {
        end = StepFrame(state, mosaic);
        ++frames;
      }
      if (end != FrameEnd::kAtRest) fail("the game never came to rest");
      replay << "rest " << frames << "\n";
    } else if (step == "press" || step == "press-scrambled") {
      int button = kit::kButtonLeft, x = 0, y = 0;
      if (step == "press") {
        words >> button >> x >> y;
      } else {
        int j = 0;
        words >> j;
        x = CellEdge(state, state.scrambleCol[j]) + state.cellSize / 2;
        y = CellEdge(state, state.scrambleRow[j]) + state.cellSize / 2;
      }
      kit::headless::Press(button, x, y);
      replay << "press " << button << " " << x << " " << y << "\n";
    } else if (step == "key" || step == "hold") {
      std::string name, option;
      words >> name >> option;
      const int key = KeyNamed(name);
      if (key == 0) fail("no such key: " + name);
      const int presses = step == "hold" ? std::stoi(option) : 1;
      for (int i = 0; i < presses; ++i) kit::headless::Type(key, option == "shift", i > 0);
      replay << line << "\n";
    } else if (step == "shot") {
      std::string name;
      words >> name;
      if (!WriteFrame(out / (name + ".rgb"))) fail("cannot write " + name);
      replay << "shot " << name << "\n";
    } else {
      fail("unknown step: " + line);
    }
  }
  kit::End();
  fs::current_path(out);
  fs::remove_all(folder);
  replay.flush();
  return status;
}
