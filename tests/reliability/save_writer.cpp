// Writes saves through the game over and over in a folder, to be killed at a random moment.
// The first stage as an erase writes it, then each later stage as a clear records it.
//
// Usage: save_writer <folder> [<rounds>]   (no rounds: until killed)
// It writes "r" to standard output once it is about to begin and "." after each save written, so
// a watcher can tell how far it got.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/record.h"
#include "puzzle/stages.h"
#include "reliability/stage_order.h"
#include "screens/save_failure.h"

namespace {

void Tell(const char* what) {
  if (write(STDOUT_FILENO, what, 1) != 1) {
    // A watcher that went away does not stop the writing.
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <folder> [<rounds>]\n", argv[0]);
    return 2;
  }
  if (chdir(argv[1]) != 0) {
    std::perror("save_writer: chdir");
    return 1;
  }
  const long rounds = argc == 3 ? std::atol(argv[2]) : 0;
  Tell("r");
  for (long round = 0; rounds == 0 || round < rounds; ++round) {
    // Save number j of a run holds stage kStageOrder[j % kStageCount].
    const auto [firstSize, firstCount] = reliability::kStageOrder[0];
    if (!WriteSaveFile(firstSize, firstCount)) {
      std::fprintf(stderr, "save_writer: the first stage could not be written\n");
      return 1;
    }
    Tell(".");
    for (int stage = 1; stage < reliability::kStageCount; ++stage) {
      GameState state;
      state.boardSize = reliability::kStageOrder[stage].first;
      state.scrambles = reliability::kStageOrder[stage].second;
      if (!KeepProgress(state)) return 1;  // it says on stderr what it could not do
      Tell(".");
    }
  }
  return 0;
}
