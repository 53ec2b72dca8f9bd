// A bare program on the SDL kit: it shows what it was clicked with and where, so that a test
// driving a real X display can check the window's events and pixels from outside.
//
// At start the screen shows four quadrants, the top-left one holding a checkerboard of single
// pixels (kChecker) that any blur or misplaced row of an enlarged window would spoil. Each press
// prints "click B X Y" once the frame that shows it is on screen, then the whole screen takes the
// background of that press's number and a box in the button's colour covers PX <= x < PX + kMark,
// PY <= y < PY + kMark. window_test.sh keeps the same tables.
//
// With the argument "wait" the probe prints "started" once the kit has started, then reads a
// line from its input before it draws its first frame.
#include <cstdio>
#include <cstring>

#include "kit/kit.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kMark = 12;

// The checkerboard: black and white single pixels, white where x + y is even.
struct Area {
  int x1, y1, x2, y2;
};
constexpr Area kChecker = {40, 40, 72, 64};

// Top-left, top-right, bottom-left, bottom-right.
constexpr kit::Colour kQuadrants[4] = {0xC81E1E, 0x1EC81E, 0x1E1EC8, 0xC8C81E};
// The background after the n-th press (n = 1, 2, ...) is kBackgrounds[n % 4].
constexpr kit::Colour kBackgrounds[4] = {0x203040, 0x402030, 0x304020, 0x505050};

kit::Colour MarkColour(int button) {
  switch (button) {
    case kit::kButtonLeft:
      return 0xFFFFFF;
    case kit::kButtonRight:
      return 0xFF8000;
    case kit::kButtonMiddle:
      return 0x00FFFF;
  }
  return 0xFF00FF;
}

struct Picture {
  int presses = 0;
  int button = 0;
  int x = 0;
  int y = 0;
};

void Draw(const Picture& picture) {
  if (picture.presses == 0) {
    const int halfW = kWidth / 2;
    const int halfH = kHeight / 2;
    kit::DrawBox(0, 0, halfW, halfH, kQuadrants[0], true);
    kit::DrawBox(halfW, 0, kWidth, halfH, kQuadrants[1], true);
    kit::DrawBox(0, halfH, halfW, kHeight, kQuadrants[2], true);
    kit::DrawBox(halfW, halfH, kWidth, kHeight, kQuadrants[3], true);
    for (int y = kChecker.y1; y < kChecker.y2; ++y) {
      for (int x = kChecker.x1; x < kChecker.x2; ++x) {
        kit::DrawBox(x, y, x + 1, y + 1, (x + y) % 2 == 0 ? 0xFFFFFF : 0x000000, true);
      }
    }
    return;
  }
  kit::DrawBox(0, 0, kWidth, kHeight, kBackgrounds[picture.presses % 4], true);
  kit::DrawBox(picture.x, picture.y, picture.x + kMark, picture.y + kMark,
               MarkColour(picture.button), true);
}

struct Probe {
  bool wait = false;
  bool countFrames = false;
  bool moving = false;
  Picture picture;
  long frames = 0;
};

int Start(void* data) {
  const Probe& probe = *static_cast<Probe*>(data);
  kit::SetWindowMode(true);
  kit::SetScreenMode(kWidth, kHeight, 16, 60);
  if (kit::Start() != 0) return -1;
  if (probe.wait) {
    std::printf("started\n");
    std::fflush(stdout);
    for (int c = std::getchar(); c != EOF && c != '\n';) c = std::getchar();
  }
  kit::SetDrawTarget(kit::kBackBuffer);
  return 0;
}

kit::FrameEnd Frame(void* data) {
  Probe& probe = *static_cast<Probe*>(data);
  if (kit::PumpMessages() != 0 || kit::KeyHeld(kit::kEscapeKey) != 0) return kit::FrameEnd::kQuit;
  ++probe.frames;
  if (probe.countFrames) {
    std::printf("frame %ld\n", probe.frames);
    std::fflush(stdout);
  }
  // One press per frame, as the game takes them, so that each one is shown before the next.
  int button = 0, x = 0, y = 0;
  const bool pressed = kit::ReadClick(&button, &x, &y) == 0;
  if (pressed) probe.picture = {probe.picture.presses + 1, button, x, y};
  kit::ClearScreen();
  Draw(probe.picture);
  kit::Flip();
  if (pressed) {
    std::printf("click %d %d %d\n", button, x, y);
    std::fflush(stdout);
  }
  const bool atRest = !pressed && !probe.moving && kit::SameFrameShown() != 0;
  return atRest ? kit::FrameEnd::kAtRest : kit::FrameEnd::kMoving;
}

int Finish(void*) {
  kit::End();
  return 0;
}

}  // namespace

// "wait" as an argument: see above. "frames": prints "frame N" as each frame begins, N counting
// from 1, so that a test sees which of its doings ran one. "moving": never at rest, so that its
// frames run at the kit's pace whenever it is in front (the picture stays the same).
int main(int argc, char** argv) {
  static Probe probe;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "wait") == 0) probe.wait = true;
    if (std::strcmp(argv[i], "frames") == 0) probe.countFrames = true;
    if (std::strcmp(argv[i], "moving") == 0) probe.moving = true;
  }
  kit::Game game;
  game.data = &probe;
  game.start = Start;
  game.frame = Frame;
  game.finish = Finish;
  return kit::Run(game);
}
