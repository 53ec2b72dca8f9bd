// Stage progression and the save file.
#include "puzzle/stages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "main/shell.h"
#include "puzzle/board.h"

namespace {

// A scramble count runs from size - 2 to size + 2 on each board.
constexpr int kCountBelowSize = 2;
constexpr int kCountAboveSize = 2;

// Makes the rename itself last: the folder's entry is flushed too.
void SyncFolder() {
  const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  fsync(folder);
  close(folder);
}

bool Abandon(std::FILE* file) {
  if (file != nullptr) std::fclose(file);
  std::remove(kSaveFileDraft);
  return false;
}

}  // namespace

bool ReadSaveFile(int& size, int& count) {
  std::FILE* file = std::fopen(kSaveFile, "r");
  if (file == nullptr) return false;
  size = std::fgetc(file);
  count = std::fgetc(file);
  std::fclose(file);
  return true;
}

bool WriteSaveFileFailingAt(int size, int count, SaveStep failAt) {
  std::FILE* file = failAt == SaveStep::kCreate ? nullptr : std::fopen(kSaveFileDraft, "w");
  if (file == nullptr) return false;
  if (failAt == SaveStep::kWrite || std::fputc(size, file) == EOF ||
      std::fputc(count, file) == EOF) {
    return Abandon(file);
  }
  if (failAt == SaveStep::kFlush || std::fflush(file) != 0 || fsync(fileno(file)) != 0) {
    return Abandon(file);
  }
  if (std::fclose(file) != 0) return Abandon(nullptr);
  if (failAt == SaveStep::kRename || std::rename(kSaveFileDraft, kSaveFile) != 0) {
    return Abandon(nullptr);
  }
  SyncFolder();
  return true;
}

bool WriteSaveFile(int size, int count) {
  return WriteSaveFileFailingAt(size, count, SaveStep::kNone);
}

bool RepairSavedStage(int& size, int& count) {
  if (IsPlayableStage(size, count)) return true;
  size = kFirstStageSize;
  count = kFirstStageScrambles;
  return WriteSaveFile(size, count);
}

bool ComesLater(int size, int count, int savedSize, int savedCount) {
  return size > savedSize || (size == savedSize && count > savedCount);
}

void AdvanceStage(GameState& state) {
  state.screen = kPlayScreen;
  state.scrambles += 1;
  if (state.boardSize + kCountAboveSize < state.scrambles) {
    state.boardSize += 1;
    if (state.boardSize > kMaxBoardSize) {
      state.boardSize = kMaxBoardSize;
      state.screen = kEndingScreen;
    }
    state.scrambles = state.boardSize - kCountBelowSize;
  }
}

void RecordProgress(const GameState& state) {
  int savedSize = 0;
  int savedCount = 0;
  if (!ReadSaveFile(savedSize, savedCount)) EndOnSaveFailure(false);
  const bool damaged = !IsPlayableStage(savedSize, savedCount);
  if (damaged || ComesLater(state.boardSize, state.scrambles, savedSize, savedCount)) {
    if (!WriteSaveFile(state.boardSize, state.scrambles)) EndOnSaveFailure(false);
  }
}
