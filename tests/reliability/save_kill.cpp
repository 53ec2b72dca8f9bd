// Kills the save writer at random moments and checks save.txt after each kill.
// It must hold exactly two bytes of a playable stage: the save written last or the one being
// written, never a mix.
//
// Usage: save_kill <save_writer> [<trials>] [<seed>]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "reliability/invariants.h"
#include "reliability/stage_order.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Kills land up to two rounds of saves after the writer begins, and never later than this.
constexpr long kLongestDelayMicros = 30000;
constexpr int kReadyTimeoutMillis = 10000;

struct Writer {
  pid_t pid = -1;
  int output = -1;  // the read end of the writer's standard output
};

Writer Launch(const std::string& program, const std::string& folder, const char* rounds) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execl(program.c_str(), program.c_str(), folder.c_str(), rounds, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    return {};
  }
  return {pid, pipeFds[0]};
}

// Waits for the writer's "r": it is about to write its first save.
bool Ready(int output) {
  pollfd ready{output, POLLIN, 0};
  char byte = 0;
  return poll(&ready, 1, kReadyTimeoutMillis) == 1 && read(output, &byte, 1) == 1 && byte == 'r';
}

// Saves the writer reported (one "." each), read once it has ended.
long SavesWritten(int output) {
  long saves = 0;
  char buffer[4096];
  ssize_t got;
  while ((got = read(output, buffer, sizeof buffer)) > 0) {
    for (ssize_t i = 0; i < got; ++i) saves += buffer[i] == '.';
  }
  close(output);
  return saves;
}

std::pair<int, int> SavedStage(const std::string& path) {
  unsigned char bytes[2] = {};
  reliability::ReadFileBytes(path.c_str(), bytes, 2);
  return {bytes[0], bytes[1]};
}

std::pair<int, int> StageOfSave(long index) {
  return reliability::kStageOrder[index % reliability::kStageCount];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s <save_writer> [<trials>] [<seed>]\n", argv[0]);
    return 2;
  }
  const std::string program = fs::absolute(argv[1]).string();
  const long trials = argc >= 3 ? std::atol(argv[2]) : 1000;
  const unsigned long long seed =
      argc >= 4 ? std::strtoull(argv[3], nullptr, 10) : std::random_device{}();
  std::mt19937_64 random(seed);

  std::string pattern = (fs::temp_directory_path() / "quillmoss-kill-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("save_kill: mkdtemp");
    return 1;
  }
  const std::string folder = pattern;
  const std::string save = folder + "/save.txt";
  const std::string draft = folder + "/save.txt.tmp";
  int failures = 0;
  const auto fail = [&](long trial, const char* what) {
    std::fprintf(stderr, "save_kill: trial %ld (seed %llu): %s\n", trial, seed, what);
    ++failures;
  };

  // One whole round first: it makes save.txt and tells how long a round takes here.
  const auto started = Clock::now();
  Writer first = Launch(program, folder, "1");
  const bool firstReady = first.pid > 0 && Ready(first.output);
  const auto roundStarted = Clock::now();
  int status = 0;
  if (first.pid > 0) waitpid(first.pid, &status, 0);
  const long roundMicros =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - roundStarted).count();
  const long firstSaves = first.pid > 0 ? SavesWritten(first.output) : 0;
  if (!firstReady || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      firstSaves != reliability::kStageCount) {
    fail(0, "the writer did not complete a round");
    fs::remove_all(folder);
    return 1;
  }
  const long longest = std::min(kLongestDelayMicros, 2 * roundMicros);
  std::uniform_int_distribution<long> delays(0, longest);

  std::pair<int, int> previous = SavedStage(save);
  long killedBeforeASave = 0, killedAfterSaves = 0, draftsLeft = 0, savesInTotal = 0;
  std::map<std::pair<int, int>, long> stagesFound;
  for (long trial = 1; trial <= trials && failures < 10; ++trial) {
    Writer writer = Launch(program, folder, nullptr);
    if (writer.pid < 0) {
      fail(trial, "the writer cannot be started");
      break;
    }
    const bool ready = Ready(writer.output);
    if (ready) std::this_thread::sleep_for(std::chrono::microseconds(delays(random)));
    kill(writer.pid, SIGKILL);
    waitpid(writer.pid, &status, 0);
    const long saves = SavesWritten(writer.output);
    savesInTotal += saves;
    if (!ready) {
      fail(trial, "the writer did not begin");
      continue;
    }
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
      fail(trial, "the writer ended before it was killed");
      continue;
    }
    ++(saves == 0 ? killedBeforeASave : killedAfterSaves);
    draftsLeft += fs::exists(draft);

    if (const char* broken = reliability::BrokenSaveFile(save.c_str())) {
      fail(trial, broken);
      continue;
    }
    // Whole saves only: the last one reported, or the one after it that was under way.
    const std::pair<int, int> found = SavedStage(save);
    const std::pair<int, int> last = saves == 0 ? previous : StageOfSave(saves - 1);
    if (found != last && found != StageOfSave(saves)) {
      fail(trial, "save.txt holds neither the last save nor the one being written");
    }
    ++stagesFound[found];
    previous = found;
  }
  const long seconds =
      std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count();

  std::printf(
      "save_kill: %ld trials (seed %llu) in %ld s, kills up to %ld us after the writer began "
      "(one round of %d saves takes %ld us): %ld before the first save, %ld after 1 or more "
      "(%ld saves in all); a draft was left by %ld kills; %zu different stages found\n",
      trials, seed, seconds, longest, reliability::kStageCount, roundMicros, killedBeforeASave,
      killedAfterSaves, savesInTotal, draftsLeft, stagesFound.size());
  fs::remove_all(folder);
  return failures == 0 ? 0 : 1;
}
