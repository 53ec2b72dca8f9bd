// The browser build's decoders and readers against the Linux build's, run on Linux: the code
// page 932 table against iconv, the font's glyphs cut for the site against the whole font, and the
// images the site carries as runs of pixels against the game's own images as libpng decodes them,
// with the reader of that form refusing whatever is not one whole image.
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

// A run of `count` pixels of one value: the count 7 bits a byte, the lowest first, then the value.
std::string RunOf(std::uint32_t count, std::uint32_t argb) {
  std::string out;
  for (; count >= 0x80; count >>= 7) out.push_back(static_cast<char>(0x80 | (count & 0x7F)));
  out.push_back(static_cast<char>(count));
  return out + Word(argb);
}

// A carried file: the magic, the width and height, then the runs.
std::string Carried(std::uint32_t width, std::uint32_t height, const std::string& runs) {
  return "QMRUNS01" + Word(width) + Word(height) + runs;
}

// Read from a copy of just the file's length, so that the address sanitizer sees any byte read
// past its end.
bool Read(const std::string& file, kit::Image& out) {
  const std::vector<unsigned char> bytes(file.begin(), file.end());
  return kit::web::ReadCarriedImage(bytes.data(), bytes.size(), out);
}

// Files laid out by hand, byte by byte: runs of one pixel value fill the rows from the top, each
// value's four bytes its blue, green, red and alpha.
TEST(WebImages, ReadsTheRunsRowByRowAndSeesTranslucency) {
  // 2×2: one opaque pixel, two transparent ones across the rows' end, one half-transparent.
  const std::string twoByTwo =
      std::string("QMRUNS01\x02\0\0\0\x02\0\0\0", 16) + std::string(
                                                            "\x01\x30\x20\x10\xff"
                                                            "\x02\0\0\0\0"
                                                            "\x01\xff\xff\xff\x80",
                                                            15);
  kit::Image image;
  ASSERT_TRUE(Read(twoByTwo, image));
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.argb, (std::vector<std::uint32_t>{0xFF102030, 0, 0, 0x80FFFFFF}));
  EXPECT_TRUE(image.anyTranslucent);

  // Three wide and one high, or one wide and three high: the same runs in another shape, and
  // with only full and no alpha nothing translucent.
  const std::string runs("\x01\x01\x02\x03\xff\x02\x04\x05\x06\0", 10);
  const struct { std::uint32_t width, height; } shapes[] = {{3, 1}, {1, 3}};
  for (const auto& shape : shapes) {
    kit::Image read;
    ASSERT_TRUE(Read(Carried(shape.width, shape.height, runs), read));
    EXPECT_EQ(read.width, static_cast<int>(shape.width));
    EXPECT_EQ(read.height, static_cast<int>(shape.height));
    EXPECT_EQ(read.argb, (std::vector<std::uint32_t>{0xFF030201, 0x00060504, 0x00060504}));
    EXPECT_FALSE(read.anyTranslucent);
  }

  // Counts of more than one byte: 127 is one (7F), 128 two (80 01), 200 two (C8 01), 16384
  // three (80 80 01).
  const struct {
    std::uint32_t width, height;
    std::string runs;
  } longRuns[] = {
      {127, 1, std::string("\x7f\x01\x02\x03\x04", 5)},
      {128, 1, std::string("\x80\x01\x01\x02\x03\x04", 6)},
      {100, 2, std::string("\xc8\x01\x01\x02\x03\x04", 6)},
      {128, 128, std::string("\x80\x80\x01\x01\x02\x03\x04", 7)},
  };
  for (const auto& c : longRuns) {
    kit::Image read;
    ASSERT_TRUE(Read(Carried(c.width, c.height, c.runs), read)) << c.width << "x" << c.height;
    EXPECT_EQ(read.argb, std::vector<std::uint32_t>(c.width * c.height, 0x04030201));
  }
}

// Whatever is not one whole image of sane size is refused, and the image given is left as it
// was.
TEST(WebImages, RefusesAnythingButOneWholeImageOfSaneSize) {
  const std::string pixel = RunOf(1, 0xFF302010);
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"empty", ""},
      {"the magic alone", "QMRUNS01"},
      {"a header cut short", Carried(1, 1, pixel).substr(0, 15)},
      {"another magic", "QMRUNS02" + Carried(1, 1, pixel).substr(8)},
      {"a PNG file", "\x89PNG\r\n\x1a\n" + Carried(1, 1, pixel).substr(8)},
      {"no width", Carried(0, 1, "")},
      {"no height", Carried(1, 0, "")},
      {"no runs", Carried(1, 1, "")},
      {"a pixel missing", Carried(2, 1, pixel)},
      {"a run of none", Carried(1, 1, RunOf(0, 1) + pixel)},
      {"a run past the last pixel", Carried(2, 1, RunOf(3, 1))},
      {"a run past the last pixel, after others", Carried(2, 2, pixel + pixel + RunOf(3, 1))},
      // Counts adding up to the pixels only past 2^32: 3 for 2, then 2^32 - 1 more.
      {"runs wrapping round the pixels", Carried(2, 1,
                                                 [] {
                                                   std::string runs = RunOf(3, 1);
                                                   for (int i = 0; i < 16; ++i)
                                                     runs += RunOf(0x0FFFFFFF, 1);
                                                   return runs + RunOf(15, 1);
                                                 }())},
      {"a count's bytes never ending", Carried(1, 1, "\x81\x81\x81\x81\x81\x81")},
      {"a count of five bytes", Carried(1, 1, std::string("\x81\x80\x80\x80\0", 5) + Word(1))},
      {"a value cut short", Carried(1, 1, pixel.substr(0, 4))},
      {"a byte left over", Carried(1, 1, pixel + "x")},
      {"a run left over", Carried(1, 1, pixel + pixel)},
      {"wider than 8192", Carried(8193, 1, RunOf(8193, 0))},
      {"higher than 8192", Carried(1, 8193, RunOf(8193, 0))},
      {"more than 16 Mi pixels", Carried(8192, 2049, RunOf(8192 * 2049, 0))},
      // Sides whose product wraps in 32 bits to the pixels given, and the largest sides.
      {"a product wrapping to one", Carried(0x10000, 0x10001, pixel)},
      {"the largest sides", Carried(0xFFFFFFFF, 0xFFFFFFFF, pixel)},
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
  EXPECT_TRUE(Read(Carried(8192, 1, RunOf(8192, 0x7F7F7F7F)), wide));
  EXPECT_EQ(wide.width, 8192);
  EXPECT_TRUE(Read(Carried(8192, 2048, RunOf(4096, 0) + RunOf(8192 * 2048 - 4096, ~0u)), most));
  EXPECT_EQ(most.argb.size(), 8192u * 2048u);
  EXPECT_EQ(most.argb[4095], 0u);
  EXPECT_EQ(most.argb[4096], ~0u);
}

// Every cut of a small file is refused; every byte changed in a few ways is refused where it lies
// in the header or a count, and where it lies in a run's value changes that byte of every pixel
// of that run.
TEST(WebImages, EveryCutAndChangedByteIsRefusedOrReadAsItSays) {
  std::mt19937 random(16);
  // 5×3: runs of 1, 4, 2, 7 and 1 pixels of random values.
  const std::uint32_t counts[] = {1, 4, 2, 7, 1};
  std::vector<std::uint32_t> values;
  std::string runs;
  for (const std::uint32_t count : counts) {
    values.push_back(static_cast<std::uint32_t>(random()));
    runs += RunOf(count, values.back());
  }
  const std::string file = Carried(5, 3, runs);
  // The pixels with run `changedRun`'s value xored with `change` in its byte `byte`.
  const auto pixels = [&](int changedRun, int byte, std::uint32_t change) {
    std::vector<std::uint32_t> out;
    for (int run = 0; run < 5; ++run) {
      std::uint32_t value = values[run];
      if (run == changedRun) value ^= change << (8 * byte);
      out.insert(out.end(), counts[run], value);
    }
    return out;
  };
  kit::Image whole;
  ASSERT_TRUE(Read(file, whole));
  EXPECT_EQ(whole.argb, pixels(-1, 0, 0));
  for (std::size_t length = 0; length < file.size(); ++length) {
    kit::Image image;
    EXPECT_FALSE(Read(file.substr(0, length), image)) << "cut at " << length;
  }
  for (std::size_t at = 0; at < file.size(); ++at) {
    for (const std::uint32_t change : {0x01u, 0x02u, 0x10u, 0x80u, 0xFFu}) {
      std::string changed = file;
      changed[at] = static_cast<char>(changed[at] ^ change);
      kit::Image image;
      const bool read = Read(changed, image);
      // Each run is five bytes: its count, then its value.
      const std::size_t inRuns = at - 16;
      if (at < 16 || inRuns % 5 == 0) {
        EXPECT_FALSE(read) << "byte " << at << " ^ " << change;
        continue;
      }
      ASSERT_TRUE(read) << "value byte " << at << " ^ " << change;
      EXPECT_EQ(image.width, 5);
      EXPECT_EQ(image.height, 3);
      EXPECT_EQ(image.argb, pixels(static_cast<int>(inRuns / 5), inRuns % 5 - 1, change))
          << "value byte " << at << " ^ " << change;
    }
  }
  // Headers of every kind over bytes of every kind: what is read is what the header says.
  for (int i = 0; i < 20000; ++i) {
    const std::uint32_t width =
        random() % 4 == 0 ? static_cast<std::uint32_t>(random()) : random() % 9;
    const std::uint32_t height =
        random() % 4 == 0 ? static_cast<std::uint32_t>(random()) : random() % 9;
    std::string body;
    while (random() % 8 != 0) {
      if (random() % 2 == 0) {
        body += RunOf(random() % 12, static_cast<std::uint32_t>(random()));
      } else {
        body.push_back(static_cast<char>(random()));
      }
    }
    kit::Image image;
    if (Read(Carried(width, height, body), image)) {
      EXPECT_EQ(image.width, static_cast<int>(width));
      EXPECT_EQ(image.height, static_cast<int>(height));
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
