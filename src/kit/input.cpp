// Input: the click log a backend fills and the game reads one press a frame, and the key test.
#include "backend.h"
#include "click_log.h"
#include "core.h"
#include "headless.h"
#include "kit.h"

namespace kit {
namespace {

ClickLog& Clicks() {
  static ClickLog clicks;
  return clicks;
}

}  // namespace

bool ClickLog::Push(int button, int x, int y) {
  if (count_ == kCapacity) return false;
  entries_[(head_ + count_) % kCapacity] = {button, x, y};
  ++count_;
  return true;
}

bool ClickLog::Pop(int& button, int& x, int& y) {
  if (count_ == 0) return false;
  const Entry& entry = entries_[head_];
  button = entry.button;
  x = entry.x;
  y = entry.y;
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return true;
}

bool LogPress(int button, int x, int y) {
  return Clicks().Push(button, x, y);
}

void core::ForgetClicks() {
  Clicks().Clear();
}

int PumpMessages() {
  return backend::Pump();
}

int KeyHeld(int key) {
  return key == kEscapeKey && backend::EscapeHeld() ? 1 : 0;
}

int ReadClick(int* button, int* x, int* y) {
  int b, px, py;
  if (!Clicks().Pop(b, px, py)) return -1;
  *button = b;
  *x = px;
  *y = py;
  return 0;
}

namespace headless {

bool Press(int button, int x, int y) {
  return LogPress(button, x, y);
}
int PendingClicks() {
  return Clicks().Size();
}

}  // namespace headless
}  // namespace kit
