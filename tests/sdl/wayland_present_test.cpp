// Frames shown on Wayland through the kit's own buffers, against a compositor of the test's own:
// a frame waiting for the compositor to hand a buffer back goes out once it does, and the wait
// ends, without spinning, when the connection is lost instead.
#include "kit/sdl/wayland_present.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wayland-client.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "fake_compositor.h"
#include "kit/canvas.h"

namespace {

// A wait that asks this much of the display is spinning: a wait asks a few things before each
// read, and the frames here bring a handful of messages.
constexpr long kSpinning = 1000;
long asked = 0;
bool counting = false;
struct Spinning {};

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void Ask() {
  if (counting && ++asked > kSpinning) throw Spinning{};
}

}  // namespace

// What the kit asks of the display while the test watches, counted, so that a wait that would
// spin for ever (or for seconds) is stopped and told.
extern "C" int wl_display_prepare_read_queue(wl_display* display, wl_event_queue* queue) {
  static const auto real =
      Real<int (*)(wl_display*, wl_event_queue*)>("wl_display_prepare_read_queue");
  Ask();
  return real(display, queue);
}
extern "C" int wl_display_dispatch_queue_pending(wl_display* display, wl_event_queue* queue) {
  static const auto real =
      Real<int (*)(wl_display*, wl_event_queue*)>("wl_display_dispatch_queue_pending");
  Ask();
  return real(display, queue);
}
extern "C" int wl_display_get_error(wl_display* display) {
  static const auto real = Real<int (*)(wl_display*)>("wl_display_get_error");
  Ask();
  return real(display);
}

namespace {

using fakewl::Answer;

struct Client {
  wl_display* display = nullptr;
  wl_compositor* compositor = nullptr;
  wl_surface* surface = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    static_cast<Client*>(data)->compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// Settles the frames shown, counting what it asks of the display; false when the wait spun.
bool Settle() {
  counting = true;
  asked = 0;
  bool ended = true;
  try {
    kit::wayland::Settle();
  } catch (const Spinning&) {
    ended = false;
  }
  counting = false;
  return ended;
}

struct AnswerCase {
  const char* name;
  Answer answer;
  bool lost;  // the connection is lost, so the waiting frame never goes
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
  *out << c.name;
}

class WaylandPresentTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(WaylandPresentTest, AFrameWaitingForABufferGoesWhenOneComesBackAndTheWaitEndsIfNoneCan) {
  const AnswerCase& c = GetParam();
  fakewl::Compositor server(c.answer);
  Client client;
  client.display = wl_display_connect_to_fd(server.ClientEnd());
  ASSERT_NE(client.display, nullptr);
  wl_registry* registry = wl_display_get_registry(client.display);
  wl_registry_add_listener(registry, &kRegistryListener, &client);
  ASSERT_GE(wl_display_roundtrip(client.display), 0);
  ASSERT_NE(client.compositor, nullptr);
  client.surface = wl_compositor_create_surface(client.compositor);
  ASSERT_TRUE(kit::wayland::Begin(client.display, client.surface));

  // The first frame takes the one buffer, which the compositor holds; the second waits for it.
  constexpr int kWidth = 8;
  constexpr int kHeight = 6;
  kit::Canvas canvas = kit::MakeCanvas(kWidth, kHeight);
  const SDL_Rect all{0, 0, kWidth, kHeight};
  kit::wayland::Show(canvas, &all, 1, kWidth, kHeight, 1, kWidth);
  kit::wayland::Show(canvas, &all, 1, kWidth, kHeight, 1, kWidth);
  server.WaitUntilAnswered();
  EXPECT_TRUE(Settle()) << "the wait spun: " << asked << " calls to the display";
  EXPECT_EQ(wl_display_get_error(client.display) != 0, c.lost);
  if (c.lost) {
    // A frame made after the display is gone waits for nothing either.
    kit::wayland::Show(canvas, &all, 1, kWidth, kHeight, 1, kWidth);
    EXPECT_TRUE(Settle()) << "a later wait spun: " << asked << " calls to the display";
  } else {
    ASSERT_GE(wl_display_roundtrip(client.display), 0);
    EXPECT_EQ(server.Commits(), 2) << "the waiting frame did not go with the buffer handed back";
  }

  kit::wayland::End();
  wl_surface_destroy(client.surface);
  wl_compositor_destroy(client.compositor);
  wl_registry_destroy(registry);
  wl_display_disconnect(client.display);
}

INSTANTIATE_TEST_SUITE_P(Answers, WaylandPresentTest,
                         testing::Values(AnswerCase{"BufferHandedBack", Answer::kRelease, false},
                                         // The buffer's release waits in the kit's queue behind the
                                         // error, never to be dispatched.
                                         AnswerCase{"BufferHandedBackWithAFatalError",
                                                    Answer::kReleaseThenFatalError, true},
                                         AnswerCase{"FatalError", Answer::kFatalError, true},
                                         AnswerCase{"ConnectionClosed", Answer::kHangUp, true}),
                         [](const testing::TestParamInfo<AnswerCase>& info) {
                           return info.param.name;
                         });

struct LayerCase {
  const char* name;
  bool subsurfaces;  // the compositor offers them
  // The damage of every commit of the window's own surface, and of the kit's over it.
  fakewl::Damages window;
  fakewl::Damages layer;
};

void PrintTo(const LayerCase& c, std::ostream* out) {
  *out << c.name;
}

class WaylandLayerTest : public testing::TestWithParam<LayerCase> {};

// SDL marks the whole of the window's own surface damaged each time a frame is shown on it, so
// the frames go into a surface of the kit's own over it where the compositor has subsurfaces: the
// window's surface is committed once, with a blank buffer, and each frame damages only what
// changed in it.
TEST_P(WaylandLayerTest, EachFrameDamagesWhatChangedAndTheWindowsSurfaceIsCommittedOnce) {
  const LayerCase& c = GetParam();
  fakewl::Compositor server(Answer::kRelease, c.subsurfaces);
  Client client;
  client.display = wl_display_connect_to_fd(server.ClientEnd());
  ASSERT_NE(client.display, nullptr);
  wl_registry* registry = wl_display_get_registry(client.display);
  wl_registry_add_listener(registry, &kRegistryListener, &client);
  ASSERT_GE(wl_display_roundtrip(client.display), 0);
  ASSERT_NE(client.compositor, nullptr);
  client.surface = wl_compositor_create_surface(client.compositor);
  ASSERT_TRUE(kit::wayland::Begin(client.display, client.surface));

  // The whole first frame (8×6), and once the compositor has handed its buffer back, a frame
  // where a 3×2 region changed.
  constexpr int kWidth = 8;
  constexpr int kHeight = 6;
  kit::Canvas canvas = kit::MakeCanvas(kWidth, kHeight);
  const SDL_Rect all{0, 0, kWidth, kHeight};
  kit::wayland::Show(canvas, &all, 1, kWidth, kHeight, 1, kWidth);
  server.WaitUntilAnswered();
  ASSERT_GE(wl_display_roundtrip(client.display), 0);
  const SDL_Rect changed{2, 1, 3, 2};
  kit::wayland::Show(canvas, &changed, 1, kWidth, kHeight, 1, kWidth);
  ASSERT_GE(wl_display_roundtrip(client.display), 0);

  const std::vector<fakewl::Damages> surfaces = server.CommitsBySurface();
  ASSERT_EQ(surfaces.size(), c.layer.empty() ? 1U : 2U) << "surfaces made";
  // The window's own surface first: the test made it before the kit made its own.
  EXPECT_EQ(surfaces[0], c.window) << "the window's own surface";
  if (!c.layer.empty()) {
    EXPECT_EQ(surfaces[1], c.layer) << "the kit's surface";
  }

  kit::wayland::End();
  wl_surface_destroy(client.surface);
  wl_compositor_destroy(client.compositor);
  wl_registry_destroy(registry);
  wl_display_disconnect(client.display);
}

// wl_surface.damage (the window's blank, in its own units) asks for all of it: INT_MAX × INT_MAX.
constexpr long kEverything = static_cast<long>(INT_MAX) * INT_MAX;

INSTANTIATE_TEST_SUITE_P(
    Compositors, WaylandLayerTest,
    testing::Values(LayerCase{"WithSubsurfaces", true, {kEverything}, {8 * 6, 3 * 2}},
                    LayerCase{"WithoutSubsurfaces", false, {8 * 6, 3 * 2}, {}}),
    [](const testing::TestParamInfo<LayerCase>& info) { return info.param.name; });

}  // namespace
