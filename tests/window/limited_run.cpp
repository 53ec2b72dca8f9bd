// Runs a program with some of the system's services taken away, and tells what it left behind.
// Usage: limited_run [--no-processes] [--no-locks] PROGRAM [ARGUMENTS...]
//   --no-processes  the program may start threads but no process: the first attempt kills it
//   --no-locks      every flock() fails with ENOLCK, as on a file system without locks
// Exits with the program's status once it has ended; 70 when a process it started is still
// running then (it is ended, and named on stderr); 71 when it tried to start a process; 2 on bad
// arguments or when the limits cannot be set here.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

#if defined(__x86_64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_AARCH64;
#else
#error "limited_run knows the system calls of x86-64 and AArch64 only"
#endif

constexpr int kLeftRunning = 70;
constexpr int kStartedAProcess = 71;
constexpr int kCannotRun = 2;

using Program = std::vector<sock_filter>;

void Statement(Program& program, unsigned short code, unsigned value) {
  program.push_back(BPF_STMT(code, value));
}

// If the call is `number`, answer `action`; otherwise go on with the next test.
void Answer(Program& program, long number, unsigned action) {
  program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1));
  Statement(program, BPF_RET | BPF_K, action);
}

bool LimitCalls(bool noProcesses, bool noLocks) {
  Program program;
  Statement(program, BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
  program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0));
  Statement(program, BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
  Statement(program, BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
  if (noLocks) Answer(program, SYS_flock, SECCOMP_RET_ERRNO | ENOLCK);
  if (noProcesses) {
    // clone3 hides its flags in memory a filter cannot read: without it, the C library makes
    // threads with clone, whose flags can be read.
    Answer(program, SYS_clone3, SECCOMP_RET_ERRNO | ENOSYS);
#ifdef SYS_fork
    Answer(program, SYS_fork, SECCOMP_RET_KILL_PROCESS);
#endif
#ifdef SYS_vfork
    Answer(program, SYS_vfork, SECCOMP_RET_KILL_PROCESS);
#endif
    // clone: a thread shares the process (CLONE_THREAD); anything else is a new process.
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 0, 3));
    Statement(program, BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0]));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 1, 0));
    Statement(program, BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
  }
  Statement(program, BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// The processes left over: whatever the program started outlives it as a child of this one.
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  std::ifstream list("/proc/self/task/" + std::to_string(getpid()) + "/children");
  pid_t pid;
  while (list >> pid) children.push_back(pid);
  return children;
}

std::string CommandOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
  std::string command((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (char& c : command) c = c == '\0' ? ' ' : c;
  return command;
}

}  // namespace

int main(int argc, char** argv) {
  bool noProcesses = false;
  bool noLocks = false;
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    if (std::strcmp(argv[first], "--no-processes") == 0) {
      noProcesses = true;
    } else if (std::strcmp(argv[first], "--no-locks") == 0) {
      noLocks = true;
    } else {
      break;
    }
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: limited_run [--no-processes] [--no-locks] PROGRAM [ARGS...]\n");
    return kCannotRun;
  }
  if (prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) {
    std::perror("limited_run: cannot collect what the program leaves running");
    return kCannotRun;
  }
  const pid_t program = fork();
  if (program < 0) {
    std::perror("limited_run: fork");
    return kCannotRun;
  }
  if (program == 0) {
    if (!LimitCalls(noProcesses, noLocks)) {
      std::perror("limited_run: cannot limit the system calls here");
      _exit(kCannotRun);
    }
    execvp(argv[first], argv + first);
    std::perror("limited_run: exec");
    _exit(kCannotRun);
  }
  int status = 0;
  while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
  }
  int result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) {
    std::fprintf(stderr, "limited_run: %s tried to start a process\n", argv[first]);
    result = kStartedAProcess;
  }
  for (pid_t child : Children()) {
    if (CommandOf(child).empty()) {  // one that has already ended
      waitpid(child, nullptr, 0);
      continue;
    }
    std::fprintf(stderr, "limited_run: left running: %d %s\n", child, CommandOf(child).c_str());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    result = kLeftRunning;
  }
  return result;
}
