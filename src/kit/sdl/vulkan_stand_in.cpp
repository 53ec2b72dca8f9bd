// A stand-in for the Vulkan loader, which SDL loads for a Wayland window that is not OpenGL's.
//
// SDL before 2.30.0 makes every Wayland window an OpenGL (EGL) one unless it is made for Vulkan,
// and loading EGL maps a GPU driver (on a machine without a GPU, Mesa's llvmpipe: some 100 MB).
// The kit presents through shared-memory buffers of its own and needs neither, so on such an SDL
// it makes its window for Vulkan and gives SDL this in place of the loader (wayland_window.cpp):
// all SDL asks of it is the two surface extensions a Wayland window needs. No Vulkan instance is
// ever made. Built as a module of its own and carried inside the game, so nothing more is
// installed.
#include <cstdint>
#include <cstring>

namespace {

using Result = std::int32_t;
constexpr Result kSuccess = 0;
constexpr Result kIncomplete = 5;
constexpr Result kLayerNotPresent = -6;
constexpr std::uint32_t kNameSize = 256;

struct ExtensionProperties {  // VkExtensionProperties
  char extensionName[kNameSize];
  std::uint32_t specVersion;
};

constexpr const char* kExtensions[] = {"VK_KHR_surface", "VK_KHR_wayland_surface"};
constexpr std::uint32_t kExtensionCount = sizeof(kExtensions) / sizeof(kExtensions[0]);

Result EnumerateInstanceExtensionProperties(const char* layer, std::uint32_t* count,
                                            ExtensionProperties* properties) {
  if (layer != nullptr) {
    *count = 0;
    return kLayerNotPresent;
  }
  if (properties == nullptr) {
    *count = kExtensionCount;
    return kSuccess;
  }
  const std::uint32_t given = *count < kExtensionCount ? *count : kExtensionCount;
  for (std::uint32_t i = 0; i < given; ++i) {
    std::memset(&properties[i], 0, sizeof(properties[i]));
    std::strncpy(properties[i].extensionName, kExtensions[i], kNameSize - 1);
    properties[i].specVersion = 1;
  }
  *count = given;
  return given < kExtensionCount ? kIncomplete : kSuccess;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* vkGetInstanceProcAddr(void* instance,
                                                                              const char* name) {
  if (instance == nullptr && name != nullptr &&
      std::strcmp(name, "vkEnumerateInstanceExtensionProperties") == 0) {
    return reinterpret_cast<void*>(&EnumerateInstanceExtensionProperties);
  }
  return nullptr;
}
