// The seams of the headless kit: random draws a test scripts or seeds, file reads it refuses,
// steps of replacing a file it makes fail, the canvas it has every draw drawn onto, and the
// player's languages and catalogues it chooses.
#include "kit/seams.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kit/canvas.h"
#include "kit/core.h"
#include "kit/core_state.h"
#include "kit/headless.h"
#include "kit/language.h"

namespace kit {
namespace {

struct Seams {
  std::vector<headless::ScriptedDraw> script;
  std::size_t scriptNext = 0;
  bool scripted = false;
  std::string scriptProblem;
  bool seeded = false;  // a test chose the seed
  std::uint64_t seed = 0;
  std::vector<std::string> unreadable;
  ReplaceStep replaceFailure = ReplaceStep::kNone;
  // The languages the player asks for: none (the C locale) until a test says otherwise, or the
  // system's when it asks for those.
  bool systemLanguages = false;
  std::vector<std::string> languages;
  bool catalogueFolderNamed = false;
  std::string catalogueFolder;
};

Seams& State() {
  static Seams state;
  return state;
}

}  // namespace

namespace seam {

Canvas* mirror = nullptr;

bool ScriptedDraw(int n, int& value) {
  Seams& state = State();
  if (!state.scripted) return false;
  if (state.scriptNext < state.script.size()) {
    const headless::ScriptedDraw draw = state.script[state.scriptNext++];
    if (draw.n == n) {
      value = draw.value;
      return true;
    }
    if (state.scriptProblem.empty()) {
      state.scriptProblem = "draw " + std::to_string(state.scriptNext) + " asked for 0.." +
                            std::to_string(n) + ", the script has 0.." + std::to_string(draw.n);
    }
    // Kept within what was asked for, so that the run goes on to report the problem.
    value = std::clamp(draw.value, 0, n < 0 ? 0 : n);
    return true;
  }
  // Past the end of the script the generator takes over, so a loop waiting for a new value
  // still ends.
  state.scripted = false;
  if (state.scriptProblem.empty()) {
    state.scriptProblem = "a draw 0.." + std::to_string(n) + " after the script's " +
                          std::to_string(state.script.size()) + " draws";
  }
  return false;
}

bool ChosenSeed(std::uint64_t& seed) {
  const Seams& state = State();
  if (state.seeded) seed = state.seed;
  return state.seeded;
}

bool ReadRefused(const char* path) {
  for (const std::string& refused : State().unreadable) {
    if (refused == path) return true;
  }
  return false;
}

ReplaceStep ReplaceFailure() {
  return State().replaceFailure;
}

bool Languages(std::vector<std::string>& languages) {
  const Seams& state = State();
  if (state.systemLanguages) return false;
  languages = state.languages;
  return true;
}

bool CatalogueFolder(std::string& folder) {
  const Seams& state = State();
  if (!state.catalogueFolderNamed) return false;
  folder = state.catalogueFolder;
  return true;
}

void EndRun() {
  Seams& state = State();
  state.script.clear();
  state.scriptNext = 0;
  state.scripted = false;
  state.scriptProblem.clear();
  state.unreadable.clear();
  state.replaceFailure = ReplaceStep::kNone;
}

}  // namespace seam

namespace headless {

void SeedRandom(std::uint64_t seed) {
  Seams& state = State();
  state.seeded = true;
  state.seed = seed;
  core::TheGenerator().Seed(seed);
}

void ScriptRandom(std::vector<ScriptedDraw> draws) {
  Seams& state = State();
  state.script = std::move(draws);
  state.scriptNext = 0;
  state.scripted = true;
  state.scriptProblem.clear();
}
int ScriptedDrawsLeft() {
  const Seams& state = State();
  return state.scripted ? static_cast<int>(state.script.size() - state.scriptNext) : 0;
}
const std::string& ScriptProblem() {
  return State().scriptProblem;
}

void RefuseFileReads(const char* path) {
  State().unreadable.emplace_back(path);
}

void FailFileReplacementsAt(ReplaceStep step) {
  State().replaceFailure = step;
}

void MirrorDraws(Canvas* canvas) {
  const Canvas& screen = core::TheFrame().canvas;
  seam::mirror = canvas;
  if (canvas != nullptr && (canvas->width != screen.width || canvas->height != screen.height)) {
    *canvas = MakeCanvas(screen.width, screen.height);
  }
}

namespace {

// Texts already shown were drawn in the language before.
void ChooseLanguageAgain() {
  ForgetLanguage();
  core::ForgetShown();
}

}  // namespace

void UseLanguages(std::vector<std::string> languages) {
  Seams& state = State();
  state.systemLanguages = false;
  state.languages = std::move(languages);
  ChooseLanguageAgain();
}

void UseSystemLanguages() {
  State().systemLanguages = true;
  ChooseLanguageAgain();
}

void ReadCataloguesFrom(const char* folder) {
  Seams& state = State();
  state.catalogueFolderNamed = folder != nullptr;
  state.catalogueFolder = folder != nullptr ? folder : "";
  ChooseLanguageAgain();
}

const std::string& CatalogueInUse() {
  return kit::CatalogueInUse();
}

}  // namespace headless
}  // namespace kit
