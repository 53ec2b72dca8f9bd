// The logs of presses on the window, oldest first, filled by a backend and read by the game.
#pragma once

namespace kit {

// At most kCapacity presses wait; a press that finds the log full is dropped.
template <typename Entry>
class PressLog {
 public:
  static constexpr int kCapacity = 32;

  // Logs a press; false when the log is full and the press is dropped.
  bool Push(const Entry& entry) {
    if (count_ == kCapacity) return false;
    entries_[(head_ + count_) % kCapacity] = entry;
    ++count_;
    return true;
  }
  // Takes the oldest press; false when the log is empty.
  bool Pop(Entry& entry) {
    if (count_ == 0) return false;
    entry = entries_[head_];
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return true;
  }
  int Size() const { return count_; }
  void Clear() { head_ = count_ = 0; }

 private:
  Entry entries_[kCapacity] = {};
  int head_ = 0;
  int count_ = 0;
};

// A mouse button's press (or a tap), or a left press the keyboard made.
struct Click {
  int button, x, y;
  bool fromKeys;
};
using ClickLog = PressLog<Click>;

struct TypedKey {
  int key;
  bool shift;
};
using KeyLog = PressLog<TypedKey>;

}  // namespace kit
