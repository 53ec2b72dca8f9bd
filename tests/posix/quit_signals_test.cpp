// The quit signals on POSIX systems, each case in a process of its own (a death test): what a
// quit signal does at once, when it ends the process, what it leaves alone, and that a save
// under way is finished first.
#include "kit/posix/quit_signals.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kit/headless.h"
#include "kit/kit.h"
#include "kit/seams.h"
#include "temp_folder.h"

namespace {

// Set by a case: the next fsync waits until the quit signal's deadline has passed (a signal's
// handler ran while it waited), says so on stderr, and only then flushes.
std::atomic<bool> deadlinePassesInFlush{false};

}  // namespace

// The kit's save flushes its new file with fsync: this one lets a case hold the save there.
extern "C" int fsync(int fd) {
  if (deadlinePassesInFlush.exchange(false)) {
    pause();
    std::fputs("the deadline passed in the flush\n", stderr);
  }
  static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}

namespace {

using kit::posix::HandleQuitSignals;
using kit::posix::QuitSignalCame;

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
// What a case's process ends with when nothing ended it before.
constexpr int kNotEnded = 3;
// Far longer than the deadline of a quit signal (half a second) ever takes.
constexpr int kGenerousTenthsOfASecond = 300;

bool Readable(int fd) {
  pollfd look{fd, POLLIN, 0};
  return poll(&look, 1, 0) == 1 && (look.revents & POLLIN) != 0;
}

class QuitSignalDeathTest : public testing::TestWithParam<int> {};

// The signal is taken, not acted on by its default action: the process goes on, told through the
// flag and the descriptor, until the deadline ends it with status 0 (no core, no 128 + signal).
void QuitThenKeepBusy(int signal) {
  HandleQuitSignals();
  if (QuitSignalCame() || Readable(kit::posix::QuitSignalDescriptor())) std::_Exit(kNotEnded + 1);
  raise(signal);
  if (!QuitSignalCame() || !Readable(kit::posix::QuitSignalDescriptor())) std::_Exit(kNotEnded + 2);
  std::fputs("the signal was taken\n", stderr);
  // As a call of SDL or Xlib waiting for a display that does not answer.
  for (int i = 0; i < kGenerousTenthsOfASecond; ++i) usleep(100000);
  std::_Exit(kNotEnded);
}

TEST_P(QuitSignalDeathTest, IsTakenAndEndsTheProcessWithZeroAtItsDeadline) {
  EXPECT_EXIT(QuitThenKeepBusy(GetParam()), testing::ExitedWithCode(0), "the signal was taken");
}

// A signal whoever started the process ignored (a background job of a script, nohup) is left
// ignored: nothing comes of it.
void IgnoreThenQuit(int signal) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(signal, &ignore, nullptr);
  HandleQuitSignals();
  raise(signal);
  for (const int other : kQuitSignals) {
    struct sigaction now {};
    sigaction(other, nullptr, &now);
    if ((now.sa_handler == SIG_IGN) != (other == signal)) std::_Exit(kNotEnded + 1);
  }
  std::_Exit(QuitSignalCame() ? kNotEnded + 2 : kNotEnded);
}

TEST_P(QuitSignalDeathTest, IgnoredAtStartStaysIgnored) {
  EXPECT_EXIT(IgnoreThenQuit(GetParam()), testing::ExitedWithCode(kNotEnded), "");
}

INSTANTIATE_TEST_SUITE_P(EachOne, QuitSignalDeathTest, testing::ValuesIn(kQuitSignals),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

using QuitSignalsDeathTest = testing::Test;

// A quit signal whose deadline passes while the save is being flushed: the save goes on, and the
// process ends once the file holds the new bytes, whole.
void SaveWhileTheDeadlinePasses(const std::string& path) {
  HandleQuitSignals();
  raise(SIGTERM);
  deadlinePassesInFlush = true;
  const unsigned char bytes[] = {0x05, 0x07};
  kit::ReplaceFile(path.c_str(), bytes, sizeof bytes);
  std::fputs("the save returned\n", stderr);
  std::_Exit(kNotEnded);
}

// The save file holds these bytes, whole, and no draft is left beside it.
void ExpectOnlyTheFile(const std::string& path, const std::string& bytes) {
  std::ifstream saved(path, std::ios::binary);
  const std::string held((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_EQ(held, bytes);
  EXPECT_FALSE(std::filesystem::exists(path + kit::kDraftSuffix));
}

TEST_F(QuitSignalsDeathTest, ASaveUnderWayIsFinishedBeforeTheDeadlineEndsTheProcess) {
  const std::filesystem::path folder = testing_support::MakeTempFolder("quillmoss-quit-");
  const std::string path = (folder / "save.txt").string();
  std::ofstream(path, std::ios::binary) << "\x03\x01";
  EXPECT_EXIT(SaveWhileTheDeadlinePasses(path), testing::ExitedWithCode(0),
              "the deadline passed in the flush");
  ExpectOnlyTheFile(path, std::string("\x05\x07", 2));
  std::filesystem::remove_all(folder);
}

// A run the display holds up in the middle of a frame is ended by the deadline with the status
// the game gave for an end as its frames went: once the game shows the message that the save
// could not be written, that of a failed save, not a quit's 0. The game here is a stand-in: its
// status is what each case makes it, before the frame held up and as that frame is shown.
struct HeldUp {
  const char* name;
  int before;  // the status after the frames before
  int shown;   // the status as the frame held up is shown
  int ends;    // the status the process must end with
};
void PrintTo(const HeldUp& held, std::ostream* out) {
  *out << held.name;
}
constexpr int kFailedSave = 1;
constexpr HeldUp kHeldUp[] = {
    {"PlayingEndsAsAQuit", 0, 0, 0},
    {"OnTheMessageEndsAsAFailedSave", kFailedSave, kFailedSave, kFailedSave},
    {"ShowingTheMessageEndsAsAFailedSave", 0, kFailedSave, kFailedSave},
};

int standInStatus = 0;
int standInFrames = 0;
const HeldUp* heldUp = nullptr;

kit::Game StandIn(kit::FrameEnd (*frame)(void*)) {
  kit::Game game;
  game.start = [](void*) { return 0; };
  game.frame = frame;
  game.finish = [](void*) { return kNotEnded + 1; };
  game.status = [](void*) { return standInStatus; };
  return game;
}

// As a call of SDL or Xlib waiting for a display that does not answer.
[[noreturn]] void HeldUpForGood() {
  for (int i = 0; i < kGenerousTenthsOfASecond; ++i) usleep(100000);
  std::_Exit(kNotEnded);
}

void RunHeldUp() {
  HandleQuitSignals();
  kit::Run(StandIn([](void*) -> kit::FrameEnd {
    if (++standInFrames == 1) {
      standInStatus = heldUp->before;
      return kit::FrameEnd::kMoving;
    }
    standInStatus = heldUp->shown;
    kit::Flip();
    raise(SIGTERM);
    HeldUpForGood();
  }));
  std::_Exit(kNotEnded + 2);
}

class HeldUpDeathTest : public testing::TestWithParam<HeldUp> {};

TEST_P(HeldUpDeathTest, EndsWithTheGamesStatus) {
  heldUp = &GetParam();
  EXPECT_EXIT(RunHeldUp(), testing::ExitedWithCode(GetParam().ends), "");
}

INSTANTIATE_TEST_SUITE_P(Frames, HeldUpDeathTest, testing::ValuesIn(kHeldUp),
                         [](const testing::TestParamInfo<HeldUp>& info) {
                           return std::string(info.param.name);
                         });

// A save that fails while the deadline passes is the game's to tell of: it is told the save
// failed, shows its message, and the deadline, set again, ends the run with a failed save's
// status; the old file is left whole, and no draft beside it.
std::string savePath;
void SaveFailsWhileTheDeadlinePasses() {
  HandleQuitSignals();
  kit::Run(StandIn([](void*) -> kit::FrameEnd {
    raise(SIGTERM);
    deadlinePassesInFlush = true;
    kit::headless::FailFileReplacementsAt(kit::ReplaceStep::kRename);
    const unsigned char bytes[] = {0x05, 0x07};
    if (kit::ReplaceFile(savePath.c_str(), bytes, sizeof bytes)) std::_Exit(kNotEnded + 3);
    std::fputs("the game was told\n", stderr);
    standInStatus = kFailedSave;
    kit::Flip();
    HeldUpForGood();
  }));
  std::_Exit(kNotEnded + 2);
}

TEST_F(QuitSignalsDeathTest, ASaveThatFailsAsTheDeadlinePassesEndsAsAFailedSave) {
  const std::filesystem::path folder = testing_support::MakeTempFolder("quillmoss-quit-");
  savePath = (folder / "save.txt").string();
  std::ofstream(savePath, std::ios::binary) << "\x03\x01";
  EXPECT_EXIT(SaveFailsWhileTheDeadlinePasses(), testing::ExitedWithCode(kFailedSave),
              "the deadline passed in the flush\nthe game was told");
  ExpectOnlyTheFile(savePath, std::string("\x03\x01", 2));
  std::filesystem::remove_all(folder);
}

// A line written where nobody reads any longer fails, and the process goes on.
void WriteToAPipeWithoutAReader() {
  HandleQuitSignals();
  int ends[2];
  if (pipe(ends) != 0) std::_Exit(kNotEnded + 1);
  close(ends[0]);
  const char line[] = "quillmoss: a line nobody reads\n";
  const bool refused = write(ends[1], line, sizeof line - 1) < 0 && errno == EPIPE;
  std::_Exit(refused ? kNotEnded : kNotEnded + 2);
}

TEST_F(QuitSignalsDeathTest, AClosedOutputNeverEndsTheProcess) {
  EXPECT_EXIT(WriteToAPipeWithoutAReader(), testing::ExitedWithCode(kNotEnded), "");
}

// The box's process starts a helper of its own (as SDL starts a dialog tool, or a process that
// draws the box), tells this process its number, and asks it to quit; then it waits to be ended.
int helperNumber[2];
// Neither waits longer than a case may take: a box left running would hold the case up.
void ShowAndQuit(const char*) {
  alarm(kGenerousTenthsOfASecond / 10);
  const pid_t helper = fork();
  if (helper == 0) {
    alarm(kGenerousTenthsOfASecond / 10);
    for (;;) pause();
  }
  if (write(helperNumber[1], &helper, sizeof helper) != sizeof helper) _exit(1);
  kill(getppid(), SIGTERM);
  for (;;) pause();
}

// ShowApart returns once a quit signal has ended the box's process and its helper: none of them
// is left, running or waiting to be reaped.
void QuitWhileTheBoxShows() {
  if (pipe(helperNumber) != 0) std::_Exit(kNotEnded + 1);
  kit::posix::ShowApart(ShowAndQuit, "A reason.");
  pid_t helper = 0;
  if (read(helperNumber[0], &helper, sizeof helper) != sizeof helper) std::_Exit(kNotEnded + 2);
  if (!QuitSignalCame()) std::_Exit(kNotEnded + 3);
  if (kill(helper, 0) == 0 || errno != ESRCH) std::_Exit(kNotEnded + 4);
  if (waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD) std::_Exit(kNotEnded + 5);
  std::_Exit(kNotEnded);
}

TEST_F(QuitSignalsDeathTest, EndTheBoxAndAllItStarted) {
  EXPECT_EXIT(QuitWhileTheBoxShows(), testing::ExitedWithCode(kNotEnded), "");
}

// After a quit signal no box is shown at all.
int shown[2];
void QuitThenShow() {
  if (pipe(shown) != 0) std::_Exit(kNotEnded + 1);
  HandleQuitSignals();
  raise(SIGINT);
  kit::posix::ShowApart(
      [](const char*) {
        if (write(shown[1], "!", 1) != 1) _exit(1);
      },
      "A reason.");
  close(shown[1]);
  char byte = 0;
  std::_Exit(read(shown[0], &byte, 1) == 0 ? kNotEnded : kNotEnded + 2);
}

TEST_F(QuitSignalsDeathTest, ShowNoBoxOnceOneCame) {
  EXPECT_EXIT(QuitThenShow(), testing::ExitedWithCode(kNotEnded), "");
}

}  // namespace
