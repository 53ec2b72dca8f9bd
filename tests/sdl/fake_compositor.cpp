// The test's own Wayland compositor: shared memory from libwayland itself, and surfaces that keep
// what they are given.
#include "fake_compositor.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wayland-server.h>

#include <cstdint>
#include <stdexcept>

namespace fakewl {
namespace {

// Works just for resources that were given the Compositor as user data, which are surfaces and the
// compositor global. Regions, subsurfaces and the subcompositor carry nullptr, so their handlers
// must not call it.
Compositor& Of(wl_resource* resource) {
  return *static_cast<Compositor*>(wl_resource_get_user_data(resource));
}

void Destroy(wl_client*, wl_resource* resource) {
  wl_resource_destroy(resource);
}
// The buffer is noted at once, not at the commit, and one field serves all surfaces: the last
// attach before the first commit decides which buffer is released.
void Attach(wl_client*, wl_resource* surface, wl_resource* buffer, std::int32_t, std::int32_t) {
  Of(surface).Attached(buffer);
}
void Damage(wl_client*, wl_resource* surface, std::int32_t, std::int32_t, std::int32_t width,
            std::int32_t height) {
  // Widened before multiplying, since a client may damage INT_MAX × INT_MAX, which overflows a
  // 32-bit int.
  Of(surface).Damaged(surface, static_cast<long>(width) * height);
}
void Frame(wl_client* client, wl_resource*, std::uint32_t callback) {
  // Kept until the client goes, and never told the frame was shown.
  wl_resource_create(client, &wl_callback_interface, 1, callback);
}
void SetRegion(wl_client*, wl_resource*, wl_resource*) {}
void Commit(wl_client*, wl_resource* surface) {
  Of(surface).Committed(surface);
}
void SetNumber(wl_client*, wl_resource*, std::int32_t) {}
void Offset(wl_client*, wl_resource*, std::int32_t, std::int32_t) {}

// Both damage requests share one handler, so their areas are added up without converting between
// surface units and buffer pixels.
const struct wl_surface_interface kSurface = {
    .destroy = Destroy,
    .attach = Attach,
    .damage = Damage,
    .frame = Frame,
    .set_opaque_region = SetRegion,
    .set_input_region = SetRegion,
    .commit = Commit,
    .set_buffer_transform = SetNumber,
    .set_buffer_scale = SetNumber,
    .damage_buffer = Damage,
    .offset = Offset,
};

void CreateSurface(wl_client* client, wl_resource* compositor, std::uint32_t id) {
  // The surface takes the version the client bound the compositor with, and that decides whether
  // libwayland lets damage_buffer through.
  wl_resource* surface =
      wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(compositor), id);
  wl_resource_set_implementation(surface, &kSurface, &Of(compositor), nullptr);
  Of(compositor).Made(surface);
}
void CreateRegion(wl_client*, wl_resource* compositor, std::uint32_t) {
  // A protocol error is fatal to the client, so asking for a region here ends the connection.
  wl_resource_post_error(compositor, 0, "this compositor has no regions");
}
const struct wl_compositor_interface kCompositor = {
    .create_surface = CreateSurface,
    .create_region = CreateRegion,
};

// Regions, where the compositor offers subsurfaces: kept by no one.
void ChangeRegion(wl_client*, wl_resource*, std::int32_t, std::int32_t, std::int32_t,
                  std::int32_t) {}
const struct wl_region_interface kRegion = {
    .destroy = Destroy,
    .add = ChangeRegion,
    .subtract = ChangeRegion,
};
void CreateKeptRegion(wl_client* client, wl_resource*, std::uint32_t id) {
  wl_resource* region = wl_resource_create(client, &wl_region_interface, 1, id);
  wl_resource_set_implementation(region, &kRegion, nullptr, nullptr);
}
const struct wl_compositor_interface kCompositorWithRegions = {
    .create_surface = CreateSurface,
    .create_region = CreateKeptRegion,
};

void BindCompositor(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
  wl_resource* compositor =
      wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
  // The data given to wl_global_create, the Compositor itself, becomes the user data that Of reads
  // back.
  wl_resource_set_implementation(compositor, &kCompositor, data, nullptr);
}
void BindCompositorWithRegions(wl_client* client, void* data, std::uint32_t version,
                               std::uint32_t id) {
  wl_resource* compositor =
      wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
  wl_resource_set_implementation(compositor, &kCompositorWithRegions, data, nullptr);
}

// Subsurfaces that go where they are put, and nothing else.
void Place(wl_client*, wl_resource*, wl_resource*) {}
void Move(wl_client*, wl_resource*, std::int32_t, std::int32_t) {}
void SetMode(wl_client*, wl_resource*) {}
const struct wl_subsurface_interface kSubsurface = {
    .destroy = Destroy,
    .set_position = Move,
    .place_above = Place,
    .place_below = Place,
    .set_sync = SetMode,
    .set_desync = SetMode,
};
// The surface and its parent are ignored, so a child's commit is noted as soon as it arrives, even
// in sync mode, and never waits for the parent's.
void GetSubsurface(wl_client* client, wl_resource*, std::uint32_t id, wl_resource*, wl_resource*) {
  wl_resource* subsurface = wl_resource_create(client, &wl_subsurface_interface, 1, id);
  wl_resource_set_implementation(subsurface, &kSubsurface, nullptr, nullptr);
}
const struct wl_subcompositor_interface kSubcompositor = {
    .destroy = Destroy,
    .get_subsurface = GetSubsurface,
};
void BindSubcompositor(wl_client* client, void*, std::uint32_t, std::uint32_t id) {
  wl_resource* subcompositor = wl_resource_create(client, &wl_subcompositor_interface, 1, id);
  wl_resource_set_implementation(subcompositor, &kSubcompositor, nullptr, nullptr);
}

// Called from the event loop's dispatch, on the same thread that reads the flag in Run, so the
// flag needs no lock.
int OnStop(int, std::uint32_t, void* data) {
  *static_cast<bool*>(data) = true;
  return 0;
}

// wl_surface.damage_buffer, which the kit uses where it can, came with version 4.
constexpr int kCompositorVersion = 4;

}  // namespace

// libwayland links the listener into its list by address, so this lives on the heap and must stay
// put while the client lives.
struct Compositor::Gone {
  wl_listener listener;  // first, so that the listener is the whole
  wl_client** client;
};

Compositor::Compositor(Answer answer, bool subsurfaces) : answer_(answer) {
  int ends[2];
  server_ = wl_display_create();
  // The socket pair comes last in the chain, so no descriptors are open if an earlier step fails.
  if (server_ == nullptr || wl_display_init_shm(server_) != 0 ||
      wl_global_create(server_, &wl_compositor_interface, kCompositorVersion, this,
                       subsurfaces ? BindCompositorWithRegions : BindCompositor) == nullptr ||
      (subsurfaces && wl_global_create(server_, &wl_subcompositor_interface, 1, this,
                                       BindSubcompositor) == nullptr) ||
      socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    throw std::runtime_error("cannot make the compositor");
  }
  clientEnd_ = ends[1];
  client_ = wl_client_create(server_, ends[0]);
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  if (client_ == nullptr || stopFd_ < 0) throw std::runtime_error("cannot make the client");
  // libwayland ends a client that was sent a fatal error by itself: it is forgotten then.
  gone_ = std::make_unique<Gone>();
  gone_->client = &client_;
  gone_->listener.notify = [](wl_listener* listener, void*) {
    *reinterpret_cast<Gone*>(listener)->client = nullptr;
  };
  wl_client_add_destroy_listener(client_, &gone_->listener);
  stopSource_ = wl_event_loop_add_fd(wl_display_get_event_loop(server_), stopFd_, WL_EVENT_READABLE,
                                     OnStop, &stopping_);
  // Started last, because Run uses the display, the client and the stop source straight away.
  thread_ = std::thread([this] { Run(); });
}

Compositor::~Compositor() {
  const std::uint64_t one = 1;
  // An eventfd takes exactly eight bytes. Without this wake-up Run could block for good and the
  // join below would never return, hence the terminate.
  if (write(stopFd_, &one, sizeof one) != sizeof one) std::terminate();
  thread_.join();
  // Removed before the display goes, as the event loop that holds the source goes with it.
  wl_event_source_remove(stopSource_);
  wl_display_destroy(server_);
  close(stopFd_);
}

void Compositor::Run() {
  wl_event_loop* loop = wl_display_get_event_loop(server_);
  while (!stopping_) {
    // Done here and not in Committed, which runs inside a request of this very client. The destroy
    // listener clears client_, so a later round doesn't destroy it twice.
    if (hangUp_ && client_ != nullptr) wl_client_destroy(client_);
    // Must come before answered_ is set: events are only queued until this flush, and a waiting
    // test expects them to be on the socket.
    wl_display_flush_clients(server_);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (answerDue_ && !answered_) {
        answered_ = true;
        changed_.notify_all();
      }
    }
    // Blocks without a timeout, with the mutex already released so that the test's thread can read
    // the counts meanwhile.
    wl_event_loop_dispatch(loop, -1);
  }
}

void Compositor::WaitUntilAnswered() {
  std::unique_lock<std::mutex> lock(mutex_);
  // answered_ is never reset, so a call after the answer returns at once; if nothing is ever
  // committed, it waits for ever.
  changed_.wait(lock, [this] { return answered_; });
}

int Compositor::Commits() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return commits_;
}

std::vector<Damages> Compositor::CommitsBySurface() {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Damages> all;
  // A surface never committed gets an empty list, keeping one entry per surface. The pointers
  // serve only as keys here.
  for (wl_resource* surface : surfaces_) all.push_back(committed_[surface]);
  return all;
}

void Compositor::Made(wl_resource* surface) {
  const std::lock_guard<std::mutex> lock(mutex_);
  surfaces_.push_back(surface);
}

void Compositor::Damaged(wl_resource* surface, long area) {
  const std::lock_guard<std::mutex> lock(mutex_);
  damaged_[surface] += area;
}

void Compositor::Committed(wl_resource* surface) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Damage of 8×6 and then a commit notes 48 and starts again from 0, so a following 3×2 notes
    // 6. A commit without damage notes 0.
    committed_[surface].push_back(damaged_[surface]);
    damaged_[surface] = 0;
    // The count covers all surfaces together, so only the very first commit is answered.
    if (++commits_ != 1) return;
  }
  const bool release = answer_ == Answer::kRelease || answer_ == Answer::kReleaseThenFatalError;
  // Queued ahead of any error below, so the client receives the release first.
  if (release && attached_ != nullptr) wl_buffer_send_release(attached_);
  if (answer_ == Answer::kReleaseThenFatalError || answer_ == Answer::kFatalError) {
    wl_resource_post_error(surface, 0, "the test ends this client");
  }
  if (answer_ == Answer::kHangUp) hangUp_ = true;
  const std::lock_guard<std::mutex> lock(mutex_);
  // Only marks the answer as queued; Run hangs up or flushes on its next round and then wakes the
  // waiting test.
  answerDue_ = true;
}

}  // namespace fakewl
