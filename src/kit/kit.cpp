// The kit's operations over its one state: canvas, images, blend, click log, random and font.
#include "kit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "backend.h"
#include "canvas.h"
#include "click_log.h"
#include "cp932.h"
#include "draw_list.h"
#include "font.h"
#include "headless.h"
#include "places.h"
#include "png_io.h"
#include "random.h"
#include "system.h"

namespace kit {
namespace {

constexpr int kMaxImages = 4096;
// Text decodes to code points of the Basic Multilingual Plane; U+FFFD stands for what does not
// decode.
constexpr std::uint32_t kCodePoints = 0x10000;
constexpr std::uint32_t kReplacementCharacter = 0xFFFD;
// Images stretched to another size are kept resampled at the sizes drawn more than once (the
// tiles of a board), the most recently drawn this many and this many bytes, so that drawing one
// reads its rows in place. Small and large draws are sampled as they are drawn.
constexpr std::size_t kMaxResampled = 16;
constexpr std::size_t kMaxResampledBytes = 512 * 1024;
constexpr long long kMinResampledArea = 32 * 32;
constexpr long long kMaxResampledArea = 256 * 256;
// Frames drawn over the one before, without a clear, add their draws to its list; a list this
// long is let go, and the next frame is drawn whole.
constexpr std::size_t kMaxShownOps = 1 << 16;

struct KitState {
  int width = 800;
  int height = 600;
  bool started = false;
  // The canvas holds the pixels of `shown` (when known) and then of every draw resolved since.
  // Draws are only noted in `frame` until a flip (or a test's look at the canvas) needs them.
  Canvas canvas = MakeCanvas(800, 600);
  DrawList frame;
  DrawList shown;
  bool shownKnown = false;
  // While a frame that started with a clear repeats `shown` draw for draw, its draws are only
  // counted, not noted: `frame` holds nothing, and the first `matched` ops of `shown` (and its
  // first `matchedText` characters) stand for it.
  bool matching = false;
  std::size_t matched = 0;
  std::size_t matchedText = 0;
  std::vector<Rect> changed;  // the regions drawn anew since the last flip
  Blend blend;
  Blend flipBlend;  // the blend in force at the last flip
  bool sameFrame = false;
  std::vector<Image> images;
  std::vector<bool> opaqueImages;  // every pixel of the image has full alpha
  struct Resampled {
    int image, width, height;
    Image pixels;  // empty until the size is drawn a second time
    std::uint64_t used;
  };
  std::vector<Resampled> resampled;
  std::uint64_t drawsResampled = 0;
  ClickLog clicks;
  bool clickFromKeys = false;  // the press ReadClick took last was logged by PressFromKeys
  KeyLog keys;
  Random random;
  bool seeded = false;
  std::uint64_t seed = 0;
  std::vector<headless::ScriptedDraw> script;
  std::size_t scriptNext = 0;
  bool scripted = false;
  std::string scriptProblem;
  std::vector<std::string> unreadable;
  Canvas* mirrorCanvas = nullptr;  // a test's canvas every draw call is drawn onto at once
  std::string fontFile = system::DefaultFontFile();
  bool fontTried = false;
  Font font;
};

// Called by every draw: kept inline.
[[gnu::always_inline]] inline KitState& State() {
  static KitState state;
  return state;
}

const Image* Find(int handle) {
  const auto& images = State().images;
  if (handle < 0 || handle >= static_cast<int>(images.size())) return nullptr;
  return &images[handle];
}

// Every code point a code page 932 text can decode to: its single bytes and its two-byte pairs
// (each followed by a line break, so that one that does not decode takes nothing else with it),
// decoded a lead byte at a time, and the U+FFFD that stands for what does not decode.
std::vector<bool> Cp932CodePoints() {
  std::vector<bool> reachable(kCodePoints, false);
  std::string text;
  const auto decode = [&] {
    for (const std::uint32_t codepoint : DecodeCp932(text.c_str())) {
      if (codepoint < kCodePoints) reachable[codepoint] = true;
    }
    text.clear();
  };
  for (int byte = 1; byte <= 0xFF; ++byte) text += {static_cast<char>(byte), '\n'};
  decode();
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      text += {static_cast<char>(lead), static_cast<char>(trail), '\n'};
    }
    decode();
  }
  reachable[kReplacementCharacter] = true;
  return reachable;
}

// The font is read at the first text, and only the glyphs a text can ask for are kept (of
// unifont's 57,000 some 7,500: a third of a megabyte instead of two).
const Font& TheFont() {
  KitState& state = State();
  if (!state.fontTried) {
    state.fontTried = true;
    const std::vector<bool> wanted = Cp932CodePoints();
    if (!LoadFont(state.fontFile.c_str(), state.font, &wanted)) {
      std::fprintf(stderr, "quillmoss: cannot read the font %s; texts are not drawn\n",
                   state.fontFile.c_str());
    }
  }
  return state.font;
}

Rect WholeCanvas() {
  return {0, 0, State().canvas.width, State().canvas.height};
}

// The text's glyphs one after another from (x, y), each handed to `glyph` with its left edge;
// gives the x after the last.
template <typename Visit>
int LayOutText(int x, std::string_view text, Visit&& glyph) {
  const Font& font = TheFont();
  for (std::uint32_t codepoint : DecodeCp932(std::string(text).c_str())) {
    const Glyph* found = FindGlyph(font, codepoint);
    if (found == nullptr) {
      x += codepoint < 0x80 ? 8 : 16;
      continue;
    }
    glyph(x, *found);
    x += found->width;
  }
  return x;
}

// Lets go of the least recently drawn resampled copies until `bytes` more fit the budget.
void MakeRoomForResampled(std::size_t bytes) {
  auto& cache = State().resampled;
  for (;;) {
    std::size_t kept = 0;
    auto oldest = cache.end();
    for (auto entry = cache.begin(); entry != cache.end(); ++entry) {
      if (entry->pixels.argb.empty()) continue;
      kept += entry->pixels.argb.size() * sizeof(std::uint32_t);
      if (oldest == cache.end() || entry->used < oldest->used) oldest = entry;
    }
    if (kept + bytes <= kMaxResampledBytes || oldest == cache.end()) return;
    oldest->pixels = Image{};
  }
}

// The image as stretched to width × height: a resampled copy once that size is drawn again.
const Image& SizedImage(int handle, const Image& image, long long width, long long height) {
  KitState& state = State();
  if ((width == image.width && height == image.height) || width <= 0 || height <= 0 ||
      width * height < kMinResampledArea || width * height > kMaxResampledArea) {
    return image;
  }
  const std::uint64_t now = ++state.drawsResampled;
  auto& cache = state.resampled;
  for (auto& entry : cache) {
    if (entry.image != handle || entry.width != width || entry.height != height) continue;
    entry.used = now;
    if (entry.pixels.argb.empty()) {
      MakeRoomForResampled(static_cast<std::size_t>(width * height) * sizeof(std::uint32_t));
      entry.pixels = ResampleImage(image, static_cast<int>(width), static_cast<int>(height));
    }
    return entry.pixels;
  }
  auto slot = cache.end();
  if (cache.size() < kMaxResampled) {
    cache.emplace_back();
    slot = cache.end() - 1;
  } else {
    slot = std::min_element(cache.begin(), cache.end(),
                            [](const auto& a, const auto& b) { return a.used < b.used; });
  }
  slot->image = handle;
  slot->width = static_cast<int>(width);
  slot->height = static_cast<int>(height);
  slot->pixels = Image{};
  slot->used = now;
  return image;
}

void DrawOne(Canvas& canvas, const DrawList& list, const Op& op) {
  const Blend blend{op.mode, op.parameter};
  switch (op.kind) {
    case OpKind::kClear:
      FillBox(canvas, Blend{}, 0, 0, canvas.width, canvas.height, 0);
      break;
    case OpKind::kFillBox:
      FillBox(canvas, blend, op.x1, op.y1, op.x2, op.y2, op.colour);
      break;
    case OpKind::kFrameBox:
      FrameBox(canvas, blend, op.x1, op.y1, op.x2, op.y2, op.colour);
      break;
    case OpKind::kStretch:
      if (const Image* image = Find(op.image)) {
        StretchImage(canvas, blend, SizedImage(op.image, *image, op.x2 - op.x1, op.y2 - op.y1),
                     op.x1, op.y1, op.x2, op.y2, op.transparent != 0);
      }
      break;
    case OpKind::kRotate:
      if (const Image* image = Find(op.image)) {
        RotateImage(canvas, blend, *image, DoubleOf(op.cx), DoubleOf(op.cy), DoubleOf(op.scale),
                    DoubleOf(op.angle), op.transparent != 0, op.mirror != 0);
      }
      break;
    case OpKind::kText:
      LayOutText(op.x1, std::string_view(list.text).substr(op.x2, op.y2),
                 [&](int x, const Glyph& glyph) {
                   DrawGlyph(canvas, blend, x, op.y1, glyph.rows, glyph.width, op.colour);
                 });
      break;
  }
}

// A draw under the blend in force, to be noted in the frame's list.
Op NewOp(const KitState& state, OpKind kind, Rect bounds) {
  Op op;
  op.kind = kind;
  op.mode = state.blend.mode;
  op.parameter = state.blend.parameter;
  op.bounds = Meet(bounds, {0, 0, state.canvas.width, state.canvas.height});
  return op;
}

// The frame's draws so far, noted in `frame` when they were only counted.
void StopMatching(KitState& state) {
  if (!state.matching) return;
  state.matching = false;
  state.frame.ops.assign(state.shown.ops.begin(),
                         state.shown.ops.begin() + static_cast<std::ptrdiff_t>(state.matched));
  state.frame.text.assign(state.shown.text, 0, state.matchedText);
}

// Notes a draw in the frame's list (a text's characters in `characters`), or only counts it
// while the frame repeats the last one.
void Note(KitState& state, Op& op, std::string_view characters = {}) {
  if (state.matching) {
    if (op.kind == OpKind::kText) {
      op.x2 = static_cast<std::int32_t>(state.matchedText);
      op.y2 = static_cast<std::int32_t>(characters.size());
    }
    if (state.matched < state.shown.ops.size()) {
      const Op& shown = state.shown.ops[state.matched];
      if (SameBytes(shown, op) &&
          (op.kind != OpKind::kText ||
           std::string_view(state.shown.text).substr(op.x2, op.y2) == characters)) {
        ++state.matched;
        if (op.kind == OpKind::kText) state.matchedText += characters.size();
        return;
      }
    }
    StopMatching(state);
  }
  if (op.kind == OpKind::kText) {
    op.x2 = static_cast<std::int32_t>(state.frame.text.size());
    op.y2 = static_cast<std::int32_t>(characters.size());
    state.frame.text += characters;
  }
  state.frame.ops.push_back(op);
}

bool FullAlpha(const Op& op) {
  return op.parameter >= 255;
}

void ForgetShown() {
  KitState& state = State();
  StopMatching(state);
  state.shown.Clear();
  state.shownKnown = false;
}

// Brings the canvas up to every draw noted so far, drawing anew only the regions that changed,
// and adds them to those of the coming flip.
void Resolve() {
  KitState& state = State();
  DrawList& frame = state.frame;
  if (state.matching) {
    if (state.matched == state.shown.ops.size()) {
      // The very frame the canvas shows.
      state.matching = false;
      return;
    }
    StopMatching(state);
  }
  std::vector<Rect> changed;
  if (frame.StandsAlone()) {
    changed = state.shownKnown ? ChangedRegions(state.shown, frame, WholeCanvas())
                               : std::vector<Rect>{WholeCanvas()};
    if (!changed.empty()) DrawRegions(state.canvas, frame, changed, DrawOne);
    std::swap(state.shown, frame);
    state.shownKnown = true;
  } else if (!frame.ops.empty()) {
    // Drawn over what the canvas holds: straight onto it, and onto the end of its list.
    for (const Op& op : frame.ops) DrawOne(state.canvas, frame, op);
    changed = RegionsOf(frame, WholeCanvas());
    if (state.shownKnown && state.shown.ops.size() + frame.ops.size() <= kMaxShownOps) {
      for (Op op : frame.ops) {
        if (op.kind == OpKind::kText) op.x2 += static_cast<int>(state.shown.text.size());
        state.shown.ops.push_back(op);
      }
      state.shown.text += frame.text;
    } else {
      ForgetShown();
    }
  }
  frame.Clear();
  state.changed.insert(state.changed.end(), changed.begin(), changed.end());
}

}  // namespace

// ---- Random generator ---------------------------------------------------------------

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

bool ReadRefused(const char* path) {
  for (const std::string& refused : State().unreadable) {
    if (refused == path) return true;
  }
  return false;
}

bool LogPress(int button, int x, int y) {
  return State().clicks.Push({button, x, y, false});
}

bool LogKey(int key, bool shift, bool repeat) {
  switch (key) {
    case kKeyUp:
    case kKeyDown:
    case kKeyLeft:
    case kKeyRight:
    case kKeyTab:
      break;
    case kKeyEnter:
    case kKeySpace:
      // One press of Enter or Space is one click, however long it is held.
      if (repeat) return false;
      break;
    default:
      return false;
  }
  return State().keys.Push({key, shift});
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
  state.matching = false;
  state.frame.Clear();
  ForgetShown();
  state.changed.clear();
  state.blend = {};
  state.flipBlend = {};
  state.sameFrame = false;
  state.images.clear();
  state.opaqueImages.clear();
  state.resampled.clear();
  state.clicks.Clear();
  state.clickFromKeys = false;
  state.keys.Clear();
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
  state.script.clear();
  state.scriptNext = 0;
  state.scripted = false;
  state.scriptProblem.clear();
  state.unreadable.clear();
  if (!state.started) return;
  backend::Close();
  state.started = false;
  state.matching = false;
  state.frame.Clear();
  ForgetShown();
  state.images.clear();
  state.opaqueImages.clear();
  state.resampled.clear();
  state.clicks.Clear();
  state.clickFromKeys = false;
  state.keys.Clear();
}

void SetDrawTarget(int) {}  // the back buffer is the only target

int PumpMessages() {
  return backend::Pump();
}

int KeyHeld(int key) {
  return key == kEscapeKey && backend::EscapeHeld() ? 1 : 0;
}

int ReadClick(int* button, int* x, int* y) {
  KitState& state = State();
  Click click;
  state.clickFromKeys = false;
  if (!state.clicks.Pop(click)) return -1;
  state.clickFromKeys = click.fromKeys;
  *button = click.button;
  *x = click.x;
  *y = click.y;
  return 0;
}

int ClickFromKeys() {
  return State().clickFromKeys ? 1 : 0;
}

bool PressFromKeys(int x, int y) {
  return State().clicks.Push({kButtonLeft, x, y, true});
}

int ReadKey(int* key, bool* shift) {
  KeyPress press;
  if (!State().keys.Pop(press)) return -1;
  *key = press.key;
  *shift = press.shift;
  return 0;
}

int RandomInt(int n) {
  KitState& state = State();
  if (state.scripted) {
    if (state.scriptNext < state.script.size()) {
      const headless::ScriptedDraw draw = state.script[state.scriptNext++];
      if (draw.n == n) return draw.value;
      if (state.scriptProblem.empty()) {
        state.scriptProblem = "draw " + std::to_string(state.scriptNext) + " asked for 0.." +
                              std::to_string(n) + ", the script has 0.." + std::to_string(draw.n);
      }
      // Kept within what was asked for, so that the run goes on to report the problem.
      return std::clamp(draw.value, 0, n < 0 ? 0 : n);
    }
    // Past the end of the script the generator takes over, so a loop waiting for a new value
    // still ends.
    state.scripted = false;
    if (state.scriptProblem.empty()) {
      state.scriptProblem = "a draw 0.." + std::to_string(n) + " after the script's " +
                            std::to_string(state.script.size()) + " draws";
    }
  }
  return state.random.UpTo(n);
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
  bool opaque = !image.argb.empty();
  for (std::uint32_t pixel : image.argb) opaque &= pixel >> 24 == 0xFF;
  state.opaqueImages.push_back(opaque);
  state.images.push_back(std::move(image));
  return static_cast<int>(state.images.size()) - 1;
}

int ImageSize(int image, int* width, int* height) {
  const Image* found = Find(image);
  if (found == nullptr) return -1;
  *width = found->width;
  *height = found->height;
  return 0;
}

void ClearScreen() {
  KitState& state = State();
  state.frame.Clear();
  state.matching = state.shownKnown && state.shown.StandsAlone();
  state.matched = 0;
  state.matchedText = 0;
  if (state.mirrorCanvas) FillCanvas(*state.mirrorCanvas, 0);
  Op op = NewOp(state, OpKind::kClear, WholeCanvas());
  op.mode = 0;  // whatever the blend
  op.parameter = 255;
  op.opaque = 1;
  Note(state, op);
}

void DrawStretched(int x1, int y1, int x2, int y2, int image, bool transparent) {
  KitState& state = State();
  const Image* found = Find(image);
  if (found == nullptr) return;
  if (state.mirrorCanvas)
    StretchImage(*state.mirrorCanvas, state.blend, *found, x1, y1, x2, y2, transparent);
  Op op = NewOp(state, OpKind::kStretch, x1 < x2 && y1 < y2 ? Rect{x1, y1, x2, y2} : Rect{});
  op.image = image;
  op.x1 = x1;
  op.y1 = y1;
  op.x2 = x2;
  op.y2 = y2;
  op.transparent = transparent;
  op.opaque = FullAlpha(op) && found->width > 0 && found->height > 0 &&
              (!transparent || state.opaqueImages[image]);
  Note(state, op);
}

void DrawRotated(double cx, double cy, double scale, double angle, int image, bool transparent,
                 bool mirror) {
  KitState& state = State();
  const Image* found = Find(image);
  if (found == nullptr) return;
  if (state.mirrorCanvas) {
    RotateImage(*state.mirrorCanvas, state.blend, *found, cx, cy, scale, angle, transparent,
                mirror);
  }
  Op op = NewOp(state, OpKind::kRotate, RotatedArea(state.canvas, *found, cx, cy, scale, angle));
  op.image = image;
  op.cx = BitsOf(cx);
  op.cy = BitsOf(cy);
  op.scale = BitsOf(scale);
  op.angle = BitsOf(angle);
  op.transparent = transparent;
  op.mirror = mirror;
  Note(state, op);
}

void DrawBox(int x1, int y1, int x2, int y2, Colour colour, bool filled) {
  KitState& state = State();
  const OpKind kind = filled ? OpKind::kFillBox : OpKind::kFrameBox;
  if (state.mirrorCanvas) {
    (filled ? FillBox : FrameBox)(*state.mirrorCanvas, state.blend, x1, y1, x2, y2, colour);
  }
  // The title's mosaic is hundreds of boxes a frame: one that repeats the last frame's is
  // checked field by field, since a box's other fields follow from these.
  if (state.matching && state.matched < state.shown.ops.size()) {
    const Op& shown = state.shown.ops[state.matched];
    if (shown.kind == kind && shown.x1 == x1 && shown.y1 == y1 && shown.x2 == x2 &&
        shown.y2 == y2 && shown.colour == colour && shown.mode == state.blend.mode &&
        shown.parameter == state.blend.parameter) {
      ++state.matched;
      return;
    }
  }
  Op op = NewOp(state, kind, {x1, y1, x2, y2});
  op.x1 = x1;
  op.y1 = y1;
  op.x2 = x2;
  op.y2 = y2;
  op.colour = colour;
  op.opaque = filled && FullAlpha(op);
  Note(state, op);
}

void DrawText(int x, int y, Colour colour, const char* text) {
  if (text == nullptr) return;
  KitState& state = State();
  const std::string_view characters(text);
  const int end = LayOutText(x, characters, [&](int left, const Glyph& glyph) {
    if (state.mirrorCanvas) {
      DrawGlyph(*state.mirrorCanvas, state.blend, left, y, glyph.rows, glyph.width, colour);
    }
  });
  Op op = NewOp(state, OpKind::kText, {x, y, end, y + kGlyphHeight});
  op.x1 = x;
  op.y1 = y;
  op.colour = colour;
  Note(state, op, characters);
}

void SetBlendMode(int mode, int parameter) {
  State().blend = {mode, parameter};
}

void Flip() {
  KitState& state = State();
  Resolve();
  state.sameFrame = state.changed.empty() && state.blend.mode == state.flipBlend.mode &&
                    state.blend.parameter == state.flipBlend.parameter;
  state.flipBlend = state.blend;
  if (state.started) {
    backend::Present(state.canvas, state.changed.data(), static_cast<int>(state.changed.size()));
  }
  state.changed.clear();
}

int SameFrameShown() {
  return State().sameFrame ? 1 : 0;
}

void WaitForInput() {
  if (State().started) backend::WaitForEvent();
}

// ---- What tests and tools may do ----------------------------------------------------

namespace headless {

bool Press(int button, int x, int y) {
  return LogPress(button, x, y);
}
int PendingClicks() {
  return State().clicks.Size();
}
bool Type(int key, bool shift, bool repeat) {
  return LogKey(key, shift, repeat);
}
int PendingKeys() {
  return State().keys.Size();
}

void SeedRandom(std::uint64_t seed) {
  State().seeded = true;
  State().seed = seed;
  State().random.Seed(seed);
}

void ScriptRandom(std::vector<ScriptedDraw> draws) {
  KitState& state = State();
  state.script = std::move(draws);
  state.scriptNext = 0;
  state.scripted = true;
  state.scriptProblem.clear();
}
int ScriptedDrawsLeft() {
  const KitState& state = State();
  return state.scripted ? static_cast<int>(state.script.size() - state.scriptNext) : 0;
}
const std::string& ScriptProblem() {
  return State().scriptProblem;
}

void RefuseFileReads(const char* path) {
  State().unreadable.emplace_back(path);
}

const Canvas& Screen() {
  Resolve();
  return State().canvas;
}
bool RedrawShown(Canvas& canvas) {
  Resolve();
  const KitState& state = State();
  if (!state.shownKnown) return false;
  if (canvas.width != state.canvas.width || canvas.height != state.canvas.height) {
    canvas = MakeCanvas(state.canvas.width, state.canvas.height);
  }
  canvas.clip = Canvas{}.clip;
  FillCanvas(canvas, 0);
  for (const Op& op : state.shown.ops) DrawOne(canvas, state.shown, op);
  return true;
}
void MirrorDraws(Canvas* canvas) {
  KitState& state = State();
  state.mirrorCanvas = canvas;
  if (canvas != nullptr &&
      (canvas->width != state.canvas.width || canvas->height != state.canvas.height)) {
    *canvas = MakeCanvas(state.canvas.width, state.canvas.height);
  }
}
Canvas& MutableScreen() {
  Resolve();
  // The caller may change any pixel: the next frame is drawn whole.
  ForgetShown();
  State().changed.push_back(WholeCanvas());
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
  ForgetShown();  // texts already shown were drawn in the other font
}

int LoadedImages() {
  return static_cast<int>(State().images.size());
}
const Image* ImageOf(int handle) {
  return Find(handle);
}
std::size_t FontGlyphs() {
  return TheFont().glyphs.size();
}
std::size_t ResampledBytes() {
  std::size_t bytes = 0;
  for (const auto& entry : State().resampled)
    bytes += entry.pixels.argb.size() * sizeof(std::uint32_t);
  return bytes;
}

}  // namespace headless
}  // namespace kit
