// Stage progression and the save file: the order of play, recording progress, damaged saves.
#include "puzzle/stages.h"

#include <sys/stat.h>
#ifndef _WIN32
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>

#include "harness.h"
#include "puzzle/board.h"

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

TEST_F(SaveFileTest, RecordProgressEndsWithStatusOneWhenThePlayerMayNotWriteTheSave) {
  WriteSaveBytes({3, 1});
  ASSERT_EQ(chmod(kSaveFile, 0444), 0);
  ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);
  const int code = AsPlayerWithoutPrivileges([] {
    if (access(kSaveFile, W_OK) == 0) return 91;
    GameState state;
    state.boardSize = 4;
    state.scrambles = 2;
    RecordProgress(state);
    return 0;
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(SaveBytes(), (Bytes{3, 1}));
}

#endif  // the permission cases need POSIX users

using SaveFileDeathTest = GameTest;

TEST_F(SaveFileDeathTest, RecordProgressEndsWithStatusOneWhenTheSaveCannotBeReadOrWritten) {
  GameState state;
  state.boardSize = 4;
  state.scrambles = 2;
  EXPECT_EXIT(RecordProgress(state), testing::ExitedWithCode(1), "") << "no save to read";

  WriteSaveBytes({3, 1});
  std::filesystem::create_directory(kSaveFileDraft);
  EXPECT_EXIT(RecordProgress(state), testing::ExitedWithCode(1), "") << "cannot write";
  EXPECT_EQ(SaveBytes(), (Bytes{3, 1})) << "the old file stays whole";

  std::filesystem::remove(kSaveFileDraft);
  kit::headless::RefuseFileReads(kSaveFile);
  EXPECT_EXIT(RecordProgress(state), testing::ExitedWithCode(1), "") << "a save it cannot read";
  EXPECT_EQ(SaveBytes(), (Bytes{3, 1})) << "is not written over";
}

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
