// The browser build's decoders and readers against the Linux build's, run on Linux: the code
// page 932 table against iconv, the font's glyphs cut for the site against the whole font, and the
// images the site carries as pixels against the game's own images as libpng decodes them, with
// the reader of that form refusing whatever is not one whole image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kit/cp932.h"
#include "kit/font.h"
#include "kit/png_io.h"
#include "kit/system.h"
#include "kit/web/carried_image.h"
#include "kit/web/cp932_table.h"

namespace {

// ---- Code page 932 ------------------------------------------------------------------------------

testing::AssertionResult DecodesAlike(const std::string& text) {
  const auto linux = kit::DecodeCp932(text.c_str());
  const auto web = kit::web::DecodeCp932Table(text.c_str());
  const std::string linuxUtf8 = kit::Cp932ToUtf8(text.c_str());
  const std::string webUtf8 = kit::web::Cp932ToUtf8Table(text.c_str());
  if (linux == web && linuxUtf8 == webUtf8) return testing::AssertionSuccess();
  std::string hex;
  for (unsigned char c : text) {
    hex += ' ';
    hex += std::to_string(c);
  }
  return testing::AssertionFailure() << "bytes" << hex << " decode differently";
}

TEST(WebCp932, EveryByteAndPairDecodesAsIconvDoes) {
  for (int first = 1; first < 256; ++first) {
    ASSERT_TRUE(DecodesAlike(std::string(1, static_cast<char>(first))));
    for (int second = 1; second < 256; ++second) {
      ASSERT_TRUE(DecodesAlike({static_cast<char>(first), static_cast<char>(second)}));
    }
  }
}

TEST(WebCp932, MixedTextsDecodeAsIconvDoes) {
  // Texts where lead bytes, trail bytes and plain ones follow each other in every way.
  std::mt19937 random(932);
  const std::string kinds[] = {"\x81\x82\x88\x9f\xe0\xea\xed\xee\xfa\xfc\x80\xa0\xfd\xff",
                               "\x40\x7e\x7f\x80\x9e\x9f\xfc\xa1\xdf", "Aa0 \n~\x7f\x01"};
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 9);
    for (int k = 0; k < length; ++k) {
      const std::string& kind = kinds[random() % 3];
      text +=
          random() % 4 == 0 ? static_cast<char>(1 + random() % 255) : kind[random() % kind.size()];
    }
    ASSERT_TRUE(DecodesAlike(text));
  }
}

// ---- The font's glyphs ------------------------------------------------------------------------

// The site carries the glyphs cut from the font at build time: every one a code page 932 text
// can decode to (as the Linux build decodes, through iconv) is there, the same as in the whole
// font, and the cut holds nothing else.
TEST(WebFont, TheCutHoldsEveryGlyphACodePage932TextReaches) {
  std::vector<bool> reachable(0x10000, false);
  reachable[0xFFFD] = true;
  for (int first = 1; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const char text[3] = {static_cast<char>(first), static_cast<char>(second), '\0'};
      for (const std::uint32_t c : kit::DecodeCp932(text)) {
        if (c < reachable.size()) reachable[c] = true;
      }
    }
  }
  kit::Font whole, cut, cutAll;
  ASSERT_TRUE(kit::LoadFont(QUILLMOSS_UNIFONT, whole, &reachable));
  ASSERT_TRUE(kit::LoadFont(QUILLMOSS_WEB_GLYPHS, cut, &reachable));
  ASSERT_TRUE(kit::LoadFont(QUILLMOSS_WEB_GLYPHS, cutAll));
  ASSERT_EQ(cut.glyphs.size(), whole.glyphs.size());
  for (std::size_t i = 0; i < whole.glyphs.size(); ++i) {
    ASSERT_EQ(cut.glyphs[i].codepoint, whole.glyphs[i].codepoint);
    ASSERT_EQ(cut.glyphs[i].glyph.width, whole.glyphs[i].glyph.width);
    for (int row = 0; row < kit::kGlyphHeight; ++row) {
      ASSERT_EQ(cut.glyphs[i].glyph.rows[row], whole.glyphs[i].glyph.rows[row])
          << "U+" << std::hex << whole.glyphs[i].codepoint;
    }
  }
  EXPECT_EQ(cutAll.glyphs.size(), cut.glyphs.size());
}

// ---- The images ------------------------------------------------------------------------------

// The game asks for its images by their PNG files' names; the site carries each under the same
// name ending in .argb instead, and nothing for a name that is no PNG file's.
TEST(WebImages, TheCarriedNameIsThePngsWithItsEndingChanged) {
  const struct {
    const char* asked;
    const char* carried;
  } cases[] = {
      {"./img/heya.png", "./img/heya.argb"},
      {"img/修練.png", "img/修練.argb"},
      {"/img/a.png.png", "/img/a.png.argb"},
      {"x.png", "x.argb"},
      {"img/heya", ""},
      {"img/heya.PNG", ""},
      {"img/heya.pngs", ""},
      {"img/heya.png/", ""},
      {".png", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kit::web::CarriedImagePath(c.asked), c.carried) << c.asked;
  }
}

std::string Word(std::uint32_t value) {
  std::string out;
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
  return out;
}

// A carried file: the magic, the width and height, then `pixels` bytes of pixels.
std::string Carried(std::uint32_t width, std::uint32_t height, const std::string& pixels) {
  return "QMPIXEL1" + Word(width) + Word(height) + pixels;
}

bool Read(const std::string& file, kit::Image& out) {
  return kit::web::ReadCarriedImage(reinterpret_cast<const unsigned char*>(file.data()),
                                    file.size(), out);
}

// Files laid out by hand, byte by byte: each pixel's four bytes are its blue, green, red and alpha.
TEST(WebImages, ReadsThePixelsRowByRowAndSeesTranslucency) {
  const std::string twoByTwo =
      std::string("QMPIXEL1\x02\0\0\0\x02\0\0\0", 16) + std::string(
                                                            "\x30\x20\x10\xff"
                                                            "\0\0\0\0"
                                                            "\xff\xff\xff\x80"
                                                            "\x01\0\0\xff",
                                                            16);
  kit::Image image;
  ASSERT_TRUE(Read(twoByTwo, image));
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.argb, (std::vector<std::uint32_t>{0xFF102030, 0, 0x80FFFFFF, 0xFF000001}));
  EXPECT_TRUE(image.anyTranslucent);

  // Three wide and one high, or one wide and three high: the same bytes in another shape, and
  // with only full and no alpha nothing translucent.
  const std::string pixels("\x01\x02\x03\xff\0\0\0\0\x04\x05\x06\xff", 12);
  const struct { std::uint32_t width, height; } shapes[] = {{3, 1}, {1, 3}};
  for (const auto& shape : shapes) {
    kit::Image read;
    ASSERT_TRUE(Read(Carried(shape.width, shape.height, pixels), read));
    EXPECT_EQ(read.width, static_cast<int>(shape.width));
    EXPECT_EQ(read.height, static_cast<int>(shape.height));
    EXPECT_EQ(read.argb, (std::vector<std::uint32_t>{0xFF030201, 0, 0xFF060504}));
    EXPECT_FALSE(read.anyTranslucent);
  }
}

// Whatever is not one whole image of sane size is refused, and the image given is left as it
// was: no allocation is made from a size the file's length does not back.
TEST(WebImages, RefusesAnythingButOneWholeImageOfSaneSize) {
  const std::string pixel = "\x10\x20\x30\xff";
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"empty", ""},
      {"the magic alone", "QMPIXEL1"},
      {"a header cut short", Carried(1, 1, pixel).substr(0, 15)},
      {"another magic", "QMPIXEL2" + Carried(1, 1, pixel).substr(8)},
      {"a PNG file", "\x89PNG\r\n\x1a\n" + Carried(1, 1, pixel).substr(8)},
      {"no width", Carried(0, 1, "")},
      {"no height", Carried(1, 0, "")},
      {"a pixel missing", Carried(2, 1, pixel)},
      {"a byte missing", Carried(1, 1, pixel.substr(0, 3))},
      {"a byte left over", Carried(1, 1, pixel + "x")},
      {"a pixel left over", Carried(1, 1, pixel + pixel)},
      {"wider than 8192", Carried(8193, 1, std::string(4 * 8193, '\0'))},
      {"higher than 8192", Carried(1, 8193, std::string(4 * 8193, '\0'))},
      {"more than 16 Mi pixels", Carried(8192, 2049, std::string(4 * 8192 * 2049, '\0'))},
      // Sides whose product wraps in 32 bits to the pixels given, and sides far past the bounds
      // with only a header behind them.
      {"a product wrapping to one", Carried(0x10000, 0x10001, pixel)},
      {"the largest sides", Carried(0xFFFFFFFF, 0xFFFFFFFF, pixel)},
      {"the largest sides, nothing behind", Carried(0xFFFFFFFF, 0xFFFFFFFF, "")},
  };
  for (const auto& c : cases) {
    kit::Image image;
    image.width = 7;
    image.height = 9;
    image.argb.assign(63, 0x12345678);
    image.anyTranslucent = true;
    EXPECT_FALSE(Read(c.file, image)) << c.name;
    EXPECT_EQ(image.width, 7) << c.name;
    EXPECT_EQ(image.height, 9) << c.name;
    EXPECT_EQ(image.argb, std::vector<std::uint32_t>(63, 0x12345678)) << c.name;
    EXPECT_TRUE(image.anyTranslucent) << c.name;
  }
  kit::Image untouched;
  EXPECT_FALSE(kit::web::ReadCarriedImage(nullptr, 0, untouched));

  // At the bounds themselves the image is read.
  kit::Image wide, most;
  EXPECT_TRUE(Read(Carried(8192, 1, std::string(4 * 8192, '\x7f')), wide));
  EXPECT_EQ(wide.width, 8192);
  EXPECT_TRUE(Read(Carried(8192, 2048, std::string(4 * 8192 * 2048, '\xff')), most));
  EXPECT_EQ(most.argb.size(), 8192u * 2048u);
}

// Every cut of a small file is refused; every byte changed in a few ways is refused where it lies
// in the header, and where it lies in the pixels changes that one byte of that one pixel.
TEST(WebImages, EveryCutAndChangedByteIsRefusedOrReadAsItSays) {
  std::mt19937 random(16);
  std::string pixels;
  std::vector<std::uint32_t> argb;
  for (int i = 0; i < 6; ++i) {
    const std::uint32_t value = static_cast<std::uint32_t>(random());
    argb.push_back(value);
    pixels += Word(value);
  }
  const std::string file = Carried(3, 2, pixels);
  for (std::size_t length = 0; length < file.size(); ++length) {
    kit::Image image;
    EXPECT_FALSE(Read(file.substr(0, length), image)) << "cut at " << length;
  }
  for (std::size_t at = 0; at < file.size(); ++at) {
    for (const unsigned change : {0x01u, 0x02u, 0x10u, 0x80u, 0xFFu}) {
      std::string changed = file;
      changed[at] = static_cast<char>(changed[at] ^ change);
      kit::Image image;
      const bool read = Read(changed, image);
      if (at < 16) {
        EXPECT_FALSE(read) << "header byte " << at << " ^ " << change;
        continue;
      }
      ASSERT_TRUE(read) << "pixel byte " << at << " ^ " << change;
      std::vector<std::uint32_t> expected = argb;
      expected[(at - 16) / 4] ^= change << (8 * ((at - 16) % 4));
      EXPECT_EQ(image.width, 3);
      EXPECT_EQ(image.height, 2);
      EXPECT_EQ(image.argb, expected) << "pixel byte " << at << " ^ " << change;
    }
  }
  // Headers of every kind over bytes of every length: what is read is what the header says.
  for (int i = 0; i < 20000; ++i) {
    const std::uint32_t width =
        random() % 4 == 0 ? static_cast<std::uint32_t>(random()) : random() % 9;
    const std::uint32_t height =
        random() % 4 == 0 ? static_cast<std::uint32_t>(random()) : random() % 9;
    std::string body(random() % 300, '\0');
    for (char& c : body) c = static_cast<char>(random());
    kit::Image image;
    if (Read(Carried(width, height, body), image)) {
      EXPECT_EQ(image.width, static_cast<int>(width));
      EXPECT_EQ(image.height, static_cast<int>(height));
      EXPECT_EQ(body.size(), 4u * width * height);
      EXPECT_EQ(image.argb.size(), std::size_t{width} * height);
    }
  }
}

constexpr std::size_t kMaxCarriedFile = 8u << 20;

// Each of the game's images, as the site carries it and the web build reads it, holds the pixels
// the Linux build decodes from the image itself with libpng, and the site carries nothing else.
// Natively this reads the images this build made with the same tool; the web build's tests run it
// with QUILLMOSS_SITE_IMAGES naming the folder the site carries.
TEST(WebImages, TheSitesImagesHoldTheGamesPixels) {
  const char* site = std::getenv("QUILLMOSS_SITE_IMAGES");
  if (site == nullptr) site = QUILLMOSS_CARRIED_IMAGES;
  std::set<std::string> expected;
  for (const auto& entry : std::filesystem::directory_iterator(QUILLMOSS_IMAGES)) {
    if (entry.path().extension() != ".png") continue;
    const std::string name = entry.path().filename().string();
    const std::string carriedName = kit::web::CarriedImagePath(name);
    expected.insert(carriedName);
    const std::string carriedPath = (std::filesystem::path(site) / carriedName).string();
    std::vector<unsigned char> carried;
    ASSERT_TRUE(kit::system::ReadWholeFile(carriedPath.c_str(), kMaxCarriedFile, carried))
        << carriedName << " is not in " << site;
    kit::Image linux, web;
    ASSERT_TRUE(kit::ReadPngFile(entry.path().string().c_str(), linux)) << name;
    ASSERT_TRUE(kit::web::ReadCarriedImage(carried.data(), carried.size(), web)) << carriedName;
    EXPECT_EQ(web.width, linux.width) << name;
    EXPECT_EQ(web.height, linux.height) << name;
    EXPECT_TRUE(web.argb == linux.argb) << name << " has other pixels";
    EXPECT_EQ(web.anyTranslucent, linux.anyTranslucent) << name;
  }
  EXPECT_EQ(expected.size(), 17u);
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(site)) {
    found.insert(entry.path().filename().string());
  }
  EXPECT_EQ(found, expected) << "the site carries other files than the game's images";
}

}  // namespace
