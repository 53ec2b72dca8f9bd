// Where an installed game reads its images and keeps its save; the system tells the program's
// own file and the player's data folder.
#include "places.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "system.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDataBesideProgram = "../share/quillmoss";
constexpr const char* kSaveFolderName = "quillmoss";

// The data folder images are read from ("" for the working folder), for the whole run.
std::string& DataFolder() {
  static std::string folder;
  return folder;
}

[[noreturn]] void EndWithoutSaveFolder(const std::string& folder, const std::string& reason) {
  std::fprintf(stderr, "quillmoss: cannot create the save folder %s: %s\n", folder.c_str(),
               reason.c_str());
  std::exit(1);
}

}  // namespace

Places PlacesFor(const std::string& programFile, const std::string& dataRoot) {
  Places places;
  if (programFile.empty()) return places;
  const fs::path data =
      (fs::path(programFile).parent_path() / kDataBesideProgram).lexically_normal();
  std::error_code error;
  if (!fs::is_directory(data / "img", error)) return places;
  places.installed = true;
  places.dataFolder = data.string();
  if (!dataRoot.empty()) places.saveFolder = (fs::path(dataRoot) / kSaveFolderName).string();
  return places;
}

void EnterPlaces(const Places& places) {
  DataFolder().clear();
  if (!places.installed) return;
  if (places.saveFolder.empty()) {
    EndWithoutSaveFolder("$XDG_DATA_HOME/quillmoss", "neither XDG_DATA_HOME nor HOME is set");
  }
  std::error_code error;
  fs::create_directories(places.saveFolder, error);
  if (!error) fs::current_path(places.saveFolder, error);
  if (error) EndWithoutSaveFolder(places.saveFolder, error.message());
  DataFolder() = places.dataFolder;
}

void EnterPlaces() {
  EnterPlaces(PlacesFor(system::ProgramFile(), system::UserDataRoot()));
}

std::string DataPath(const std::string& path) {
  if (DataFolder().empty() || fs::path(path).is_absolute()) return path;
  return (fs::path(DataFolder()) / path).string();
}

}  // namespace kit
