// A long headless run of the game under a seeded storm of clicks, checked after every frame.
// At the end it checks that the process's memory did not grow.
//
// Usage: soak <frames> <seed> [--from <size><count>] [--every-screen] [--no-rss-check]
//             [--differential]
//   --from 56       starts from a save holding stage (5, 6) instead of a fresh folder
//   --every-screen  fails unless the title, play, result and ending screens were all shown
//   --no-rss-check  leaves the resident memory alone (under valgrind, whose own memory grows)
//   --differential  after every frame, the canvas must equal the frame drawn whole, pixel for
//                   pixel (the kit draws again only what changed), and the frame its draw calls
//                   give when each is drawn at once; with --every-screen the
//                   question and frames after a screen change must have been among them
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kit/headless.h"
#include "kit/kit.h"
#include "main/shell.h"
#include "puzzle/board.h"
#include "puzzle/play.h"
#include "puzzle/stages.h"
#include "reliability/invariants.h"

// Under the address sanitizer, a small quarantine of freed memory, so that the memory check
// measures the game rather than the sanitizer's queue filling up.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=4:thread_local_quarantine_size_kb=64";
}

namespace {

namespace fs = std::filesystem;

// Growth of the resident set from the end of the warm-up to the end allowed for allocator noise.
constexpr long kRssMarginKiB = 1024;
constexpr long kWarmUpFrames = 20000;
constexpr int kMaxBurst = 40;  // beyond the 32 presses the log keeps

struct Options {
  long frames = 0;
  std::uint64_t seed = 0;
  int fromSize = 0;
  int fromCount = 0;
  bool everyScreen = false;
  bool rssCheck = true;
  bool differential = false;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  if (argc < 3) return false;
  char* end = nullptr;
  options.frames = std::strtol(argv[1], &end, 10);
  if (*end != '\0' || options.frames <= 0) return false;
  options.seed = std::strtoull(argv[2], &end, 10);
  if (*end != '\0') return false;
  for (int a = 3; a < argc; ++a) {
    if (std::strcmp(argv[a], "--every-screen") == 0) {
      options.everyScreen = true;
    } else if (std::strcmp(argv[a], "--no-rss-check") == 0) {
      options.rssCheck = false;
    } else if (std::strcmp(argv[a], "--differential") == 0) {
      options.differential = true;
    } else if (std::strcmp(argv[a], "--from") == 0 && a + 1 < argc) {
      const int stage = std::atoi(argv[++a]);
      options.fromSize = stage / 10;
      options.fromCount = stage % 10;
      if (!IsPlayableStage(options.fromSize, options.fromCount)) return false;
    } else {
      return false;
    }
  }
  return true;
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Where a press lands: each kind of place the screens tell apart, and their edges.
enum Spot {
  kTileCentre,
  kTileEdge,
  kBoardEdge,
  kBoardMargin,
  kSidePanel,
  kRetryButton,
  kTitleButton,
  kButtonGap,
  kYesBox,
  kYesBoxBorder,
  kNoBox,
  kDialog,
  kWindowHalves,
  kWindowEdge,
  kAnywhere,
  kSpotCount
};

struct Counts {
  long presses = 0;
  long dropped = 0;
  long screenFrames[10] = {};
  long clears = 0;
  long failures = 0;
  long endings = 0;
  long erases = 0;
  long solves = 0;
  long restarts = 0;
  long saveChecks = 0;
  long mosaicRestarts = 0;
  long compared = 0;             // frames compared with a whole redraw
  long comparedQuestion = 0;     // of those, with the erase-save question open
  long comparedAfterChange = 0;  // of those, the first of a screen
};

class Soak {
 public:
  explicit Soak(const Options& options) : options_(options), random_(options.seed) {}

  int Run() {
    kit::headless::SeedRandom(options_.seed);
    if (options_.differential) kit::headless::MirrorDraws(&mirror_);
    if (StartUp(state_, mosaic_) != 0) return ExitStatusOf("start-up failed");
    if (!Check()) return 1;
    // The play screen and the question first, and a few restarts, so the font is in memory and
    // the allocator has seen the images come and go before the memory is measured.
    for (int round = 0; round < 4; ++round) {
      for (const auto& [x, y] :
           {std::pair{100, 300}, std::pair{750, 550}, std::pair{600, 300}, std::pair{460, 420}}) {
        Press(kit::kButtonLeft, x, y);
        if (!Frame()) return 1;
      }
      if (round < 3 && !Restart()) return 1;
    }

    long baseline = -1;
    const long warmUp = std::min(kWarmUpFrames, options_.frames / 5);
    for (long frame = 0; frame < options_.frames; ++frame) {
      if (frame == warmUp) baseline = ResidentKiB();
      if (Chance(1, 100000)) {
        if (!Restart()) return 1;
      }
      Act();
      if (!Frame()) return 1;
    }
    const long end = ResidentKiB();
    kit::End();
    if (const char* broken = reliability::BrokenSaveFile(kSaveFile)) return ExitStatusOf(broken);

    std::printf(
        "soak: %ld frames, seed %llu: %ld presses (%ld dropped by the full log); frames on "
        "title %ld, play %ld, result %ld, ending %ld; %ld puzzles solved on purpose, %ld clears, "
        "%ld failures, %ld endings, %ld erases, %ld restarts; the full mosaic started again %ld "
        "times; save.txt checked %ld times\n",
        options_.frames, static_cast<unsigned long long>(options_.seed), counts_.presses,
        counts_.dropped, counts_.screenFrames[kTitleScreen], counts_.screenFrames[kPlayScreen],
        counts_.screenFrames[kResultScreen], counts_.screenFrames[kEndingScreen], counts_.solves,
        counts_.clears, counts_.failures, counts_.endings, counts_.erases, counts_.restarts,
        counts_.mosaicRestarts, counts_.saveChecks);
    std::printf("soak: resident memory %ld KiB after %ld frames, %ld KiB at the end%s\n", baseline,
                warmUp, end, options_.rssCheck ? "" : " (not checked)");
    if (options_.rssCheck) {
      if (baseline <= 0 || end <= 0) return ExitStatusOf("VmRSS cannot be read");
      if (end - baseline > kRssMarginKiB) return ExitStatusOf("the resident memory grew");
    }
    if (options_.differential) {
      std::printf(
          "soak: %ld frames equal to their whole redraw, %ld with the question open, %ld the "
          "first of a screen\n",
          counts_.compared, counts_.comparedQuestion, counts_.comparedAfterChange);
    }
    if (options_.everyScreen) {
      for (int screen : {kTitleScreen, kPlayScreen, kResultScreen, kEndingScreen}) {
        if (counts_.screenFrames[screen] == 0) return ExitStatusOf("a screen was never shown");
      }
      if (options_.differential &&
          (counts_.comparedQuestion == 0 || counts_.comparedAfterChange == 0)) {
        return ExitStatusOf("the question or a screen change was never compared");
      }
    }
    return 0;
  }

 private:
  // Says what broke, where, and returns false.
  bool Failed(const char* what) {
    std::fprintf(stderr, "soak: %s (frame %ld of seed %llu; screen %d, stage %d,%d, moves %d)\n",
                 what, frames_, static_cast<unsigned long long>(options_.seed), state_.screen,
                 state_.boardSize, state_.scrambles, state_.moves);
    return false;
  }
  int ExitStatusOf(const char* what) {
    Failed(what);
    return 1;
  }

  bool Chance(int in, int outOf) {
    return std::uniform_int_distribution<int>(1, outOf)(random_) <= in;
  }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  template <typename T, std::size_t N>
  T OneOf(const T (&values)[N]) {
    return values[Between(0, static_cast<int>(N) - 1)];
  }

  void Press(int button, int x, int y) {
    ++counts_.presses;
    if (!kit::headless::Press(button, x, y)) ++counts_.dropped;
  }

  // A point of the given kind, for the board in force (or a 3x3 one before any).
  std::pair<int, int> Where(int spot) {
    const int side = state_.boardSize;
    const int cell = kBoardSide / side;
    switch (spot) {
      case kTileCentre:
        return {kBoardOrigin + Between(0, side - 1) * cell + cell / 2,
                kBoardOrigin + Between(0, side - 1) * cell + cell / 2};
      case kTileEdge: {
        const int edge = kBoardOrigin + Between(1, side - 1) * cell - Between(0, 1);
        const int along = Between(kBoardOrigin, kBoardOrigin + kBoardSide - 1);
        return Chance(1, 2) ? std::pair{edge, along} : std::pair{along, edge};
      }
      case kBoardEdge: {
        const int edge = OneOf({29, 30, 569, 570});
        const int along = Between(0, kScreenHeight - 1);
        return Chance(1, 2) ? std::pair{edge, along} : std::pair{along, edge};
      }
      case kBoardMargin: {
        const int across = Chance(1, 2) ? Between(0, 29) : Between(570, 599);
        const int along = Between(0, 599);
        return Chance(1, 2) ? std::pair{across, along} : std::pair{along, across};
      }
      case kSidePanel:
        return {Between(600, 799), Chance(1, 4) ? OneOf({498, 499, 500}) : Between(0, 499)};
      case kRetryButton:
        return {Between(600, 700), Between(500, 599)};
      case kTitleButton:
        return {Between(701, 799), Between(500, 599)};
      case kButtonGap:
        return {Between(688, 712), Between(495, 599)};
      case kYesBox:
        return {Between(272, 320), Between(405, 430)};
      case kYesBoxBorder: {
        const int x = OneOf({271, 272, 320, 321});
        const int y = OneOf({404, 405, 430, 431});
        return Chance(1, 2) ? std::pair{x, Between(404, 431)} : std::pair{Between(271, 321), y};
      }
      case kNoBox:
        return {Between(443, 505), Between(405, 430)};
      case kDialog:
        return {Between(150, 650), Between(330, 460)};
      case kWindowHalves:
        return {OneOf({398, 399, 400, 401}), Between(0, 599)};
      case kWindowEdge: {
        const int x = Chance(1, 2) ? OneOf({0, 799}) : Between(0, 799);
        const int y = x == 0 || x == 799 ? Between(0, 599) : OneOf({0, 599});
        return {x, y};
      }
      default:
        return {Between(0, 799), Between(0, 599)};
    }
  }

  void RandomPress() {
    const int button = OneOf({kit::kButtonLeft, kit::kButtonLeft, kit::kButtonLeft,
                              kit::kButtonRight, kit::kButtonMiddle});
    const auto [x, y] = Where(Between(0, kSpotCount - 1));
    Press(button, x, y);
  }

  // This frame's presses: none, one, a burst, or the next move of a puzzle being solved.
  void Act() {
    if (solving_) {
      if (state_.screen != kPlayScreen) {
        solving_ = false;
      } else if (!state_.flipping && kit::headless::PendingClicks() == 0) {
        if (solution_.empty()) {
          solving_ = false;
        } else {
          const auto [c, r] = solution_.front();
          solution_.pop_front();
          const int half = state_.cellSize / 2;
          Press(kit::kButtonLeft, CellEdge(state_, c) + half, CellEdge(state_, r) + half);
        }
      }
      return;
    }
    if (state_.screen == kPlayScreen && !state_.flipping && state_.moves == 0 &&
        kit::headless::PendingClicks() == 0 && Chance(1, 12)) {
      solving_ = true;
      ++counts_.solves;
      solution_.clear();
      for (int j = 0; j < state_.scrambles; ++j) {
        solution_.emplace_back(state_.scrambleCol[j], state_.scrambleRow[j]);
      }
      return;
    }
    // Now and then the player leaves the title alone for a while and the mosaic runs on.
    if (idle_ > 0) {
      --idle_;
      return;
    }
    if (state_.screen == kTitleScreen && !state_.eraseConfirm && Chance(1, 50)) {
      idle_ = Between(50, 3000);
      return;
    }
    const int roll = Between(1, 1000);
    if (roll <= 350) return;
    if (roll <= 995) {
      RandomPress();
      return;
    }
    for (int n = Between(2, kMaxBurst); n > 0; --n) RandomPress();
  }

  bool Frame() {
    const GameState before = state_;
    if (!RunFrame(state_, mosaic_)) return Failed("the loop ended though nobody asked it to");
    ++frames_;
    ++counts_.screenFrames[state_.screen];
    if (before.screen == kResultScreen && state_.screen != kResultScreen) {
      ++(before.cleared ? counts_.clears : counts_.failures);
    }
    if (before.screen != kEndingScreen && state_.screen == kEndingScreen) ++counts_.endings;
    if (litBefore_ == kMosaicCells && reliability::LitMosaicCells(mosaic_) < kMosaicCells) {
      ++counts_.mosaicRestarts;
    }
    litBefore_ = reliability::LitMosaicCells(mosaic_);
    if (options_.differential && !SameAsWholeRedraw(before)) return false;
    // The question closes at every left click; a "yes" is one inside its box.
    if (before.eraseConfirm && !state_.eraseConfirm && state_.clickX >= 272 &&
        state_.clickX <= 320 && state_.clickY >= 405 && state_.clickY <= 430) {
      ++counts_.erases;
    }
    return Check();
  }

  // The screen must hold what the frame's draw calls give when each is drawn at once (the
  // mirror), and the kit's list of the frame must draw it again whole.
  bool SameAsWholeRedraw(const GameState& before) {
    if (!kit::headless::RedrawShown(whole_)) return Failed("the kit lost the frame's draws");
    const kit::Canvas& screen = kit::headless::Screen();
    long differing = 0, notAsDrawn = 0;
    for (std::size_t i = 0; i < screen.pixels.size(); ++i) {
      differing += screen.pixels[i] != whole_.pixels[i];
      notAsDrawn += screen.pixels[i] != mirror_.pixels[i];
    }
    if (notAsDrawn != 0) {
      std::fprintf(stderr, "soak: %ld pixels differ from the draw calls drawn at once\n",
                   notAsDrawn);
      return Failed("the frame is not the one its draw calls give");
    }
    if (differing != 0) {
      std::fprintf(stderr, "soak: %ld pixels differ from the whole redraw\n", differing);
      return Failed("the frame is not the one drawing everything gives");
    }
    ++counts_.compared;
    counts_.comparedQuestion += state_.eraseConfirm;
    counts_.comparedAfterChange += before.screen != state_.screen;
    return true;
  }

  bool Check() {
    if (const char* broken = reliability::BrokenInvariant(state_, mosaic_)) {
      return Failed(broken);
    }
    ++counts_.saveChecks;
    if (const char* broken = reliability::BrokenSaveFile(kSaveFile)) return Failed(broken);
    return true;
  }

  // The program run again in the same folder: it must find the stage it saved.
  bool Restart() {
    kit::End();
    ++counts_.restarts;
    int size = 0, count = 0;
    if (!ReadSaveFile(size, count)) return Failed("save.txt cannot be read");
    state_ = GameState{};
    mosaic_ = MosaicState{};
    solving_ = false;
    idle_ = 0;
    if (StartUp(state_, mosaic_) != 0) return Failed("start-up failed");
    if (state_.boardSize != size || state_.scrambles != count) {
      return Failed("start-up did not read the saved stage");
    }
    return Check();
  }

  Options options_;
  std::mt19937_64 random_;
  GameState state_;
  MosaicState mosaic_;
  long frames_ = 0;
  bool solving_ = false;
  long idle_ = 0;
  int litBefore_ = 0;
  std::deque<std::pair<int, int>> solution_;
  Counts counts_;
  kit::Canvas whole_;
  kit::Canvas mirror_;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(
        stderr,
        "usage: %s <frames> <seed> [--from <size><count>] [--every-screen] [--no-rss-check] "
        "[--differential]\n",
        argv[0]);
    return 2;
  }

  // A folder of its own holding the game's images, removed afterwards.
  const fs::path previous = fs::current_path();
  std::string pattern = (fs::temp_directory_path() / "quillmoss-soak-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("soak: mkdtemp");
    return 1;
  }
  const fs::path folder = pattern;
  fs::copy(fs::path(QUILLMOSS_SOURCE_DIR) / "img", folder / "img");
  fs::current_path(folder);
  if (options.fromSize != 0) {
    std::ofstream(kSaveFile, std::ios::binary)
        << static_cast<char>(options.fromSize) << static_cast<char>(options.fromCount);
  }

  const int status = Soak(options).Run();

  fs::current_path(previous);
  fs::remove_all(folder);
  return status;
}
