// Where the unpacked game reads its images and keeps its save on Windows: beside the program,
// wherever it is started from, and in the player's own folder when the game is given one.
#include "kit/places.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/headless.h"
#include "kit/kit.h"
#include "kit/support.h"
#include "kit/system.h"

namespace {

namespace fs = std::filesystem;

using kittest::TempDir;
using kittest::WorkingDirectory;

// Paths reach the kit in UTF-8.
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A game unpacked into a folder whose name is not ASCII and holds a space, with one image.
class UnpackedTest : public testing::Test {
 protected:
  void SetUp() override {
    game_ = root_.Path() / u8"遊び場 Quillmoss";
    fs::create_directories(game_ / "img");
    fs::create_directories(root_.Path() / "elsewhere");
    std::ofstream(game_ / "quillmoss.exe") << "MZ";
    image_.width = 2;
    image_.height = 1;
    image_.argb = {0xFF112233, 0xFF445566};
    ASSERT_TRUE(kit::WriteImagePng(Utf8(game_ / "img" / "tile.png").c_str(), image_));
  }
  void TearDown() override { kit::EnterPlaces(kit::Places{}); }

  TempDir root_;
  fs::path game_;
  kit::Image image_;
};

TEST_F(UnpackedTest, FolderThePlayerMayWriteHoldsTheImagesAndTheSave) {
  const kit::Places places =
      kit::PlacesFor(Utf8(game_ / "quillmoss.exe"), Utf8(root_.Path() / "AppData"));
  EXPECT_TRUE(places.installed);
  EXPECT_EQ(fs::path(std::u8string(places.dataFolder.begin(), places.dataFolder.end())), game_);
  EXPECT_EQ(places.saveFolder, places.dataFolder);
  // Nothing is left in the folder by finding out that it may be written.
  EXPECT_EQ(std::distance(fs::directory_iterator(game_), fs::directory_iterator()), 2);
}

TEST_F(UnpackedTest, ProgramWithoutImagesBesideItKeepsToTheWorkingFolder) {
  fs::create_directories(root_.Path() / "build");
  EXPECT_FALSE(
      kit::PlacesFor(Utf8(root_.Path() / "build" / "quillmoss.exe"), Utf8(root_.Path() / "AppData"))
          .installed);
  EXPECT_FALSE(kit::PlacesFor("", Utf8(root_.Path() / "AppData")).installed);
}

TEST_F(UnpackedTest, StartedElsewhereItPlaysBesideItselfWithItsImages) {
  WorkingDirectory started(root_.Path() / "elsewhere");
  ASSERT_EQ(kit::Start(), 0);
  kit::EnterPlaces(kit::PlacesFor(Utf8(game_ / "quillmoss.exe"), Utf8(root_.Path() / "AppData")));

  EXPECT_EQ(fs::current_path(), game_);
  const int handle = kit::LoadImage("img/tile.png", 0);
  ASSERT_NE(handle, kit::kNoImage);
  EXPECT_EQ(kit::headless::ImageOf(handle)->argb, image_.argb);
  kit::End();
}

TEST_F(UnpackedTest, WithASaveFolderOfItsOwnItReadsTheImagesFromItsFolder) {
  // As for a copy under Program Files: the save in the player's folder, made on first use.
  kit::Places places;
  places.installed = true;
  places.dataFolder = Utf8(game_);
  places.saveFolder = Utf8(root_.Path() / u8"Local ánd more" / "Quillmoss");
  WorkingDirectory started(root_.Path() / "elsewhere");
  ASSERT_EQ(kit::Start(), 0);
  kit::EnterPlaces(places);

  EXPECT_EQ(fs::current_path(), root_.Path() / u8"Local ánd more" / "Quillmoss");
  const int handle = kit::LoadImage("img/tile.png", 0);
  ASSERT_NE(handle, kit::kNoImage);
  EXPECT_EQ(kit::headless::ImageOf(handle)->argb, image_.argb);
  kit::End();
}

}  // namespace
