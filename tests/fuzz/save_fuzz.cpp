// Fuzz target for the save file, played through the whole game from start-up on.
// Arbitrary save.txt bytes, start-up, continue, frames of clicks taken from the input and a
// result-screen click, with the record and the file checked as they go.
//
// An input is: byte 0, whose low three bits give the length n of save.txt and whose bit 3 picks
// the half of the result screen clicked at the end; n bytes of save.txt; then steps of three
// bytes (what, x, y). The low three bits of `what` pick the step: 0 waits out a flip (one frame
// when none runs), 2 and 3 are right and middle presses at (x, y) scaled to the window, 4 a left
// press on scramble centre number x (on the play screen), any other a left press at (x, y); bits
// 3 and 4 of `what` count idle frames after it.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/headless.h"
#include "kit/kit.h"
#include "main/shell.h"
#include "puzzle/board.h"
#include "puzzle/stages.h"
#include "reliability/invariants.h"

namespace {

constexpr int kMaxFrames = 500;  // a flip takes 60 frames; seven of them solve any stage
constexpr int kMaxSaveBytes = 16;

void Fail(const char* what) {
  std::fprintf(stderr, "save fuzz: %s\n", what);
  __builtin_trap();
}

// The game runs in a folder of its own, made once per process (without images: the game runs
// without them) and removed at exit.
void EnterFolderOnce() {
  static const bool entered = [] {
    char pattern[] = "/tmp/quillmoss-fuzz-save-XXXXXX";
    if (mkdtemp(pattern) == nullptr) Fail("no temporary folder");
    static std::filesystem::path folder = pattern;
    std::filesystem::current_path(folder);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::current_path("/", ignored);
      std::filesystem::remove_all(folder, ignored);
    });
    return true;
  }();
  (void)entered;
}

std::vector<unsigned char> SaveBytes() {
  unsigned char bytes[kMaxSaveBytes];
  const int got = reliability::ReadFileBytes(kSaveFile, bytes, kMaxSaveBytes);
  if (got < 0) Fail("save.txt is missing");
  return {bytes, bytes + got};
}

struct Run {
  GameState state;
  MosaicState mosaic;
  int frames = 0;

  void Check() const {
    if (const char* broken = reliability::BrokenInvariant(state, mosaic)) Fail(broken);
  }
  void Frame() {
    if (!RunFrame(state, mosaic)) Fail("the loop ended though nobody asked it to");
    ++frames;
    Check();
  }
  // Each press is checked against the rules of the save: only a left click on the title or the
  // result screen may change it, and then only as those rules say.
  void Press(int button, int x, int y) {
    const GameState before = state;
    const std::vector<unsigned char> saved = SaveBytes();
    kit::headless::Press(button, x, y);
    Frame();
    if (SaveBytes() != SaveAfter(before, button, x, y, saved)) {
      Fail("the save was changed against its rules, or not changed as they say");
    }
  }

  std::vector<unsigned char> SaveAfter(const GameState& before, int button, int x, int y,
                                       const std::vector<unsigned char>& saved) const {
    const std::vector<unsigned char> first = {kFirstStageSize, kFirstStageScrambles};
    const bool playable = saved.size() >= 2 && saved[0] >= 3 && saved[0] <= 5 && saved[1] >= 1 &&
                          saved[1] <= 7 && saved[1] <= saved[0] * saved[0];
    if (button != kit::kButtonLeft) return saved;
    if (before.screen == kTitleScreen) {
      if (before.eraseConfirm) {
        const bool yes = x >= 272 && x <= 320 && y >= 405 && y <= 430;
        return yes ? first : saved;
      }
      // Continue repairs a damaged save to the first stage.
      return x < 400 && !playable ? first : saved;
    }
    if (before.screen != kResultScreen) return saved;
    // After a clear the stage moves on, a count at a time, to the next board after size + 2.
    int size = before.boardSize, count = before.scrambles;
    if (before.cleared) {
      count += 1;
      if (count > size + 2) {
        size = std::min(size + 1, 5);
        count = size - 2;
      }
    }
    if (state.boardSize != size || state.scrambles != count) Fail("the stage did not move on");
    const std::vector<unsigned char> current = {static_cast<unsigned char>(size),
                                                static_cast<unsigned char>(count)};
    // Written when damaged, or when the stage comes later: a larger board, or the same board
    // with more scrambles.
    const bool later = playable && (size > saved[0] || (size == saved[0] && count > saved[1]));
    return !playable || later ? current : saved;
  }
};

}  // namespace

// The target works in a folder of its own, so libFuzzer is handed absolute paths for the corpus
// folders it reads and writes and for the crash files it leaves.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  const std::string here = std::filesystem::current_path().string() + "/";
  bool prefixGiven = false;
  for (int a = 0; a < *argc; ++a) {
    std::string argument = (*argv)[a];
    if (a > 0 && !argument.empty() && argument[0] != '-') {
      argument = std::filesystem::absolute(argument).string();
    }
    for (const std::string flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
      if (argument.rfind(flag, 0) == 0) {
        prefixGiven = true;
        if (argument.size() > flag.size() && argument[flag.size()] != '/') {
          argument.insert(flag.size(), here);
        }
      }
    }
    arguments.push_back(argument);
  }
  if (!prefixGiven) arguments.push_back("-artifact_prefix=" + here);
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(arguments.size());
  *argv = pointers.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  EnterFolderOnce();
  const std::size_t saveLength = std::min<std::size_t>(data[0] & 7u, size - 1);
  const std::vector<unsigned char> saved(data + 1, data + 1 + saveLength);
  const bool resultClickOnTheRight = (data[0] & 8u) != 0;
  std::remove(kSaveFileDraft);
  {
    std::FILE* file = std::fopen(kSaveFile, "wb");
    if (file == nullptr) Fail("save.txt cannot be written");
    if (!saved.empty()) std::fwrite(saved.data(), 1, saved.size(), file);
    std::fclose(file);
  }
  const bool playable = saved.size() >= 2 && IsPlayableStage(saved[0], saved[1]);

  kit::headless::SeedRandom(1);
  Run run;
  if (StartUp(run.state, run.mosaic) != 0) Fail("start-up failed");
  run.Check();
  const int size0 = playable ? saved[0] : kFirstStageSize;
  const int count0 = playable ? saved[1] : kFirstStageScrambles;
  if (run.state.boardSize != size0 || run.state.scrambles != count0) {
    Fail("start-up did not read the saved stage, or the first stage for a damaged save");
  }
  if (SaveBytes() !=
      (playable ? saved : std::vector<unsigned char>{kFirstStageSize, kFirstStageScrambles})) {
    Fail("start-up changed a good save or did not repair a damaged one");
  }

  run.Press(kit::kButtonLeft, 100, 300);  // continue
  if (run.state.screen != kPlayScreen && run.state.screen != kResultScreen) {
    Fail("continue did not start the saved stage");
  }
  if (run.state.boardSize != size0 || run.state.scrambles != count0) {
    Fail("continue did not start the saved stage");
  }

  for (std::size_t i = 1 + saveLength; i + 3 <= size && run.frames < kMaxFrames; i += 3) {
    const int what = data[i];
    const int x = data[i + 1] * kScreenWidth / 256;
    const int y = data[i + 2] * kScreenHeight / 256;
    switch (what & 7) {
      case 0:
        do {
          run.Frame();
        } while (run.state.flipping && run.frames < kMaxFrames);
        break;
      case 2:
        run.Press(kit::kButtonRight, x, y);
        break;
      case 3:
        run.Press(kit::kButtonMiddle, x, y);
        break;
      case 4:
        if (run.state.screen == kPlayScreen) {
          const int j = data[i + 1] % run.state.scrambles;
          const int half = run.state.cellSize / 2;
          run.Press(kit::kButtonLeft, CellEdge(run.state, run.state.scrambleCol[j]) + half,
                    CellEdge(run.state, run.state.scrambleRow[j]) + half);
        } else {
          run.Press(kit::kButtonLeft, x, y);
        }
        break;
      default:
        run.Press(kit::kButtonLeft, x, y);
        break;
    }
    for (int idle = (what >> 3) & 3; idle > 0 && run.frames < kMaxFrames; --idle) run.Frame();
  }

  // A good save with bytes beyond the two is kept as it is until progress is written over it;
  // anything else written is exactly two bytes of a playable stage.
  const auto checkSave = [&] {
    const bool untouchedLongSave = playable && saved.size() > 2 && SaveBytes() == saved;
    if (untouchedLongSave) return;
    if (const char* broken = reliability::BrokenSaveFile(kSaveFile)) Fail(broken);
  };
  if (run.state.screen == kResultScreen) {
    run.Press(kit::kButtonLeft, resultClickOnTheRight ? 600 : 100, 300);
    checkSave();
  }
  kit::End();
  checkSave();
  if (std::filesystem::exists(kSaveFileDraft)) Fail("a draft save was left behind");
  return 0;
}
