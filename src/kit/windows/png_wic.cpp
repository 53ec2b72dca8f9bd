// PNG decoding and encoding through the Windows Imaging Component, held to the same answers as
// on every other system: the file's own bytes are checked before WIC sees them.
#include "kit/system.h"
#include "win32.h"
// The Windows headers first: these need their types.
#include <objbase.h>
#include <wincodec.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace kit {
namespace {

// The same bounds as everywhere: far beyond anything the game draws, yet a lying header cannot
// make us allocate more than 64 MiB of pixels.
constexpr std::uint32_t kMaxSide = 8192;
constexpr std::uint64_t kMaxPixels = 16u * 1024u * 1024u;
constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFFu;  // the format's own limit

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Owns one COM interface pointer.
template <typename T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T* operator->() const { return pointer_; }
  T* get() const { return pointer_; }
  T** out() { return &pointer_; }

 private:
  T* pointer_ = nullptr;
};

// COM is started once per thread that decodes; a thread whose COM another part of the program
// started already (in whichever apartment) can use it as it is.
bool ComReady() {
  thread_local const HRESULT started = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  return SUCCEEDED(started) || started == RPC_E_CHANGED_MODE;
}

bool MakeFactory(Com<IWICImagingFactory>& factory) {
  return ComReady() && SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr,
                                                  CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                                  reinterpret_cast<void**>(factory.out())));
}

std::uint32_t BigEndian(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | bytes[3];
}

std::uint32_t Crc32(const unsigned char* data, std::size_t size) {
  static const auto table = [] {
    std::vector<std::uint32_t> entries(256);
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// What the file's chunks say, checked the way a careful PNG reader checks them.
struct Layout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int depth = 0;
  int colourType = 0;
  bool transparencyChunk = false;  // tRNS: the image has alpha though its colour type has none
  std::uint16_t key[3] = {};       // for grey and RGB, the samples tRNS makes transparent
};

bool KnownColourAndDepth(int colourType, int depth) {
  switch (colourType) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
  }
  return false;
}

// Walks every chunk up to IEND: a critical chunk with a wrong CRC, a cut-off chunk, a missing
// IHDR, PLTE where it cannot be or missing where it must, no image data, or no IEND all fail,
// whatever WIC would make of them.
bool ReadLayout(const unsigned char* data, std::size_t size, Layout& layout) {
  if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) {
    return false;
  }
  std::size_t at = sizeof kSignature;
  bool header = false, imageData = false;
  std::uint32_t paletteEntries = 0;
  for (;;) {
    if (size - at < 12) return false;
    const std::uint32_t length = BigEndian(data + at);
    if (length > kMaxChunkLength || size - at - 12 < length) return false;
    const unsigned char* type = data + at + 4;
    const unsigned char* body = type + 4;
    const bool critical = (type[0] & 0x20) == 0;
    const bool crcGood = Crc32(type, length + 4) == BigEndian(body + length);
    if (critical && !crcGood) return false;
    const auto is = [type](const char* name) { return std::memcmp(type, name, 4) == 0; };
    if (!header && !is("IHDR")) return false;
    if (is("IHDR")) {
      if (header || length != 13) return false;
      layout.width = BigEndian(body);
      layout.height = BigEndian(body + 4);
      layout.depth = body[8];
      layout.colourType = body[9];
      if (!KnownColourAndDepth(layout.colourType, layout.depth) || body[10] != 0 || body[11] != 0 ||
          body[12] > 1) {
        return false;
      }
      header = true;
    } else if (is("PLTE")) {
      if (imageData || paletteEntries != 0 || length == 0 || length % 3 != 0 || length / 3 > 256) {
        return false;
      }
      paletteEntries = length / 3;
    } else if (is("IDAT")) {
      if (layout.colourType == 3 && paletteEntries == 0) return false;
      imageData = true;
    } else if (is("IEND")) {
      return imageData;
    } else if (is("tRNS") && crcGood && !imageData) {
      // A transparency chunk that does not fit the colour type is ignored.
      const bool fits = layout.colourType == 0   ? length == 2
                        : layout.colourType == 2 ? length == 6
                        : layout.colourType == 3 ? length > 0 && length <= paletteEntries
                                                 : false;
      if (fits && !layout.transparencyChunk && layout.colourType != 3) {
        for (std::uint32_t k = 0; k < length / 2; ++k) {
          layout.key[k] = static_cast<std::uint16_t>(body[2 * k] << 8 | body[2 * k + 1]);
        }
      }
      layout.transparencyChunk = layout.transparencyChunk || fits;
    }
    at += 12 + std::size_t{length};
  }
}

// A 16-bit sample brought to 8 bits with rounding, exactly as (v * 255 + 32767) / 65535.
std::uint8_t Scale16(std::uint16_t value) {
  const int high = value >> 8;
  const int low = value & 0xFF;
  return static_cast<std::uint8_t>(high + (((low - high + 128) * 65535) >> 24));
}

// Sixteen-bit samples are taken as the decoder gives them (little-endian) and rounded here, the
// same way everywhere, rather than cut to 8 bits by a converter.
bool CopyWidePixels(IWICBitmapFrameDecode* frame, const Layout& layout,
                    std::vector<std::uint32_t>& argb) {
  WICPixelFormatGUID format{};
  if (FAILED(frame->GetPixelFormat(&format))) return false;
  int channels = 0;
  if (format == GUID_WICPixelFormat16bppGray) {
    channels = 1;
  } else if (format == GUID_WICPixelFormat48bppRGB) {
    channels = 3;
  } else if (format == GUID_WICPixelFormat64bppRGBA) {
    channels = 4;
  } else {
    return false;
  }
  const std::size_t pixels = std::size_t{layout.width} * layout.height;
  const UINT stride = layout.width * channels * 2;
  std::vector<std::uint16_t> samples(pixels * channels);
  if (FAILED(frame->CopyPixels(nullptr, stride, static_cast<UINT>(samples.size() * 2),
                               reinterpret_cast<BYTE*>(samples.data())))) {
    return false;
  }
  argb.resize(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint16_t* sample = samples.data() + i * channels;
    const std::uint16_t red = sample[0];
    const std::uint16_t green = channels >= 3 ? sample[1] : red;
    const std::uint16_t blue = channels >= 3 ? sample[2] : red;
    std::uint32_t alpha = 0xFF;
    if (channels == 4) {
      alpha = Scale16(sample[3]);
    } else if (layout.transparencyChunk) {
      const bool keyed =
          channels == 1 ? red == layout.key[0]
                        : red == layout.key[0] && green == layout.key[1] && blue == layout.key[2];
      alpha = keyed ? 0 : 0xFF;
    }
    argb[i] = alpha << 24 | std::uint32_t{Scale16(red)} << 16 | std::uint32_t{Scale16(green)} << 8 |
              Scale16(blue);
  }
  return true;
}

bool DecodeFrame(const unsigned char* data, std::size_t size, const Layout& layout,
                 std::vector<std::uint32_t>& argb) {
  Com<IWICImagingFactory> factory;
  if (!MakeFactory(factory)) return false;
  Com<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.out())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size)))) {
    return false;
  }
  Com<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.out())) ||
      FAILED(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand))) {
    return false;
  }
  Com<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.out()))) return false;
  UINT width = 0, height = 0;
  if (FAILED(frame->GetSize(&width, &height)) || width != layout.width || height != layout.height) {
    return false;
  }

  if (layout.depth == 16) return CopyWidePixels(frame.get(), layout, argb);

  Com<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.out())) ||
      FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppRGBA,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return false;
  }
  const std::size_t pixels = std::size_t{width} * height;
  std::vector<unsigned char> bytes(pixels * 4);
  if (FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(bytes.size()),
                                   bytes.data()))) {
    return false;
  }
  // Grey and RGB images get their alpha from the tRNS key alone, compared the way the PNG
  // reference library does: the key cut to the image's bit depth, then widened like a sample.
  const bool keyed = layout.colourType == 0 || layout.colourType == 2;
  const auto widen = [&layout](std::uint16_t key) {
    switch (layout.depth) {
      case 1:
        return (key & 0x01) * 0xFF;
      case 2:
        return (key & 0x03) * 0x55;
      case 4:
        return (key & 0x0F) * 0x11;
    }
    return key & 0xFF;
  };
  const unsigned keyRed = widen(layout.key[0]);
  const unsigned keyGreen = layout.colourType == 2 ? widen(layout.key[1]) : keyRed;
  const unsigned keyBlue = layout.colourType == 2 ? widen(layout.key[2]) : keyRed;
  argb.resize(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned char* rgba = bytes.data() + i * 4;
    std::uint32_t alpha = rgba[3];
    if (keyed) {
      const bool transparent = layout.transparencyChunk && rgba[0] == keyRed &&
                               rgba[1] == keyGreen && rgba[2] == keyBlue;
      alpha = transparent ? 0 : 0xFF;
    }
    argb[i] = alpha << 24 | std::uint32_t{rgba[0]} << 16 | std::uint32_t{rgba[1]} << 8 | rgba[2];
  }
  return true;
}

// Encodes `pixels` (rows of `stride` bytes in `format`) as a PNG in memory, then writes the
// file in one go, so that a failure never leaves a half-written file behind.
bool WritePng(const char* path, UINT width, UINT height, REFWICPixelFormatGUID format, UINT stride,
              std::vector<unsigned char>& pixels) {
  const std::wstring wide = win32::Widen(path);
  if (wide.empty()) return false;
  Com<IWICImagingFactory> factory;
  if (!MakeFactory(factory)) return false;
  Com<IStream> memory;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, memory.out()))) return false;
  Com<IWICBitmapEncoder> encoder;
  Com<IWICBitmapFrameEncode> frame;
  WICPixelFormatGUID chosen = format;
  if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) ||
      FAILED(encoder->Initialize(memory.get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(frame.out(), nullptr)) || FAILED(frame->Initialize(nullptr)) ||
      FAILED(frame->SetSize(width, height)) || FAILED(frame->SetPixelFormat(&chosen)) ||
      chosen != format ||
      FAILED(frame->WritePixels(height, stride, static_cast<UINT>(pixels.size()), pixels.data())) ||
      FAILED(frame->Commit()) || FAILED(encoder->Commit())) {
    return false;
  }
  HGLOBAL global = nullptr;
  STATSTG status{};
  if (FAILED(GetHGlobalFromStream(memory.get(), &global)) ||
      FAILED(memory->Stat(&status, STATFLAG_NONAME))) {
    return false;
  }
  const DWORD length = static_cast<DWORD>(status.cbSize.QuadPart);
  const void* encoded = GlobalLock(global);
  if (encoded == nullptr) return false;
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  const bool ok = file != INVALID_HANDLE_VALUE &&
                  WriteFile(file, encoded, length, &written, nullptr) && written == length;
  GlobalUnlock(global);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool closed = CloseHandle(file) != 0;
  if (!ok || !closed) {
    DeleteFileW(wide.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool DecodePng(const unsigned char* data, std::size_t size, Image& out) {
  if (data == nullptr || size > kMaxFileBytes) return false;
  Layout layout;
  if (!ReadLayout(data, size, layout)) return false;
  if (layout.width == 0 || layout.height == 0 || layout.width > kMaxSide ||
      layout.height > kMaxSide || std::uint64_t{layout.width} * layout.height > kMaxPixels) {
    return false;
  }
  std::vector<std::uint32_t> argb;
  try {
    if (!DecodeFrame(data, size, layout, argb)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }

  const bool hasAlpha = (layout.colourType & 4) != 0 || layout.transparencyChunk;
  bool anyTranslucent = false;
  for (std::uint32_t& pixel : argb) {
    if (hasAlpha) {
      const std::uint32_t alpha = pixel >> 24;
      anyTranslucent = anyTranslucent || (alpha != 0 && alpha != 255);
    } else {
      pixel = KeyBlack(pixel);
    }
  }
  out.width = static_cast<int>(layout.width);
  out.height = static_cast<int>(layout.height);
  out.argb = std::move(argb);
  out.anyTranslucent = anyTranslucent;
  return true;
}

bool ReadPngFile(const char* path, Image& out) {
  std::vector<unsigned char> bytes;
  if (!system::ReadWholeFile(path, kMaxFileBytes, bytes)) return false;
  return DecodePng(bytes.data(), bytes.size(), out);
}

bool WriteCanvasPng(const char* path, const Canvas& canvas) {
  if (canvas.width <= 0 || canvas.height <= 0 || canvas.pitch < canvas.width) return false;
  const std::size_t needed = std::size_t(canvas.height - 1) * canvas.pitch + canvas.width;
  if (canvas.pixels.size() < needed) return false;
  // Blue, green, red in memory order: the canvas's pixel less its unused top byte.
  const UINT stride = static_cast<UINT>(canvas.width) * 3;
  std::vector<unsigned char> rows(std::size_t(stride) * canvas.height);
  for (int y = 0; y < canvas.height; ++y) {
    const std::uint32_t* source = canvas.pixels.data() + std::size_t(y) * canvas.pitch;
    unsigned char* row = rows.data() + std::size_t(y) * stride;
    for (int x = 0; x < canvas.width; ++x) {
      row[3 * x + 0] = static_cast<unsigned char>(source[x]);
      row[3 * x + 1] = static_cast<unsigned char>(source[x] >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(source[x] >> 16);
    }
  }
  return WritePng(path, UINT(canvas.width), UINT(canvas.height), GUID_WICPixelFormat24bppBGR,
                  stride, rows);
}

bool WriteImagePng(const char* path, const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.argb.size() != std::size_t(image.width) * std::size_t(image.height)) {
    return false;
  }
  // 0xAARRGGBB in memory order is blue, green, red, alpha: WIC's straight-alpha BGRA.
  std::vector<unsigned char> rows(image.argb.size() * 4);
  std::memcpy(rows.data(), image.argb.data(), rows.size());
  return WritePng(path, UINT(image.width), UINT(image.height), GUID_WICPixelFormat32bppBGRA,
                  UINT(image.width) * 4, rows);
}

}  // namespace kit
