// What the browser tests do to the test variant of the site (never the site itself): they seed
// its random draws before the game starts, as the Linux tests seed the headless kit.
#include <emscripten/emscripten.h>

#include <cstdint>

#include "kit/headless.h"

extern "C" EMSCRIPTEN_KEEPALIVE void quillmoss_test_seed(double seed) {
  kit::headless::SeedRandom(static_cast<std::uint64_t>(seed));
}
