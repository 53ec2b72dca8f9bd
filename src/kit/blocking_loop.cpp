// The loop of a backend that may block between frames: the order of frame and waits, once.
#include "blocking_loop.h"

#include <atomic>

namespace kit {
namespace {

const Game* running = nullptr;
// Read by a signal's handler, which may run on any thread between any two instructions.
std::atomic<int> statusNow{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void NoteStatusOfAnEnd() {
  if (running != nullptr && running->status != nullptr) {
    statusNow.store(running->status(running->data));
  }
}

int StatusOfAnEndNow() {
  return statusNow.load();
}

int RunBlocking(const Game& game, const Waits& waits) {
  statusNow.store(0);
  const int status = game.start(game.data);
  if (status != 0) return status;
  running = &game;
  NoteStatusOfAnEnd();
  for (;;) {
    const FrameEnd end = game.frame(game.data);
    NoteStatusOfAnEnd();
    if (end == FrameEnd::kQuit) break;
    if (end == FrameEnd::kAtRest) {
      waits.atRest();
    } else {
      waits.forTheNextFrame();
    }
    waits.inTheBackground();
  }
  running = nullptr;
  return game.finish(game.data);
}

}  // namespace kit
