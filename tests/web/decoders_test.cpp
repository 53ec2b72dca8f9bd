// The browser build's decoders against the Linux build's, run on Linux: the code page 932 table
// against iconv, the font's glyphs cut for the site against the whole font, and the stb_image PNG
// decoder against libpng, on every kind of PNG and on damaged ones, each giving the same answer
// and the same bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kit/font.h"
#include "kit/system.h"
#include "kit/web/cp932_table.h"
#include "kit/web/png_stb.h"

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

// ---- PNG ----------------------------------------------------------------------------------------

void Put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

std::string Chunk(const std::string& type, const std::string& data) {
  std::string chunk;
  Put32(chunk, static_cast<std::uint32_t>(data.size()));
  const std::string body = type + data;
  chunk += body;
  Put32(chunk, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
  return chunk;
}

std::string IhdrData(std::uint32_t w, std::uint32_t h, int depth, int type, int interlace) {
  std::string data;
  Put32(data, w);
  Put32(data, h);
  data += {static_cast<char>(depth), static_cast<char>(type), 0, 0, static_cast<char>(interlace)};
  return data;
}

std::string Deflate(const std::string& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
  packed.resize(size);
  return packed;
}

const std::string kSignature = "\x89PNG\r\n\x1a\n";

int Channels(int type) {
  return type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
}

// Raw scanlines of an image (each pass's rows when interlaced), filter bytes cycling through the
// five filters, samples from `random`; `maxSample` bounds each sample (palette indices).
std::string Scanlines(std::uint32_t w, std::uint32_t h, int depth, int type, int interlace,
                      std::mt19937& random, unsigned maxSample) {
  std::string out;
  const int passes = interlace != 0 ? 7 : 1;
  const int xStart[] = {0, 4, 0, 2, 0, 1, 0}, yStart[] = {0, 0, 4, 0, 2, 0, 1};
  const int xStep[] = {8, 8, 4, 4, 2, 2, 1}, yStep[] = {8, 8, 8, 4, 4, 2, 2};
  int row = 0;
  for (int pass = 0; pass < passes; ++pass) {
    const std::uint32_t pw =
        interlace != 0 ? (w - xStart[pass] + xStep[pass] - 1) / xStep[pass] : w;
    const std::uint32_t ph =
        interlace != 0 ? (h - yStart[pass] + yStep[pass] - 1) / yStep[pass] : h;
    if (interlace != 0 && (w <= static_cast<std::uint32_t>(xStart[pass]) ||
                           h <= static_cast<std::uint32_t>(yStart[pass]))) {
      continue;
    }
    const std::size_t bits = std::size_t{pw} * Channels(type) * depth;
    for (std::uint32_t y = 0; y < ph; ++y) {
      out.push_back(static_cast<char>(row++ % 5));
      std::string line((bits + 7) / 8, '\0');
      for (std::size_t s = 0; s < bits / depth; ++s) {
        const unsigned v = static_cast<unsigned>(random()) % (maxSample + 1);
        if (depth == 16) {
          line[2 * s] = static_cast<char>(v >> 8);
          line[2 * s + 1] = static_cast<char>(v);
        } else if (depth == 8) {
          line[s] = static_cast<char>(v);
        } else {
          const std::size_t bit = s * depth;
          line[bit / 8] = static_cast<char>(line[bit / 8] | v << (8 - depth - bit % 8));
        }
      }
      out += line;
    }
  }
  return out;
}

testing::AssertionResult SameDecoding(const std::string& png, bool expectDecoded) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(png.data());
  kit::Image linux, web;
  const bool linuxOk = kit::DecodePng(bytes, png.size(), linux);
  const bool webOk = kit::web::DecodePngStb(bytes, png.size(), web);
  if (linuxOk != webOk) {
    return testing::AssertionFailure()
           << "libpng " << (linuxOk ? "decodes" : "refuses") << " it, the web decoder "
           << (webOk ? "decodes" : "refuses") << " it";
  }
  if (linuxOk != expectDecoded) {
    return testing::AssertionFailure() << "both " << (linuxOk ? "decode" : "refuse") << " it";
  }
  if (!linuxOk) return testing::AssertionSuccess();
  if (linux.width != web.width || linux.height != web.height) {
    return testing::AssertionFailure() << "sizes differ";
  }
  for (std::size_t i = 0; i < linux.argb.size(); ++i) {
    if (linux.argb[i] != web.argb[i]) {
      return testing::AssertionFailure() << "pixel " << i << ": libpng " << std::hex
                                         << linux.argb[i] << ", web " << web.argb[i];
    }
  }
  if (linux.anyTranslucent != web.anyTranslucent) {
    return testing::AssertionFailure() << "translucency differs";
  }
  return testing::AssertionSuccess();
}

struct Format {
  int type;
  int depth;
};
const Format kFormats[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                           {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

// Every colour type and depth, plain and interlaced, of sizes that end passes and bytes in every
// way; palettes shorter than their indices reach, with and without alpha; transparent colours in
// and out of the samples' range.
TEST(WebPng, EveryFormatDecodesToLibpngsBytes) {
  std::mt19937 random(2027);
  const std::uint32_t sizes[][2] = {{1, 1}, {3, 5}, {9, 7}, {17, 2}};
  for (const Format& f : kFormats) {
    for (int interlace = 0; interlace < 2; ++interlace) {
      for (const auto& size : sizes) {
        const unsigned maxSample = f.type == 3 ? (1u << f.depth) - 1 : (1u << f.depth) - 1;
        // Chunks before the data: none, then a transparent colour or a palette and its alpha.
        std::vector<std::string> befores;
        if (f.type == 3) {
          for (int entries : {1, 2, 200}) {
            std::string palette;
            for (int i = 0; i < 3 * entries; ++i) palette.push_back(static_cast<char>(random()));
            befores.push_back(Chunk("PLTE", palette));
            befores.push_back(Chunk("PLTE", palette) + Chunk("tRNS", std::string(1, '\x80')));
            befores.push_back(Chunk("PLTE", palette) + Chunk("tRNS", std::string(entries, '\0')));
          }
        } else {
          befores.push_back("");
        }
        if (f.type == 0 || f.type == 2) {
          for (unsigned value : {0u, 1u, maxSample, maxSample + 1, 0x100u, 0x1FFu}) {
            std::string trns;
            for (int c = 0; c < Channels(f.type); ++c) {
              trns += {static_cast<char>(value >> 8), static_cast<char>(value)};
            }
            befores.push_back(Chunk("tRNS", trns));
          }
        }
        for (const std::string& before : befores) {
          // Few values make a transparent colour likely to be met.
          const unsigned most = f.type == 3 || random() % 2 == 0 ? maxSample : 1;
          const std::string png =
              kSignature + Chunk("IHDR", IhdrData(size[0], size[1], f.depth, f.type, interlace)) +
              before +
              Chunk("IDAT", Deflate(Scanlines(size[0], size[1], f.depth, f.type, interlace, random,
                                              most))) +
              Chunk("IEND", "");
          EXPECT_TRUE(SameDecoding(png, true))
              << "type " << f.type << " depth " << f.depth << " interlace " << interlace << " size "
              << size[0] << "x" << size[1] << " chunks " << before.size();
        }
      }
    }
  }
}

// Rows long enough, and runs long enough, that the inflater takes literals and matches many at a
// time (matches a pixel back and a row back, longer than their distance): every byte of the
// image data changed, the chunk checksummed again, gives libpng's answer, and the whole file its
// pixels.
TEST(WebPng, DamagedDataInLongRowsGivesLibpngsAnswer) {
  constexpr std::uint32_t kWidth = 160, kHeight = 12;
  std::mt19937 random(31);
  std::string raw;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    raw.push_back(static_cast<char>(y % 5));  // every filter
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      // Runs of one pixel, a few colours, and a noisy stretch now and then.
      const unsigned v = (x / 23 + y / 3) % 4 == 0 ? random() : (x / 17 + y) % 3 * 0x40;
      for (int c = 0; c < 4; ++c) raw.push_back(static_cast<char>(v >> (8 * c)));
    }
  }
  for (const int level : {1, 9}) {
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), level);
    packed.resize(size);
    const std::string head = kSignature + Chunk("IHDR", IhdrData(kWidth, kHeight, 8, 6, 0));
    const std::string file = head + Chunk("IDAT", packed) + Chunk("IEND", "");
    EXPECT_TRUE(SameDecoding(file, true)) << "level " << level;
    int differ = 0;
    for (std::size_t at = 0; at < packed.size(); ++at) {
      for (const int change : {0x01, 0x08, 0x80}) {
        std::string changed = packed;
        changed[at] = static_cast<char>(changed[at] ^ change);
        const std::string damaged = head + Chunk("IDAT", changed) + Chunk("IEND", "");
        const auto* bytes = reinterpret_cast<const unsigned char*>(damaged.data());
        kit::Image linux, web;
        const bool linuxOk = kit::DecodePng(bytes, damaged.size(), linux);
        const bool webOk = kit::web::DecodePngStb(bytes, damaged.size(), web);
        if ((linuxOk != webOk || (linuxOk && linux.argb != web.argb)) && ++differ <= 3) {
          ADD_FAILURE() << "level " << level << ", byte " << at << " of " << packed.size() << " ^ "
                        << change << ": libpng " << linuxOk << ", web " << webOk;
        }
      }
    }
    EXPECT_EQ(differ, 0) << "level " << level;
  }
  // The first row under each filter, where the row above is all zeros.
  for (char first = 1; first <= 4; ++first) {
    std::string rows = raw;
    rows[0] = first;
    const std::string file = kSignature + Chunk("IHDR", IhdrData(kWidth, kHeight, 8, 6, 0)) +
                             Chunk("IDAT", Deflate(rows)) + Chunk("IEND", "");
    EXPECT_TRUE(SameDecoding(file, true)) << "the first row's filter " << int{first};
  }
}

constexpr std::size_t kMaxImageBytes = 1u << 20;

// The site carries the game's images compressed again (zopflipng): each, as the web build
// decodes it, has the pixels the Linux build decodes from the image itself. The web build's tests
// run this with QUILLMOSS_SITE_IMAGES naming that folder.
TEST(WebPng, TheSitesImagesHoldTheGamesPixels) {
  const char* site = std::getenv("QUILLMOSS_SITE_IMAGES");
  if (site == nullptr) GTEST_SKIP() << "QUILLMOSS_SITE_IMAGES is not set (the web build sets it)";
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QUILLMOSS_IMAGES)) {
    if (entry.path().extension() != ".png") continue;
    const std::string carriedPath =
        (std::filesystem::path(site) / entry.path().filename()).string();
    std::vector<unsigned char> carried;
    ASSERT_TRUE(kit::system::ReadWholeFile(carriedPath.c_str(), kMaxImageBytes, carried))
        << entry.path().filename() << " is not in " << site;
    kit::Image linux, web;
    ASSERT_TRUE(kit::ReadPngFile(entry.path().string().c_str(), linux));
    ASSERT_TRUE(kit::web::DecodePngStb(carried.data(), carried.size(), web))
        << entry.path().filename();
    EXPECT_EQ(web.width, linux.width) << entry.path().filename();
    EXPECT_EQ(web.height, linux.height) << entry.path().filename();
    EXPECT_TRUE(web.argb == linux.argb) << entry.path().filename() << " has other pixels";
    EXPECT_EQ(web.anyTranslucent, linux.anyTranslucent) << entry.path().filename();
    ++compared;
  }
  EXPECT_EQ(compared, 17);
}

TEST(WebPng, EverySixteenBitValueScalesAsLibpngDoes) {
  std::string raw;
  for (unsigned v = 0; v < 65536; ++v) {
    if (v % 256 == 0) raw.push_back('\0');
    raw += {static_cast<char>(v >> 8), static_cast<char>(v)};
  }
  EXPECT_TRUE(SameDecoding(kSignature + Chunk("IHDR", IhdrData(256, 256, 16, 0, 0)) +
                               Chunk("IDAT", Deflate(raw)) + Chunk("IEND", ""),
                           true));
}

std::string Good(const std::string& before = "", const std::string& after = "") {
  return kSignature + Chunk("IHDR", IhdrData(2, 2, 8, 3, 0)) + before +
         Chunk("IDAT", Deflate(std::string("\0\x01\x00\0\x02\x05", 6))) + after + Chunk("IEND", "");
}
const std::string kPlte = Chunk("PLTE", std::string("\x10\x20\x30\x40\x50\x60\x70\x80\x90", 9));

struct Damage {
  const char* name;
  std::string png;
  bool decoded;  // what libpng makes of it
};

// Damage libpng refuses, and damage it only lets go of: the web decoder makes the same of each.
TEST(WebPng, DamageIsRefusedOrLetGoAsLibpngDoes) {
  const std::string good = Good(kPlte);
  std::string badAncillaryCrc = Good(kPlte + Chunk("tEXt", "a\0b"));
  badAncillaryCrc[badAncillaryCrc.find("IDAT") - 5] ^= 1;
  std::string badIdatCrc = good;
  badIdatCrc[good.find("IEND") - 5] ^= 1;
  const std::string idat = Deflate(std::string("\0\x01\x00\0\x02\x05", 6));
  const std::string ihdr = Chunk("IHDR", IhdrData(2, 2, 8, 3, 0));
  std::string windowTooBig = idat;
  windowTooBig[0] = static_cast<char>(0x88);
  windowTooBig[1] = static_cast<char>(31 - (0x88 * 256) % 31);
  const Damage cases[] = {
      {"Good", good, true},
      {"AncillaryCrc", badAncillaryCrc, true},
      {"IdatCrc", badIdatCrc, false},
      {"UnknownCritical", Good(kPlte + Chunk("QUUX", "x")), false},
      {"UnknownAncillary", Good(kPlte + Chunk("quUX", "x")), true},
      {"BadChunkName", Good(kPlte + Chunk("qu1X", "x")), false},
      {"ChunkBeforeIhdr", kSignature + Chunk("tEXt", "a\0b") + good.substr(8), false},
      {"NoIend", good.substr(0, good.size() - 12), false},
      {"IendWithData", good.substr(0, good.size() - 12) + Chunk("IEND", "x"), true},
      {"AfterIend", good + "trailing bytes", true},
      {"PlteAfterIdat", Good("", kPlte), false},
      {"TwoPlte", Good(kPlte + kPlte), false},
      {"PlteNotTriples", Good(Chunk("PLTE", "\x01\x02\x03\x04")), false},
      {"EmptyPlte", Good(Chunk("PLTE", "")), false},
      {"TrnsBeforePlte", Good(Chunk("tRNS", "\x01") + kPlte), true},
      {"TrnsAfterIdat", Good(kPlte, Chunk("tRNS", "\x01")), true},
      {"TrnsTooLong", Good(kPlte + Chunk("tRNS", "\x01\x02\x03\x04")), true},
      {"TwoTrns", Good(kPlte + Chunk("tRNS", "\x01") + Chunk("tRNS", "\x02\x03")), true},
      {"TrnsWithAlpha",
       kSignature + Chunk("IHDR", IhdrData(1, 1, 8, 6, 0)) + Chunk("tRNS", std::string(6, '\0')) +
           Chunk("IDAT", Deflate(std::string("\0\x40\x40\x40\x40", 5))) + Chunk("IEND", ""),
       true},
      {"SplitIdat",
       kSignature + ihdr + kPlte + Chunk("IDAT", idat.substr(0, 5)) + Chunk("IDAT", "") +
           Chunk("IDAT", idat.substr(5)) + Chunk("IEND", ""),
       true},
      {"IdatInterrupted",
       kSignature + ihdr + kPlte + Chunk("IDAT", idat.substr(0, 5)) + Chunk("tEXt", "a\0b") +
           Chunk("IDAT", idat.substr(5)) + Chunk("IEND", ""),
       false},
      {"ExtraIdatLater", Good(kPlte, Chunk("tEXt", "a\0b") + Chunk("IDAT", idat)), true},
      {"NoIdat", kSignature + ihdr + kPlte + Chunk("IEND", ""), false},
      {"BadFilter",
       kSignature + ihdr + kPlte +
           Chunk("IDAT", Deflate(std::string("\x05\x01\x00\0\x02\x05", 6))) + Chunk("IEND", ""),
       false},
      {"TooLittleData",
       kSignature + ihdr + kPlte + Chunk("IDAT", Deflate(std::string(5, '\0'))) + Chunk("IEND", ""),
       false},
      {"MoreDataThanRows",
       kSignature + ihdr + kPlte + Chunk("IDAT", Deflate(std::string(9, '\0'))) + Chunk("IEND", ""),
       true},
      {"WindowTooBig", kSignature + ihdr + kPlte + Chunk("IDAT", windowTooBig) + Chunk("IEND", ""),
       false},
      {"BadCompressionMethod",
       kSignature + Chunk("IHDR", "\0\0\0\x02\0\0\0\x02\x08\x03\x01\0\0") + good.substr(33), false},
      {"BadInterlaceMethod", kSignature + Chunk("IHDR", IhdrData(2, 2, 8, 3, 2)) + good.substr(33),
       false},
      {"ShortIhdr",
       kSignature + Chunk("IHDR", IhdrData(2, 2, 8, 3, 0).substr(0, 12)) + good.substr(33), false},
      {"TwoIhdr", kSignature + ihdr + good.substr(8), false},
      {"HugeChunkLength", kSignature + ihdr + std::string("\x80\0\0\0tEXt", 8), false},
  };
  for (const Damage& c : cases) EXPECT_TRUE(SameDecoding(c.png, c.decoded)) << c.name;
}

// The chunk a byte of a PNG file lies in: where its type begins and how long its data is; false
// for the signature.
bool ChunkAround(const std::string& file, std::size_t at, std::size_t& type, std::size_t& length) {
  for (std::size_t start = 8; start + 12 <= file.size();) {
    const std::size_t size = static_cast<unsigned char>(file[start]) << 24 |
                             static_cast<unsigned char>(file[start + 1]) << 16 |
                             static_cast<unsigned char>(file[start + 2]) << 8 |
                             static_cast<unsigned char>(file[start + 3]);
    if (at < start + 12 + size) {
      type = start + 4;
      length = size;
      return at >= start;
    }
    start += 12 + size;
  }
  return false;
}

// Every byte of small files of each kind changed in a few ways, with the chunk's checksum left
// wrong and made right again, and every cut of them: whatever libpng makes of each, the web
// decoder makes the same.
TEST(WebPng, EveryChangedByteAndCutGivesLibpngsAnswer) {
  std::mt19937 random(8);
  std::vector<std::string> files;
  for (const Format& f : kFormats) {
    for (int interlace = 0; interlace < 2; ++interlace) {
      const std::string before =
          f.type == 3   ? Chunk("PLTE", std::string(12, '\x33')) + Chunk("tRNS", "\x10\x20")
          : f.type == 0 ? Chunk("tRNS", std::string("\0\x01", 2))
                        : "";
      files.push_back(kSignature + Chunk("IHDR", IhdrData(3, 2, f.depth, f.type, interlace)) +
                      before + Chunk("tEXt", "k\0v") +
                      Chunk("IDAT", Deflate(Scanlines(3, 2, f.depth, f.type, interlace, random,
                                                      f.type == 3 ? 3 : (1u << f.depth) - 1))) +
                      Chunk("IEND", ""));
    }
  }
  int differ = 0;
  for (const std::string& file : files) {
    for (std::size_t at = 8; at < file.size(); ++at) {
      for (const int change : {0x01, 0x02, 0x10, 0x80, 0xFF}) {
        for (const bool checksummed : {false, true}) {
          std::string changed = file;
          changed[at] = static_cast<char>(changed[at] ^ change);
          std::size_t type = 0, length = 0;
          if (checksummed) {
            if (!ChunkAround(file, at, type, length) || at < type || at >= type + 4 + length) {
              continue;
            }
            const std::uint32_t crc = static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(changed.data() + type), uInt(length + 4)));
            for (int i = 0; i < 4; ++i) {
              changed[type + 4 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
            }
          }
          const auto* bytes = reinterpret_cast<const unsigned char*>(changed.data());
          kit::Image linux, web;
          const bool linuxOk = kit::DecodePng(bytes, changed.size(), linux);
          const bool webOk = kit::web::DecodePngStb(bytes, changed.size(), web);
          if (linuxOk != webOk || (linuxOk && linux.argb != web.argb)) {
            ++differ;
            ADD_FAILURE() << "byte " << at << " ^ " << change
                          << (checksummed ? " (checksummed)" : "") << " of a file of "
                          << file.size() << ": libpng " << linuxOk << ", web " << webOk;
          }
        }
      }
    }
    for (std::size_t length = 0; length < file.size(); ++length) {
      EXPECT_TRUE(SameDecoding(file.substr(0, length), false)) << "cut at " << length;
    }
  }
  EXPECT_EQ(differ, 0);
}

}  // namespace
