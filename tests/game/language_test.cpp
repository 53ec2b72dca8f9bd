// The game in the player's language: the erase question, its answers and the save failure's
// message drawn in English for a player who asks for English (or any language without a
// catalogue of its own) and in the game's own Japanese for one who asks for Japanese or for
// nothing at all (the C locale); the sentences told outside the window and the screen in words
// in the player's language (English where none is asked for, as they are written); the question's
// click regions whatever the language; and every catalogue's texts drawable where the game
// draws them.
#include "kit/language.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "kit/catalogue.h"
#include "kit/system.h"
#include "kit/font.h"
#include "kit/headless.h"
#include "player_locale.h"
#include "puzzle/board.h"
#include "puzzle/stages.h"
#include "screens/description.h"

namespace testgame {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// The game's own texts, and what the English catalogue says for them, as code points.
const std::u32string kQuestionJa = U"セーブデータ ヲ ケシテ はじめから アソブ ？";
const std::u32string kYesJa = U"ハイ";
const std::u32string kNoJa = U"イイエ";
const std::u32string kFailureJa = U"セーブファイルを開けませんでした";
const std::u32string kQuestionEn = U"Erase the save data and play from the beginning?";
const std::u32string kYesEn = U"Yes";
const std::u32string kNoEn = U"No";
const std::u32string kFailureEn = U"The save file could not be opened";

// What the player sees: the question at its x (the Japanese, 344 pixels wide, where the game has
// always drawn it; the English, 48 letters of 8 pixels, 384 wide, centred in the dialog's 500
// from x 150: 150 + 58), the answers where the Japanese ones stand (the English are narrower),
// the failure's message at (10, 10).
struct Texts {
  const std::u32string* question;
  int questionX;
  const std::u32string* yes;
  const std::u32string* no;
  const std::u32string* failure;
  bool japaneseSentences;
};

const Texts kJapanese = {&kQuestionJa, 200, &kYesJa, &kNoJa, &kFailureJa, false};
const Texts kJapaneseTold = {&kQuestionJa, 200, &kYesJa, &kNoJa, &kFailureJa, true};
const Texts kEnglish = {&kQuestionEn, 208, &kYesEn, &kNoEn, &kFailureEn, false};

// A player: the locale they set on Linux, the languages Windows names for them, what they see.
struct Player {
  const char* name;
  const char* language;  // LANGUAGE
  const char* lang;      // LANG
  std::vector<std::string> windowsLanguages;
  Texts texts;
};

void PrintTo(const Player& player, std::ostream* out) {
  *out << player.name;
}

const Player kPlayers[] = {
    {"NoLanguage", nullptr, nullptr, {}, kJapanese},
    {"CLocale", nullptr, "C", {}, kJapanese},
    {"CLocaleUtf8", "en", "C.UTF-8", {}, kJapanese},
    {"Japanese", nullptr, "ja_JP.UTF-8", {"ja-JP"}, kJapaneseTold},
    {"JapaneseFirst", "ja:en", "en_US.UTF-8", {"ja-JP", "en-US"}, kJapaneseTold},
    {"English", nullptr, "en_US.UTF-8", {"en-US"}, kEnglish},
    {"BritishEnglish", nullptr, "en_GB.UTF-8", {"en-GB"}, kEnglish},
    {"French", nullptr, "fr_FR.UTF-8", {"fr-FR"}, kEnglish},
    {"FrenchThenJapanese", "fr:ja", "fr_FR.UTF-8", {"fr-FR", "ja-JP"}, kJapaneseTold},
};

// The player's language as the system gives it: on Linux the locale's variables, on Windows
// (where a test cannot set the user's languages) the names Windows would give.
class LanguageTest : public GameTest, public testing::WithParamInterface<Player> {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    kit::headless::ReadCataloguesFrom(QUILLMOSS_CATALOGUES);
#ifdef _WIN32
    kit::headless::UseLanguages(GetParam().windowsLanguages);
#else
    locale_.emplace(std::initializer_list<std::pair<const char*, const char*> >{
        {"LANGUAGE", GetParam().language}, {"LANG", GetParam().lang}});
    kit::headless::UseSystemLanguages();
#endif
  }
  void TearDown() override {
    GameTest::TearDown();
    kit::headless::UseLanguages({});
    kit::headless::ReadCataloguesFrom(nullptr);
#ifndef _WIN32
    locale_.reset();
#endif
  }

#ifndef _WIN32
  std::optional<testing_support::PlayerLocale> locale_;
#endif
};

kit::Canvas Black() {
  kit::Canvas canvas = kit::headless::Screen();
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0u);
  return canvas;
}

// The pixels of x1 <= x < x2, y1 <= y < y2 on the screen are those of `want`.
testing::AssertionResult SameIn(const kit::Canvas& want, int x1, int y1, int x2, int y2) {
  const kit::Canvas& screen = kit::headless::Screen();
  if (want.pixels.empty()) return testing::AssertionFailure() << "the font cannot be read";
  int wrong = 0;
  int firstX = 0, firstY = 0;
  for (int y = y1; y < y2; ++y) {
    for (int x = x1; x < x2; ++x) {
      if (screen.At(x, y) != want.At(x, y) && wrong++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  }
  if (wrong == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << wrong << " pixels differ, the first at (" << firstX << ", " << firstY << ")";
}

TEST_P(LanguageTest, TheQuestionAndItsAnswersAreDrawnInThePlayersLanguage) {
  const Texts& texts = GetParam().texts;
  Start();
  Click(600, 100);
  ASSERT_TRUE(state_.eraseConfirm);
  // Inside the dialog's black box: the question's line across the whole box, and the inside of
  // each answer's one-pixel frame.
  kit::Canvas want = Black();
  want = WithText(want, texts.questionX, 360, *texts.question);
  want = WithText(want, 280, 410, *texts.yes);
  want = WithText(want, 450, 410, *texts.no);
  EXPECT_TRUE(SameIn(want, 150, 331, 650, 404)) << "the question";
  EXPECT_TRUE(SameIn(want, 273, 406, 319, 429)) << "yes";
  EXPECT_TRUE(SameIn(want, 444, 406, 504, 429)) << "no";
  // The frames are where they always were.
  EXPECT_EQ(Pixel(272, 405), 0xFFFFFFu);
  EXPECT_EQ(Pixel(319, 429), 0xFFFFFFu);
  EXPECT_EQ(Pixel(443, 405), 0xFFFFFFu);
  EXPECT_EQ(Pixel(504, 429), 0xFFFFFFu);
}

TEST_P(LanguageTest, TheSaveFailuresMessageIsDrawnInThePlayersLanguage) {
  WriteSaveBytes({4, 2});
  Start();
  Frame();
  kit::headless::RefuseFileReads(kSaveFile);
  testing::internal::CaptureStderr();
  Click(100, 300);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "quillmoss: cannot read " + (folder_ / "save.txt").string() + "\n")
      << "stderr is the developers', in English";
  ASSERT_EQ(state_.screen, kSaveFailureScreen);
  const kit::Canvas want = WithText(Black(), 10, 10, *GetParam().texts.failure);
  ASSERT_FALSE(want.pixels.empty()) << "the font cannot be read";
  EXPECT_TRUE(kit::headless::Screen().pixels == want.pixels)
      << "the message is not alone on the black screen";
}

// The yes box is 272 <= x <= 320, 405 <= y <= 430 (a click on its border counts), whatever the
// language: a click there erases the save, any other closes the question.
struct QuestionClick {
  int x, y;
  bool erases;
};

const QuestionClick kQuestionClicks[] = {
    {272, 405, true},  {320, 430, true},  {296, 418, true},  {271, 418, false},
    {321, 418, false}, {296, 404, false}, {296, 431, false}, {470, 418, false},
};

TEST_P(LanguageTest, TheQuestionsClickRegionsStayWhereTheyAre) {
  for (const QuestionClick& click : kQuestionClicks) {
    SCOPED_TRACE(testing::Message() << "(" << click.x << ", " << click.y << ")");
    WriteSaveBytes({4, 5});
    state_ = GameState{};
    mosaic_ = MosaicState{};
    Start();
    Click(600, 300);
    ASSERT_TRUE(state_.eraseConfirm);
    Click(click.x, click.y);
    EXPECT_FALSE(state_.eraseConfirm);
    EXPECT_EQ(SaveBytes(), (click.erases ? Bytes{3, 1} : Bytes{4, 5}));
    kit::End();
  }
}

// The sentence told outside the window when the save cannot be read at start-up (it is a
// folder): the game's name, the save's path and the system's reason, in the player's language.
TEST_P(LanguageTest, WhatTheSystemsBoxSaysIsInThePlayersLanguage) {
  ASSERT_TRUE(fs::create_directory("save.txt"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(StartUp(state_, mosaic_), 1);
  testing::internal::GetCapturedStderr();
  const std::vector<std::string>& told = kit::headless::ToldPlayer();
  ASSERT_EQ(told.size(), 1u);
  const std::string save = (folder_ / "save.txt").string();
  const std::string start = GetParam().texts.japaneseSentences
                                ? "Quillmoss は " + save + " を読み込めません（"
                                : "Quillmoss cannot read " + save + ": ";
  const std::string end = GetParam().texts.japaneseSentences ? "）。" : ".";
  EXPECT_EQ(told[0].substr(0, start.size()), start) << told[0];
  ASSERT_GT(told[0].size(), start.size() + end.size()) << "no reason: " << told[0];
  EXPECT_EQ(told[0].substr(told[0].size() - end.size()), end) << told[0];
}

// The screen in words (for a screen reader): the title's line, and on the play screen the stage's
// line and a row of the board, in the language of the player's sentences.
TEST_P(LanguageTest, TheScreenInWordsIsInThePlayersLanguage) {
  GameState state;
  const bool japanese = GetParam().texts.japaneseSentences;
  EXPECT_EQ(
      DescribeScreen(state, kHiddenCursor),
      std::string(japanese ? "Quillmoss のタイトル画面です。続きから遊ぶか、新しい物語を始めます。"
                           : "Quillmoss, the title screen: continue the story, or start a "
                             "new story.") +
          "\n\n");
  state.screen = kPlayScreen;
  state.boardSize = 3;
  state.scrambles = 3;
  state.moves = 1;
  state.hitCol = 1;
  state.hitRow = 0;
  for (auto& column : state.board) {
    for (int& face : column) face = kFrontFace;
  }
  state.board[1][0] = state.board[2][0] = kBackFace;
  const std::string words = DescribeScreen(state, kHiddenCursor);
  EXPECT_EQ(words.substr(0, words.find('\n')),
            japanese ? "3×3 のタイルのステージです。星は残り 2 個（全 3 個）。"
                     : "A stage of 3 by 3 tiles; 2 of 3 stars left.");
  EXPECT_NE(words.find(japanese ? "\n1 行目: 表、裏、裏。\n" : "\nRow 1: front, back, back.\n"),
            std::string::npos)
      << words;
  // The keyboard cursor on the tile of column 2, row 1 (place column * 5 + row).
  const std::string cursor = DescribeScreen(state, 1 * kMaxBoardSize + 0);
  EXPECT_NE(cursor.find(japanese ? "\nカーソルは 1 行 2 列にあります: 裏。\n"
                                 : "\nThe cursor is on row 1, column 2: back.\n"),
            std::string::npos)
      << cursor;
}

INSTANTIATE_TEST_SUITE_P(Players, LanguageTest, testing::ValuesIn(kPlayers),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Every catalogue ------------------------------------------------------------------------

std::u32string FromUtf8(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const int more = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    char32_t codepoint = more == 0 ? byte : byte & (0x3F >> more);
    for (int k = 1; k <= more && i + k < text.size(); ++k) {
      codepoint = codepoint << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out.push_back(codepoint);
    i += 1 + more;
  }
  return out;
}

std::string ToUtf8(const std::u32string& text) {
  std::string out;
  for (const char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      out += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    }
  }
  return out;
}

// Each text the game draws, and the room it has: the question one line in the dialog's 500
// pixels, the answers inside their frames (yes 273..318, 46 pixels; no 444..503, 60), the
// failure's message one line from x 10 to the window's last 10 pixels (780).
struct Drawn {
  const std::u32string* text;
  int room;
};

const Drawn kDrawn[] = {{&kQuestionJa, 500}, {&kYesJa, 46}, {&kNoJa, 60}, {&kFailureJa, 780}};

std::vector<std::string> BuiltCatalogues() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(QUILLMOSS_CATALOGUES)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Catalogues : public testing::TestWithParam<std::string> {
 protected:
  void TearDown() override {
    kit::headless::UseLanguages({});
    kit::headless::ReadCataloguesFrom(nullptr);
  }
};

TEST_P(Catalogues, EveryTranslationFitsWhereTheGameDrawsIt) {
  const std::string& name = GetParam();
  std::ifstream file(fs::path(QUILLMOSS_CATALOGUES) / name / "LC_MESSAGES" / "quillmoss.mo",
                     std::ios::binary);
  const Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  kit::Catalogue catalogue;
  ASSERT_TRUE(kit::ReadCatalogue(bytes.data(), bytes.size(), catalogue));
  kit::headless::ReadCataloguesFrom(QUILLMOSS_CATALOGUES);
  kit::headless::UseLanguages({name});
  ASSERT_EQ(kit::headless::CatalogueInUse(), name);
  kit::Font font;
  ASSERT_TRUE(kit::LoadFont("/usr/share/unifont/unifont_jp.hex", font));
  for (const Drawn& drawn : kDrawn) {
    const std::string original = ToUtf8(*drawn.text);
    SCOPED_TRACE(original);
    const std::string* translation = kit::FindTranslation(catalogue, original);
    ASSERT_NE(translation, nullptr) << "no translation";
    const std::string own = kit::EncodeCp932(original);
    const char* shown = kit::Translated(own.c_str());
    // Every character of the translation is in code page 932 and in the font.
    std::u32string decoded;
    for (const std::uint32_t c : kit::DecodeCp932(shown)) decoded.push_back(c);
    EXPECT_EQ(ToUtf8(decoded), *translation) << "a character code page 932 lacks";
    int width = 0;
    for (const char32_t c : FromUtf8(*translation)) {
      const kit::Glyph* glyph = kit::FindGlyph(font, c);
      EXPECT_NE(glyph, nullptr) << "the font has no U+" << std::hex << std::uint32_t(c);
      width += glyph != nullptr ? glyph->width : 16;
    }
    EXPECT_EQ(kit::TextWidth(shown), width);
    EXPECT_LE(width, drawn.room) << "wider than its place";
  }
}

INSTANTIATE_TEST_SUITE_P(Built, Catalogues, testing::ValuesIn(BuiltCatalogues()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace testgame
