// The quit signals on POSIX systems: noted and passed to the kit's waits, with a deadline after
// which the process ends by itself; the message box in a process group a signal can end whole.
#include "quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <atomic>
#include <cerrno>

#include "kit/blocking_loop.h"

namespace kit::posix {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
// The signal the deadline comes as.
constexpr int kDeadlineSignal = SIGALRM;
// How long the kit has to end the run itself after a quit signal: far longer than it takes when
// it is free to (a few milliseconds), well within the second a player or a session waits.
constexpr long kDeadlineNanos = 500'000'000;
// A quit signal's run ends as one whose window was closed: with the game's own status (0, or 1
// on the message that the save could not be read or written).

// What the process was started with, given back to the processes it starts.
struct sigaction startedWith[sizeof kQuitSignals / sizeof kQuitSignals[0]];
struct sigaction pipeStartedWith;
struct sigaction deadlineStartedWith;
bool handled = false;

int wakeRead = -1;
int wakeWrite = -1;
timer_t deadline{};
bool haveDeadline = false;

// Shared with the handlers, which may run on any thread.
std::atomic<bool> quitCame{false};
std::atomic<bool> deadlineSet{false};
std::atomic<int> boxGroup{0};  // the process group of the box on show, 0 when there is none
std::atomic<int> savesUnderway{0};
std::atomic<bool> endOnceSaved{false};

void SetDeadline() {
  if (haveDeadline) {
    itimerspec once{};
    once.it_value.tv_nsec = kDeadlineNanos;
    timer_settime(deadline, 0, &once, nullptr);
  } else {
    alarm(1);
  }
}

void OnQuitSignal(int) {
  const int error = errno;
  quitCame.store(true);
  if (wakeWrite >= 0) {
    const char byte = 1;
    if (write(wakeWrite, &byte, 1) < 0) {
      // Full: the descriptor is readable already.
    }
  }
  // While the box shows, the process only waits for the box's own to end, which this makes
  // sure of: no deadline is needed, and the run ends with the status of what the box said.
  const int box = boxGroup.load();
  if (box > 0) {
    kill(-box, SIGKILL);
    errno = error;
    return;
  }
  // The first signal sets the deadline; later ones do not put it off.
  if (!deadlineSet.exchange(true)) SetDeadline();
  errno = error;
}

void OnDeadline(int) {
  if (!quitCame.load()) return;  // a SIGALRM from elsewhere
  if (savesUnderway.load() > 0) {
    endOnceSaved.store(true);
    return;
  }
  _exit(StatusOfAnEndNow());
}

void QuitSet(sigset_t& set) {
  sigemptyset(&set);
  for (const int signal : kQuitSignals) sigaddset(&set, signal);
}

// In a process this one started: the handling the program was started with.
void RestoreStartingHandling() {
  for (std::size_t i = 0; i < sizeof kQuitSignals / sizeof kQuitSignals[0]; ++i) {
    sigaction(kQuitSignals[i], &startedWith[i], nullptr);
  }
  sigaction(SIGPIPE, &pipeStartedWith, nullptr);
  sigaction(kDeadlineSignal, &deadlineStartedWith, nullptr);
}

}  // namespace

void HandleQuitSignals() {
  if (handled) return;
  handled = true;
  int ends[2];
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
    wakeRead = ends[0];
    wakeWrite = ends[1];
  }
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = kDeadlineSignal;
  haveDeadline = timer_create(CLOCK_MONOTONIC, &event, &deadline) == 0;

  struct sigaction deadlineAction {};
  deadlineAction.sa_handler = OnDeadline;
  sigemptyset(&deadlineAction.sa_mask);
  sigaction(kDeadlineSignal, &deadlineAction, &deadlineStartedWith);

  struct sigaction quit {};
  quit.sa_handler = OnQuitSignal;
  QuitSet(quit.sa_mask);
  quit.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < sizeof kQuitSignals / sizeof kQuitSignals[0]; ++i) {
    sigaction(kQuitSignals[i], nullptr, &startedWith[i]);
    // Ignored by whoever started the game: left so.
    if (startedWith[i].sa_handler == SIG_IGN) continue;
    sigaction(kQuitSignals[i], &quit, nullptr);
  }

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &pipeStartedWith);

  // The kit's waits now see every quit signal here, none held back for them: unblock any the
  // process was started with blocked.
  sigset_t quitSet;
  QuitSet(quitSet);
  pthread_sigmask(SIG_UNBLOCK, &quitSet, nullptr);
}

int QuitSignalDescriptor() {
  return wakeRead;
}

bool QuitSignalCame() {
  return quitCame.load();
}

void ShowApart(void (*show)(const char* reason), const char* reason) {
  HandleQuitSignals();
#if defined(__linux__)
  // What the box's process starts comes back to this one if that process ends first, so that
  // it is reaped here, and none of it outlives the game.
  prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
#endif
  // Held until the box's group is known to the handler, so that no signal falls in between.
  sigset_t quit, before;
  QuitSet(quit);
  pthread_sigmask(SIG_BLOCK, &quit, &before);
  if (QuitSignalCame()) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return;
  }
  const pid_t box = fork();
  if (box == 0) {
    setpgid(0, 0);
    RestoreStartingHandling();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    show(reason);
    _exit(0);
  }
  if (box < 0) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    show(reason);
    return;
  }
  // Either side may get here first.
  setpgid(box, box);
  boxGroup.store(box);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  // Left unreaped for now, its process keeps the group's number from going to another.
  siginfo_t ended{};
  while (waitid(P_PID, static_cast<id_t>(box), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  // Nothing of the box stays once it has been answered or ended.
  boxGroup.store(0);
  kill(-box, SIGKILL);
  for (;;) {
    if (waitpid(-box, nullptr, 0) > 0) continue;
    if (errno != EINTR) break;
  }
}

SaveUnderway::SaveUnderway() {
  savesUnderway.fetch_add(1);
}

SaveUnderway::~SaveUnderway() {
  if (savesUnderway.fetch_sub(1) != 1 || !endOnceSaved.load()) return;
  if (!failed_) _exit(StatusOfAnEndNow());
  endOnceSaved.store(false);
  SetDeadline();
}

}  // namespace kit::posix
