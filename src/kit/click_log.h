// The log of mouse presses on the window, oldest first, filled by a backend and read by the game.
#pragma once

namespace kit {

class ClickLog {
 public:
  static constexpr int kCapacity = 32;

  // Logs a press; a press that finds the log full is dropped (false).
  bool Push(int button, int x, int y);
  // Takes the oldest press; false when the log is empty.
  bool Pop(int& button, int& x, int& y);
  int Size() const { return count_; }
  void Clear() { head_ = count_ = 0; }

 private:
  struct Entry {
    int button, x, y;
  };
  Entry entries_[kCapacity] = {};
  int head_ = 0;
  int count_ = 0;
};

}  // namespace kit
