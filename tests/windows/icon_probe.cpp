// Looks at the program's icon as Windows shows it, so that a test under Wine can check it:
//   icon_probe program PROGRAM.exe ICON.ico   Explorer finds an icon in the program, and each
//                                             size of the .ico loads from the program's
//                                             resources as the very pixels of the .ico
//   icon_probe window ICON.ico                on the Windows kit (this probe carries the program's
//                                             resources), the window shown with the first frame
//                                             has the .ico as its class's big and small icons
// Prints what it finds, one line a check, "FAIL: ..." for each that does not hold; exits 0 when
// all hold.
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/kit.h"

namespace {

constexpr int kIconResource = 1;
// The sizes the .ico holds (tools/imagegen paints them).
constexpr int kIconSizes[] = {16, 20, 24, 32, 40, 48, 64, 128, 256};

int failures = 0;

void Check(bool holds, const std::string& what) {
  std::printf("%s%s\n", holds ? "" : "FAIL: ", what.c_str());
  std::fflush(stdout);
  if (!holds) ++failures;
}

std::wstring Widen(const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
  wide.resize(wide.size() - 1);
  return wide;
}

// An icon's colour and mask pixels as 32-bit values, top row first; its size in width, height.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> colour;
  std::vector<std::uint32_t> mask;
};

std::vector<std::uint32_t> BitmapPixels(HBITMAP bitmap, int width, int height) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const HDC dc = CreateCompatibleDC(nullptr);
  const int rows = GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
  DeleteDC(dc);
  if (rows != height) pixels.clear();
  return pixels;
}

bool PixelsOf(HICON icon, Pixels& out) {
  ICONINFO info{};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return false;
  BITMAP bitmap{};
  const HBITMAP shape = info.hbmColor != nullptr ? info.hbmColor : info.hbmMask;
  const bool sized = GetObjectW(shape, sizeof bitmap, &bitmap) != 0;
  out.width = bitmap.bmWidth;
  out.height = bitmap.bmHeight;
  if (sized && info.hbmColor != nullptr) {
    out.colour = BitmapPixels(info.hbmColor, out.width, out.height);
    out.mask = BitmapPixels(info.hbmMask, out.width, out.height);
  }
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  return sized && !out.colour.empty() && !out.mask.empty();
}

// The .ico's image of that size, as Windows reads it from the file.
HICON FromFile(const std::wstring& ico, int size) {
  return static_cast<HICON>(
      LoadImageW(nullptr, ico.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
}

// Whether `icon` is the .ico's image of its size, pixel for pixel.
void CheckIsTheIco(HICON icon, const std::wstring& ico, int size, const std::string& what) {
  Pixels got;
  if (!PixelsOf(icon, got)) {
    Check(false, what + " has no " + std::to_string(size) + "-pixel icon");
    return;
  }
  const HICON expectedIcon = FromFile(ico, size);
  Pixels expected;
  const bool read = PixelsOf(expectedIcon, expected);
  if (expectedIcon != nullptr) DestroyIcon(expectedIcon);
  if (!read) {
    Check(false, "the .ico has no " + std::to_string(size) + "-pixel icon");
    return;
  }
  Check(got.width == size && got.height == size, what + "'s " + std::to_string(size) +
                                                     "-pixel icon is " + std::to_string(got.width) +
                                                     "x" + std::to_string(got.height));
  std::string difference;
  for (std::size_t i = 0; i < got.colour.size() && difference.empty(); ++i) {
    const bool colourDiffers = i >= expected.colour.size() || got.colour[i] != expected.colour[i];
    const bool maskDiffers = i >= expected.mask.size() || got.mask[i] != expected.mask[i];
    if (!colourDiffers && !maskDiffers) continue;
    char text[160];
    std::snprintf(text, sizeof text, " (pixel %zu: colour %08x mask %08x, the .ico's %08x %08x)", i,
                  static_cast<unsigned>(got.colour[i]), static_cast<unsigned>(got.mask[i]),
                  i < expected.colour.size() ? static_cast<unsigned>(expected.colour[i]) : 0u,
                  i < expected.mask.size() ? static_cast<unsigned>(expected.mask[i]) : 0u);
    difference = text;
  }
  Check(got.colour == expected.colour && got.mask == expected.mask,
        what + "'s " + std::to_string(size) + "-pixel icon is the .ico's" + difference);
}

int ProgramIcons(const std::wstring& program, const std::wstring& ico) {
  // How Explorer finds a program's icon: the first icon group in its resources.
  const UINT count = ExtractIconExW(program.c_str(), -1, nullptr, nullptr, 0);
  Check(count >= 1, "Explorer finds " + std::to_string(count) + " icon(s) in the program");
  const HMODULE module = LoadLibraryExW(program.c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  Check(module != nullptr, "the program's resources can be read");
  if (module == nullptr) return 1;
  for (int size : kIconSizes) {
    const HICON icon = static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, size, size, 0));
    CheckIsTheIco(icon, ico, size, "the program");
    if (icon != nullptr) DestroyIcon(icon);
  }
  FreeLibrary(module);
  return failures == 0 ? 0 : 1;
}

int WindowIcons(const std::wstring& ico) {
  kit::SetWindowMode(true);
  kit::SetScreenMode(800, 600, 16, 60);
  if (kit::Start() != 0) {
    Check(false, "the kit could not start");
    return 1;
  }
  kit::SetDrawTarget(kit::kBackBuffer);
  kit::PumpMessages();
  kit::ClearScreen();
  kit::DrawBox(0, 0, 800, 600, kit::ColourOf(30, 60, 90), true);
  kit::Flip();
  HWND window = FindWindowW(L"QuillmossWindow", L"Quillmoss");
  DWORD owner = 0;
  if (window != nullptr) GetWindowThreadProcessId(window, &owner);
  Check(window != nullptr && owner == GetCurrentProcessId() && IsWindowVisible(window),
        "the window is shown");
  if (window != nullptr) {
    const auto big = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
    const auto small = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
    CheckIsTheIco(big, ico, GetSystemMetrics(SM_CXICON), "the window's class (big)");
    CheckIsTheIco(small, ico, GetSystemMetrics(SM_CXSMICON), "the window's class (small)");
  }
  kit::End();
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "program") == 0) {
    return ProgramIcons(Widen(argv[2]), Widen(argv[3]));
  }
  if (argc == 3 && std::strcmp(argv[1], "window") == 0) return WindowIcons(Widen(argv[2]));
  std::fprintf(stderr,
               "usage: icon_probe program PROGRAM.exe ICON.ico | icon_probe window ICON.ico\n");
  return 2;
}
