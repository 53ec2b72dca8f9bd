// The frame: draws noted in a list, resolved onto the canvas only where they change it, and the
// flip that hands the changed regions to the backend.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>
#include <vector>

#include "backend.h"
#include "blocking_loop.h"
#include "canvas.h"
#include "core.h"
#include "core_state.h"
#include "draw_list.h"
#include "kit.h"
#include "seams.h"
#include "system.h"

namespace kit {
namespace {

// Frames drawn over the one before, without a clear, add their draws to its list; a list this
// long is let go, and the next frame is drawn whole.
constexpr std::size_t kMaxShownOps = 1 << 16;

using core::Frame;

[[gnu::always_inline]] inline Frame& State() {
  return core::TheFrame();
}

Rect WholeCanvas() {
  return {0, 0, State().canvas.width, State().canvas.height};
}

}  // namespace

// Replays one noted draw. A text's characters lie in `list`, so the op has to come with the list
// it was noted in. Images are looked up by handle at this moment, and a handle that no longer
// finds one draws nothing.
void core::DrawOp(Canvas& canvas, const DrawList& list, const Op& op) {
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
      if (const Image* image = core::FindImage(op.image)) {
        // Far-off corners do not fit an int's difference.
        const long long width = static_cast<long long>(op.x2) - op.x1;
        const long long height = static_cast<long long>(op.y2) - op.y1;
        StretchImage(canvas, blend, core::SizedImage(op.image, *image, width, height), op.x1, op.y1,
                     op.x2, op.y2, op.transparent != 0);
      }
      break;
    case OpKind::kRotate:
      if (const Image* image = core::FindImage(op.image)) {
        RotateImage(canvas, blend, *image, DoubleOf(op.cx), DoubleOf(op.cy), DoubleOf(op.scale),
                    DoubleOf(op.angle), op.transparent != 0, op.mirror != 0);
      }
      break;
    case OpKind::kText:
      // For a text, x2 and y2 are no corner: x2 is where its characters start in the list's text
      // and y2 is how many there are.
      core::LayOutText(op.x1, std::string_view(list.text).substr(op.x2, op.y2),
                       [&](long long x, const Glyph& glyph) {
                         DrawGlyph(canvas, blend, x, op.y1, glyph.rows, glyph.width, op.colour);
                       });
      break;
  }
}

// Whoever is about to change pixels takes the canvas through here, so that the lender's hook runs
// before lent memory is written.
Canvas& core::Writable(Frame& state) {
  if (state.canvas.pixels.Lent() && state.beforeWriting != nullptr) state.beforeWriting();
  return state.canvas;
}

namespace {

using core::DrawOp;
using core::Writable;

// A draw under the blend in force, to be noted in the frame's list.
Op NewOp(const Frame& state, OpKind kind, Rect bounds) {
  Op op;
  op.kind = kind;
  op.mode = state.blend.mode;
  op.parameter = state.blend.parameter;
  op.bounds = Meet(bounds, {0, 0, state.canvas.width, state.canvas.height});
  return op;
}

// The frame's draws so far, noted in `frame` when they were only counted.
void StopMatching(Frame& state) {
  if (!state.matching) return;
  state.matching = false;
  state.frame.ops.assign(state.shown.ops.begin(),
                         state.shown.ops.begin() + static_cast<std::ptrdiff_t>(state.matched));
  state.frame.text.assign(state.shown.text, 0, state.matchedText);
}

// Notes a draw in the frame's list (a text's characters in `characters`), or only counts it
// while the frame repeats the last one.
void Note(Frame& state, Op& op, std::string_view characters = {}) {
  if (state.matching) {
    if (op.kind == OpKind::kText) {
      // The place the characters would have had in the list, so that the byte comparison below can
      // succeed: after a matched "AB", a text "CDE" gets x2 = 2 and y2 = 3.
      op.x2 = static_cast<std::int32_t>(state.matchedText);
      op.y2 = static_cast<std::int32_t>(characters.size());
    }
    // Once the whole shown list is matched, one more draw makes the frame longer than it, and
    // matching stops.
    if (state.matched < state.shown.ops.size()) {
      const Op& shown = state.shown.ops[state.matched];
      // Equal ops only prove that a text has the same place and length, so its characters are
      // compared as well.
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

}  // namespace

// Brings the canvas up to date with the draws noted so far and leaves the frame's list empty. It
// may run several times between two flips: the regions pile up in state.changed until Flip hands
// them on.
void core::Resolve() {
  Frame& state = State();
  DrawList& frame = state.frame;
  if (state.matching) {
    if (state.matched == state.shown.ops.size()) {
      // The very frame the canvas shows.
      state.matching = false;
      return;
    }
    // The frame ended early, say after 3 of 5 shown draws, so it is a different frame and needs a
    // list of its own.
    StopMatching(state);
  }
  std::vector<Rect> changed;
  if (frame.StandsAlone()) {
    changed = state.shownKnown ? ChangedRegions(state.shown, frame, WholeCanvas())
                               : std::vector<Rect>{WholeCanvas()};
    // Writable is asked for only when something will be drawn, so an unchanged frame does not run
    // the lender's hook.
    if (!changed.empty()) DrawRegions(Writable(state), frame, changed, DrawOp);
    // The new list becomes the shown one; the old one lands in `frame` and is emptied below.
    std::swap(state.shown, frame);
    state.shownKnown = true;
  } else if (!frame.ops.empty()) {
    // Drawn over what the canvas holds: straight onto it, and onto the end of its list.
    Canvas& canvas = Writable(state);
    for (const Op& op : frame.ops) DrawOp(canvas, frame, op);
    changed = RegionsOf(frame, WholeCanvas());
    // With 65000 ops shown, 600 more would make 65600, past the limit of 65536, so the list is
    // forgotten instead.
    if (state.shownKnown && state.shown.ops.size() + frame.ops.size() <= kMaxShownOps) {
      for (Op op : frame.ops) {
        // The characters move behind those already shown: with 10 there, a text at 3 is now at 13.
        // The shown text may grow only after this loop, since its old length is the shift.
        if (op.kind == OpKind::kText) op.x2 += static_cast<int>(state.shown.text.size());
        state.shown.ops.push_back(op);
      }
      state.shown.text += frame.text;
    } else {
      core::ForgetShown();
    }
  }
  frame.Clear();
  state.changed.insert(state.changed.end(), changed.begin(), changed.end());
}

namespace core {

void ForgetShown() {
  Frame& state = State();
  // Must come before the clear: the draws counted so far can only be copied while `shown` still
  // holds them.
  StopMatching(state);
  state.shown.Clear();
  state.shownKnown = false;
}

void StartFrames(int width, int height) {
  Frame& state = State();
  state.canvas = MakeCanvas(width, height);
  // Matching ends first, or ForgetShown would copy the old run's counted draws into the list just
  // emptied.
  state.matching = false;
  state.frame.Clear();
  ForgetShown();
  state.changed.clear();
  state.blend = {};
  state.flipBlend = {};
  state.sameFrame = false;
}

void EndFrames() {
  Frame& state = State();
  state.matching = false;
  state.frame.Clear();
  ForgetShown();
}

}  // namespace core

// Drops whatever was noted since the last Resolve, then starts matching from the first op if the
// shown list is known and stands alone. The clear itself is the first draw to be matched.
void ClearScreen() {
  Frame& state = State();
  state.frame.Clear();
  state.matching = state.shownKnown && state.shown.StandsAlone();
  state.matched = 0;
  state.matchedText = 0;
  if (Canvas* mirror = seam::Mirror()) FillCanvas(*mirror, 0);
  Op op = NewOp(state, OpKind::kClear, WholeCanvas());
  // Fixed values, so that clears made under different blends still compare equal.
  op.mode = 0;  // whatever the blend
  op.parameter = 255;
  op.opaque = 1;
  Note(state, op);
}

void DrawStretched(int x1, int y1, int x2, int y2, int image, bool transparent) {
  Frame& state = State();
  const Image* found = core::FindImage(image);
  if (found == nullptr) return;
  if (Canvas* mirror = seam::Mirror()) {
    StretchImage(*mirror, state.blend, *found, x1, y1, x2, y2, transparent);
  }
  // Corners in the wrong order or on one line give empty bounds, though the draw is still noted
  // with the corners as given.
  Op op = NewOp(state, OpKind::kStretch, x1 < x2 && y1 < y2 ? Rect{x1, y1, x2, y2} : Rect{});
  op.image = image;
  op.x1 = x1;
  op.y1 = y1;
  op.x2 = x2;
  op.y2 = y2;
  op.transparent = transparent;
  // An image without pixels covers nothing, so it cannot count as opaque.
  op.opaque = FullAlpha(op) && found->width > 0 && found->height > 0 &&
              (!transparent || core::OpaqueImage(image));
  Note(state, op);
}

void DrawRotated(double cx, double cy, double scale, double angle, int image, bool transparent,
                 bool mirror) {
  Frame& state = State();
  const Image* found = core::FindImage(image);
  if (found == nullptr) return;
  if (Canvas* onto = seam::Mirror()) {
    RotateImage(*onto, state.blend, *found, cx, cy, scale, angle, transparent, mirror);
  }
  Op op = NewOp(state, OpKind::kRotate, RotatedArea(state.canvas, *found, cx, cy, scale, angle));
  op.image = image;
  // Kept as bits, so a repeated draw is recognised only when its numbers are exactly the same.
  op.cx = BitsOf(cx);
  op.cy = BitsOf(cy);
  op.scale = BitsOf(scale);
  op.angle = BitsOf(angle);
  op.transparent = transparent;
  op.mirror = mirror;
  Note(state, op);
}

void DrawBox(int x1, int y1, int x2, int y2, Colour colour, bool filled) {
  Frame& state = State();
  const OpKind kind = filled ? OpKind::kFillBox : OpKind::kFrameBox;
  if (Canvas* mirror = seam::Mirror()) {
    (filled ? FillBox : FrameBox)(*mirror, state.blend, x1, y1, x2, y2, colour);
  }
  // The title's mosaic is hundreds of boxes a frame: one that repeats the last frame's is
  // checked field by field, since a box's other fields follow from these.
  if (state.matching && state.matched < state.shown.ops.size()) {
    const Op& shown = state.shown.ops[state.matched];
    if (shown.kind == kind && shown.x1 == x1 && shown.y1 == y1 && shown.x2 == x2 &&
        shown.y2 == y2 && shown.colour == colour && shown.mode == state.blend.mode &&
        shown.parameter == state.blend.parameter) {
      // Counted without building an op. The bounds also depend on the canvas size, but StartFrames
      // forgets the shown list when it makes a new canvas.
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
  Frame& state = State();
  const std::string_view characters(text);
  // The layout runs even without a mirror, because the bounds below need the text's right end.
  const long long end = core::LayOutText(x, characters, [&](long long left, const Glyph& glyph) {
    if (Canvas* mirror = seam::Mirror()) {
      DrawGlyph(*mirror, state.blend, left, y, glyph.rows, glyph.width, colour);
    }
  });
  // Its bounds end at an int's end at most: the canvas lies well inside.
  const auto upTo = [](long long v) { return static_cast<int>(std::min<long long>(v, INT_MAX)); };
  // The height is added as a long long, so a y near INT_MAX cannot overflow; a text at y = 100
  // gets rows 100 to 116.
  Op op = NewOp(state, OpKind::kText,
                {x, y, upTo(end), upTo(static_cast<long long>(y) + kGlyphHeight)});
  op.x1 = x;
  op.y1 = y;
  op.colour = colour;
  // x2 and y2 are left to Note, which knows where the characters go.
  Note(state, op, characters);
}

// Lays the text out from 0 without drawing, so that the end is the width; null gives 0.
int TextWidth(const char* text) {
  if (text == nullptr) return 0;
  const long long end = core::LayOutText(0, text, [](long long, const Glyph&) {});
  return static_cast<int>(std::min<long long>(end, INT_MAX));
}

void SetBlendMode(int mode, int parameter) {
  // Draws already noted keep the blend copied into their op.
  State().blend = {mode, parameter};
}

void Flip() {
  Frame& state = State();
  // Has to come first: it adds the regions that the comparison and the backend need.
  core::Resolve();
  // Read before flipBlend is overwritten. A changed blend alone, say parameter 255 then 128, makes
  // the frame count as different even if no pixel changed.
  state.sameFrame = state.changed.empty() && state.blend.mode == state.flipBlend.mode &&
                    state.blend.parameter == state.flipBlend.parameter;
  state.flipBlend = state.blend;
  NoteStatusOfAnEnd();
  if (core::Started()) {
    backend::Present(state.canvas, state.changed.data(), static_cast<int>(state.changed.size()));
  }
  state.changed.clear();
}

bool LendCanvas(std::uint32_t* memory, int width, int height, void (*beforeWriting)()) {
  Frame& state = State();
  Canvas& canvas = state.canvas;
  // The rows must lie without gaps, as pitch equals width; on any mismatch nothing is changed.
  if (canvas.width != width || canvas.height != height || canvas.pitch != width) return false;
  if (canvas.pixels.data() != memory) {
    // What the memory held may still be on its way to the display.
    if (beforeWriting != nullptr) beforeWriting();
    canvas.pixels.TakeBack();
    canvas.pixels.Lend(memory);
  }
  state.beforeWriting = beforeWriting;
  return true;
}

void TakeBackCanvas(const std::uint32_t* memory) {
  Frame& state = State();
  // Memory other than what is lent now is ignored, so a late call for an earlier buffer does not
  // end the present loan.
  if (!state.canvas.pixels.Lent() || state.canvas.pixels.data() != memory) return;
  state.canvas.pixels.TakeBack();
  state.beforeWriting = nullptr;
}

int SameFrameShown() {
  return State().sameFrame ? 1 : 0;
}

}  // namespace kit
