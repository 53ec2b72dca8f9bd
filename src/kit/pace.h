// The game's pace: its frames fall due at a steady rate, whatever the display's refresh.
#pragma once

#include <cstdint>

namespace kit {

// Times are nanoseconds on the backend's steady clock.
struct Pace {
  std::int64_t period = 0;  // between two frames
  std::int64_t due = 0;     // when the next frame not yet run should begin
};

// A pace of `framesPerSecond` (60 when that is not above 0) whose first frame is due at `now`.
Pace MakePace(int framesPerSecond, std::int64_t now);

// For a backend that sleeps between frames (its first frame runs at once): the frame just run
// ended at `now`; gives when the next one begins, `now` when that is already late. Frames late
// by more than a period are not made up for: the count starts again from now.
std::int64_t NextFrameBegins(Pace& pace, std::int64_t now);

// For a backend called back at each refresh of the display: how many frames are due at the
// refresh at `now` (on a display twice as fast as the pace, every other one has none; on one
// half as fast, each has two). A frame due within half a period counts, so a refresh a little
// early or late runs as many as one on time. A backlog longer than kMostFramesAtOnce frames is
// dropped, and the count starts again from now.
inline constexpr int kMostFramesAtOnce = 4;
int FramesDue(Pace& pace, std::int64_t now);

// After a rest or the background: the next frame is due at once.
void RestartPace(Pace& pace, std::int64_t now);

}  // namespace kit
