// Tests of the reason the kit draws itself where no message box can show: UTF-8 decoding, the
// lines the reason is broken into, and the picture.
#include "kit/message_canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/canvas.h"
#include "kit/font.h"

namespace {

constexpr const char* kFontFile = "/usr/share/unifont/unifont_jp.hex";

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u32string codepoints;
};

class DecodeUtf8Test : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8Test, GivesTheCodePointsAndStandsInForWhatDoesNotDecode) {
  EXPECT_EQ(kit::DecodeUtf8(GetParam().bytes), GetParam().codepoints);
}

// U+FFFD for each byte that starts no well-formed character, decoding going on at the next.
INSTANTIATE_TEST_SUITE_P(
    Texts, DecodeUtf8Test,
    testing::Values(DecodeCase{"Ascii", "Is a directory.", U"Is a directory."},
                    DecodeCase{"Empty", "", U""},
                    DecodeCase{"TwoBytes", "caf\xC3\xA9", U"caf\u00E9"},
                    DecodeCase{"ThreeBytes", "\xE6\xBC\xA2\xE5\xAD\x97", U"\u6F22\u5B57"},
                    DecodeCase{"FourBytes", "\xF0\x9F\x98\x80!", U"\U0001F600!"},
                    DecodeCase{"Latin1FileName", "caf\xE9.txt", U"caf\uFFFD.txt"},
                    DecodeCase{"LoneContinuation", "a\x80z", U"a\uFFFDz"},
                    DecodeCase{"CutShortAtTheEnd", "a\xE6\xBC", U"a\uFFFD\uFFFD"},
                    DecodeCase{"CutShortBeforeAscii", "\xE6\xBCz", U"\uFFFD\uFFFDz"},
                    DecodeCase{"Overlong", "\xC0\xAF\xE0\x80\xAF",
                               U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"Surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"BeyondUnicode", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    DecodeCase{"LastCodePoint", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

// A font of two glyphs: 漢, 16 pixels wide, and é, 8 pixels wide. Other characters have none.
kit::Font TwoGlyphs() {
  kit::Font font;
  font.loaded = true;
  kit::Glyph wide;
  wide.width = 16;
  kit::Glyph narrow;
  narrow.width = 8;
  font.glyphs = {{0x00E9, narrow}, {0x6F22, wide}};
  return font;
}

struct LinesCase {
  const char* name;
  std::u32string text;
  int columns;
  std::vector<std::u32string> lines;
};

class BreakIntoLinesTest : public testing::TestWithParam<LinesCase> {};

TEST_P(BreakIntoLinesTest, FillsEachLineWithTheWordsThatFit) {
  EXPECT_EQ(kit::BreakIntoLines(GetParam().text, GetParam().columns, TwoGlyphs()),
            GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BreakIntoLinesTest,
    testing::Values(
        LinesCase{"FitsExactly", U"aaa bbb", 7, {U"aaa bbb"}},
        LinesCase{"BreaksAtTheLastSpaceThatFits", U"aaa bbb ccc", 10, {U"aaa bbb", U"ccc"}},
        LinesCase{"EveryWordOnItsOwnLine", U"aa bb cc", 4, {U"aa", U"bb", U"cc"}},
        LinesCase{"SpacesBetweenWordsStayThoseAtABreakGo", U"aa  bb  cc", 6, {U"aa  bb", U"cc"}},
        LinesCase{"SpacesAtTheStartAndEndGo", U"  ab  ", 10, {U"ab"}},
        LinesCase{"ALongWordIsCutWhereTheLineIsFull", U"abcdefghij", 4, {U"abcd", U"efgh", U"ij"}},
        LinesCase{"ALongWordStartsALineOfItsOwn", U"ab cdefgh", 4, {U"ab", U"cdef", U"gh"}},
        LinesCase{
            "AWideGlyphTakesTwoColumns", U"\u6F22\u6F22\u6F22", 5, {U"\u6F22\u6F22", U"\u6F22"}},
        LinesCase{"ANarrowGlyphBeyondAsciiTakesOne",
                  U"\u00E9\u00E9\u00E9\u00E9",
                  4,
                  {U"\u00E9\u00E9\u00E9\u00E9"}},
        LinesCase{"BeyondAsciiWithoutAGlyphTakesTwo",
                  U"\u00EB\u00EB\u00EB",
                  4,
                  {U"\u00EB\u00EB", U"\u00EB"}},
        LinesCase{"AWideGlyphThatDoesNotFitGoesOn", U"a \u6F22b", 3, {U"a", U"\u6F22b"}},
        LinesCase{"NothingIsOneEmptyLine", U"", 10, {U""}},
        LinesCase{"OnlySpacesIsOneEmptyLine", U"   ", 10, {U""}}),
    [](const testing::TestParamInfo<LinesCase>& info) { return info.param.name; });

// The picture as the rules place it, glyph by glyph from the font file: black, 800 pixels wide,
// each line's first glyph 16 pixels in, the lines 20 pixels apart from 16 down; after the
// reason's lines one blank line and then the closing line in grey, and 16 pixels below it.
kit::Canvas Expected(const std::vector<std::string>& lines) {
  kit::Font font;
  EXPECT_TRUE(kit::LoadFont(kFontFile, font));
  const std::string closing = "Click or press a key to close this message.";
  const int height = 16 + 20 * static_cast<int>(lines.size() + 1) + 16 + 16;
  kit::Canvas canvas = kit::MakeCanvas(800, height);
  for (std::uint32_t& pixel : canvas.pixels) pixel = 0;
  const auto draw = [&](const std::string& line, int top, std::uint32_t colour) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      const kit::Glyph* glyph = kit::FindGlyph(font, static_cast<unsigned char>(line[i]));
      ASSERT_NE(glyph, nullptr);
      ASSERT_EQ(glyph->width, 8);
      for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 8; ++column) {
          if (glyph->rows[row] >> (7 - column) & 1) {
            canvas.pixels[(top + row) * canvas.pitch + 16 + 8 * static_cast<int>(i) + column] =
                colour;
          }
        }
      }
    }
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    draw(lines[i], 16 + 20 * static_cast<int>(i), 0xFFFFFF);
  }
  draw(closing, 16 + 20 * static_cast<int>(lines.size() + 1), 0xA0A0A0);
  return canvas;
}

void ExpectSamePicture(const kit::Canvas& got, const kit::Canvas& want) {
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  int wrong = 0;
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      if (got.At(x, y) != want.At(x, y) && ++wrong <= 5) {
        ADD_FAILURE() << "(" << x << ", " << y << ") is " << std::hex << got.At(x, y) << ", not "
                      << want.At(x, y);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(DrawMessage, OneLineOfReasonAndTheClosingLineBelowIt) {
  const std::string reason = "Another copy of Quillmoss is already running in this folder.";
  ExpectSamePicture(kit::DrawMessage(reason.c_str()), Expected({reason}));
}

// 96 columns between the margins: a word of 96 letters fills the first line, the next word goes
// to the second.
TEST(DrawMessage, AReasonLongerThanALineGoesOnBelow) {
  const std::string first(96, 'x');
  ExpectSamePicture(kit::DrawMessage((first + " yz").c_str()), Expected({first, "yz"}));
}

}  // namespace
