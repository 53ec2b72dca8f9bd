// Stage progression and the save file: the order of play, recording progress, damaged saves.
#include "puzzle/stages.h"

#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "harness.h"
#include "puzzle/board.h"
#include "screens/save_failure.h"

namespace testgame {
namespace {

using Bytes = std::vector<unsigned char>;

TEST(AdvanceStage, RunsThroughTheFifteenStagesToTheEnding) {
  const std::pair<int, int> order[] = {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5},
                                       {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6},
                                       {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}};
  GameState state;
  state.boardSize = 3;
  state.scrambles = 1;
  for (std::size_t i = 1; i < std::size(order); ++i) {
    state.screen = kResultScreen;
    AdvanceStage(state);
    EXPECT_EQ(state.screen, kPlayScreen);
    EXPECT_EQ(std::make_pair(state.boardSize, state.scrambles), order[i]) << "stage " << i + 1;
  }
  AdvanceStage(state);
  EXPECT_EQ(state.screen, kEndingScreen);
  EXPECT_EQ(state.boardSize, 5);
  EXPECT_EQ(state.scrambles, 3);
}

TEST(ComesLater, OrdersBySizeThenCount) {
  EXPECT_TRUE(ComesLater(4, 2, 3, 5));
  EXPECT_TRUE(ComesLater(3, 7, 3, 5));
  EXPECT_TRUE(ComesLater(4, 1, 3, 7));
  EXPECT_FALSE(ComesLater(3, 5, 4, 2));
  EXPECT_FALSE(ComesLater(4, 4, 4, 4));
  EXPECT_FALSE(ComesLater(4, 4, 5, 3));
}

using SaveFileTest = GameTest;

struct ProgressCase {
  const char* what;
  Bytes saved;
  int size, count;
  Bytes after;
};

class RecordProgressTest : public GameTest, public testing::WithParamInterface<ProgressCase> {};

TEST_P(RecordProgressTest, WritesOnlyALaterStageOrARepair) {
  const ProgressCase pc = GetParam();
  WriteSaveBytes(pc.saved);
  GameState state;
  state.boardSize = pc.size;
  state.scrambles = pc.count;
  RecordProgress(state);
  EXPECT_EQ(SaveBytes(), pc.after) << pc.what;
}

INSTANTIATE_TEST_SUITE_P(
    SavedAndCurrent, RecordProgressTest,
    testing::Values(ProgressCase{"later count", {3, 1}, 3, 2, {3, 2}},
                    ProgressCase{"later size", {3, 5}, 4, 2, {4, 2}},
                    ProgressCase{"same stage", {4, 4}, 4, 4, {4, 4}},
                    ProgressCase{"earlier stage of the same size", {3, 4}, 3, 2, {3, 4}},
                    ProgressCase{"earlier size with a larger count", {4, 2}, 3, 5, {4, 2}},
                    ProgressCase{"a cycled stage before the saved one", {5, 3}, 4, 4, {5, 3}},
                    ProgressCase{"a cycled pair after the saved one", {3, 5}, 3, 7, {3, 7}},
                    ProgressCase{"after the ending", {5, 7}, 5, 3, {5, 7}},
                    ProgressCase{"empty file", {}, 4, 3, {4, 3}},
                    ProgressCase{"one byte", {5}, 3, 1, {3, 1}},
                    ProgressCase{"zeros", {0, 0}, 3, 2, {3, 2}},
                    ProgressCase{"size too large", {9, 1}, 3, 1, {3, 1}},
                    ProgressCase{"count too large", {5, 8}, 4, 2, {4, 2}},
                    ProgressCase{"bytes 255", {255, 255}, 5, 7, {5, 7}},
                    ProgressCase{
                        "bytes after the second are ignored", {4, 3, 9, 9}, 4, 2, {4, 3, 9, 9}}));

TEST_F(SaveFileTest, WritesExactlyTwoRawBytesAndLeavesNoDraft) {
  ASSERT_TRUE(WriteSaveFile(5, 7));
  EXPECT_EQ(SaveBytes(), (Bytes{5, 7}));
  EXPECT_FALSE(std::filesystem::exists(kSaveFileDraft));
  int size = 0, count = 0;
  ASSERT_TRUE(ReadSaveFile(size, count));
  EXPECT_EQ(size, 5);
  EXPECT_EQ(count, 7);
}

TEST_F(SaveFileTest, ReadGivesMinusOneForMissingBytesAndFailsWithoutAFile) {
  int size = 0, count = 0;
  EXPECT_FALSE(ReadSaveFile(size, count));
  WriteSaveBytes({4});
  ASSERT_TRUE(ReadSaveFile(size, count));
  EXPECT_EQ(size, 4);
  EXPECT_EQ(count, -1);
}

TEST_F(SaveFileTest, AWriteThatFailsAtAnyStepLeavesTheOldFileWhole) {
  for (SaveStep step : {SaveStep::kCreate, SaveStep::kWrite, SaveStep::kFlush, SaveStep::kRename}) {
    WriteSaveBytes({4, 5});
    EXPECT_FALSE(WriteSaveFileFailingAt(3, 1, step)) << static_cast<int>(step);
    EXPECT_EQ(SaveBytes(), (Bytes{4, 5})) << static_cast<int>(step);
    EXPECT_FALSE(std::filesystem::exists(kSaveFileDraft)) << static_cast<int>(step);
  }
}

TEST_F(SaveFileTest, AStaleDraftFromACrashIsReplaced) {
  WriteSaveBytes({3, 4});
  { std::ofstream(kSaveFileDraft, std::ios::binary) << "garbage"; }
  ASSERT_TRUE(WriteSaveFile(4, 2));
  EXPECT_EQ(SaveBytes(), (Bytes{4, 2}));
  EXPECT_FALSE(std::filesystem::exists(kSaveFileDraft));
}

TEST_F(SaveFileTest, AWriteThatCannotBeDoneIsReported) {
  WriteSaveBytes({4, 5});
  std::filesystem::create_directory(kSaveFileDraft);  // the draft cannot be created
  EXPECT_FALSE(WriteSaveFile(5, 1));
  EXPECT_EQ(SaveBytes(), (Bytes{4, 5}));
}

// A new save that cannot be made, written or flushed because the disk, or the player's quota, is
// full goes over the old bytes where they lie, which takes no new block (a failure of any other
// kind leaves the old file whole, as above). Without an old file there is nothing to write over.
TEST_F(SaveFileTest, AWriteThatFindsTheDiskFullGoesOverTheOldBytesInPlace) {
  for (SaveStep step :
       {SaveStep::kCreateDiskFull, SaveStep::kCreateQuotaSpent, SaveStep::kWriteDiskFull,
        SaveStep::kWriteQuotaSpent, SaveStep::kFlushDiskFull, SaveStep::kFlushQuotaSpent}) {
    for (const Bytes& before : {Bytes{4, 5}, Bytes{4, 3, 9, 9}}) {
      WriteSaveBytes(before);
#ifndef _WIN32
      struct stat old {};
      ASSERT_EQ(stat(kSaveFile, &old), 0);
#endif
      EXPECT_TRUE(WriteSaveFileFailingAt(3, 2, step)) << static_cast<int>(step);
      EXPECT_EQ(SaveBytes(), (Bytes{3, 2})) << static_cast<int>(step);
      EXPECT_FALSE(std::filesystem::exists(kSaveFileDraft)) << static_cast<int>(step);
#ifndef _WIN32
      struct stat now {};
      ASSERT_EQ(stat(kSaveFile, &now), 0);
      EXPECT_EQ(now.st_ino, old.st_ino) << "the file was replaced";
#endif
    }
    std::filesystem::remove(kSaveFile);
    EXPECT_FALSE(WriteSaveFileFailingAt(3, 2, step)) << static_cast<int>(step);
    EXPECT_FALSE(std::filesystem::exists(kSaveFile)) << static_cast<int>(step);
    EXPECT_FALSE(std::filesystem::exists(kSaveFileDraft)) << static_cast<int>(step);
  }
}

#ifndef _WIN32
// Runs `body` in a child process as a user without privileges (as root the child becomes
// "nobody"; others are that already) and gives its exit code; 90 when the child cannot drop
// root's privileges, so that a permission case never passes just because root may do anything.
int AsPlayerWithoutPrivileges(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
                           setuid(kNobody) != 0 || setuid(0) == 0)) {
      _exit(90);
    }
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ino_t InodeOf(const char* path) {
  struct stat info {};
  return stat(path, &info) == 0 ? info.st_ino : 0;
}

TEST_F(SaveFileTest, ThroughASymbolicLinkTheFileItNamesIsReplacedAndTheLinkStays) {
  std::filesystem::create_directories("saves/deeper");
  std::filesystem::create_symlink("deeper/real.txt", "saves/link.txt");
  std::filesystem::create_symlink("saves/link.txt", kSaveFile);
  { std::ofstream("saves/deeper/real.txt", std::ios::binary) << "\x03\x02"; }
  ASSERT_TRUE(WriteSaveFile(4, 1));
  EXPECT_TRUE(std::filesystem::is_symlink(kSaveFile));
  EXPECT_TRUE(std::filesystem::is_symlink("saves/link.txt"));
  EXPECT_EQ(SaveBytes(), (Bytes{4, 1}));
  EXPECT_FALSE(std::filesystem::exists("saves/deeper/real.txt.tmp"));
  EXPECT_FALSE(std::filesystem::exists(kSaveFileDraft));
  EXPECT_FALSE(std::filesystem::exists("saves/link.txt.tmp"));
}

TEST_F(SaveFileTest, ALinkToNoFileYetMakesThatFile) {
  std::filesystem::create_symlink("kept.txt", kSaveFile);
  ASSERT_TRUE(WriteSaveFile(3, 1));
  EXPECT_TRUE(std::filesystem::is_symlink(kSaveFile));
  std::ifstream kept("kept.txt", std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(kept), {}), (Bytes{3, 1}));
}

TEST_F(SaveFileTest, TheFilesPermissionsAreKept) {
  for (mode_t mode : {0600, 0640, 0604, 0664}) {
    WriteSaveBytes({3, 3});
    ASSERT_EQ(chmod(kSaveFile, mode), 0);
    ASSERT_TRUE(WriteSaveFile(3, 4));
    struct stat info {};
    ASSERT_EQ(stat(kSaveFile, &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(SaveBytes(), (Bytes{3, 4}));
  }
}

// ---- A full disk ----

constexpr const char* kCannotMount = "cannot mount: ";

// Makes the process root of a user and a mount namespace of its own, where it may make a file
// system as any user may on most systems.
bool EnterNamespacesOfItsOwn() {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  std::ofstream("/proc/self/setgroups") << "deny";
  std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
  std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  return geteuid() == 0;
}

// A new file system of 16 KiB (four blocks) made for this process alone and never mounted
// anywhere: nothing outside it sees it, and it goes when the process does. It becomes the working
// folder. Empty when it is made, else why not.
std::string WorkInASmallFileSystem() {
  int made = fsopen("tmpfs", FSOPEN_CLOEXEC);
  if (made < 0 && errno == EPERM && geteuid() != 0 && EnterNamespacesOfItsOwn()) {
    made = fsopen("tmpfs", FSOPEN_CLOEXEC);
  }
  if (made < 0) return std::string("fsopen: ") + std::strerror(errno);
  if (fsconfig(made, FSCONFIG_SET_STRING, "size", "16k", 0) != 0 ||
      fsconfig(made, FSCONFIG_CMD_CREATE, nullptr, nullptr, 0) != 0) {
    return std::string("fsconfig: ") + std::strerror(errno);
  }
  const int root = fsmount(made, FSMOUNT_CLOEXEC, 0);
  if (root < 0) return std::string("fsmount: ") + std::strerror(errno);
  if (fchdir(root) != 0) return std::string("fchdir: ") + std::strerror(errno);
  return {};
}

// Fills the working folder's file system to its last block: a file grows until the system says
// it has no space left, and then a new file cannot take a single byte. Empty once it is so.
std::string FillTheDisk() {
  const int filler = open("filler", O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (filler < 0) return std::string("filler: ") + std::strerror(errno);
  const char block[4096] = {};
  while (write(filler, block, sizeof block) > 0) {
  }
  const int stopped = errno;
  close(filler);
  if (stopped != ENOSPC) return std::string("the filler stopped: ") + std::strerror(stopped);
  const int probe = open("probe", O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  const bool full = probe >= 0 && write(probe, block, 1) < 0 && errno == ENOSPC;
  if (probe >= 0) close(probe);
  unlink("probe");
  return full ? std::string() : "a new file still takes a byte";
}

// Runs `body` in a child process in a small file system of its own holding save.txt with
// `saved` (none when not given), filled up; gives what `body` reports, or kCannotMount and why
// when the system lets no such file system be made here.
std::string OnAFullDisk(const std::optional<Bytes>& saved,
                        const std::function<std::string()>& body) {
  int report[2];
  if (pipe(report) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    std::string said = WorkInASmallFileSystem();
    if (!said.empty()) {
      said = kCannotMount + said;
    } else {
      if (saved) WriteSaveBytes(*saved);
      said = FillTheDisk();
      if (said.empty()) said = body();
    }
    const bool sent = write(report[1], said.data(), said.size()) == ssize_t(said.size());
    _exit(sent ? 0 : 1);
  }
  close(report[1]);
  std::string said;
  char piece[256];
  for (ssize_t got; (got = read(report[0], piece, sizeof piece)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    said.append(piece, std::size_t(got));
  }
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) said += " (the child did not end well)";
  return said;
}

struct FullDiskCase {
  const char* what;
  std::optional<Bytes> saved;
  const char* after;
};

void PrintTo(const FullDiskCase& c, std::ostream* out) {
  *out << c.what;
}

class SaveOnAFullDisk : public GameTest, public testing::WithParamInterface<FullDiskCase> {};

// The temporary save can be made (a file takes no block until it holds a byte) but not written:
// the two bytes go over the old ones where they lie. An old file with no block of its own, or
// none at all, leaves nothing to write over: the write fails and leaves no trace.
TEST_P(SaveOnAFullDisk, IsWrittenOverTheOldBytesInPlace) {
  const std::string said = OnAFullDisk(GetParam().saved, [] {
    const ino_t before = InodeOf(kSaveFile);
    const bool written = WriteSaveFile(3, 2);
    std::ostringstream out;
    out << "written " << written << ", save ";
    if (std::filesystem::exists(kSaveFile)) {
      out << "[";
      for (unsigned char byte : SaveBytes()) out << " " << int(byte);
      out << " ], same file " << (InodeOf(kSaveFile) == before);
    } else {
      out << "none";
    }
    out << ", draft " << std::filesystem::exists(kSaveFileDraft);
    return out.str();
  });
  if (said.rfind(kCannotMount, 0) == 0) {
    const char* need = std::getenv("QUILLMOSS_FULL_DISK_TESTS");
    if (need != nullptr && std::string(need) == "required") FAIL() << said;
    GTEST_SKIP() << said << " (QUILLMOSS_FULL_DISK_TESTS=required makes this a failure)";
  }
  EXPECT_EQ(said, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, SaveOnAFullDisk,
    testing::Values(FullDiskCase{"TwoBytes", Bytes{4, 5},
                                 "written 1, save [ 3 2 ], same file 1, draft 0"},
                    FullDiskCase{"FourBytes", Bytes{4, 3, 9, 9},
                                 "written 1, save [ 3 2 ], same file 1, draft 0"},
                    FullDiskCase{"EmptyFile", Bytes{}, "written 0, save [ ], same file 1, draft 0"},
                    FullDiskCase{"NoFile", std::nullopt, "written 0, save none, draft 0"}),
    [](const testing::TestParamInfo<FullDiskCase>& info) { return info.param.what; });

// Who may write what, and what a save then does. The folder and save.txt belong to another user
// (the test's); the player is a user without privileges.
struct PermissionCase {
  const char* what;
  mode_t folderMode;
  mode_t fileMode;
  Bytes before;
  bool written;  // the save holds 5 3 afterwards (else it is left exactly as it was)
  bool inPlace;  // it is still the same file
};

class SavePermissions : public GameTest, public testing::WithParamInterface<PermissionCase> {};

TEST_P(SavePermissions, ASaveIsWrittenOnlyWhereThePlayerMayWriteAndInPlaceWhenNoFileCanBeMade) {
  const PermissionCase& c = GetParam();
  WriteSaveBytes(c.before);
  ASSERT_EQ(chmod(kSaveFile, c.fileMode), 0);
  ASSERT_EQ(chmod(folder_.c_str(), c.folderMode), 0);
  const ino_t before = InodeOf(kSaveFile);
  const bool fileWritable = (c.fileMode & 0002) != 0;
  const bool folderWritable = (c.folderMode & 0002) != 0;
  const int code = AsPlayerWithoutPrivileges([&] {
    // The case must hold for the player, or it proves nothing.
    if ((access(kSaveFile, W_OK) == 0) != fileWritable) return 91;
    if ((access(".", W_OK) == 0) != folderWritable) return 92;
    return WriteSaveFile(5, 3) ? 0 : 1;
  });
  ASSERT_NE(code, 90) << "root's privileges could not be dropped";
  ASSERT_NE(code, 91) << "the player's right to write save.txt is not as the case says";
  ASSERT_NE(code, 92) << "the player's right to write the folder is not as the case says";
  EXPECT_EQ(code, c.written ? 0 : 1);
  const Bytes expected = c.written ? Bytes{5, 3} : c.before;
  EXPECT_EQ(SaveBytes(), expected);
  if (c.inPlace) {
    EXPECT_EQ(InodeOf(kSaveFile), before) << "the file was replaced";
  }
  EXPECT_FALSE(std::filesystem::exists(kSaveFileDraft));
  struct stat info {};
  ASSERT_EQ(stat(kSaveFile, &info), 0);
  EXPECT_EQ(info.st_mode & 07777, c.fileMode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavePermissions,
    testing::Values(
        PermissionCase{"ReadOnlyFileInAWritableFolder", 0777, 0444, {4, 5}, false, true},
        PermissionCase{"WritableFileInAReadOnlyFolder", 0755, 0666, {4, 5}, true, true},
        PermissionCase{"LongerWritableFileInAReadOnlyFolder", 0755, 0666, {4, 3, 9, 9}, true, true},
        PermissionCase{"NeitherWritable", 0755, 0444, {4, 5}, false, true},
        PermissionCase{"BothWritable", 0777, 0666, {4, 5}, true, false}),
    [](const testing::TestParamInfo<PermissionCase>& info) { return info.param.what; });

TEST_F(SaveFileTest, RecordProgressShowsTheSaveFailureWhenThePlayerMayNotWriteTheSave) {
  WriteSaveBytes({3, 1});
  ASSERT_EQ(chmod(kSaveFile, 0444), 0);
  ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);
  const int code = AsPlayerWithoutPrivileges([] {
    if (access(kSaveFile, W_OK) == 0) return 91;
    GameState state;
    state.screen = kResultScreen;
    state.boardSize = 4;
    state.scrambles = 2;
    if (KeepProgress(state)) return 0;
    return state.screen == kSaveFailureScreen ? 1 : 2;
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(SaveBytes(), (Bytes{3, 1}));
}

#endif  // the permission cases need POSIX users

// A save that cannot be read or rewritten: the save failure's message shows, the save as it was.
struct ProgressFailure {
  const char* name;
  Bytes saved;        // none: no save.txt
  bool blockWriting;  // a folder where the new save would go
  bool refuseReads;
  const char* said;  // the stderr line, after "quillmoss: cannot "
};

const ProgressFailure kProgressFailures[] = {
    {"NoSaveToRead", {}, false, false, "read"},
    {"CannotWrite", {3, 1}, true, false, "write"},
    {"CannotRead", {3, 1}, false, true, "read"},
};

void PrintTo(const ProgressFailure& c, std::ostream* out) {
  *out << c.name;
}

class ProgressFailureTest : public GameTest, public testing::WithParamInterface<ProgressFailure> {};

TEST_P(ProgressFailureTest, RecordProgressShowsTheSaveFailureAndLeavesTheSave) {
  const ProgressFailure& c = GetParam();
  if (!c.saved.empty()) WriteSaveBytes(c.saved);
  if (c.blockWriting) {
    ASSERT_TRUE(std::filesystem::create_directory(kSaveFileDraft));
  }
  if (c.refuseReads) kit::headless::RefuseFileReads(kSaveFile);
  GameState state;
  state.screen = kResultScreen;
  state.boardSize = 4;
  state.scrambles = 2;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(KeepProgress(state));
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "quillmoss: cannot " + std::string(c.said) + " " + (folder_ / "save.txt").string() + "\n");
  EXPECT_EQ(state.screen, kSaveFailureScreen);
  EXPECT_EQ(SaveBytes(), c.saved) << "the old file stays whole";
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressFailureTest, testing::ValuesIn(kProgressFailures),
                         [](const auto& info) { return std::string(info.param.name); });

struct DamagedCase {
  const char* what;
  Bytes saved;
};

class DamagedSave : public GameTest, public testing::WithParamInterface<DamagedCase> {};

const DamagedCase kDamagedSaves[] = {
    {"empty", {}},       {"one byte", {4}},         {"zeros", {0, 0}},
    {"size 6", {6, 2}},  {"size 2", {2, 1}},        {"count 8", {4, 8}},
    {"count 0", {3, 0}}, {"bytes 255", {255, 255}}, {"size 9 and more bytes", {9, 1, 3, 1}},
};

TEST_P(DamagedSave, IsReadAsTheFirstStageAtStartUpAndRepaired) {
  WriteSaveBytes(GetParam().saved);
  Start();
  EXPECT_EQ(state_.boardSize, 3);
  EXPECT_EQ(state_.scrambles, 1);
  EXPECT_EQ(SaveBytes(), (Bytes{3, 1}));
}

TEST_P(DamagedSave, IsPlayedAsTheFirstStageOnContinue) {
  Start();
  WriteSaveBytes(GetParam().saved);  // damaged while the title was shown
  Click(100, 300);
  ASSERT_EQ(state_.screen, kPlayScreen);
  EXPECT_EQ(state_.boardSize, 3);
  EXPECT_EQ(state_.scrambles, 1);
  EXPECT_EQ(state_.cellSize, 180);
  EXPECT_EQ(SaveBytes(), (Bytes{3, 1}));
  Solve();
  Frame();
  EXPECT_EQ(state_.screen, kResultScreen);
}

TEST_P(DamagedSave, IsRewrittenWithTheCurrentStageByAResultClick) {
  StartPlaying();
  Click(580, 100);  // (4, 2)
  Fail();
  Frame();
  ASSERT_EQ(state_.screen, kResultScreen);
  WriteSaveBytes(GetParam().saved);
  Click(100, 300);  // retry
  EXPECT_EQ(state_.screen, kPlayScreen);
  EXPECT_EQ(SaveBytes(), (Bytes{4, 2}));
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedSave, testing::ValuesIn(kDamagedSaves));

}  // namespace
}  // namespace testgame
