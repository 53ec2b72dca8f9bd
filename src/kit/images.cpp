// Images: loading them into the kit's table of handles, and the resampled copies of the sizes a
// stretched draw repeats.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core.h"
#include "core_state.h"
#include "kit.h"
#include "places.h"
#include "system.h"

namespace kit {
namespace {

constexpr int kMaxImages = 4096;
// Images stretched to another size are kept resampled at the sizes drawn more than once (the
// tiles of a board), the most recently drawn this many and this many bytes, so that drawing one
// reads its rows in place. Small and large draws are sampled as they are drawn.
constexpr std::size_t kMaxResampled = 16;
constexpr std::size_t kMaxResampledBytes = 512 * 1024;
constexpr long long kMinResampledArea = 32 * 32;
constexpr long long kMaxResampledArea = 256 * 256;

core::Images& State() {
  return core::TheImages();
}

// Lets go of the least recently drawn resampled copies until `bytes` more fit the budget.
void MakeRoomForResampled(std::size_t bytes) {
  auto& cache = State().resampled;
  for (;;) {
    std::size_t kept = 0;
    auto oldest = cache.end();
    for (auto entry = cache.begin(); entry != cache.end(); ++entry) {
      if (entry->pixels.argb.empty()) continue;
      kept += entry->pixels.argb.size() * sizeof(std::uint32_t);
      if (oldest == cache.end() || entry->used < oldest->used) oldest = entry;
    }
    if (kept + bytes <= kMaxResampledBytes || oldest == cache.end()) return;
    oldest->pixels = Image{};
  }
}

}  // namespace

namespace core {

const Image* FindImage(int handle) {
  const auto& images = State().images;
  if (handle < 0 || handle >= static_cast<int>(images.size())) return nullptr;
  return &images[handle];
}

bool OpaqueImage(int handle) {
  return State().opaque[handle];
}

const Image& SizedImage(int handle, const Image& image, long long width, long long height) {
  core::Images& state = State();
  // Each side is bounded before their product is taken: a far-off rectangle's would not fit.
  if ((width == image.width && height == image.height) || width <= 0 || height <= 0 ||
      width > kMaxResampledArea || height > kMaxResampledArea ||
      width * height < kMinResampledArea || width * height > kMaxResampledArea) {
    return image;
  }
  const std::uint64_t now = ++state.drawsResampled;
  auto& cache = state.resampled;
  for (auto& entry : cache) {
    if (entry.image != handle || entry.width != width || entry.height != height) continue;
    entry.used = now;
    if (entry.pixels.argb.empty()) {
      MakeRoomForResampled(static_cast<std::size_t>(width * height) * sizeof(std::uint32_t));
      entry.pixels = ResampleImage(image, static_cast<int>(width), static_cast<int>(height));
    }
    return entry.pixels;
  }
  auto slot = cache.end();
  if (cache.size() < kMaxResampled) {
    cache.emplace_back();
    slot = cache.end() - 1;
  } else {
    slot = std::min_element(cache.begin(), cache.end(),
                            [](const auto& a, const auto& b) { return a.used < b.used; });
  }
  slot->image = handle;
  slot->width = static_cast<int>(width);
  slot->height = static_cast<int>(height);
  slot->pixels = Image{};
  slot->used = now;
  return image;
}

void ForgetImages() {
  core::Images& state = State();
  state.images.clear();
  state.opaque.clear();
  state.resampled.clear();
}

}  // namespace core

int LoadImage(const char* path, int) {
  core::Images& state = State();
  if (path == nullptr || static_cast<int>(state.images.size()) >= kMaxImages) return kNoImage;
  Image image;
  if (!ReadPngFile(DataPath(Cp932ToUtf8(path)).c_str(), image)) return kNoImage;
  bool opaque = !image.argb.empty();
  for (std::uint32_t pixel : image.argb) opaque &= pixel >> 24 == 0xFF;
  state.opaque.push_back(opaque);
  state.images.push_back(std::move(image));
  return static_cast<int>(state.images.size()) - 1;
}

int ImageSize(int image, int* width, int* height) {
  const Image* found = core::FindImage(image);
  if (found == nullptr) return -1;
  *width = found->width;
  *height = found->height;
  return 0;
}

}  // namespace kit
