// Saves a window's client area as raw 8-bit RGB, row by row, as it is on the X display now.
// Usage: grab_window WINDOW-ID FILE. Prints "WIDTH HEIGHT"; exits 1 when the window cannot be
// read, 2 on bad arguments or no display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: grab_window WINDOW-ID FILE\n");
    return 2;
  }
  char* end = nullptr;
  const unsigned long id = std::strtoul(argv[1], &end, 0);
  if (end == argv[1] || *end != '\0' || id == 0) {
    std::fprintf(stderr, "grab_window: not a window id: %s\n", argv[1]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "grab_window: cannot open the display\n");
    return 2;
  }
  XWindowAttributes attributes;
  XImage* image = nullptr;
  if (XGetWindowAttributes(display, id, &attributes) != 0) {
    image = XGetImage(display, id, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  }
  if (image == nullptr) {
    std::fprintf(stderr, "grab_window: cannot read window 0x%lx\n", id);
    XCloseDisplay(display);
    return 1;
  }
  std::vector<unsigned char> rgb;
  rgb.reserve(static_cast<std::size_t>(image->width) * image->height * 3);
  // The usual 24-bit screen in 32-bit words is read directly; XGetPixel is slow for 2 million.
  const bool words = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                     image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                     image->blue_mask == 0xFF;
  for (int y = 0; y < image->height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(image->data) +
                      static_cast<std::size_t>(y) * image->bytes_per_line;
    for (int x = 0; x < image->width; ++x) {
      if (words) {
        const unsigned char* bgrx = row + 4 * x;
        rgb.insert(rgb.end(), {bgrx[2], bgrx[1], bgrx[0]});
        continue;
      }
      const unsigned long pixel = XGetPixel(image, x, y);
      rgb.push_back(static_cast<unsigned char>((pixel & image->red_mask) >> 16));
      rgb.push_back(static_cast<unsigned char>((pixel & image->green_mask) >> 8));
      rgb.push_back(static_cast<unsigned char>(pixel & image->blue_mask));
    }
  }
  std::FILE* file = std::fopen(argv[2], "wb");
  bool written = file != nullptr && std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
  if (file != nullptr) written = std::fclose(file) == 0 && written;
  if (!written) {
    std::fprintf(stderr, "grab_window: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%d %d\n", image->width, image->height);
  XDestroyImage(image);
  XCloseDisplay(display);
  return 0;
}
