// The loop of a backend that may block between frames: the order of frame and waits, once.
#include "blocking_loop.h"

namespace kit {

int RunBlocking(const Game& game, const Waits& waits) {
  const int status = game.start(game.data);
  if (status != 0) return status;
  for (;;) {
    const FrameEnd end = game.frame(game.data);
    if (end == FrameEnd::kQuit) break;
    if (end == FrameEnd::kAtRest) {
      waits.atRest();
    } else {
      waits.forTheNextFrame();
    }
    waits.inTheBackground();
  }
  return game.finish(game.data);
}

}  // namespace kit
