// What the browser tests do to the test variant of the site (never the site itself): they seed
// its random draws before the game starts, as the Linux tests seed the headless kit, and make the
// program fail from inside, as a fault of its own would.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>

#include "kit/headless.h"

extern "C" EMSCRIPTEN_KEEPALIVE void quillmoss_test_seed(double seed) {
  kit::headless::SeedRandom(static_cast<std::uint64_t>(seed));
}

// A trap, as an access out of bounds or an unreachable reached traps.
extern "C" EMSCRIPTEN_KEEPALIVE void quillmoss_test_trap() {
  __builtin_trap();
}

// The C library's abort, as a failed check or std::terminate calls it.
extern "C" EMSCRIPTEN_KEEPALIVE void quillmoss_test_abort() {
  std::abort();
}
