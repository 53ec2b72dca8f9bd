// The kit's operations over its one state: canvas, images, blend, click log, random and font.
#include "kit.h"

#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "backend.h"
#include "canvas.h"
#include "click_log.h"
#include "cp932.h"
#include "font.h"
#include "headless.h"
#include "places.h"
#include "png_io.h"
#include "random.h"
#include "system.h"

namespace kit {
namespace {

constexpr int kMaxImages = 4096;

struct KitState {
  int width = 800;
  int height = 600;
  bool started = false;
  Canvas canvas = MakeCanvas(800, 600);
  Blend blend;
  std::vector<Image> images;
  ClickLog clicks;
  Random random;
  bool seeded = false;
  std::uint64_t seed = 0;
  std::string fontFile = system::DefaultFontFile();
  bool fontTried = false;
  Font font;
};

KitState& State() {
  static KitState state;
  return state;
}

const Image* Find(int handle) {
  const auto& images = State().images;
  if (handle < 0 || handle >= static_cast<int>(images.size())) return nullptr;
  return &images[handle];
}

const Font& TheFont() {
  KitState& state = State();
  if (!state.fontTried) {
    state.fontTried = true;
    if (!LoadFont(state.fontFile.c_str(), state.font)) {
      std::fprintf(stderr, "quillmoss: cannot read the font %s; texts are not drawn\n",
                   state.fontFile.c_str());
    }
  }
  return state.font;
}

}  // namespace

// ---- Click log and random generator -------------------------------------------------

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

void Random::Seed(std::uint64_t seed) {
  for (auto& word : state_) {
    seed += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    word = z ^ (z >> 31);
  }
}

std::uint64_t Random::Next() {
  const auto rotl = [](std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
  const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotl(state_[3], 45);
  return result;
}

int Random::UpTo(int n) {
  if (n <= 0) return 0;
  // Rejects the top partial range so every value in 0..n is equally likely.
  const std::uint64_t range = static_cast<std::uint64_t>(n) + 1;
  const std::uint64_t limit =
      std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % range;
  std::uint64_t value;
  do {
    value = Next();
  } while (value >= limit);
  return static_cast<int>(value % range);
}

bool LogPress(int button, int x, int y) {
  return State().clicks.Push(button, x, y);
}

// ---- What the platform gives the game ----------------------------------------------

void SetWindowMode(bool) {}  // the kit only ever opens a window

void SetScreenMode(int width, int height, int, int) {
  if (State().started || width <= 0 || height <= 0) return;
  State().width = width;
  State().height = height;
}

int Start() {
  KitState& state = State();
  if (state.started) return 0;
  EnterPlaces();
  if (backend::Open(state.width, state.height) != 0) return -1;
  state.started = true;
  state.canvas = MakeCanvas(state.width, state.height);
  state.blend = {};
  state.images.clear();
  state.clicks.Clear();
  if (state.seeded) {
    state.random.Seed(state.seed);
  } else {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    state.random.Seed(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  }
  return 0;
}

void End() {
  KitState& state = State();
  if (!state.started) return;
  backend::Close();
  state.started = false;
  state.images.clear();
  state.clicks.Clear();
}

void SetDrawTarget(int) {}  // the back buffer is the only target

int PumpMessages() {
  return backend::Pump();
}

int KeyHeld(int key) {
  return key == kEscapeKey && backend::EscapeHeld() ? 1 : 0;
}

int ReadClick(int* button, int* x, int* y) {
  int b, px, py;
  if (!State().clicks.Pop(b, px, py)) return -1;
  *button = b;
  *x = px;
  *y = py;
  return 0;
}

int RandomInt(int n) {
  return State().random.UpTo(n);
}

Colour ColourOf(int red, int green, int blue) {
  const auto channel = [](int v) { return static_cast<Colour>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return channel(red) << 16 | channel(green) << 8 | channel(blue);
}

int LoadImage(const char* path, int) {
  KitState& state = State();
  if (path == nullptr || static_cast<int>(state.images.size()) >= kMaxImages) return kNoImage;
  Image image;
  if (!ReadPngFile(DataPath(Cp932ToUtf8(path)).c_str(), image)) return kNoImage;
  state.images.push_back(std::move(image));
  return static_cast<int>(state.images.size()) - 1;
}

void ClearScreen() {
  FillCanvas(State().canvas, 0);
}

void DrawStretched(int x1, int y1, int x2, int y2, int image, bool transparent) {
  if (const Image* found = Find(image)) {
    StretchImage(State().canvas, State().blend, *found, x1, y1, x2, y2, transparent);
  }
}

void DrawRotated(double cx, double cy, double scale, double angle, int image, bool transparent,
                 bool mirror) {
  if (const Image* found = Find(image)) {
    RotateImage(State().canvas, State().blend, *found, cx, cy, scale, angle, transparent, mirror);
  }
}

void DrawBox(int x1, int y1, int x2, int y2, Colour colour, bool filled) {
  KitState& state = State();
  if (filled) {
    FillBox(state.canvas, state.blend, x1, y1, x2, y2, colour);
  } else {
    FrameBox(state.canvas, state.blend, x1, y1, x2, y2, colour);
  }
}

void DrawText(int x, int y, Colour colour, const char* text) {
  if (text == nullptr) return;
  const Font& font = TheFont();
  KitState& state = State();
  for (std::uint32_t codepoint : DecodeCp932(text)) {
    const auto found = font.glyphs.find(codepoint);
    if (found == font.glyphs.end()) {
      x += codepoint < 0x80 ? 8 : 16;
      continue;
    }
    DrawGlyph(state.canvas, state.blend, x, y, found->second.rows, found->second.width, colour);
    x += found->second.width;
  }
}

void SetBlendMode(int mode, int parameter) {
  State().blend = {mode, parameter};
}

void Flip() {
  if (State().started) backend::Present(State().canvas);
}

// ---- What tests and tools may do ----------------------------------------------------

namespace headless {

bool Press(int button, int x, int y) {
  return LogPress(button, x, y);
}
int PendingClicks() {
  return State().clicks.Size();
}

void SeedRandom(std::uint64_t seed) {
  State().seeded = true;
  State().seed = seed;
  State().random.Seed(seed);
}

const Canvas& Screen() {
  return State().canvas;
}
Canvas& MutableScreen() {
  return State().canvas;
}
int BlendMode() {
  return State().blend.mode;
}

bool SaveScreenshot(const char* path) {
  return WriteCanvasPng(path, State().canvas);
}

void UseFontFile(const char* path) {
  KitState& state = State();
  state.fontFile = path;
  state.fontTried = false;
  state.font = Font{};
}

int LoadedImages() {
  return static_cast<int>(State().images.size());
}
const Image* ImageOf(int handle) {
  return Find(handle);
}

}  // namespace headless
}  // namespace kit
