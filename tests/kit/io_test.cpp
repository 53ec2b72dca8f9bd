// Tests of the kit's file formats: PNG in and out, the unifont .hex font and code page 932 text.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/font.h"
#include "kit/system.h"
#include "support.h"

namespace {

using kittest::TempDir;

namespace fs = std::filesystem;

// Binary mode keeps the carriage returns and other control bytes that the PNG signature and the
// CRLF fonts depend on. Opening truncates an old file, so a test may write the same path again and
// again.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), std::streamsize(bytes.size()));
  // ASSERT_TRUE leaves only this helper, which must return void for that. The caller carries on,
  // so a failed write is reported here first and then again by whatever the test expects of the
  // file.
  ASSERT_TRUE(file.good()) << path;
}

// Reads to the end of the stream in binary. A file that can't be opened yields an empty string
// rather than an error, which ExpectHeader then catches by its size check.
std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// ---- A small PNG writer of its own, so decoding is checked against files not made by the
// encoder under test. Scanlines are given raw, filter byte included.

void PutBigEndian(std::string& out, std::uint32_t value) {
  // PNG stores its integers with the highest byte first, so 8193 (0x2001) goes out as 00 00 20 01.
  out.push_back(char(value >> 24));
  out.push_back(char(value >> 16));
  out.push_back(char(value >> 8));
  out.push_back(char(value));
}

// Wraps data as a PNG chunk: a four-byte length, the four-letter type, the data and a four-byte
// CRC. An empty data string is valid and is how IEND is made.
std::string Chunk(const std::string& type, const std::string& data) {
  std::string chunk;
  // The length counts the data alone, neither the type nor the CRC.
  PutBigEndian(chunk, std::uint32_t(data.size()));
  const std::string body = type + data;
  chunk += body;
  // The CRC covers type and data but not the length, hence the joined body.
  PutBigEndian(chunk, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                          uInt(body.size()))));
  return chunk;
}

// Builds the 13 data bytes of the header: two four-byte sizes and five single bytes. Nothing is
// checked, because the reject cases need headers with zero, oversized or contradictory values.
std::string Ihdr(std::uint32_t width, std::uint32_t height, int depth, int colourType,
                 int interlace = 0) {
  std::string data;
  PutBigEndian(data, width);
  PutBigEndian(data, height);
  data += char(depth);
  data += char(colourType);
  data += '\0';  // deflate
  data += '\0';  // adaptive filtering
  data += char(interlace);
  return Chunk("IHDR", data);
}

// Packs raw scanlines into one zlib stream, the form that IDAT holds. The buffer starts at zlib's
// worst-case size, and compress then puts the true length into size.
std::string Deflate(const std::string& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  std::string packed(size, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size,
                     reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size())),
            Z_OK);
  // Without this cut the unused tail of the buffer would end up inside the IDAT chunk as extra
  // zero bytes.
  packed.resize(size);
  return packed;
}

// Has to stay above kGoodRgba: that constant is built by MakePng while the program starts, and
// namespace-scope objects of one source file are initialised in the order they are defined.
const std::string kSignature = "\x89PNG\r\n\x1a\n";

// The fields with defaults come last, so a case can leave them out of its braces when it needs
// neither extra chunks nor interlacing.
struct PngParts {
  std::uint32_t width;
  std::uint32_t height;
  int depth;
  int colourType;
  // Uncompressed rows, each led by its filter byte; 0 means the row is unfiltered. A 2-pixel RGB
  // row at depth 8 therefore takes 1 + 2 * 3 = 7 bytes.
  std::string scanlines;
  std::string chunksBeforeData = "";  // PLTE, tRNS
  int interlace = 0;
};

// Writes signature, IHDR, optional chunks, a single IDAT and IEND, in that order, since PLTE and
// tRNS must precede the pixel data. Every CRC is correct even when the content is nonsense, so a
// reject case built here fails for its content and not for a checksum.
std::string MakePng(const PngParts& parts) {
  return kSignature +
         Ihdr(parts.width, parts.height, parts.depth, parts.colourType, parts.interlace) +
         parts.chunksBeforeData + Chunk("IDAT", Deflate(parts.scanlines)) + Chunk("IEND", "");
}

// Turns a list of byte values into a string, for scanlines and chunk bodies.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  // The list holds ints so that values above 127 need no cast at each use; char(v) then keeps the
  // low eight bits, and 255 becomes the byte FF.
  for (int v : values) out.push_back(char(v));
  return out;
}

// Two RGBA rows of 1 + 2 * 4 = 9 bytes: opaque red and half-clear green, then a fully clear pixel
// and an opaque (1, 2, 3). The damage and truncation tests start from this file, so it has to
// remain one that decodes.
const std::string kGoodRgba = MakePng({2, 2, 8, 6,
                                       Bytes({0, 255, 0, 0, 255, 0, 255, 0, 128,  //
                                              0, 0, 0, 0, 0, 1, 2, 3, 255})});

// ---- Decoding -------------------------------------------------------------------------------

struct DecodeCase {
  const char* name;
  std::string png;
  int width;
  int height;
  // Expected pixels row by row from the top, with alpha in the highest byte and then red, green
  // and blue.
  std::vector<std::uint32_t> argb;
  // True only when some alpha lies strictly between 0 and 255; an image of nothing but clear and
  // solid pixels counts as false.
  bool anyTranslucent;
};

class PngDecodeTest : public testing::TestWithParam<DecodeCase> {};

// Goes through a real file, so opening, reading and decoding are tested together. Comparing the
// whole vectors also checks the number of pixels.
TEST_P(PngDecodeTest, ReadsTheFilePixelsExactly) {
  const DecodeCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("image.png");
  WriteBytes(path, c.png);

  kit::Image image;
  // Has to be an ASSERT: after a failed read the comparisons below would only add noise.
  ASSERT_TRUE(kit::ReadPngFile(path.c_str(), image));
  EXPECT_EQ(image.width, c.width);
  EXPECT_EQ(image.height, c.height);
  EXPECT_EQ(image.argb, c.argb);
  EXPECT_EQ(image.anyTranslucent, c.anyTranslucent);
}

// In GreyOneBit the top three bits of 10100000 are the pixels: white, black, white, with the black
// keyed out. A tRNS key for RGB has two bytes a channel, so 0, 10, 0, 20, 0, 30 matches the pixel
// (10, 20, 30) and clears it. The 16-bit samples repeat one byte, 0x8080 for 0x80, so dropping the
// low byte and scaling by 257 agree. In Interlaced each pass that holds pixels brings its own
// filter byte, and passes 2 to 5 are empty.
INSTANTIATE_TEST_SUITE_P(
    Formats, PngDecodeTest,
    testing::Values(
        DecodeCase{"Rgba", kGoodRgba, 2, 2, {0xFFFF0000, 0x8000FF00, 0x00000000, 0xFF010203}, true},
        // Alpha only 0 or 255: nothing translucent, and the colour under alpha 0 survives.
        DecodeCase{"RgbaOnOff",
                   MakePng({2, 1, 8, 6, Bytes({0, 0x12, 0x34, 0x56, 0, 0, 0, 0, 255})}),
                   2,
                   1,
                   {0x00123456, 0xFF000000},
                   false},
        // No alpha channel: pure black is keyed out, the nearest non-black is not.
        DecodeCase{"RgbKeysBlack",
                   MakePng({2, 2, 8, 2,
                            Bytes({0, 0, 0, 0, 0, 0, 1,  //
                                   0, 255, 255, 255, 10, 20, 30})}),
                   2,
                   2,
                   {0x00000000, 0xFF000001, 0xFFFFFFFF, 0xFF0A141E},
                   false},
        DecodeCase{"Grey",
                   MakePng({2, 1, 8, 0, Bytes({0, 0, 128})}),
                   2,
                   1,
                   {0x00000000, 0xFF808080},
                   false},
        DecodeCase{"GreyOneBit",
                   MakePng({3, 1, 1, 0, Bytes({0, 0b10100000})}),
                   3,
                   1,
                   {0xFFFFFFFF, 0x00000000, 0xFFFFFFFF},
                   false},
        DecodeCase{"GreyAlpha",
                   MakePng({2, 1, 8, 4, Bytes({0, 50, 100, 0, 255})}),
                   2,
                   1,
                   {0x64323232, 0xFF000000},
                   true},
        DecodeCase{
            "Palette",
            MakePng({2, 1, 8, 3, Bytes({0, 1, 0}), Chunk("PLTE", Bytes({0, 0, 0, 255, 0, 0}))}),
            2,
            1,
            {0xFFFF0000, 0x00000000},
            false},
        // tRNS makes it an image with alpha: black stays opaque, entries past tRNS are opaque.
        DecodeCase{"PaletteWithTrns",
                   MakePng({3, 1, 8, 3, Bytes({0, 0, 1, 2}),
                            Chunk("PLTE", Bytes({0, 0, 0, 255, 0, 0, 0, 0, 255})) +
                                Chunk("tRNS", Bytes({255, 0}))}),
                   3,
                   1,
                   {0xFF000000, 0x00FF0000, 0xFF0000FF},
                   false},
        DecodeCase{"PaletteTranslucent",
                   MakePng({1, 1, 8, 3, Bytes({0, 0}),
                            Chunk("PLTE", Bytes({1, 2, 3})) + Chunk("tRNS", Bytes({7}))}),
                   1,
                   1,
                   {0x07010203},
                   true},
        DecodeCase{"RgbWithTrnsKey",
                   MakePng({2, 1, 8, 2, Bytes({0, 10, 20, 30, 0, 0, 0}),
                            Chunk("tRNS", Bytes({0, 10, 0, 20, 0, 30}))}),
                   2,
                   1,
                   {0x000A141E, 0xFF000000},
                   false},
        DecodeCase{"Rgb16",
                   MakePng({2, 1, 16, 2,
                            Bytes({0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x80, 0x80, 0x01, 0x01})}),
                   2,
                   1,
                   {0x00000000, 0xFFFF8001},
                   false},
        DecodeCase{"Rgba16",
                   MakePng({1, 1, 16, 6, Bytes({0, 0x12, 0x12, 0, 0, 0xFF, 0xFF, 0x80, 0x80})}),
                   1,
                   1,
                   {0x801200FF},
                   true},
        // Adam7 on 2×2: pass 1 holds (0,0), pass 6 holds (1,0), pass 7 holds row 1.
        DecodeCase{"Interlaced",
                   MakePng({2, 2, 8, 2,
                            Bytes({0, 1, 1, 1,  //
                                   0, 2, 2, 2,  //
                                   0, 3, 3, 3, 0, 0, 0}),
                            "", 1}),
                   2,
                   2,
                   {0xFF010101, 0xFF020202, 0xFF030303, 0x00000000},
                   false},
        // The widest image allowed.
        DecodeCase{"WidestAllowed", MakePng({8192, 1, 8, 0, '\0' + std::string(8192, '\x40')}),
                   8192, 1, std::vector<std::uint32_t>(8192, 0xFF404040), false}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

struct RejectCase {
  const char* name;
  // The whole file, broken as the case's name says. It may hold zero bytes, so it is passed on
  // with its size and never as a C string.
  std::string bytes;
};

class PngRejectTest : public testing::TestWithParam<RejectCase> {};

// A refused file must leave the caller's image as it was, so decoding can't write into it before
// the whole file has proved good.
TEST_P(PngRejectTest, FailsAndLeavesTheImageAlone) {
  const RejectCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("bad.png");
  WriteBytes(path, c.bytes);

  kit::Image image;
  // Recognisable contents that no case could decode to, so even a cleared size or an emptied
  // vector shows up in the checks at the end.
  image.width = 3;
  image.height = 1;
  image.argb = {1, 2, 3};
  EXPECT_FALSE(kit::ReadPngFile(path.c_str(), image));
  // The same bytes again straight from memory, which shows that the decoder itself refuses them
  // and not just the file reading around it.
  EXPECT_FALSE(kit::DecodePng(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                              c.bytes.size(), image));
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 1);
  EXPECT_EQ(image.argb, (std::vector<std::uint32_t>{1, 2, 3}));
}

// Breaks only the checksum of the pixel data. The pixels still unpack correctly, so a reader that
// skipped the CRC check would accept this file.
std::string WithCorruptIdatCrc() {
  std::string png = kGoodRgba;
  const std::size_t idat = png.find("IDAT");
  // The type is preceded by its four-byte length, lowest byte last, so png[idat - 1] is the whole
  // length while the data stays under 256 bytes. The cast to uint8_t stops a length of 128 or more
  // from turning negative where char is signed.
  const std::size_t length = std::size_t(std::uint8_t(png[idat - 1]));  // short data: one byte
  // Past the four letters of the type and the data lies the first CRC byte. Flipping one bit is
  // certain to change it, whatever its value.
  png[idat + 4 + length] ^= 0x01;
  return png;
}

// TooLittleData holds one 7-byte row where two are due. The cases just over a limit carry complete
// data, so the size alone can be the reason to refuse: OneTooWide has 8193 pixels and a filter
// byte, 8194 bytes, and OneTooTall has 8193 rows of 2 bytes. TooManyPixels has 4097 * 4096 =
// 16,781,312 pixels with both sides below 8192.
INSTANTIATE_TEST_SUITE_P(
    Damaged, PngRejectTest,
    testing::Values(
        RejectCase{"Empty", ""}, RejectCase{"Text", "This is plainly not a PNG file.\n"},
        RejectCase{"SignatureOnly", kSignature},
        RejectCase{"WrongSignature", "\x89PNG\r\n\x1a\r" + kGoodRgba.substr(8)},
        RejectCase{"IdatCrc", WithCorruptIdatCrc()},
        RejectCase{"IdatNotZlib", kSignature + Ihdr(2, 2, 8, 6) +
                                      Chunk("IDAT", std::string(40, '\x5A')) + Chunk("IEND", "")},
        RejectCase{"TooLittleData", MakePng({2, 2, 8, 2, Bytes({0, 1, 2, 3, 4, 5, 6})})},
        RejectCase{"PaletteMissing", MakePng({1, 1, 8, 3, Bytes({0, 0})})},
        RejectCase{"BadDepthForColour", MakePng({1, 1, 4, 2, Bytes({0, 0})})},
        RejectCase{"ZeroWidth", MakePng({0, 1, 8, 0, Bytes({0})})},
        // Absurd sizes must be refused before anything is allocated for them.
        RejectCase{"HugeHeaderOnly", kSignature + Ihdr(100000, 100000, 8, 6) + Chunk("IEND", "")},
        RejectCase{"HugeWithData", kSignature + Ihdr(100000, 100000, 8, 6) +
                                       Chunk("IDAT", Deflate(std::string(100000, '\0'))) +
                                       Chunk("IEND", "")},
        RejectCase{"OneTooWide", MakePng({8193, 1, 8, 0, std::string(8194, '\0')})},
        RejectCase{"OneTooTall", MakePng({1, 8193, 8, 0, std::string(2 * 8193, '\0')})},
        // Each side allowed, but more pixels in all than the decoder takes.
        RejectCase{"TooManyPixels", MakePng({4097, 4096, 8, 0, std::string(4098u * 4096u, '\0')})}),
    [](const testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.name); });

// Tries each length from 0 to one byte short of the file. The longest cuts still hold all the
// pixels and lose only part of IEND, so the reader must insist on a complete last chunk and not
// stop once the picture is filled.
TEST(PngRead, EveryTruncationOfAGoodFileFails) {
  TempDir dir;
  const std::string path = dir.File("cut.png");
  for (std::size_t length = 0; length < kGoodRgba.size(); ++length) {
    WriteBytes(path, kGoodRgba.substr(0, length));
    kit::Image image;
    EXPECT_FALSE(kit::ReadPngFile(path.c_str(), image)) << "cut at " << length;
  }
}

TEST(PngRead, MissingFileFails) {
  TempDir dir;
  kit::Image image;
  EXPECT_FALSE(kit::ReadPngFile(dir.File("nowhere.png").c_str(), image));
  // The image began empty and must not have gained any pixels from the failed read.
  EXPECT_TRUE(image.argb.empty());
}

TEST(PngRead, DirectoryFails) {
  TempDir dir;
  kit::Image image;
  // On Linux a directory can be opened for reading and gives its error only at the first read, so
  // checking the open alone would not be enough.
  EXPECT_FALSE(kit::ReadPngFile(dir.File("").c_str(), image));
}

// ---- Encoding -------------------------------------------------------------------------------

// IHDR sits at a fixed place: bit depth at byte 24, colour type at byte 25.
void ExpectHeader(const std::string& png, int width, int height, int colourType) {
  // 33 bytes are the signature (8) and the whole IHDR chunk: length 4, type 4, data 13, CRC 4. The
  // check comes first because png[24] and png[25] below need those bytes to exist.
  ASSERT_GE(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), kSignature);
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  std::string expected;
  PutBigEndian(expected, std::uint32_t(width));
  PutBigEndian(expected, std::uint32_t(height));
  // Eight bytes of signature, four of length and four of type come before the width, so width and
  // height fill bytes 16 to 23.
  EXPECT_EQ(png.substr(16, 8), expected);
  EXPECT_EQ(int(png[24]), 8);
  EXPECT_EQ(int(png[25]), colourType);
}

// The pixels cover both ends of translucency, alpha 0x01 and 0xFE, and a colour under alpha 0.
// That colour comes back only if the writer stores channels as they are and never multiplies them
// by alpha.
TEST(PngWrite, ImageRoundTripsExactly) {
  TempDir dir;
  const std::string path = dir.File("round.png");
  kit::Image image;
  image.width = 3;
  image.height = 2;
  image.argb = {0xFFFF0000, 0x8000FF00, 0x00123456, 0xFF000000, 0x01FFFFFF, 0xFE0A0B0C};
  image.anyTranslucent = true;
  ASSERT_TRUE(kit::WriteImagePng(path.c_str(), image));
  // Colour type 6 is RGB with alpha.
  ExpectHeader(ReadBytes(path), 3, 2, 6);

  kit::Image back;
  ASSERT_TRUE(kit::ReadPngFile(path.c_str(), back));
  EXPECT_EQ(back.width, image.width);
  EXPECT_EQ(back.height, image.height);
  EXPECT_EQ(back.argb, image.argb);
  EXPECT_TRUE(back.anyTranslucent);
}

TEST(PngWrite, CanvasIsOpaqueRgbAndHonoursPitch) {
  TempDir dir;
  const std::string path = dir.File("canvas.png");
  kit::Canvas canvas;
  canvas.width = 2;
  canvas.height = 2;
  // One pixel wider than the canvas, so row 1 starts at index 3. A writer that stepped by the
  // width would begin it at 0x00DEAD00.
  canvas.pitch = 3;
  // The top byte is unused and the pixel past each row's end belongs to no row: neither may
  // reach the file.
  canvas.pixels = {0xAB102030, 0x00000000, 0x00DEAD00,  //
                   0x00FFFFFF, 0x00000001, 0x00BEEF00};
  ASSERT_TRUE(kit::WriteCanvasPng(path.c_str(), canvas));
  // Colour type 2 is RGB without alpha, which also settles how the file reads back below.
  ExpectHeader(ReadBytes(path), 2, 2, 2);

  kit::Image back;
  ASSERT_TRUE(kit::ReadPngFile(path.c_str(), back));
  // 0xAB102030 loses its top byte and returns opaque. Black returns as 0 because the reader keys
  // it out of files without alpha, while 0x000001 stays visible.
  EXPECT_EQ(back.argb,
            (std::vector<std::uint32_t>{0xFF102030, 0x00000000, 0xFFFFFFFF, 0xFF000001}));
}

// Each input has a single defect, so each refusal can be traced to one check in the writers.
TEST(PngWrite, RefusesWhatItCannotWrite) {
  TempDir dir;
  kit::Image good;
  good.width = 1;
  good.height = 1;
  good.argb = {0xFF000000};
  // The image is valid and only the folder is absent, so the failure comes from opening the file.
  EXPECT_FALSE(kit::WriteImagePng(dir.File("no/such/dir.png").c_str(), good));

  kit::Image empty;
  EXPECT_FALSE(kit::WriteImagePng(dir.File("empty.png").c_str(), empty));
  kit::Image shortPixels;
  shortPixels.width = 2;
  shortPixels.height = 2;
  // Three pixels for a 2×2 image; a writer that trusted the sizes would read past the end of the
  // vector.
  shortPixels.argb = {0, 0, 0};
  EXPECT_FALSE(kit::WriteImagePng(dir.File("short.png").c_str(), shortPixels));

  kit::Canvas narrowPitch;
  narrowPitch.width = 2;
  narrowPitch.height = 1;
  // A pitch below the width would make rows overlap. There are enough pixels for the single row,
  // so only the pitch can be at fault.
  narrowPitch.pitch = 1;
  narrowPitch.pixels = {0, 0};
  EXPECT_FALSE(kit::WriteCanvasPng(dir.File("pitch.png").c_str(), narrowPitch));
  kit::Canvas tooFew;
  tooFew.width = 2;
  tooFew.height = 2;
  tooFew.pitch = 2;
  // The last row starts at index 2 and needs index 3, one more than there is.
  tooFew.pixels = {0, 0, 0};
  EXPECT_FALSE(kit::WriteCanvasPng(dir.File("few.png").c_str(), tooFew));

  // The inputs have to be checked before the file is opened; otherwise a refusal would leave an
  // empty or partial file behind.
  EXPECT_FALSE(fs::exists(dir.File("empty.png")));
  EXPECT_FALSE(fs::exists(dir.File("short.png")));
  EXPECT_FALSE(fs::exists(dir.File("pitch.png")));
  EXPECT_FALSE(fs::exists(dir.File("few.png")));
}

// ---- Font -----------------------------------------------------------------------------------

const std::string kLetterA = "0041:0000000018242442427E424242420000";
// 64 digits after the colon make 16 rows of 4, a glyph 16 pixels wide. The 32 digits of kLetterA
// make 16 rows of 2, so 8 pixels: the amount of data alone gives the width.
const std::string kKanjiRen =
    "7DF4:0810101021FF141008FE129226FE7992089228FE2C544A544A92091108100000";

struct GlyphCase {
  const char* name;
  std::string line;
  std::uint32_t codepoint;
  int width;
  // Sixteen values from the top down. Those of an 8-pixel glyph sit in the low byte, so a full row
  // is 0x00FF and not 0xFF00.
  std::vector<std::uint16_t> rows;
};

class GlyphParseTest : public testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphParseTest, ReadsCodepointWidthAndRows) {
  const GlyphCase& c = GetParam();
  std::uint32_t codepoint = 0;
  kit::Glyph glyph;
  ASSERT_TRUE(kit::ParseGlyphLine(c.line, codepoint, glyph));
  EXPECT_EQ(codepoint, c.codepoint);
  EXPECT_EQ(glyph.width, c.width);
  // The glyph keeps its rows in a plain array, copied into a vector here so that one comparison
  // covers all of them and a failure prints both sides.
  EXPECT_EQ(std::vector<std::uint16_t>(glyph.rows, glyph.rows + kit::kGlyphHeight), c.rows);
}

const std::vector<std::uint16_t> kRowsOfA = {0x00, 0x00, 0x00, 0x00, 0x18, 0x24, 0x24, 0x42,
                                             0x42, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x00, 0x00};
// The digits of kKanjiRen in groups of four, written out by hand so that the expectation doesn't
// depend on any parsing.
const std::vector<std::uint16_t> kRowsOfRen = {0x0810, 0x1010, 0x21FF, 0x1410, 0x08FE, 0x1292,
                                               0x26FE, 0x7992, 0x0892, 0x28FE, 0x2C54, 0x4A54,
                                               0x4A92, 0x0911, 0x0810, 0x0000};

// One trailing carriage return is accepted, as a line from a CRLF file has it, and so are
// lower-case digits. Code points may have four to six digits, up to 10FFFF; substr(5) swaps the
// heading while keeping the rows.
INSTANTIATE_TEST_SUITE_P(
    Good, GlyphParseTest,
    testing::Values(
        GlyphCase{"HalfWidth", kLetterA, 0x41, 8, kRowsOfA},
        GlyphCase{"CarriageReturn", kLetterA + "\r", 0x41, 8, kRowsOfA},
        GlyphCase{"LowerCase", "0041:0000000018242442427e424242420000", 0x41, 8, kRowsOfA},
        GlyphCase{"FullWidth", kKanjiRen, 0x7DF4, 16, kRowsOfRen},
        GlyphCase{"FiveDigits", "1F600:" + kKanjiRen.substr(5), 0x1F600, 16, kRowsOfRen},
        GlyphCase{"HighestCodepoint", "10FFFF:" + kLetterA.substr(5), 0x10FFFF, 8, kRowsOfA},
        GlyphCase{"AllSet", "FFFF:" + std::string(32, 'F'), 0xFFFF, 8,
                  std::vector<std::uint16_t>(16, 0xFF)}),
    [](const testing::TestParamInfo<GlyphCase>& info) { return std::string(info.param.name); });

class GlyphRejectTest : public testing::TestWithParam<std::string> {};

TEST_P(GlyphRejectTest, RefusesMalformedLine) {
  std::uint32_t codepoint = 0;
  kit::Glyph glyph;
  EXPECT_FALSE(kit::ParseGlyphLine(GetParam(), codepoint, glyph));
}

// The 32 digits alone, without "0041:". It is built from kLetterA at start-up and so must be
// defined below it.
const std::string kDataOfA = kLetterA.substr(5);

// Covers three and seven digits of code point, 110000 as the first value past Unicode, and data of
// 31, 33, 48 and 66 digits. 48 would divide evenly into 16 rows of 3, so the length must be
// compared with 32 and 64 and not just tested for divisibility. "+041" and "0x41" are forms
// strtoul would take, which rules out leaving the check to it.
INSTANTIATE_TEST_SUITE_P(
    Bad, GlyphRejectTest,
    testing::Values("", "\r", "0041", "0041:", ":" + kDataOfA, "041:" + kDataOfA,
                    "0000041:" + kDataOfA, "110000:" + kDataOfA, "0041:" + kDataOfA.substr(1),
                    "0041:" + kDataOfA + "0", "0041:" + kDataOfA + kDataOfA.substr(16),
                    "0041:" + kDataOfA + kDataOfA + "00", "0041:" + kDataOfA.substr(0, 31) + "G",
                    "0041:" + kDataOfA.substr(0, 31) + " ", "00G1:" + kDataOfA, "0041;" + kDataOfA,
                    " 0041:" + kDataOfA, "0041 :" + kDataOfA, "0041:" + kDataOfA + " ",
                    "0041:" + kDataOfA + "\r\r", "0041:" + kDataOfA + "\n",
                    "0041::" + kDataOfA.substr(1), "+041:" + kDataOfA, "0x41:" + kDataOfA));

// The font holds "A" and 練 as unifont draws them.
void ExpectLetterAAndRen(const kit::Font& font) {
  // Each pointer is asserted before use. As ASSERT_NE leaves only this helper, a missing "A" also
  // skips the check of the other glyph.
  const kit::Glyph* a = kit::FindGlyph(font, 0x41);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->width, 8);
  EXPECT_EQ(std::vector<std::uint16_t>(a->rows, a->rows + 16), kRowsOfA);
  const kit::Glyph* ren = kit::FindGlyph(font, 0x7DF4);
  ASSERT_NE(ren, nullptr);
  EXPECT_EQ(ren->width, 16);
  EXPECT_EQ(std::vector<std::uint16_t>(ren->rows, ren->rows + 16), kRowsOfRen);
}

// The tests that read this path need the font installed on the machine; without it they fail and
// are not skipped.
constexpr const char* kInstalledFont = "/usr/share/unifont/unifont_jp.hex";

// The rows of a code point's glyph as the installed font file draws them, read from its line
// here with no help from the reader under test; empty when the file has no line for it.
std::vector<std::uint16_t> RowsInFontFile(std::uint32_t codepoint) {
  char prefix[12];
  std::snprintf(prefix, sizeof prefix, "%04X:", static_cast<unsigned>(codepoint));
  std::ifstream file(kInstalledFont);
  std::vector<std::uint16_t> rows;
  for (std::string line; std::getline(file, line);) {
    // Searching backwards from position 0 can match only at the start of the line, so this asks
    // whether the line begins with the prefix, without scanning the rest of it.
    if (line.rfind(prefix, 0) != 0) continue;
    const std::string digits = line.substr(std::string(prefix).size());
    // Integer division ignores a lone carriage return at the end: 33 / 16 is still 2 and 65 / 16
    // is still 4.
    const std::size_t perRow = digits.size() / kit::kGlyphHeight;  // 2 or 4 hex digits
    // A later line for the same code point replaces an earlier one, the rule that LoadFont is held
    // to below.
    rows.clear();
    for (int row = 0; row < kit::kGlyphHeight; ++row) {
      rows.push_back(
          static_cast<std::uint16_t>(std::stoul(digits.substr(row * perRow, perRow), nullptr, 16)));
    }
  }
  return rows;
}

// Every code point a code page 932 text can decode to: each byte alone and each two-byte pair.
std::vector<std::uint32_t> Cp932Reachable() {
  // One flag for each code point from 0 to 0x10FFFF, so each is listed once however many byte
  // pairs lead to it.
  std::vector<bool> seen(0x110000, false);
  std::vector<std::uint32_t> reached;
  const auto decode = [&](const char* text) {
    for (const std::uint32_t codepoint : kit::DecodeCp932(text)) {
      // The size test has to come first, as it guards the index into seen.
      if (codepoint < seen.size() && !seen[codepoint]) {
        seen[codepoint] = true;
        reached.push_back(codepoint);
      }
    }
  };
  // Starts at 1 because a zero byte would end the text. Bytes that mean nothing alone decode to
  // U+FFFD, so the replacement character is in the list and the font needs a glyph for it too.
  for (int byte = 1; byte <= 0xFF; ++byte) {
    const char text[] = {static_cast<char>(byte), '\0'};
    decode(text);
  }
  // A wider net than the valid pairs: an unassigned one gives U+FFFD and perhaps its second byte
  // read alone, and a first byte that is a half-width katakana gives two characters. Each result
  // is still something a text can produce.
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const char text[] = {static_cast<char>(lead), static_cast<char>(trail), '\0'};
      decode(text);
    }
  }
  return reached;
}

// What the game relies on in the installed font, whatever its release draws: a glyph 8 or 16
// pixels wide for every character a code page 932 text reaches but the user-defined ones of the
// private use area; ASCII and the half-width katakana narrow, kana, kanji and the full-width
// forms wide, as the game's texts lay them out.
TEST(FontLoad, RealUnifontHasEveryCharacterACp932TextReaches) {
  kit::Font font;
  ASSERT_TRUE(kit::LoadFont(kInstalledFont, font));
  const std::vector<std::uint32_t> reached = Cp932Reachable();
  // JIS X 0208's 6,879 characters, the 13th row and IBM's extensions, ASCII and half-width kana.
  ASSERT_GT(reached.size(), 9000u);
  struct Range {
    std::uint32_t first, last;
    int width;  // 0: either
  };
  // The ranges don't overlap, so a code point is counted in one of them at most. Characters
  // outside them all need only be 8 or 16 wide.
  const Range kRanges[] = {
      {0x20, 0x7E, 8},       // ASCII
      {0xFF61, 0xFF9F, 8},   // half-width katakana
      {0x3041, 0x30F6, 16},  // hiragana and katakana
      {0x4E00, 0x9FFF, 16},  // kanji
      {0xFF01, 0xFF5E, 16},  // full-width forms, ？ among them
  };
  // Starts at zero for each range and counts the characters that were really compared.
  int checked[std::size(kRanges)] = {};
  for (const std::uint32_t codepoint : reached) {
    if (codepoint >= 0xE000 && codepoint <= 0xF8FF) continue;  // user-defined characters
    const kit::Glyph* glyph = kit::FindGlyph(font, codepoint);
    // Ends the test at the first missing glyph, since the lines below read through the pointer. A
    // wrong width only records a failure and the loop goes on.
    ASSERT_NE(glyph, nullptr) << std::hex << "U+" << codepoint;
    EXPECT_TRUE(glyph->width == 8 || glyph->width == 16) << std::hex << "U+" << codepoint;
    for (std::size_t range = 0; range < std::size(kRanges); ++range) {
      if (codepoint < kRanges[range].first || codepoint > kRanges[range].last) continue;
      EXPECT_EQ(glyph->width, kRanges[range].width) << std::hex << "U+" << codepoint;
      ++checked[range];
    }
  }
  // Each range reached as code page 932 holds it: 95 ASCII, 63 half-width katakana, 169 kana
  // (83 hiragana, 86 katakana), JIS X 0208's 6,355 kanji and more, 94 full-width forms.
  const int kAtLeast[std::size(kRanges)] = {95, 63, 169, 6355, 94};
  // Without these minimums a range that the decoder never reached would pass with nothing checked
  // in it.
  for (std::size_t range = 0; range < std::size(kRanges); ++range) {
    EXPECT_GE(checked[range], kAtLeast[range]) << "range " << range;
  }
}

// The reader keeps each glyph's pixels as the installed file draws them: "A", 練 and ？ (the
// erase question's last character), the kana of its answers and the 開 of the save failure.
TEST(FontLoad, RealUnifontHasLatinKanjiAndFullWidthMarks) {
  kit::Font font;
  ASSERT_TRUE(kit::LoadFont(kInstalledFont, font));
  EXPECT_TRUE(font.loaded);
  struct Case {
    std::uint32_t codepoint;
    int width;
  };
  for (const Case c : {Case{0x41, 8}, Case{0x7DF4, 16}, Case{0xFF1F, 16}, Case{0x30CF, 16},
                       Case{0x30A4, 16}, Case{0x958B, 16}, Case{0xFF76, 8}}) {
    // The expected rows come from the file through separate code, so a mistake in LoadFont can't
    // hide by appearing on both sides.
    const std::vector<std::uint16_t> rows = RowsInFontFile(c.codepoint);
    // An empty result means the installed font has no line for the character; that stops the test
    // here, ahead of any comparison with the loaded glyph.
    ASSERT_EQ(rows.size(), std::size_t{kit::kGlyphHeight}) << std::hex << "U+" << c.codepoint;
    const kit::Glyph* glyph = kit::FindGlyph(font, c.codepoint);
    ASSERT_NE(glyph, nullptr) << std::hex << "U+" << c.codepoint;
    EXPECT_EQ(glyph->width, c.width) << std::hex << "U+" << c.codepoint;
    EXPECT_EQ(std::vector<std::uint16_t>(glyph->rows, glyph->rows + kit::kGlyphHeight), rows)
        << std::hex << "U+" << c.codepoint;
  }
}

TEST(FontLoad, SkipsMalformedLinesAndKeepsTheRest) {
  TempDir dir;
  const std::string path = dir.File("mixed.hex");
  // CRLF endings, junk, a blank line, and a last line with no newline at all.
  WriteBytes(path, kLetterA + "\r\nnot a glyph\r\n\n0042:123\n" + kKanjiRen + "\n" +
                       "0043:" + std::string(32, '1'));
  kit::Font font;
  ASSERT_TRUE(kit::LoadFont(path.c_str(), font));
  EXPECT_TRUE(font.loaded);
  // "A", the kanji and 0x43 remain. The line for 0x42 has three digits and is dropped without
  // ending the load.
  EXPECT_EQ(font.glyphs.size(), 3u);
  EXPECT_NE(kit::FindGlyph(font, 0x41), nullptr);
  EXPECT_EQ(kit::FindGlyph(font, 0x42), nullptr);
  EXPECT_NE(kit::FindGlyph(font, 0x7DF4), nullptr);
  const kit::Glyph* c = kit::FindGlyph(font, 0x43);
  ASSERT_NE(c, nullptr);
  // The bottom row of the last line, which shows that the end of the file closes a line as well as
  // a newline does.
  EXPECT_EQ(c->rows[15], 0x11);
}

TEST(FontLoad, OfTwoLinesForACodePointTheLaterCounts) {
  TempDir dir;
  const std::string path = dir.File("twice.hex");
  // Out of order, and "C" given twice: first with its rows all 0x11, then all 0x22.
  WriteBytes(path, "0043:" + std::string(32, '1') + "\n" + kLetterA +
                       "\n0043:" + std::string(32, '2') + "\n0040:" + std::string(32, '3') + "\n");
  kit::Font font;
  ASSERT_TRUE(kit::LoadFont(path.c_str(), font));
  // Four lines but three code points: the second line for 0x43 must replace the first and not add
  // an entry.
  ASSERT_EQ(font.glyphs.size(), 3u);
  const kit::Glyph* c = kit::FindGlyph(font, 0x43);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->rows[0], 0x22);
  EXPECT_EQ(c->rows[15], 0x22);
  ASSERT_NE(kit::FindGlyph(font, 0x40), nullptr);
  // Checks that a glyph given last but lowest in number is found, so lookups can't depend on the
  // order of the file.
  EXPECT_EQ(kit::FindGlyph(font, 0x40)->rows[7], 0x33);
  ASSERT_NE(kit::FindGlyph(font, 0x41), nullptr);
  EXPECT_EQ(std::vector<std::uint16_t>(kit::FindGlyph(font, 0x41)->rows,
                                       kit::FindGlyph(font, 0x41)->rows + 16),
            kRowsOfA);
  // One absent code point between two present ones and one past the highest, the two places where
  // a search could settle on a neighbour.
  EXPECT_EQ(kit::FindGlyph(font, 0x42), nullptr);
  EXPECT_EQ(kit::FindGlyph(font, 0x44), nullptr);
}

// A font far longer than the pieces it is read in: every line, wherever the pieces cut it, is
// read whole, and a line too long to be a glyph, cut across pieces, takes nothing with it.
struct LongFontCase {
  const char* name;
  std::string ending;
};

class LongFontTest : public testing::TestWithParam<LongFontCase> {};

TEST_P(LongFontTest, EveryLineIsReadWholeWhereverThePiecesEnd) {
  constexpr std::uint32_t kFirst = 0x4E00;
  constexpr std::uint32_t kCount = 6000;  // 70 or 71 bytes a line: over 400 KB
  // Each glyph's rows spell its own code point, row r holding code point + r.
  const auto rowOf = [](std::uint32_t codepoint, int row) {
    // Neighbouring glyphs and neighbouring rows all differ by one, so a line joined, shifted or
    // stored under the wrong code point shows. The highest value is 0x656F + 15 = 0x657E, well
    // within 16 bits.
    return static_cast<std::uint16_t>(codepoint + static_cast<std::uint32_t>(row));
  };
  std::string text;
  // Room for four digits, a colon and the closing zero; the code points here end at 0x656F and so
  // never need a fifth digit.
  char digits[8];
  for (std::uint32_t codepoint = kFirst; codepoint < kFirst + kCount; ++codepoint) {
    std::snprintf(digits, sizeof digits, "%04X:", codepoint);
    text += digits;
    for (int row = 0; row < kit::kGlyphHeight; ++row) {
      std::snprintf(digits, sizeof digits, "%04X", rowOf(codepoint, row));
      text += digits;
    }
    text += GetParam().ending;
    // A line of 100,000 digits after the first thousand glyphs.
    if (codepoint == kFirst + 1000) text += "0044:" + std::string(100000, '7') + GetParam().ending;
  }
  TempDir dir;
  const std::string path = dir.File("long.hex");
  WriteBytes(path, text);

  kit::Font font;
  ASSERT_TRUE(kit::LoadFont(path.c_str(), font));
  // The exact count shows that the overlong line added no glyph and that the lines on either side
  // of it survived.
  EXPECT_EQ(font.glyphs.size(), kCount);
  EXPECT_EQ(kit::FindGlyph(font, 0x44), nullptr);
  int wrong = 0;
  for (std::uint32_t codepoint = kFirst; codepoint < kFirst + kCount; ++codepoint) {
    const kit::Glyph* glyph = kit::FindGlyph(font, codepoint);
    bool right = glyph != nullptr && glyph->width == 16;
    // The test of right in the condition keeps a null glyph from being read and stops at the first
    // bad row.
    for (int row = 0; right && row < kit::kGlyphHeight; ++row) {
      right = glyph->rows[row] == rowOf(codepoint, row);
    }
    // The first three wrong glyphs are named and the others only counted, since one slip at a cut
    // could spoil thousands.
    if (!right && ++wrong <= 3) ADD_FAILURE() << "glyph " << std::hex << codepoint << " is wrong";
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, LongFontTest,
                         testing::Values(LongFontCase{"Lf", "\n"}, LongFontCase{"CrLf", "\r\n"}),
                         [](const testing::TestParamInfo<LongFontCase>& info) {
                           return std::string(info.param.name);
                         });

struct FontFailCase {
  const char* name;
  // False leaves the path without any file, which differs from a file with empty contents.
  bool create;
  std::string contents;
};

class FontFailTest : public testing::TestWithParam<FontFailCase> {};

// Serves the text cases and the packed ones below. A load that fails halfway must not leave the
// glyphs read so far in the font.
TEST_P(FontFailTest, FailsAndLeavesTheFontAlone) {
  const FontFailCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("font.hex");
  if (c.create) WriteBytes(path, c.contents);
  kit::Font font;
  EXPECT_FALSE(kit::LoadFont(path.c_str(), font));
  EXPECT_FALSE(font.loaded);
  EXPECT_TRUE(font.glyphs.empty());
}

// NoGoodLine sets the limit to skipping bad lines: a file in which no line at all is a glyph
// counts as a failure, not as an empty font.
INSTANTIATE_TEST_SUITE_P(
    Unusable, FontFailTest,
    testing::Values(FontFailCase{"Missing", false, ""}, FontFailCase{"Empty", true, ""},
                    FontFailCase{"NoGoodLine", true, "hello\nworld\n0041:00\n"}),
    [](const testing::TestParamInfo<FontFailCase>& info) { return std::string(info.param.name); });

// The packed form the web build carries, written out byte by byte: "A" (U+0041, 8 wide) and
// 練 (U+7DF4, 16 wide). Its gap after "A" is 0x7DF4 - 0x41 - 1 = 32178 = 0x32 + 0x7B * 128 +
// 1 * 16384, so B2 FB 01.
std::string PackedFont(const std::string& countBytes, const std::string& renHeading) {
  std::string bytes = std::string(kit::kPackedFontMagic) + countBytes;
  // The first gap counts from zero, so it is the code point 0x41 itself, followed by the width 8.
  // Headings for all glyphs come before any rows.
  bytes += std::string{'\x41', '\x08'} + renHeading;
  for (const std::uint16_t row : kRowsOfA) bytes.push_back(static_cast<char>(row));
  // A wide glyph stores the high bytes of its 16 rows first and then the 16 low bytes, not pairs:
  // 0x21FF in row 2 puts 21 in the first run and FF in the second.
  for (const std::uint16_t row : kRowsOfRen) bytes.push_back(static_cast<char>(row >> 8));
  for (const std::uint16_t row : kRowsOfRen) bytes.push_back(static_cast<char>(row & 0xFF));
  return bytes;
}
// The glyph count, 2, in four bytes with the lowest first. The explicit length is needed because
// the literal holds zero bytes and would otherwise be cut after the first character.
const std::string kTwoGlyphs = std::string("\x02\0\0\0", 4);
// Each gap byte carries seven bits, lowest group first, and a set top bit means that another
// follows; 01 ends the gap. The last byte, 0x10, is the width 16.
const std::string kRenHeading = "\xB2\xFB\x01\x10";

TEST(FontLoad, ReadsThePackedFormWithItsWidthsAndRows) {
  TempDir dir;
  const std::string path = dir.File("glyphs");
  WriteBytes(path, PackedFont(kTwoGlyphs, kRenHeading));
  kit::Font font;
  ASSERT_TRUE(kit::LoadFont(path.c_str(), font));
  ASSERT_EQ(font.glyphs.size(), 2u);
  ExpectLetterAAndRen(font);

  // Indexed by code point: only those marked true are to be kept from the file.
  std::vector<bool> onlyRen(0x10000, false);
  onlyRen[0x7DF4] = true;
  kit::Font some;
  ASSERT_TRUE(kit::LoadFont(path.c_str(), some, &onlyRen));
  // Leaving "A" out must still move past its heading and its 16 row bytes. If not, the kanji would
  // get the wrong code point, as its gap counts from "A", or the wrong rows.
  ASSERT_EQ(some.glyphs.size(), 1u);
  EXPECT_EQ(some.glyphs[0].codepoint, 0x7DF4u);
  EXPECT_EQ(some.glyphs[0].glyph.rows[2], 0x21FF);
}

// The whole file is 8 bytes of magic, 4 of count, 2 + 4 of headings and 16 + 32 of rows, 66 in
// all; CutShort keeps 65. The size must match exactly, so one byte too many is refused as well.
// PastUnicode has a gap of 2,097,151, beyond 0x10FFFF even before 0x41 is added.
INSTANTIATE_TEST_SUITE_P(
    Packed, FontFailTest,
    testing::Values(FontFailCase{"CutShort", true,
                                 PackedFont(kTwoGlyphs, kRenHeading).substr(0, 8 + 4 + 6 + 47)},
                    FontFailCase{"ByteLeftOver", true,
                                 PackedFont(kTwoGlyphs, kRenHeading) + std::string(1, '\0')},
                    FontFailCase{"OneGlyphMoreThanItHolds", true,
                                 PackedFont(std::string("\x03\0\0\0", 4), kRenHeading)},
                    FontFailCase{"WidthTwelve", true, PackedFont(kTwoGlyphs, "\xB2\xFB\x01\x0C")},
                    // A gap of 0x7F * 16384 + 0x7F * 128 + 0x7F after U+0041: past U+10FFFF.
                    FontFailCase{"PastUnicode", true, PackedFont(kTwoGlyphs, "\xFF\xFF\x7F\x10")},
                    FontFailCase{"GapNeverEnds", true, PackedFont(kTwoGlyphs, "\xFF\xFF\xFF\xFF")},
                    FontFailCase{"MagicOnly", true, std::string(kit::kPackedFontMagic)}),
    [](const testing::TestParamInfo<FontFailCase>& info) { return std::string(info.param.name); });

// ---- Code page 932 --------------------------------------------------------------------------

TEST(Cp932, PathWithKanjiBecomesUtf8) {
  // "img/修練.png" as Windows stores it.
  EXPECT_EQ(kit::Cp932ToUtf8("img/\x8F\x43\x97\xFB.png"), "img/\xE4\xBF\xAE\xE7\xB7\xB4.png");
}

struct DecodeTextCase {
  const char* name;
  // Handed over as a C string, so a case can't contain a zero byte.
  std::string cp932;
  std::vector<std::uint32_t> codepoints;
};

class Cp932DecodeTest : public testing::TestWithParam<DecodeTextCase> {};

TEST_P(Cp932DecodeTest, GivesTheCodepoints) {
  const DecodeTextCase& c = GetParam();
  EXPECT_EQ(kit::DecodeCp932(c.cp932.c_str()), c.codepoints);
}

// After U+FFFD decoding resumes at the very next byte: in UnassignedPair the AD that followed 81
// is read alone as the half-width katakana U+FF6D. In StrayByte the literal is split because
// "\x80B" would be taken as one longer hex escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, Cp932DecodeTest,
    testing::Values(DecodeTextCase{"Empty", "", {}},
                    // Code page 932 keeps 0x5C and 0x7E as ASCII rather than yen sign and overline.
                    DecodeTextCase{"Ascii", "A\\~z", {0x41, 0x5C, 0x7E, 0x7A}},
                    // あ ア 修 ？ ｱ: hiragana, katakana, a kanji, the full-width question mark and
                    // a half-width katakana.
                    DecodeTextCase{"Japanese",
                                   "\x82\xA0\x83\x41\x8F\x43\x81\x48\xB1",
                                   {0x3042, 0x30A2, 0x4FEE, 0xFF1F, 0xFF71}},
                    // Where Microsoft's table differs from plain Shift-JIS.
                    DecodeTextCase{"MicrosoftMappings",
                                   "\x81\x60\x81\x5F\x87\x40\xFA\x40",
                                   {0xFF5E, 0xFF3C, 0x2460, 0x2170}},
                    DecodeTextCase{"StrayByte",
                                   "A\x80"
                                   "B",
                                   {0x41, 0xFFFD, 0x42}},
                    DecodeTextCase{
                        "BytesNeverUsed", "\xA0\xFD\xFE\xFF", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
                    DecodeTextCase{"LeadByteAtEnd", "A\x82", {0x41, 0xFFFD}},
                    // Only the lead byte is dropped, so what follows it is read afresh.
                    DecodeTextCase{"LeadBeforeAscii", "\x82 x", {0xFFFD, 0x20, 0x78}},
                    DecodeTextCase{"UnassignedPair", "\x81\xAD", {0xFFFD, 0xFF6D}},
                    DecodeTextCase{"GoodAfterBad", "\x80\x82\xA0", {0xFFFD, 0x3042}}),
    [](const testing::TestParamInfo<DecodeTextCase>& info) {
      return std::string(info.param.name);
    });

TEST(Cp932, InvalidBytesBecomeReplacementInUtf8) {
  // EF BF BD is U+FFFD in UTF-8. The text ends in a lead byte with nothing after it, which must
  // also give one replacement and not be lost.
  EXPECT_EQ(kit::Cp932ToUtf8("a\x80"
                             "b\x82"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  EXPECT_EQ(kit::Cp932ToUtf8(""), "");
}

TEST(Cp932, LongTextIsDecodedWhole) {
  // Longer than any internal buffer, with a bad byte in the middle.
  std::string text;
  // 6,000 bytes of pairs, so a decoder working in pieces may cut between a lead byte and its
  // second byte and must not treat that as an error.
  for (int i = 0; i < 3000; ++i) text += "\x82\xA0";
  text += '\x80';
  for (int i = 0; i < 3000; ++i) text += "z";
  // 3,000 + 1 + 3,000 code points in all, which shows that work continues after the bad byte and
  // that it costs exactly one replacement.
  std::vector<std::uint32_t> expected(3000, 0x3042);
  expected.push_back(0xFFFD);
  expected.insert(expected.end(), 3000, 'z');
  EXPECT_EQ(kit::DecodeCp932(text.c_str()), expected);

  std::string utf8;
  // Each two-byte character grows to three bytes in UTF-8, so 9,001 bytes in become 12,003 out; an
  // output buffer sized to the input would be too small.
  for (int i = 0; i < 3000; ++i) utf8 += "\xE3\x81\x82";
  utf8 += "\xEF\xBF\xBD" + std::string(3000, 'z');
  EXPECT_EQ(kit::Cp932ToUtf8(text.c_str()), utf8);
}

}  // namespace
