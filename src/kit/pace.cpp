// The game's pace: when frames fall due, for backends that sleep and for those called back.
#include "pace.h"

namespace kit {

namespace {
constexpr int kDefaultFramesPerSecond = 60;
constexpr std::int64_t kNanosPerSecond = 1000000000;
}  // namespace

Pace MakePace(int framesPerSecond, std::int64_t now) {
  const int rate = framesPerSecond > 0 ? framesPerSecond : kDefaultFramesPerSecond;
  return {kNanosPerSecond / rate, now};
}

std::int64_t NextFrameBegins(Pace& pace, std::int64_t now) {
  pace.due += pace.period;  // the frame just run was the one due
  if (now - pace.due > pace.period) pace.due = now;
  return now > pace.due ? now : pace.due;
}

int FramesDue(Pace& pace, std::int64_t now) {
  const std::int64_t half = pace.period / 2;
  if (now - pace.due > kMostFramesAtOnce * pace.period) pace.due = now;
  int due = 0;
  while (due < kMostFramesAtOnce && pace.due <= now + half) {
    ++due;
    pace.due += pace.period;
  }
  return due;
}

void RestartPace(Pace& pace, std::int64_t now) {
  pace.due = now;
}

}  // namespace kit
