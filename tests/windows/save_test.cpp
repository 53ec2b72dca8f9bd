// The save file on Windows: what Windows itself can do to it (another program holding it
// without sharing, the read-only attribute) ends the game as a failed open does, and the file
// the player has is never replaced.
#include <windows.h>

#include <string>

#include "harness.h"
#include "kit/headless.h"
#include "puzzle/stages.h"
#include "screens/save_failure.h"

namespace testgame {
namespace {

using Bytes = std::vector<unsigned char>;
using WindowsSaveTest = GameTest;

// A handle to save.txt that lets nobody else open it, as some backup and virus-scanning
// programs hold files.
class HeldWithoutSharing {
 public:
  HeldWithoutSharing()
      : handle_(CreateFileW(L"save.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldWithoutSharing() {
    if (held()) CloseHandle(handle_);
  }
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST_F(WindowsSaveTest, ASaveAnotherProgramHoldsEndsStartUpWithStatusOneAndTellsThePlayer) {
  WriteSaveBytes({4, 2});
  {
    HeldWithoutSharing held;
    ASSERT_TRUE(held.held());
    EXPECT_EQ(StartUp(state_, mosaic_), 1);
  }
  const std::string told = "Quillmoss cannot read " + (folder_ / "save.txt").string() + ": ";
  ASSERT_EQ(kit::headless::ToldPlayer().size(), 1u);
  EXPECT_EQ(kit::headless::ToldPlayer()[0].substr(0, told.size()), told);
  EXPECT_EQ(SaveBytes(), (Bytes{4, 2}));
}

TEST_F(WindowsSaveTest, AReadOnlySaveIsNeverReplaced) {
  WriteSaveBytes({3, 1});
  ASSERT_TRUE(SetFileAttributesW(L"save.txt", FILE_ATTRIBUTE_READONLY));
  GameState state;
  state.boardSize = 4;
  state.scrambles = 2;
  EXPECT_FALSE(KeepProgress(state));
  EXPECT_EQ(state.screen, kSaveFailureScreen);
  EXPECT_FALSE(WriteSaveFile(4, 2));
  EXPECT_EQ(SaveBytes(), (Bytes{3, 1}));
  EXPECT_FALSE(std::filesystem::exists(kSaveFileDraft));
  SetFileAttributesW(L"save.txt", FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace testgame
