// The environment the SDL kit starts SDL in, and the one it leaves: SDL_Init is answered here, so
// a test sees what SDL would read as it starts and what the process holds once the start is over.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "temp_folder.h"

namespace {

// The variables the kit may give SDL as it starts, and the session's display variables.
const char* const kVariables[] = {"XCOMPOSEFILE",
                                  "DBUS_SESSION_BUS_ADDRESS",
                                  "SDL_VIDEO_X11_WMCLASS",
                                  "SDL_VIDEO_WAYLAND_WMCLASS",
                                  "DISPLAY",
                                  "WAYLAND_DISPLAY"};

using Values = std::map<std::string, std::optional<std::string>>;

Values Read() {
  Values values;
  for (const char* name : kVariables) {
    const char* value = std::getenv(name);
    values[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  }
  return values;
}

std::vector<std::string> WholeEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::optional<Values> seenByTheVideoStart;

}  // namespace

// The video subsystem never starts here: what its start would read is kept, and it fails. Other
// starts (the events alone) are SDL's own.
extern "C" int SDL_Init(Uint32 flags) {
  if ((flags & SDL_INIT_VIDEO) != 0) {
    seenByTheVideoStart = Read();
    return SDL_SetError("no display in this test");
  }
  using Init = int (*)(Uint32);
  static const auto real = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "SDL_Init"));
  return real(flags);
}

namespace {

constexpr const char* kAppId = "io.github.quillmoss.Quillmoss";

struct EnvironmentCase {
  const char* name;
  Values player;  // as the player set them (nullopt: not set at all)
  Values atStart;
};

class StartingEnvironmentTest : public testing::TestWithParam<EnvironmentCase> {};

// SDL starts with the compose file that holds nothing (where its X driver may start), a bus
// address that cannot be reached where the player has none, and the menu entry's name for the
// window class where the player chose none; once the start is over, every variable is the
// player's again, or not set again, and the rest of the environment is as it was.
TEST_P(StartingEnvironmentTest, SdlStartsWithTheKitsValuesAndThePlayersComeBack) {
  for (const auto& [name, value] : GetParam().player) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  const std::filesystem::path folder = testing_support::MakeTempFolder("quillmoss-environment-");
  std::filesystem::current_path(folder);
  const std::vector<std::string> before = WholeEnvironment();
  seenByTheVideoStart.reset();
  EXPECT_EQ(kit::Start(), -1);
  ASSERT_TRUE(seenByTheVideoStart.has_value()) << "the kit never started SDL's video";
  EXPECT_EQ(*seenByTheVideoStart, GetParam().atStart);
  EXPECT_EQ(WholeEnvironment(), before);
  std::filesystem::current_path(folder.parent_path());
  std::filesystem::remove_all(folder);
}

const std::optional<std::string> kUnset;

INSTANTIATE_TEST_SUITE_P(
    Players, StartingEnvironmentTest,
    testing::Values(EnvironmentCase{"NoneOfThemSetOnX",
                                    {{"XCOMPOSEFILE", kUnset},
                                     {"DBUS_SESSION_BUS_ADDRESS", kUnset},
                                     {"SDL_VIDEO_X11_WMCLASS", kUnset},
                                     {"SDL_VIDEO_WAYLAND_WMCLASS", kUnset},
                                     {"DISPLAY", ":7"},
                                     {"WAYLAND_DISPLAY", kUnset}},
                                    {{"XCOMPOSEFILE", "/dev/null"},
                                     {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                                     {"SDL_VIDEO_X11_WMCLASS", kAppId},
                                     {"SDL_VIDEO_WAYLAND_WMCLASS", kAppId},
                                     {"DISPLAY", ":7"},
                                     {"WAYLAND_DISPLAY", kUnset}}},
                    EnvironmentCase{"ThePlayersOwnOnX",
                                    {{"XCOMPOSEFILE", "/home/ann/.XCompose"},
                                     {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"},
                                     {"SDL_VIDEO_X11_WMCLASS", "ann"},
                                     {"SDL_VIDEO_WAYLAND_WMCLASS", ""},
                                     {"DISPLAY", ":7"},
                                     {"WAYLAND_DISPLAY", "wayland-0"}},
                                    {{"XCOMPOSEFILE", "/dev/null"},
                                     {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"},
                                     {"SDL_VIDEO_X11_WMCLASS", "ann"},
                                     {"SDL_VIDEO_WAYLAND_WMCLASS", ""},
                                     {"DISPLAY", ":7"},
                                     {"WAYLAND_DISPLAY", "wayland-0"}}},
                    EnvironmentCase{"AnEmptyBusAddress",
                                    {{"XCOMPOSEFILE", kUnset},
                                     {"DBUS_SESSION_BUS_ADDRESS", ""},
                                     {"SDL_VIDEO_X11_WMCLASS", kUnset},
                                     {"SDL_VIDEO_WAYLAND_WMCLASS", kUnset},
                                     {"DISPLAY", ":7"},
                                     {"WAYLAND_DISPLAY", kUnset}},
                                    {{"XCOMPOSEFILE", "/dev/null"},
                                     {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                                     {"SDL_VIDEO_X11_WMCLASS", kAppId},
                                     {"SDL_VIDEO_WAYLAND_WMCLASS", kAppId},
                                     {"DISPLAY", ":7"},
                                     {"WAYLAND_DISPLAY", kUnset}}},
                    EnvironmentCase{"WaylandAloneKeepsTheComposeFile",
                                    {{"XCOMPOSEFILE", "/home/ann/.XCompose"},
                                     {"DBUS_SESSION_BUS_ADDRESS", kUnset},
                                     {"SDL_VIDEO_X11_WMCLASS", kUnset},
                                     {"SDL_VIDEO_WAYLAND_WMCLASS", kUnset},
                                     {"DISPLAY", kUnset},
                                     {"WAYLAND_DISPLAY", "wayland-0"}},
                                    {{"XCOMPOSEFILE", "/home/ann/.XCompose"},
                                     {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                                     {"SDL_VIDEO_X11_WMCLASS", kAppId},
                                     {"SDL_VIDEO_WAYLAND_WMCLASS", kAppId},
                                     {"DISPLAY", kUnset},
                                     {"WAYLAND_DISPLAY", "wayland-0"}}}),
    [](const testing::TestParamInfo<EnvironmentCase>& info) { return info.param.name; });

}  // namespace
