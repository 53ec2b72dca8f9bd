// The table of the game's screens: a new screen is a new file and a row here.
#include "main/screens.h"

#include "puzzle/play.h"
#include "screens/result.h"
#include "screens/save_failure.h"
#include "screens/title.h"

namespace {

constexpr const ScreenSteps* kScreens[] = {&kTitleSteps, &kPlaySteps, &kResultSteps, &kEndingSteps,
                                           &kSaveFailureSteps};

}  // namespace

std::span<const ScreenSteps* const> Screens() {
  return kScreens;
}
