// Stage progression and the save file.
#include "puzzle/stages.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "kit/kit.h"
#include "puzzle/board.h"

namespace {

// A scramble count runs from size - 2 to size + 2 on each board.
constexpr int kCountBelowSize = 2;
constexpr int kCountAboveSize = 2;

constexpr int kSaveBytes = 2;

}  // namespace

std::string SaveFilePath() {
  std::error_code noPath;
  // With an error code passed in, a failed lookup throws nothing and leaves an empty path. The
  // UTF-8 units are then copied one by one, since u8string does not give a std::string.
  const std::u8string path = std::filesystem::absolute(kSaveFile, noPath).u8string();
  return std::string(path.begin(), path.end());
}

bool ReadSaveFile(int& size, int& count, kit::FileReadResult* outcome) {
  unsigned char bytes[kSaveBytes] = {};
  kit::FileReadResult read = kit::ReadFileStart(kSaveFile, bytes, kSaveBytes);
  const bool done = read.status == kit::FileRead::kRead;
  // A failed read leaves `size` and `count` as the caller had them.
  if (done) {
    // A byte the file lacks reads as -1, as a character read at the end of a file gives it.
    size = read.bytes > 0 ? bytes[0] : -1;
    count = read.bytes > 1 ? bytes[1] : -1;
  }
  if (outcome != nullptr) *outcome = std::move(read);
  return done;
}

bool WriteSaveFile(int size, int count) {
  // Each value keeps only its low eight bits: a -1 from a short file would be written as 255.
  const unsigned char bytes[kSaveBytes] = {static_cast<unsigned char>(size),
                                           static_cast<unsigned char>(count)};
  return kit::ReplaceFile(kSaveFile, bytes, kSaveBytes);
}

bool RepairSavedStage(int& size, int& count) {
  if (IsPlayableStage(size, count)) return true;
  size = kFirstStageSize;
  count = kFirstStageScrambles;
  // The first stage is already set in memory here, so it stands even when the write fails.
  return WriteSaveFile(size, count);
}

bool ComesLater(int size, int count, int savedSize, int savedCount) {
  return size > savedSize || (size == savedSize && count > savedCount);
}

void AdvanceStage(GameState& state) {
  state.screen = kPlayScreen;
  state.scrambles += 1;
  // On a 3×3 board the counts run 1 to 5: clearing count 5 makes it 6, and 3 + 2 < 6 moves on to
  // size 4 with count 2.
  if (state.boardSize + kCountAboveSize < state.scrambles) {
    state.boardSize += 1;
    if (state.boardSize > kMaxBoardSize) {
      state.boardSize = kMaxBoardSize;
      state.screen = kEndingScreen;
    }
    // Runs for the ending too, so the record still holds a playable stage: the largest board at
    // its lowest count.
    state.scrambles = state.boardSize - kCountBelowSize;
  }
}

Progress RecordProgress(const GameState& state) {
  int savedSize = 0;
  int savedCount = 0;
  if (!ReadSaveFile(savedSize, savedCount)) return Progress::kCannotRead;
  const bool damaged = !IsPlayableStage(savedSize, savedCount);
  // An earlier stage never replaces a sound save: with 4 and 2 saved, playing size 3 with count 5
  // writes nothing and still returns kKept.
  if (damaged || ComesLater(state.boardSize, state.scrambles, savedSize, savedCount)) {
    if (!WriteSaveFile(state.boardSize, state.scrambles)) return Progress::kCannotWrite;
  }
  return Progress::kKept;
}
