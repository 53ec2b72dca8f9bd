// Which parts of a frame changed, from its list of draws and the last one's, and drawing them.
#include "draw_list.h"

#include <algorithm>
#include <cstring>

namespace kit {
namespace {

// Two ops draw alike: the same bytes and, for texts, the same characters.
bool Same(const DrawList& a, const Op& x, const DrawList& b, const Op& y) {
  if (!SameBytes(x, y)) return false;
  if (x.kind != OpKind::kText) return true;
  return a.text.compare(x.x2, x.y2, b.text, y.x2, y.y2) == 0;
}

Rect Union(Rect a, Rect b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// How many of the latest regions a new one may be merged into.
constexpr int kMergeLookBack = 4;
// Middles of two lists longer than this (both together, as a table) are not matched op by op:
// so many changed draws mean a new screen, drawn anew anyway.
constexpr long kMaxMatchTable = 1 << 12;

// The changed regions as they are found, each merged into a recent one when their bounding box
// is no larger than the two apart: neighbouring strips and overlapping areas become one.
class Regions {
 public:
  explicit Regions(Rect size) : size_(size) {}

  void Add(Rect r) {
    if (r.Empty()) return;
    r = Meet(r, size_);
    if (r.Empty()) return;
    const int n = static_cast<int>(rects_.size());
    for (int k = n - 1; k >= 0 && k >= n - kMergeLookBack; --k) {
      const Rect merged = Union(rects_[k], r);
      if (merged.Area() <= rects_[k].Area() + r.Area()) {
        rects_[k] = merged;
        return;
      }
    }
    rects_.push_back(r);
  }

  // The pixels of `a` outside `b`: up to four bands.
  void AddOutside(Rect a, Rect b) {
    const Rect both = Meet(a, b);
    if (both.Empty()) {
      Add(a);
      return;
    }
    Add({a.x1, a.y1, a.x2, both.y1});
    Add({a.x1, both.y1, both.x1, both.y2});
    Add({both.x2, both.y1, a.x2, both.y2});
    Add({a.x1, both.y2, a.x2, a.y2});
  }

  // Two ops in the same place in their lists, one in each.
  void AddPair(const DrawList& a, const Op& x, const DrawList& b, const Op& y) {
    if (Same(a, x, b, y)) return;
    // Filled boxes of one colour and blend draw each pixel they both cover alike, so only the
    // pixels one covers and the other does not change (a bar growing by a column).
    if (x.kind == OpKind::kFillBox && y.kind == OpKind::kFillBox && x.mode == y.mode &&
        x.parameter == y.parameter && x.colour == y.colour) {
      const Rect& a = x.bounds;
      const Rect& b = y.bounds;
      if (a.y1 == b.y1 && a.y2 == b.y2) {
        // On the same rows only the columns between the two left edges and between the two
        // right edges can change.
        Add({std::min(a.x1, b.x1), a.y1, std::max(a.x1, b.x1), a.y2});
        Add({std::min(a.x2, b.x2), a.y1, std::max(a.x2, b.x2), a.y2});
        return;
      }
      AddOutside(x.bounds, y.bounds);
      AddOutside(y.bounds, x.bounds);
      return;
    }
    Add(x.bounds);
    Add(y.bounds);
  }

  std::vector<Rect> Take() { return std::move(rects_); }

 private:
  Rect size_;
  std::vector<Rect> rects_;
};

// The middles a[0, na) and b[0, nb) matched by their longest common run of equal ops (not
// necessarily adjacent): what is left unmatched changed.
void MatchMiddles(Regions& out, const DrawList& a, const Op* x, int na, const DrawList& b,
                  const Op* y, int nb) {
  thread_local std::vector<std::uint16_t> table;
  const int width = nb + 1;
  table.assign(static_cast<std::size_t>(na + 1) * width, 0);
  const auto at = [&](int i, int j) -> std::uint16_t& { return table[i * width + j]; };
  for (int i = na - 1; i >= 0; --i) {
    for (int j = nb - 1; j >= 0; --j) {
      at(i, j) =
          Same(a, x[i], b, y[j]) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
  }
  int i = 0, j = 0;
  while (i < na && j < nb) {
    if (Same(a, x[i], b, y[j])) {
      ++i;
      ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      out.Add(x[i++].bounds);
    } else {
      out.Add(y[j++].bounds);
    }
  }
  for (; i < na; ++i) out.Add(x[i].bounds);
  for (; j < nb; ++j) out.Add(y[j].bounds);
}

}  // namespace

bool DrawList::operator==(const DrawList& other) const {
  return ops.size() == other.ops.size() && text == other.text &&
         (ops.empty() || std::memcmp(ops.data(), other.ops.data(), ops.size() * sizeof(Op)) == 0);
}

std::vector<Rect> ChangedRegions(const DrawList& before, const DrawList& after, Rect size) {
  Regions out(size);
  if (before == after) return out.Take();
  const Op* x = before.ops.data();
  const Op* y = after.ops.data();
  int na = static_cast<int>(before.ops.size());
  int nb = static_cast<int>(after.ops.size());
  // A pixel changes only where an op that touches it changed: the ops both lists share at their
  // start and at their end are left out, and those between are matched up.
  int start = 0;
  while (start < na && start < nb && Same(before, x[start], after, y[start])) ++start;
  while (na > start && nb > start && Same(before, x[na - 1], after, y[nb - 1])) {
    --na;
    --nb;
  }
  x += start;
  y += start;
  na -= start;
  nb -= start;
  if (na == nb) {
    for (int i = 0; i < na; ++i) out.AddPair(before, x[i], after, y[i]);
  } else if (static_cast<long>(na + 1) * (nb + 1) <= kMaxMatchTable) {
    MatchMiddles(out, before, x, na, after, y, nb);
  } else {
    for (int i = 0; i < na; ++i) out.Add(x[i].bounds);
    for (int j = 0; j < nb; ++j) out.Add(y[j].bounds);
  }
  std::vector<Rect> regions = out.Take();
  // Regions that overlap draw their shared pixels more than once: when they add up to most of
  // the canvas, it is drawn once, whole.
  long long area = 0;
  for (const Rect& r : regions) area += r.Area();
  if (area * 2 > size.Area()) regions.assign(1, size);
  return regions;
}

std::vector<Rect> RegionsOf(const DrawList& list, Rect size) {
  Regions out(size);
  for (const Op& op : list.ops) out.Add(op.bounds);
  return out.Take();
}

namespace {

// Regions are drawn a square of the canvas at a time: an op is looked at only in the squares it
// touches, and inside a square the draws hidden under a later opaque one are skipped.
constexpr int kSquare = 128;

// For each square, the ops touching it, in list order.
struct SquareIndex {
  int columns = 0, rows = 0;
  std::vector<int> first;  // where each square's ops start in `ops`; one more at the end
  std::vector<int> ops;

  void Build(const DrawList& list, Rect size) {
    columns = (size.x2 + kSquare - 1) / kSquare;
    rows = (size.y2 + kSquare - 1) / kSquare;
    first.assign(static_cast<std::size_t>(columns) * rows + 1, 0);
    const auto each = [&](const Rect& bounds, auto&& visit) {
      const Rect r = Meet(bounds, size);
      if (r.Empty()) return;
      for (int row = r.y1 / kSquare; row <= (r.y2 - 1) / kSquare; ++row) {
        for (int column = r.x1 / kSquare; column <= (r.x2 - 1) / kSquare; ++column) {
          visit(row * columns + column);
        }
      }
    };
    for (const Op& op : list.ops) each(op.bounds, [&](int square) { ++first[square + 1]; });
    for (std::size_t s = 1; s < first.size(); ++s) first[s] += first[s - 1];
    ops.resize(first.back());
    std::vector<int>& next = scratch;
    next.assign(first.begin(), first.end() - 1);
    for (int i = 0; i < static_cast<int>(list.ops.size()); ++i) {
      each(list.ops[i].bounds, [&](int square) { ops[next[square]++] = i; });
    }
  }

  std::vector<int> scratch;
};

// A part of a piece, drawn from the op at `from` on: every draw before it is hidden there.
struct Part {
  Rect area;
  const int* from;
};

// At most this many parts a piece: past it, what is left is drawn from the first op.
constexpr std::size_t kMaxParts = 12;

// Splits the piece into parts, each under the last opaque op that covers it; what no opaque op
// covers starts at `begin`.
void FindParts(const DrawList& list, Rect piece, const int* begin, const int* end,
               std::vector<Part>& parts) {
  thread_local std::vector<Rect> open;  // not yet covered
  open.assign(1, piece);
  parts.clear();
  for (const int* k = end; k != begin && !open.empty(); --k) {
    const Op& op = list.ops[k[-1]];
    if (!op.opaque) continue;
    for (std::size_t i = 0; i < open.size();) {
      const Rect rest = open[i];
      const Rect covered = Meet(rest, op.bounds);
      if (covered.Empty()) {
        ++i;
        continue;
      }
      if (parts.size() + open.size() + 3 > kMaxParts) {
        k = begin + 1;  // ends the search: what is open stays open
        break;
      }
      parts.push_back({covered, k - 1});
      open[i] = open.back();
      open.pop_back();
      const Rect around[] = {{rest.x1, rest.y1, rest.x2, covered.y1},
                             {rest.x1, covered.y2, rest.x2, rest.y2},
                             {rest.x1, covered.y1, covered.x1, covered.y2},
                             {covered.x2, covered.y1, rest.x2, covered.y2}};
      for (const Rect& r : around) {
        if (!r.Empty()) open.push_back(r);
      }
    }
  }
  for (const Rect& r : open) parts.push_back({r, begin});
}

}  // namespace

void DrawRegions(Canvas& canvas, const DrawList& list, const std::vector<Rect>& regions,
                 DrawOp draw) {
  const Rect size{0, 0, canvas.width, canvas.height};
  thread_local SquareIndex index;
  thread_local std::vector<Part> parts;
  index.Build(list, size);
  const Rect clip = canvas.clip;
  for (const Rect& region : regions) {
    const Rect r = Meet(region, size);
    if (r.Empty()) continue;
    for (int row = r.y1 / kSquare; row <= (r.y2 - 1) / kSquare; ++row) {
      for (int column = r.x1 / kSquare; column <= (r.x2 - 1) / kSquare; ++column) {
        const Rect piece =
            Meet(r, {column * kSquare, row * kSquare, (column + 1) * kSquare, (row + 1) * kSquare});
        const int square = row * index.columns + column;
        const int* begin = index.ops.data() + index.first[square];
        const int* end = index.ops.data() + index.first[square + 1];
        FindParts(list, piece, begin, end, parts);
        // The draws after the last part's start are drawn in every part: once over the piece.
        const int* common = begin;
        for (const Part& part : parts) common = std::max(common, part.from);
        const auto drawOps = [&](const int* from, const int* to, Rect area) {
          canvas.clip = area;
          for (const int* k = from; k != to; ++k) {
            const Op& op = list.ops[*k];
            if (!Meet(op.bounds, area).Empty()) draw(canvas, list, op);
          }
        };
        for (const Part& part : parts) {
          if (part.from != common) drawOps(part.from, common, part.area);
        }
        drawOps(common, end, piece);
      }
    }
  }
  canvas.clip = clip;
}

}  // namespace kit
