// A Wayland compositor of the test's own, in a thread of its own, with one client: the other end
// of a socket pair. It offers shared memory and surfaces (and, when asked, subsurfaces and
// regions), holds every buffer it is given, never says a frame was shown, and answers the first
// frame a surface commits as the test tells it. It notes each surface's commits and the area each
// commit damaged.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct wl_display;
struct wl_client;
struct wl_resource;
struct wl_event_source;

namespace fakewl {

enum class Answer {
  kRelease,                // hands the buffer back
  kReleaseThenFatalError,  // hands it back and, in the same message, ends the client with an error
  kFatalError,             // ends the client with an error
  kHangUp,                 // closes the connection without a word
};

// A surface's commits, each as the area (in its buffer's pixels, or its own units for
// wl_surface.damage) that the commit damaged, overlaps counted twice.
using Damages = std::vector<long>;

class Compositor {
 public:
  explicit Compositor(Answer answer, bool subsurfaces = false);
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  // The client's end of the connection, for wl_display_connect_to_fd (which takes it over).
  int ClientEnd() const { return clientEnd_; }
  // Returns once the answer to the first frame has been sent to the client.
  void WaitUntilAnswered();
  // The frames committed so far.
  int Commits();
  // The commits of every surface the client made, in the order it made them.
  std::vector<Damages> CommitsBySurface();

  // For the compositor's own handlers, on its thread.
  void Committed(wl_resource* surface);
  void Attached(wl_resource* buffer) { attached_ = buffer; }
  void Made(wl_resource* surface);
  void Damaged(wl_resource* surface, long area);

 private:
  void Run();
  struct Gone;

  Answer answer_;
  wl_display* server_ = nullptr;
  wl_client* client_ = nullptr;
  wl_event_source* stopSource_ = nullptr;
  std::unique_ptr<Gone> gone_;  // forgets the client once libwayland has ended it
  int clientEnd_ = -1;
  int stopFd_ = -1;
  bool stopping_ = false;  // on the compositor's thread
  bool hangUp_ = false;    // on the compositor's thread
  wl_resource* attached_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  int commits_ = 0;
  std::vector<wl_resource*> surfaces_;    // in the order made
  std::map<wl_resource*, long> damaged_;  // since each surface's last commit
  std::map<wl_resource*, Damages> committed_;
  bool answerDue_ = false;  // answered, but perhaps not yet sent
  bool answered_ = false;
  std::thread thread_;
};

}  // namespace fakewl
