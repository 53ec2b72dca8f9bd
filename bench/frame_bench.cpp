// Frame, floor, peer and start-up benchmarks in one run, ending with a table of their ratios.
//
//   frame_bench [--rounds=N] [--frames=DIR] [benchmark flags]
//
// Runs in a temporary folder beside the repository's img/, so start-up writes its save.txt
// there. Each of the N rounds (15 unless told) runs every benchmark once. The things a ratio
// compares are timed by turns inside one benchmark, iteration by iteration, so that the load
// of a shared machine falls on both alike. --frames=DIR also writes each benchmarked frame, ours
// and the peer's, as PNG files into DIR.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/canvas.h"
#include "kit/font.h"
#include "kit/headless.h"
#include "kit/kit.h"
#include "kit/system.h"
#include "main/shell.h"
#include "peer.h"
#include "puzzle/board.h"
#include "puzzle/play.h"
#include "scenes.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFontFile = "/usr/share/unifont/unifont_jp.hex";
constexpr std::uint64_t kSeed = 20261215;
constexpr int kTolerance = 8;

// One scene as ours draws it again and again, and as it stood after one drawing step, for the
// peer to draw the same moment.
struct Staged {
  Scene scene;
  GameState state;
  MosaicState mosaic;
  GameState drawnState;
  MosaicState drawnMosaic;
  GameState before;  // the moment before the scene, as play comes to it
  MosaicState beforeMosaic;
  bool title = false;    // the peer also draws it with the mosaic batched
  double agreement = 0;  // share of pixels where the peer is within kTolerance of ours
  double batchedAgreement = 0;
};

double Agreement(const kit::Canvas& ours, const SDL_Surface& peer) {
  long same = 0;
  for (int y = 0; y < ours.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(peer.pixels) +
                                                             static_cast<long>(y) * peer.pitch);
    for (int x = 0; x < ours.width; ++x) {
      const std::uint32_t a = ours.At(x, y);
      const std::uint32_t b = row[x];
      bool close = true;
      for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        close &= d <= kTolerance && -d <= kTolerance;
      }
      same += close;
    }
  }
  return static_cast<double>(same) / (static_cast<double>(ours.width) * ours.height);
}

// This thread's CPU time in µs. Reading it is a system call here, a few hundred nanoseconds,
// so its cost is measured once and taken off every interval.
class Stopwatch {
 public:
  Stopwatch() {
    overhead_ = 1e9;
    for (int i = 0; i < 1000; ++i) {
      const double start = Now();
      overhead_ = std::min(overhead_, Now() - start);
    }
  }

  template <typename Work>
  double Time(Work&& work) const {
    const double start = Now();
    work();
    benchmark::ClobberMemory();
    return std::max(0.0, Now() - start - overhead_);
  }

 private:
  static double Now() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
  }

  double overhead_;
};

const Stopwatch& TheStopwatch() {
  static const Stopwatch stopwatch;
  return stopwatch;
}

// Per-iteration averages of the intervals a benchmark timed, shown as counters (µs).
void Report(benchmark::State& bench, std::initializer_list<std::pair<const char*, double>> sums) {
  for (const auto& [name, sum] : sums) {
    bench.counters[name] = benchmark::Counter(sum, benchmark::Counter::kAvgIterations);
  }
}

// ---- The benchmarks ------------------------------------------------------------------

void Fill(benchmark::State& bench) {
  kit::Canvas canvas = kit::MakeCanvas(kScreenWidth, kScreenHeight);
  for (auto _ : bench) {
    kit::FillCanvas(canvas, 0);
    benchmark::DoNotOptimize(canvas.pixels.data());
    benchmark::ClobberMemory();
  }
}

void Copy(benchmark::State& bench) {
  const kit::Canvas canvas = kit::MakeCanvas(kScreenWidth, kScreenHeight);
  std::vector<std::uint32_t> copy(canvas.pixels.size());
  for (auto _ : bench) {
    std::memcpy(copy.data(), canvas.pixels.data(), copy.size() * sizeof(copy[0]));
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}

// One of the things a benchmark times by turns, in a run of repeats after one untimed: so it
// finds its data back in the caches as a loop over it alone would, and a ratio compares two
// figures taken milliseconds apart.
struct Turn {
  const char* name;
  std::function<void()> work;
  // When set, runs untimed before each run of the work, which is then timed run by run.
  std::function<void()> prepare;
  int repeats = 1;
  double sum = 0;  // µs per repeat, summed over the iterations
};

constexpr double kTurnMicroseconds = 10000;

void TakeTurns(benchmark::State& bench, std::vector<Turn>& turns) {
  const Stopwatch& stopwatch = TheStopwatch();
  const auto once = [&](Turn& turn) {
    if (turn.prepare) turn.prepare();
    return stopwatch.Time(turn.work);
  };
  for (Turn& turn : turns) {
    once(turn);
    turn.repeats =
        std::clamp(static_cast<int>(kTurnMicroseconds / std::max(1.0, once(turn))), 1, 1000);
  }
  for (auto _ : bench) {
    for (Turn& turn : turns) {
      once(turn);
      double sum = 0;
      if (turn.prepare) {
        for (int i = 0; i < turn.repeats; ++i) sum += once(turn);
      } else {
        sum = stopwatch.Time([&] {
          for (int i = 0; i < turn.repeats; ++i) turn.work();
        });
      }
      turn.sum += sum / turn.repeats;
    }
  }
  for (const Turn& turn : turns) {
    bench.counters[turn.name] = benchmark::Counter(turn.sum, benchmark::Counter::kAvgIterations);
  }
}

// A fill of a canvas of its own; our frame as play comes to it (after the frame before it),
// drawn whole (the kit knowing nothing of the frame before) and the same frame once more; the
// peer's frame and, on the title, the peer's with the mosaic batched. Each of ours is a whole
// pass of the loop's drawing: the clear, the drawing step and the flip.
void Frame(benchmark::State& bench, Peer* peer, Staged* staged) {
  kit::Canvas floor = kit::MakeCanvas(kScreenWidth, kScreenHeight);
  const auto rewind = [staged] { Rewind(staged->scene, staged->state, staged->mosaic); };
  const auto draw = [staged] { DrawOurs(staged->state, staged->mosaic); };
  std::vector<Turn> turns = {
      {"fill", [&] { kit::FillCanvas(floor, 0); }, {}},
      {"ours", draw,
       [&] {
         GameState before = staged->before;
         MosaicState beforeMosaic = staged->beforeMosaic;
         DrawOurs(before, beforeMosaic);
         rewind();
       }},
      {"whole", draw,
       [&] {
         kit::headless::MutableScreen();  // the kit forgets what the canvas holds
         rewind();
       }},
      {"same", draw,
       [&] {
         rewind();
         draw();
         rewind();
       }},
      {"peer", [&] { peer->Draw(staged->drawnState, staged->drawnMosaic); }, {}},
  };
  if (staged->title) {
    turns.push_back(
        {"peer_batched", [&] { peer->Draw(staged->drawnState, staged->drawnMosaic, true); }, {}});
  }
  TakeTurns(bench, turns);
}

// A whole flip as play runs it, by turns with a fill: the 60 frames of the block around the
// left tile of the middle row turning on the 3×3 board of the first stage (where process.sh
// clicks), after the board at rest. Unlike frame/play_5x5_flip, which draws one frame again and
// again, every frame narrows the tiles to a width of its own, as in play. `ours` draws the 60
// frames in a row; `cold` one frame at a time, each after kSweepBytes of other memory were
// written, as when the game sleeps between two frames and the machine's other work takes the
// caches meanwhile.
constexpr std::size_t kSweepBytes = 16 << 20;

void WholeFlip(benchmark::State& bench, GameState* started) {
  constexpr int kStageSize = 3, kStageScrambles = 5, kHitCol = 0, kHitRow = 1;
  kit::Canvas floor = kit::MakeCanvas(kScreenWidth, kScreenHeight);
  GameState rest = *started;
  MosaicState mosaic;
  rest.screen = kPlayScreen;
  rest.boardSize = kStageSize;
  rest.scrambles = kStageScrambles;
  NewPuzzle(rest, kStageSize, kStageScrambles);
  GameState flip;
  const auto startFlip = [&] {
    flip = rest;
    DrawOurs(flip, mosaic);
    flip.moves = 1;
    flip.hitCol = kHitCol;
    flip.hitRow = kHitRow;
    FlipBlock(flip, kHitCol, kHitRow);
    flip.flipping = true;
  };
  std::vector<std::uint8_t> sweep(kSweepBytes);
  std::uint8_t sweeps = 0;
  std::vector<Turn> turns = {
      {"fill", [&] { kit::FillCanvas(floor, 0); }, {}},
      {"ours",
       [&] {
         for (int frame = 0; frame < kFlipFrames; ++frame) DrawOurs(flip, mosaic);
       },
       startFlip},
      {"cold", [&] { DrawOurs(flip, mosaic); },
       [&] {
         if (!flip.flipping) startFlip();
         std::memset(sweep.data(), ++sweeps, sweep.size());
         benchmark::ClobberMemory();
       }},
  };
  TakeTurns(bench, turns);
}

// By turns: libpng decoding the image set, the game's whole start-up (kit start, save file,
// image set, mosaic) and reading the font. kit::End and freeing the font, neither of which the
// game does before it quits, stay out of the time. The kit is left started with the same image
// handles, so the frame benchmarks are unaffected by when this runs.
void StartUpGame(benchmark::State& bench) {
  const Stopwatch& stopwatch = TheStopwatch();
  GameState state;
  MosaicState mosaic;
  double decode = 0, startUp = 0, font = 0;
  std::vector<kit::Image> images(kImageCount);
  for (auto _ : bench) {
    for (kit::Image& image : images) image = kit::Image{};
    decode += stopwatch.Time([&] {
      for (int slot = 0; slot < kImageCount; ++slot) {
        if (!kit::ReadPngFile(kImageFiles[slot], images[slot])) bench.SkipWithError("no image");
      }
    });
    kit::End();
    startUp += stopwatch.Time([&] {
      if (StartUp(state, mosaic) != 0) bench.SkipWithError("start-up failed");
    });
    auto loaded = std::make_unique<kit::Font>();
    font += stopwatch.Time([&] {
      if (!kit::LoadFont(kFontFile, *loaded)) bench.SkipWithError("no font");
    });
  }
  Report(bench, {{"decode", decode}, {"startup", startUp}, {"font", font}});
}

// ---- The report ----------------------------------------------------------------------

// Keeps the figures of each run in the order the runs come, one run per benchmark and round:
// "name" for its CPU time per iteration, "name.counter" for each counter (all in µs). Prints
// the machine once and then nothing; the tables at the end say the rest.
class Collector : public benchmark::ConsoleReporter {
 public:
  bool ReportContext(const Context& context) override {
    if (contextShown_) return true;
    contextShown_ = true;
    return ConsoleReporter::ReportContext(context);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        std::fprintf(stderr, "%s: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
        continue;
      }
      if (run.run_type != Run::RT_Iteration) continue;
      const std::string& name = run.run_name.function_name;
      figures_[name].push_back(run.GetAdjustedCPUTime());
      for (const auto& [counter, value] : run.counters) {
        figures_[name + "." + counter].push_back(value);
      }
    }
  }

  const std::vector<double>& Figures(const std::string& name) const {
    static const std::vector<double> none;
    const auto found = figures_.find(name);
    return found == figures_.end() ? none : found->second;
  }

 private:
  bool contextShown_ = false;
  std::map<std::string, std::vector<double>> figures_;
};

struct Spread {
  double min = 0, median = 0, max = 0;
  bool valid = false;
};

Spread SpreadOf(std::vector<double> values) {
  Spread spread;
  if (values.empty()) return spread;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  spread.min = values.front();
  spread.max = values.back();
  spread.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  spread.valid = true;
  return spread;
}

// Round by round, one figure over the other.
std::vector<double> Paired(const std::vector<double>& top, const std::vector<double>& bottom) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < std::min(top.size(), bottom.size()); ++i) {
    if (top[i] > 0 && bottom[i] > 0) ratios.push_back(top[i] / bottom[i]);
  }
  return ratios;
}

std::vector<double> Summed(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> sums;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) sums.push_back(a[i] + b[i]);
  return sums;
}

void PrintSpread(const std::string& label, const std::vector<double>& values) {
  const Spread s = SpreadOf(values);
  if (s.valid) std::printf("  %-40s %8.1f %8.1f %8.1f\n", label.c_str(), s.min, s.median, s.max);
}

void PrintRatio(const std::string& label, const std::vector<double>& ratios, const char* goal,
                double bound, bool atMost) {
  const Spread s = SpreadOf(ratios);
  if (!s.valid) return;
  const char* verdict = "";
  if (bound > 0) verdict = (atMost ? s.median <= bound : s.median >= bound) ? "met" : "MISSED";
  std::printf("  %-52s %8.2f %8.2f %8.2f   %-7s %s\n", label.c_str(), s.min, s.median, s.max, goal,
              verdict);
}

// What each scene's frame, as play comes to it, is held to.
struct FrameGoal {
  const char* moment;
  const char* text;
  double bound;
};

FrameGoal GoalOf(Scene scene) {
  switch (scene) {
    case Scene::kTitle:
      return {"bars moving", "<= 1.5", 1.5};
    case Scene::kTitleQuestion:
      return {"question opens, heaviest", "<= 8", 8};
    case Scene::kPlay5Flip:
      return {"mid-flip", "<= 1.5", 1.5};
    default:
      return {"after a screen change", "<= 4", 4};
  }
}

void PrintTables(const Collector& collector, const std::vector<Staged>& staged) {
  const auto figures = [&](const std::string& name) { return collector.Figures(name); };
  std::printf("\nCPU time, µs over %zu rounds                       min   median      max\n",
              figures("floor/fill").size());
  PrintSpread("fill (floor/fill)", figures("floor/fill"));
  PrintSpread("copy (floor/copy)", figures("floor/copy"));
  for (const Staged& s : staged) {
    const std::string frame = std::string("frame/") + SceneName(s.scene);
    PrintSpread(std::string(SceneName(s.scene)) + ": ours", figures(frame + ".ours"));
    PrintSpread(std::string(SceneName(s.scene)) + ": ours, drawn whole", figures(frame + ".whole"));
    PrintSpread(std::string(SceneName(s.scene)) + ": ours, the same again",
                figures(frame + ".same"));
    PrintSpread(std::string(SceneName(s.scene)) + ": peer", figures(frame + ".peer"));
    if (s.title) {
      PrintSpread(std::string(SceneName(s.scene)) + ": peer, batched",
                  figures(frame + ".peer_batched"));
    }
    PrintSpread(std::string(SceneName(s.scene)) + ": the fill timed by turns",
                figures(frame + ".fill"));
  }
  PrintSpread("a whole flip (60 frames), 3x3", figures("flip/3x3.ours"));
  PrintSpread("a frame of a flip, 3x3, caches swept", figures("flip/3x3.cold"));
  PrintSpread("a whole flip: the fill timed by turns", figures("flip/3x3.fill"));
  PrintSpread("start-up", figures("startup.startup"));
  PrintSpread("start-up: decoding the image set", figures("startup.decode"));
  PrintSpread("start-up: the font", figures("startup.font"));

  std::printf("\nRatios, round by round                           min   median      max   goal\n");
  PrintRatio("copy / fill", Paired(figures("floor/copy"), figures("floor/fill")), "", 0, true);
  std::printf("  As play comes to each frame:\n");
  for (const Staged& s : staged) {
    const std::string frame = std::string("frame/") + SceneName(s.scene);
    const FrameGoal goal = GoalOf(s.scene);
    PrintRatio(std::string(SceneName(s.scene)) + " (" + goal.moment + ") / fill",
               Paired(figures(frame + ".ours"), figures(frame + ".fill")), goal.text, goal.bound,
               true);
  }
  {
    std::vector<double> perFrame;
    for (double ratio : Paired(figures("flip/3x3.ours"), figures("flip/3x3.fill"))) {
      perFrame.push_back(ratio / kFlipFrames);
    }
    PrintRatio("a whole flip, 3x3, a frame of it / fill", perFrame, "", 0, true);
    PrintRatio("a frame of a flip, caches swept / fill",
               Paired(figures("flip/3x3.cold"), figures("flip/3x3.fill")), "", 0, true);
  }
  std::printf("  The same frame again:\n");
  for (const Staged& s : staged) {
    const std::string frame = std::string("frame/") + SceneName(s.scene);
    PrintRatio(std::string(SceneName(s.scene)) + ", the same again / fill",
               Paired(figures(frame + ".same"), figures(frame + ".fill")), "<= 0.05", 0.05, true);
  }
  std::printf("  Drawn whole, and against the peer drawing it whole:\n");
  for (const Staged& s : staged) {
    const std::string frame = std::string("frame/") + SceneName(s.scene);
    PrintRatio(std::string(SceneName(s.scene)) + ", drawn whole / fill",
               Paired(figures(frame + ".whole"), figures(frame + ".fill")), "<= 8", 8, true);
  }
  for (const Staged& s : staged) {
    const std::string frame = std::string("frame/") + SceneName(s.scene);
    PrintRatio(std::string("peer / ours whole, ") + SceneName(s.scene),
               Paired(figures(frame + ".peer"), figures(frame + ".whole")), ">= 3", 3, false);
    if (s.title) {
      PrintRatio(std::string("peer batched / ours whole, ") + SceneName(s.scene),
                 Paired(figures(frame + ".peer_batched"), figures(frame + ".whole")), ">= 3", 3,
                 false);
    }
  }
  PrintRatio("start-up / decoding the image set",
             Paired(figures("startup.startup"), figures("startup.decode")), "<= 2", 2, true);
  PrintRatio("(start-up + font) / decoding",
             Paired(Summed(figures("startup.startup"), figures("startup.font")),
                    figures("startup.decode")),
             "", 0, true);

  std::printf(
      "\nPeer pixels within %d of ours in every channel (its sampling and rounding "
      "differ):\n",
      kTolerance);
  for (const Staged& s : staged) {
    std::printf("  %-40s %7.2f %%\n", SceneName(s.scene), 100 * s.agreement);
    if (s.title) {
      const std::string label = std::string(SceneName(s.scene)) + ", batched";
      std::printf("  %-40s %7.2f %%\n", label.c_str(), 100 * s.batchedAgreement);
    }
  }
}

// ---- Set-up ----------------------------------------------------------------------------

fs::path MakeFolder() {
  char pattern[] = "/tmp/quillmoss-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return {};
  const fs::path folder = pattern;
  std::error_code error;
  fs::create_directory_symlink(fs::path(QUILLMOSS_SOURCE_DIR) / "img", folder / "img", error);
  if (error) return {};
  fs::current_path(folder, error);
  if (error) return {};
  return folder;
}

struct Options {
  int rounds = 15;
  fs::path framesFolder;
};

// Flags the run starts with; any given on the command line come later and win. --rounds and
// --frames are taken out here, before the benchmark library sees the rest.
std::vector<char*> WithDefaults(int argc, char** argv, Options& options) {
  static char minTime[] = "--benchmark_min_time=0.05";
  std::vector<char*> args = {argv[0], minTime};
  constexpr std::string_view kRounds = "--rounds=";
  constexpr std::string_view kFrames = "--frames=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with(kRounds)) {
      options.rounds = std::max(1, std::atoi(argv[i] + kRounds.size()));
    } else if (arg.starts_with(kFrames)) {
      options.framesFolder = fs::absolute(argv[i] + kFrames.size());
    } else {
      args.push_back(argv[i]);
    }
  }
  args.push_back(nullptr);
  return args;
}

bool WriteFrames(const fs::path& folder, Scene scene, const SDL_Surface& peer) {
  std::error_code error;
  fs::create_directories(folder, error);
  const std::string name = SceneName(scene);
  kit::Canvas canvas = kit::MakeCanvas(peer.w, peer.h);
  for (int y = 0; y < peer.h; ++y) {
    const auto* row = static_cast<const std::uint32_t*>(peer.pixels) + y * (peer.pitch / 4);
    std::copy(row, row + peer.w, &canvas.pixels[static_cast<std::size_t>(y) * canvas.pitch]);
  }
  return kit::headless::SaveScreenshot((folder / (name + ".png")).c_str()) &&
         kit::WriteCanvasPng((folder / (name + "-peer.png")).c_str(), canvas);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::vector<char*> args = WithDefaults(argc, argv, options);
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

  const fs::path folder = MakeFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "frame_bench: cannot make a working folder beside %s/img\n",
                 QUILLMOSS_SOURCE_DIR);
    return 1;
  }
  kit::headless::SeedRandom(kSeed);
  kit::headless::UseFontFile(kFontFile);
  GameState started;
  MosaicState startedMosaic;
  if (StartUp(started, startedMosaic) != 0) {
    std::fprintf(stderr, "frame_bench: start-up failed\n");
    return 1;
  }
  Peer peer;
  if (!peer.Open(kFontFile)) return 1;

  std::vector<Staged> staged;
  staged.reserve(std::size(kScenes));
  for (Scene scene : kScenes) {
    Staged& s = staged.emplace_back();
    s.scene = scene;
    s.state = started;
    s.mosaic = startedMosaic;
    Arrange(scene, s.state, s.mosaic);
    s.before = started;
    s.beforeMosaic = startedMosaic;
    ArrangeBefore(scene, s.before, s.beforeMosaic);
    s.drawnState = s.state;
    s.drawnMosaic = s.mosaic;
    DrawOurs(s.drawnState, s.drawnMosaic);
    s.title = s.drawnState.screen == kTitleScreen;
    peer.Draw(s.drawnState, s.drawnMosaic);
    s.agreement = Agreement(kit::headless::Screen(), peer.Surface());
    if (!options.framesFolder.empty() &&
        !WriteFrames(options.framesFolder, scene, peer.Surface())) {
      std::fprintf(stderr, "frame_bench: cannot write the frames into %s\n",
                   options.framesFolder.c_str());
      return 1;
    }
    if (s.title) {
      peer.Draw(s.drawnState, s.drawnMosaic, true);
      s.batchedAgreement = Agreement(kit::headless::Screen(), peer.Surface());
    }
  }

  const auto unit = benchmark::kMicrosecond;
  benchmark::RegisterBenchmark("floor/fill", Fill)->Unit(unit);
  benchmark::RegisterBenchmark("floor/copy", Copy)->Unit(unit);
  for (Staged& s : staged) {
    const std::string name = std::string("frame/") + SceneName(s.scene);
    benchmark::RegisterBenchmark(name.c_str(), Frame, &peer, &s)->Unit(unit);
  }
  benchmark::RegisterBenchmark("flip/3x3", WholeFlip, &started)->Unit(unit);
  benchmark::RegisterBenchmark("startup", StartUpGame)->Unit(unit);

  // Every benchmark once per round, round after round.
  Collector collector;
  for (int round = 1; round <= options.rounds; ++round) {
    std::fprintf(stderr, "\rround %d of %d", round, options.rounds);
    benchmark::RunSpecifiedBenchmarks(&collector);
  }
  std::fprintf(stderr, "\n");
  PrintTables(collector, staged);
  benchmark::Shutdown();

  kit::End();
  std::error_code error;
  fs::current_path(QUILLMOSS_SOURCE_DIR, error);
  fs::remove_all(folder, error);
  return 0;
}
