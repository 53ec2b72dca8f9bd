// Code page 932 text decoded with iconv, replacing whatever does not decode instead of stopping.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "kit/system.h"

namespace kit {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;
// U+FFFD in each of the two targets.
constexpr std::string_view kReplacementUtf32{"\xFD\xFF\x00\x00", 4};
constexpr std::string_view kReplacementUtf8{"\xEF\xBF\xBD", 3};

// Text may be decoded every frame, so each thread keeps its descriptors open instead of paying for
// iconv_open each time; a descriptor must not be shared between threads.
class Converter {
 public:
  explicit Converter(const char* target) : handle_(iconv_open(target, "CP932")) {}
  ~Converter() {
    if (usable()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool usable() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Appends the conversion of `text` to `out`, with `replacement` standing for each byte
  // that starts no valid character (or starts one the text cuts short).
  void Convert(const char* text, std::string_view replacement, std::string& out) {
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text);
    std::size_t inLeft = std::strlen(text);
    char buffer[1024];
    while (inLeft > 0) {
      char* outCursor = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t result = iconv(handle_, &in, &inLeft, &outCursor, &outLeft);
      out.append(buffer, std::size_t(outCursor - buffer));
      if (result != static_cast<std::size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      if (errno == EILSEQ || errno == EINVAL) {
        // Skipping a single byte lets a stray lead byte cost only itself: the byte after it
        // may well start a good character.
        out.append(replacement);
        ++in;
        --inLeft;
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        continue;
      }
      // No other error is documented; rather than loop on it, the rest counts as undecodable.
      for (; inLeft > 0; --inLeft) out.append(replacement);
    }
  }

 private:
  iconv_t handle_;
};

}  // namespace

std::vector<std::uint32_t> DecodeCp932(const char* text) {
  std::vector<std::uint32_t> codepoints;
  if (text == nullptr) return codepoints;
  thread_local Converter converter("UTF-32LE");
  if (!converter.usable()) {
    // Without the C library's converters, ASCII still reads right.
    for (const char* p = text; *p != '\0'; ++p) {
      const auto byte = static_cast<unsigned char>(*p);
      codepoints.push_back(byte < 0x80 ? byte : kReplacement);
    }
    return codepoints;
  }
  std::string bytes;
  converter.Convert(text, kReplacementUtf32, bytes);
  codepoints.reserve(bytes.size() / 4);
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + i);
    codepoints.push_back(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                         std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
  }
  return codepoints;
}

std::string Cp932ToUtf8(const char* text) {
  std::string utf8;
  if (text == nullptr) return utf8;
  thread_local Converter converter("UTF-8");
  if (!converter.usable()) {
    for (const char* p = text; *p != '\0'; ++p) {
      if (static_cast<unsigned char>(*p) < 0x80) {
        utf8.push_back(*p);
      } else {
        utf8.append(kReplacementUtf8);
      }
    }
    return utf8;
  }
  converter.Convert(text, kReplacementUtf8, utf8);
  return utf8;
}

}  // namespace kit
