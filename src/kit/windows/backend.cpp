// The Windows backend: one window, its mouse and keyboard, and frames shown at the display's pace.
#include "backend.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "blocking_loop.h"
#include "folder_lock.h"
#include "kit.h"
#include "pace.h"
#include "scale.h"
#include "win32.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace kit::backend {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const wchar_t* kClassName = L"QuillmossWindow";
constexpr const wchar_t* kCaption = L"Quillmoss";
// The icon's number in the program's resources (packaging/windows/quillmoss.rc).
constexpr int kIconResource = 1;
// A caption, a system menu and a minimise box; no sizing border and no maximise box.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = 0;
// Without this a long touch becomes a right press; a tap is a left press, however long.
constexpr const wchar_t* kPenServiceProperty = L"MicrosoftTabletPenServiceProperty";
constexpr ULONG_PTR kDisablePressAndHold = 0x00000001;

struct Window {
  HINSTANCE instance = nullptr;
  HWND window = nullptr;
  HANDLE timer = nullptr;
  bool coarseTimer =
      false;  // timeBeginPeriod was asked for, as the high-resolution timer is missing
  bool quit = false;
  bool onScreen = false;  // shown at last, with the first frame in it
  bool active = false;    // focused and not minimised
  bool escape = false;
  int width = 0;
  int height = 0;
  int scale = 1;  // screen pixels per game pixel, each way
  Pace pace;
  // Something the game acts on arrived while it waited: a press, a key, a quit, a change of the
  // window. (The pointer's moves, the releases and other keys do not count.)
  bool woken = false;
  // The frame last shown, repainted whenever Windows asks (the window uncovered or restored).
  std::vector<std::uint32_t> shown;
  int shownPitch = 0;
};

Window& State() {
  static Window state;
  return state;
}

// A system function that not every Windows 10 has, or nullptr.
template <typename Function>
Function Find(const wchar_t* module, const char* name) {
  const HMODULE handle = LoadLibraryW(module);
  if (handle == nullptr) return nullptr;
  // Through a generic function type, which every function pointer may be cast to and from.
  using Generic = void (*)();
  return reinterpret_cast<Function>(reinterpret_cast<Generic>(GetProcAddress(handle, name)));
}

UINT DpiOf(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow =
      Find<GetDpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
  if (getDpiForWindow != nullptr && window != nullptr) return getDpiForWindow(window);
  const HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : kBaseDpi;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

// The window's outer size for a client area of the given size at the given density.
SIZE OuterSize(int clientWidth, int clientHeight, UINT dpi) {
  using AdjustForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi =
      Find<AdjustForDpiFunction>(L"user32.dll", "AdjustWindowRectExForDpi");
  RECT rect = {0, 0, clientWidth, clientHeight};
  if (adjustForDpi != nullptr) {
    adjustForDpi(&rect, kStyle, FALSE, kExStyle, dpi);
  } else {
    AdjustWindowRectEx(&rect, kStyle, FALSE, kExStyle);
  }
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// The monitor's usable area (without the task bar).
struct Monitor {
  RECT work{0, 0, 0, 0};
};

Monitor MonitorOf(HMONITOR handle) {
  Monitor monitor;
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (handle == nullptr || !GetMonitorInfoW(handle, &info)) {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &monitor.work, 0);
    return monitor;
  }
  monitor.work = info.rcWork;
  return monitor;
}

int ScaleFor(UINT dpi, const RECT& work, int width, int height) {
  const SIZE outer = OuterSize(width, height, dpi);
  // The factor applies to the client area; the caption and borders take their share first.
  return ChooseScale(static_cast<int>(dpi) / kBaseDpi, width, height,
                     work.right - work.left - (outer.cx - width),
                     work.bottom - work.top - (outer.cy - height));
}

// The window's outer rectangle, centred on the usable area; a window larger than it keeps its
// caption on screen.
RECT Centred(const RECT& work, SIZE outer) {
  LONG left = work.left + (work.right - work.left - outer.cx) / 2;
  LONG top = work.top + (work.bottom - work.top - outer.cy) / 2;
  if (left < work.left) left = work.left;
  if (top < work.top) top = work.top;
  return {left, top, left + outer.cx, top + outer.cy};
}

void Paint(HDC dc) {
  const Window& state = State();
  if (state.shown.empty()) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = state.shownPitch;
  info.bmiHeader.biHeight = -state.height;  // rows from the top down, as the canvas keeps them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;  // 0x00RRGGBB: blue, green, red, unused in memory
  info.bmiHeader.biCompression = BI_RGB;
  // Each game pixel becomes a whole block of screen pixels, never filtered.
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, 0, 0, state.width * state.scale, state.height * state.scale, 0, 0, state.width,
                state.height, state.shown.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

void UpdateActive(HWND window) {
  Window& state = State();
  const bool before = state.active;
  state.active = GetActiveWindow() == window && !IsIconic(window);
  if (!state.active) state.escape = false;
  if (state.active != before) state.woken = true;
}

// The window shows once it has a frame to show, so that it never stands empty while the game
// starts; it is painted at once, and the system decides whether it comes to the front.
void ShowWithFirstFrame() {
  Window& state = State();
  state.onScreen = true;
  ShowWindow(state.window, SW_SHOWNORMAL);
  SetForegroundWindow(state.window);
  UpdateWindow(state.window);
  UpdateActive(state.window);
}

// The game's keys by their virtual-key codes (Enter on the keypad is VK_RETURN too); 0 for the
// others.
int GameKey(WPARAM key) {
  switch (key) {
    case VK_UP:
      return kKeyUp;
    case VK_DOWN:
      return kKeyDown;
    case VK_LEFT:
      return kKeyLeft;
    case VK_RIGHT:
      return kKeyRight;
    case VK_TAB:
      return kKeyTab;
    case VK_RETURN:
      return kKeyEnter;
    case VK_SPACE:
      return kKeySpace;
    default:
      return 0;
  }
}

void LogPressAt(int button, LPARAM position) {
  const int scale = State().scale;
  // The client area's coordinates as signed 16-bit values, then back to game pixels.
  const int x = static_cast<short>(LOWORD(position));
  const int y = static_cast<short>(HIWORD(position));
  LogPress(button, ToGamePixel(x, scale), ToGamePixel(y, scale));
}

// A new density (the window moved to another monitor, or the setting changed): the window
// takes the factor that density asks for, keeping its top-left corner.
void Rescale(HWND window, UINT dpi, const RECT& suggested) {
  Window& state = State();
  const Monitor monitor = MonitorOf(MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST));
  state.scale = ScaleFor(dpi, monitor.work, state.width, state.height);
  const SIZE outer = OuterSize(state.width * state.scale, state.height * state.scale, dpi);
  SetWindowPos(window, nullptr, suggested.left, suggested.top, outer.cx, outer.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(window, nullptr, FALSE);
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window& state = State();
  switch (message) {
    case WM_CLOSE:
      state.quit = true;  // the window stays until End closes it
      state.woken = true;
      return 0;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_SIZE:
    case WM_SHOWWINDOW:
    case WM_KILLFOCUS:
    case WM_SETFOCUS:
      UpdateActive(window);
      break;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(window, &paint);
      if (dc != nullptr) Paint(dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // every pixel is painted from the last frame
    case WM_LBUTTONDOWN:
      LogPressAt(kButtonLeft, lParam);
      state.woken = true;
      return 0;
    case WM_RBUTTONDOWN:
      LogPressAt(kButtonRight, lParam);
      state.woken = true;
      return 0;
    case WM_MBUTTONDOWN:
      LogPressAt(kButtonMiddle, lParam);
      state.woken = true;
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        state.escape = true;
        LogEscapePress();  // seen even when its WM_KEYUP comes before the next frame
      }
      // Bit 30 says the key was already down: the system's repeat of a held key.
      LogKey(GameKey(wParam), GetKeyState(VK_SHIFT) < 0, (lParam & (1 << 30)) != 0);
      if (wParam == VK_ESCAPE || GameKey(wParam) != 0) state.woken = true;
      return 0;
    case WM_KEYUP:
      if (wParam == VK_ESCAPE) state.escape = false;
      return 0;
    case WM_DPICHANGED:
      Rescale(window, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

int Fail(const char* what) {
  std::fprintf(stderr, "quillmoss: %s\n", what);
  Close();
  return -1;
}

bool CreatePacingTimer() {
  Window& state = State();
  state.timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                       TIMER_ALL_ACCESS);
  if (state.timer != nullptr) return true;
  // Before Windows 10 1803 there is no high-resolution timer: the system's tick is made fine
  // enough instead.
  using TimeBeginPeriodFunction = UINT(WINAPI*)(UINT);
  const auto timeBeginPeriod = Find<TimeBeginPeriodFunction>(L"winmm.dll", "timeBeginPeriod");
  state.coarseTimer = timeBeginPeriod != nullptr && timeBeginPeriod(1) == 0;
  state.timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  return state.timer != nullptr;
}

void WaitUntil(Clock::time_point deadline) {
  const Window& state = State();
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
  if (left.count() <= 0) return;
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>(left.count() / 100);  // relative, in 100 ns units
  if (due.QuadPart == 0) return;
  if (SetWaitableTimer(state.timer, &due, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(state.timer, INFINITE);
  }
}

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// Handles every message waiting; false on WM_QUIT.
void TakeMessages() {
  Window& state = State();
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) state.quit = true;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// At rest every frame would be the one on show: sleep until something the game acts on arrives
// (not a move of the pointer; the window repaints itself from the frame it keeps), then run the
// next frame at once.
void WaitAtRest() {
  Window& state = State();
  state.woken = false;
  for (;;) {
    TakeMessages();
    if (state.woken || state.quit || state.window == nullptr) break;
    WaitMessage();
  }
  RestartPace(state.pace, Now());
}

// While the game moves: sleep until its next frame is due. Presenting never waits for the
// display, so this alone keeps the pace.
void WaitForTheNextFrame() {
  Window& state = State();
  const std::int64_t begins = NextFrameBegins(state.pace, Now());
  WaitUntil(Clock::time_point(std::chrono::nanoseconds(begins)));
}

// In the background the whole game stands still: wait here, without spinning, for the window to
// come back or to be closed (Windows has the window repaint itself from the frame it keeps).
// Before its first frame it is not on screen, so not active, and nothing is waited for.
void StandStillInTheBackground() {
  Window& state = State();
  TakeMessages();
  if (!state.onScreen || state.active || state.quit) return;
  MSG message;
  while (state.onScreen && !state.active && !state.quit) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      state.quit = true;  // WM_QUIT, or a queue that cannot be read: waiting more cannot help
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  RestartPace(state.pace, Now());
}

}  // namespace

int Open(int width, int height, int framesPerSecond) {
  Window& state = State();
  state = Window{};
  state.pace = MakePace(framesPerSecond, Now());
  state.width = width;
  state.height = height;
  if (!LockAgainstASecondCopy()) {
    return Fail("another copy of the game is already running in this folder");
  }
  state.instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = state.instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The program's icon, at the sizes the title bar and the task bar ask for.
  windowClass.hIcon = static_cast<HICON>(LoadImageW(state.instance, MAKEINTRESOURCEW(kIconResource),
                                                    IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                    GetSystemMetrics(SM_CYICON), LR_SHARED));
  windowClass.hIconSm = static_cast<HICON>(
      LoadImageW(state.instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  windowClass.lpszClassName = kClassName;
  if (RegisterClassExW(&windowClass) == 0) return Fail("cannot register the window class");
  if (!CreatePacingTimer()) return Fail("cannot create a timer to pace the frames");

  const POINT origin = {0, 0};
  const HMONITOR primary = MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
  const Monitor monitor = MonitorOf(primary);
  const UINT dpi = DpiOf(nullptr);
  state.scale = ScaleFor(dpi, monitor.work, width, height);
  const RECT placed =
      Centred(monitor.work, OuterSize(width * state.scale, height * state.scale, dpi));
  state.window = CreateWindowExW(kExStyle, kClassName, kCaption, kStyle, placed.left, placed.top,
                                 placed.right - placed.left, placed.bottom - placed.top, nullptr,
                                 nullptr, state.instance, nullptr);
  if (state.window == nullptr) return Fail("cannot create the window");
  SetPropW(state.window, kPenServiceProperty, reinterpret_cast<HANDLE>(kDisablePressAndHold));
  // The density of the monitor the window really landed on, should it differ from the guess.
  const UINT windowDpi = DpiOf(state.window);
  if (windowDpi != dpi) Rescale(state.window, windowDpi, placed);

  // The window stays hidden until Present has a frame for it.
  return 0;
}

void Close() {
  Window& state = State();
  if (state.window != nullptr) {
    RemovePropW(state.window, kPenServiceProperty);
    DestroyWindow(state.window);
  }
  state.window = nullptr;
  if (state.instance != nullptr) UnregisterClassW(kClassName, state.instance);
  state.instance = nullptr;
  if (state.timer != nullptr) CloseHandle(state.timer);
  state.timer = nullptr;
  if (state.coarseTimer) {
    using TimeEndPeriodFunction = UINT(WINAPI*)(UINT);
    const auto timeEndPeriod = Find<TimeEndPeriodFunction>(L"winmm.dll", "timeEndPeriod");
    if (timeEndPeriod != nullptr) timeEndPeriod(1);
    state.coarseTimer = false;
  }
  state.shown.clear();
  UnlockWorkingFolder();
}

int Pump() {
  TakeMessages();
  return State().quit ? 1 : 0;
}

bool EscapeHeld() {
  return State().escape;
}

void Present(const Canvas& canvas, const Rect*, int count) {
  Window& state = State();
  if (state.window == nullptr) return;
  // A frame the kit reports unchanged is the one already on show: it is not sent again, and
  // the pace is kept all the same. A changed one is sent whole: a GDI blit of the window is
  // cheap next to drawing it.
  if (count > 0 || state.shown.empty()) {
    state.shown.assign(canvas.pixels.begin(), canvas.pixels.end());
    state.shownPitch = canvas.pitch;
    if (!state.onScreen) {
      ShowWithFirstFrame();
    } else if (const HDC dc = GetDC(state.window); dc != nullptr) {
      Paint(dc);
      ReleaseDC(state.window, dc);
    }
  }
}

// The window has no screen reader's text to keep, and nothing beyond the game to Tab to.
void Describe(const char*) {}
bool LetKeysLeave(bool) {
  return false;
}

int Run(const Game& game) {
  return RunBlocking(game, {WaitAtRest, WaitForTheNextFrame, StandStillInTheBackground});
}

// Without an owner the box would open behind the window last active: it asks for the front.
void TellPlayer(const char* reason) {
  MessageBoxW(nullptr, win32::Widen(reason).c_str(), kCaption,
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace kit::backend
