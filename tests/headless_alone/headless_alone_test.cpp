// The headless system alone, on its own files, images and text: the game built on it starts,
// keeps its save and ends, and its files are replaced whole and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "kit/headless.h"
#include "kit/kit.h"
#include "kit/system.h"
#include "main/shell.h"
#include "temp_folder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A fresh working folder for a test, left and removed afterwards.
class HeadlessAlone : public testing::Test {
 protected:
  void SetUp() override {
    before_ = std::filesystem::current_path();
    folder_ = testing_support::MakeTempFolder("quillmoss-alone-");
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    kit::End();
    std::filesystem::current_path(before_);
    std::filesystem::remove_all(folder_);
  }

  static std::optional<Bytes> FileBytes(const char* name) {
    std::ifstream file(name, std::ios::binary);
    if (!file) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  static void WriteFile(const char* name, const Bytes& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  std::filesystem::path before_;
  std::filesystem::path folder_;
};

struct SaveCase {
  const char* name;
  std::optional<Bytes> before;  // nothing: no save.txt
  Bytes after;
};

// The game runs on the headless system alone, from start-up to a quit, with no image and no
// font: a missing save is made as the first stage (3×3, one scramble), a damaged one is
// repaired to it, and a good one is kept as it is.
TEST_F(HeadlessAlone, TheGameRunsOnItAndKeepsItsSave) {
  const SaveCase cases[] = {
      {"no save", std::nullopt, {3, 1}},
      {"a good save", Bytes{4, 3}, {4, 3}},
      {"zeros", Bytes{0, 0}, {3, 1}},
      {"one byte", Bytes{5}, {3, 1}},
  };
  for (const SaveCase& c : cases) {
    std::filesystem::remove("save.txt");
    if (c.before) WriteFile("save.txt", *c.before);
    kit::headless::RequestQuit();
    EXPECT_EQ(RunGame(), 0) << c.name;
    EXPECT_EQ(FileBytes("save.txt"), c.after) << c.name;
    EXPECT_FALSE(std::filesystem::exists(std::string("save.txt") + kit::kDraftSuffix)) << c.name;
    EXPECT_TRUE(kit::headless::ToldPlayer().empty()) << c.name;
  }
}

// Every function of system.h's checklist, which a new system starting from the headless one must
// define: this program links only when the headless system defines each.
TEST(HeadlessSystem, DefinesEveryFunctionOfTheChecklist) {
  const void* const checklist[] = {
      // The loop and the window.
      reinterpret_cast<const void*>(&kit::backend::Open),
      reinterpret_cast<const void*>(&kit::backend::Close),
      reinterpret_cast<const void*>(&kit::backend::Pump),
      reinterpret_cast<const void*>(&kit::backend::EscapeHeld),
      reinterpret_cast<const void*>(&kit::backend::Present),
      reinterpret_cast<const void*>(&kit::backend::Run),
      reinterpret_cast<const void*>(&kit::backend::TellPlayer),
      reinterpret_cast<const void*>(&kit::backend::Describe),
      reinterpret_cast<const void*>(&kit::backend::LetKeysLeave),
      // Files, the program's places and the lock.
      reinterpret_cast<const void*>(&kit::system::ProgramFile),
      reinterpret_cast<const void*>(&kit::system::UserDataRoot),
      reinterpret_cast<const void*>(&kit::system::kDataBesideProgram),
      reinterpret_cast<const void*>(&kit::system::SaveFolderFor),
      reinterpret_cast<const void*>(&kit::system::kUnnamedSaveFolder),
      reinterpret_cast<const void*>(&kit::system::ReadWholeFile),
      reinterpret_cast<const void*>(&kit::system::ReadFileInPieces),
      reinterpret_cast<const void*>(&kit::system::ReadFileStart),
      reinterpret_cast<const void*>(&kit::ReplaceFile),
      reinterpret_cast<const void*>(&kit::LockWorkingFolder),
      reinterpret_cast<const void*>(&kit::UnlockWorkingFolder),
      // Images.
      reinterpret_cast<const void*>(&kit::DecodePng),
      reinterpret_cast<const void*>(&kit::ReadPngFile),
      reinterpret_cast<const void*>(&kit::WriteCanvasPng),
      reinterpret_cast<const void*>(&kit::WriteImagePng),
      // Text.
      reinterpret_cast<const void*>(&kit::DecodeCp932),
      reinterpret_cast<const void*>(&kit::Cp932ToUtf8),
      reinterpret_cast<const void*>(&kit::system::DefaultFontFile),
      reinterpret_cast<const void*>(&kit::system::PlayerLanguages),
      reinterpret_cast<const void*>(&kit::system::kCatalogueFolders),
      reinterpret_cast<const void*>(&kit::system::BuiltInCatalogue),
  };
  for (const void* function : checklist) EXPECT_NE(function, nullptr);
}

TEST_F(HeadlessAlone, AReplacedFileHoldsTheNewBytesWholeAndReadsBack) {
  const unsigned char first[] = {'o', 'l', 'd', ' ', 'o', 'n', 'e'};
  const unsigned char second[] = {'n', 'e', 'w'};
  ASSERT_TRUE(kit::ReplaceFile("file", first, sizeof first));
  ASSERT_TRUE(kit::ReplaceFile("file", second, sizeof second));
  EXPECT_EQ(FileBytes("file"), (Bytes{'n', 'e', 'w'}));
  EXPECT_FALSE(std::filesystem::exists(std::string("file") + kit::kDraftSuffix));

  unsigned char buffer[8] = {};
  const kit::FileReadResult read = kit::ReadFileStart("file", buffer, 2);
  EXPECT_EQ(read.status, kit::FileRead::kRead);
  EXPECT_EQ(Bytes(buffer, buffer + read.bytes), (Bytes{'n', 'e'}));
  EXPECT_EQ(kit::ReadFileStart("missing", buffer, sizeof buffer).status, kit::FileRead::kMissing);
  std::filesystem::create_directory("folder");
  EXPECT_EQ(kit::ReadFileStart("folder", buffer, sizeof buffer).status, kit::FileRead::kUnreadable);

  Bytes whole;
  EXPECT_FALSE(kit::system::ReadWholeFile("file", 2, whole));
  EXPECT_TRUE(whole.empty());
  ASSERT_TRUE(kit::system::ReadWholeFile("file", 3, whole));
  EXPECT_EQ(whole, (Bytes{'n', 'e', 'w'}));
  std::string pieces;
  std::size_t size = 0;
  ASSERT_TRUE(kit::system::ReadFileInPieces(
      "file", 3, size, [&](const char* bytes, std::size_t count) { pieces.append(bytes, count); }));
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(pieces, "new");
}

}  // namespace
