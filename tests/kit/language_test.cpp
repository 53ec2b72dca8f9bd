// The player's language: reading catalogues as msgfmt writes them, which catalogue a player's
// languages reach, the locale's variables as gettext reads them, sentences filled in, and
// translations written in code page 932 for the text draw.
#include "kit/language.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kit/catalogue.h"
#include "kit/system.h"
#include "kit/headless.h"
#include "kit/kit.h"
#include "kit/system.h"
#include "player_locale.h"
#include "support.h"

namespace kittest {
namespace {

using Bytes = std::vector<unsigned char>;
using Messages = std::vector<std::pair<std::string, std::string>>;

// A .mo file as msgfmt lays one out: the header words, the originals' table, the translations'
// table, then the strings, each followed by a NUL; no hash table.
Bytes MoFile(const Messages& messages, bool bigEndian = false, std::uint32_t revision = 0) {
  // With the three messages of kYesNo the header ends at byte 28, the originals' table runs from
  // 28 to 52 and the translations' table from 52 to 76, where the strings begin.
  Bytes file;
  const auto word = [&](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      // The most significant byte goes first in a big-endian file, with shifts of 24, 16, 8 and 0,
      // and last otherwise, so the magic word 0x950412DE is written DE 12 04 95 by default. A
      // reader tells the two orders apart by this word.
      const int shift = bigEndian ? 24 - 8 * i : 8 * i;
      file.push_back(static_cast<unsigned char>(value >> shift));
    }
  };
  const auto count = static_cast<std::uint32_t>(messages.size());
  // Seven header words of four bytes make 28; each table entry is two words, a length and an
  // offset, hence 8 bytes a message.
  const std::uint32_t originals = 28, translations = originals + 8 * count;
  word(0x950412DE);
  word(revision);
  word(count);
  word(originals);
  word(translations);
  word(0);
  word(0);
  // Runs on through both tables without being reset, so it matches the strings only as long as the
  // loops below write them in the same order: all originals, then all translations.
  std::uint32_t offset = translations + 8 * count;
  for (int table = 0; table < 2; ++table) {
    for (const auto& message : messages) {
      const std::string& text = table == 0 ? message.first : message.second;
      // The length leaves out the closing NUL, while the offset steps over it. In kYesNo the
      // 40-byte header text is at 117 once passed: the empty original takes byte 76 alone, so
      // "Yes?" is at 77 and the next original at 82.
      word(static_cast<std::uint32_t>(text.size()));
      word(offset);
      offset += static_cast<std::uint32_t>(text.size()) + 1;
    }
  }
  for (int table = 0; table < 2; ++table) {
    for (const auto& message : messages) {
      const std::string& text = table == 0 ? message.first : message.second;
      file.insert(file.end(), text.begin(), text.end());
      file.push_back(0);
    }
  }
  return file;
}

// The translation of the empty original is where a catalogue names its charset. The empty string
// sorts before all others, so this entry has to come first. It is defined above kYesNo because
// that table copies it while the globals are being initialised.
const std::string kUtf8Header = "Content-Type: text/plain; charset=UTF-8\n";

// In msgfmt's order: by their bytes, "Yes?" before "イイエ".
const Messages kYesNo = {
    {"", kUtf8Header}, {"Yes?", "Ja?"}, {"\xE3\x82\xA4\xE3\x82\xA4\xE3\x82\xA8", "No"}};

// The word at `offset` of a little-endian file, set to `value`.
Bytes WithWord(Bytes file, std::size_t offset, std::uint32_t value) {
  // The file was passed by value, so the caller's bytes stay whole for the next case. The index is
  // not checked: offset + 3 must lie inside the file.
  for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<unsigned char>(value >> (8 * i));
  return file;
}

struct FileCase {
  // Becomes part of the test's name, so it must be unique in its table and made of letters, digits
  // or underscores; the same holds for the other tables here.
  const char* name;
  Bytes file;
  bool read;  // and then "イイエ" is "No"
};

// Each refused file differs from a readable one in one respect, so that a failure points at the
// check concerned. The revision's upper 16 bits are the major number: 0x10000 is major 1 and still
// read, 0x20000 is major 2 and refused, while a minor number of 1 makes no difference.
std::vector<FileCase> FileCases() {
  const Bytes good = MoFile(kYesNo);
  Bytes cutShort = good;
  // Drops the last translation, "No" and its NUL, though its table entry still gives a length of 2
  // at an offset that is now the end of the file.
  cutShort.resize(cutShort.size() - 3);
  // The patched words are chosen for the arithmetic of a bounds check. A table at 0xFFFFFFF0 with
  // three entries of 8 bytes ends at 8 if added in 32 bits, which would seem to be inside the
  // file. Byte 64, patched for StringPastTheFile, is the offset word of the second translation: 52
  // for the table, 8 for the first entry, 4 for the length. HeaderOnly keeps 27 bytes, one short
  // of the header.
  return {
      {"LittleEndian", good, true},
      {"BigEndian", MoFile(kYesNo, true), true},
      {"MinorRevision", MoFile(kYesNo, false, 1), true},
      {"MajorRevisionOne", MoFile(kYesNo, false, 0x10000), true},
      {"MajorRevisionTwo", MoFile(kYesNo, false, 0x20000), false},
      {"WrongMagic", WithWord(good, 0, 0x950412DF), false},
      {"HeaderOnly", Bytes(good.begin(), good.begin() + 27), false},
      {"CountPastTheFile", WithWord(good, 8, 0x10000000), false},
      {"TablePastTheFile", WithWord(good, 12, 0xFFFFFFF0), false},
      {"StringPastTheFile", WithWord(good, 28 + 8 * 3 + 8 + 4, 0xFFFFFF00), false},
      {"StringCutShortByTheFileEnd", cutShort, false},
      {"OtherCharset", MoFile({{"", "Content-Type: text/plain; charset=EUC-JP\n"}, {"a", "b"}}),
       false},
      {"AsciiCharset",
       MoFile({{"", "Content-Type: text/plain; charset=ASCII\n"},
               {"\xE3\x82\xA4\xE3\x82\xA4\xE3\x82\xA8", "No"}}),
       true},
      {"OriginalsOutOfOrder",
       MoFile({{"Yes?", "Ja?"}, {"", kUtf8Header}, {"\xE3\x82\xA4\xE3\x82\xA4\xE3\x82\xA8", "No"}}),
       false},
      {"OriginalGivenTwice",
       MoFile({{"", kUtf8Header},
               {"Yes?", "Ja?"},
               {"Yes?", "Oui?"},
               {"\xE3\x82\xA4\xE3\x82\xA4\xE3\x82\xA8", "No"}}),
       false},
  };
}

class CatalogueFile : public testing::TestWithParam<FileCase> {};

TEST_P(CatalogueFile, IsReadWhereMsgfmtCouldHaveWrittenIt) {
  const FileCase& c = GetParam();
  kit::Catalogue catalogue;
  // An entry from before the read shows both outcomes: a refused file must leave it, and a file
  // that is read must replace it rather than add to it.
  catalogue.messages = {{"kept", "as it was"}};
  ASSERT_EQ(kit::ReadCatalogue(c.file.data(), c.file.size(), catalogue), c.read);
  if (!c.read) {
    ASSERT_EQ(catalogue.messages.size(), 1u) << "a file that is no catalogue changed it";
    return;
  }
  const std::string* no = kit::FindTranslation(catalogue, "\xE3\x82\xA4\xE3\x82\xA4\xE3\x82\xA8");
  ASSERT_NE(no, nullptr);
  EXPECT_EQ(*no, "No");
  // The first two characters of an original that is present: a lookup has to match the whole
  // string, not a beginning of it.
  EXPECT_EQ(kit::FindTranslation(catalogue, "\xE3\x82\xA4\xE3\x82\xA4"), nullptr);
  EXPECT_EQ(kit::FindTranslation(catalogue, "kept"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, CatalogueFile, testing::ValuesIn(FileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// An original with an empty translation is one the translator has not done yet. The lookup must
// answer null for it, as for an original that is absent, and not a pointer to an empty string.
TEST(Catalogue, AnEmptyTranslationIsNone) {
  const Bytes file = MoFile({{"", kUtf8Header}, {"asked", ""}, {"given", "gegeben"}});
  kit::Catalogue catalogue;
  ASSERT_TRUE(kit::ReadCatalogue(file.data(), file.size(), catalogue));
  EXPECT_EQ(kit::FindTranslation(catalogue, "asked"), nullptr);
  ASSERT_NE(kit::FindTranslation(catalogue, "given"), nullptr);
}

// ---- Which catalogue a player's languages reach -------------------------------------------

struct NamesCase {
  const char* name;
  std::vector<std::string> languages;
  std::vector<std::string> catalogues;
};

// A name loses its codeset and is then tried from the most to the least exact: with country and
// modifier, country, modifier, language alone. "en" is added at the end unless it is already
// listed. C or POSIX ends the list where it stands and keeps "en" from being added, so fr, C, ja
// gives fr alone.
const NamesCase kNamesCases[] = {
    {"NoLanguageLooksForNone", {}, {}},
    {"CLocale", {"C"}, {}},
    {"CLocaleWithACodeset", {"C.UTF-8"}, {}},
    {"Posix", {"POSIX"}, {}},
    {"JapaneseLocale", {"ja_JP.UTF-8"}, {"ja_JP", "ja", "en"}},
    {"LanguageAlone", {"fr"}, {"fr", "en"}},
    {"ModifierKept", {"sr_RS.UTF-8@latin"}, {"sr_RS@latin", "sr_RS", "sr@latin", "sr", "en"}},
    {"WindowsAndBrowsersNames", {"ja-JP", "en-US"}, {"ja_JP", "ja", "en_US", "en"}},
    {"CaseOfLanguageAndCountry", {"PT-br"}, {"pt_BR", "pt", "en"}},
    {"EnglishOnceOnly", {"en_GB", "de"}, {"en_GB", "en", "de"}},
    {"CEndsTheList", {"fr", "C", "ja"}, {"fr"}},
    {"EmptyNamesLeftOut", {"", "de_AT"}, {"de_AT", "de", "en"}},
};

class CatalogueNamesTest : public testing::TestWithParam<NamesCase> {};

TEST_P(CatalogueNamesTest, FollowTheLanguagesThenEnglish) {
  EXPECT_EQ(kit::CatalogueNames(GetParam().languages), GetParam().catalogues);
}

INSTANTIATE_TEST_SUITE_P(Languages, CatalogueNamesTest, testing::ValuesIn(kNamesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The catalogue chosen, from a folder of catalogues --------------------------------------

// A folder of catalogues: fr and en that say which they are, and xx that is damaged.
class CatalogueChoice : public testing::Test {
 protected:
  void SetUp() override {
    Write("fr", MoFile({{"", kUtf8Header}, {"Yes", "Oui"}}));
    Write("en", MoFile({{"", kUtf8Header}, {"Yes", "Yes (en)"}}));
    Bytes damaged = MoFile({{"", kUtf8Header}, {"Yes", "Jawohl"}});
    // Leaves the 28 bytes of the header and two of the first table, so the file opens and starts
    // with the right magic word but cannot be read as a catalogue.
    damaged.resize(30);
    Write("xx", damaged);
    kit::headless::ReadCataloguesFrom(folder_.Path().string().c_str());
  }
  // The languages and the folder are set for the whole process, so they are put back here, before
  // folder_ is destroyed; otherwise later tests would look for catalogues in this test's folder.
  void TearDown() override {
    kit::headless::UseLanguages({});
    kit::headless::ReadCataloguesFrom(nullptr);
  }
  void Write(const std::string& name, const Bytes& bytes) {
    // The layout gettext uses, language/LC_MESSAGES/domain.mo. The folders are made first because
    // opening a file for writing does not create them.
    const std::filesystem::path folder = folder_.Path() / name / "LC_MESSAGES";
    std::filesystem::create_directories(folder);
    // Binary mode keeps the newline in the header text one byte on Windows, where an added byte
    // would shift every offset behind it. The stream is a temporary, so the file is closed by the
    // end of the statement and can be read at once.
    std::ofstream(folder / "quillmoss.mo", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  TempDir folder_;
};

struct ChoiceCase {
  const char* name;
  std::vector<std::string> languages;
  // Empty where no catalogue is to be used and sentences stay as the program has them.
  const char* catalogue;
  const char* yes;  // Sentence("Yes")
};

const ChoiceCase kChoices[] = {
    {"NoLanguage", {}, "", "Yes"},
    {"CLocale", {"C.UTF-8"}, "", "Yes"},
    {"ItsOwn", {"fr_FR.UTF-8"}, "fr", "Oui"},
    {"ItsLanguagesWithAnotherCountry", {"fr_CA"}, "fr", "Oui"},
    {"SecondLanguage", {"de_DE", "fr"}, "fr", "Oui"},
    {"NoneOfItsOwnIsEnglish", {"de_DE.UTF-8"}, "en", "Yes (en)"},
    {"DamagedIsLeftOut", {"xx"}, "en", "Yes (en)"},
    {"CBeforeAnyCatalogue", {"de", "C", "fr"}, "", "Yes"},
};

class CatalogueChoiceTest : public CatalogueChoice,
                            public testing::WithParamInterface<ChoiceCase> {};

TEST_P(CatalogueChoiceTest, IsTheFirstOfThePlayersLanguagesThatHasOne) {
  const ChoiceCase& c = GetParam();
  kit::headless::UseLanguages(c.languages);
  // Capturing starts after UseLanguages, so the expected message is seen only if the catalogue is
  // looked for when first asked about, not when the languages are set.
  testing::internal::CaptureStderr();
  EXPECT_EQ(kit::headless::CatalogueInUse(), c.catalogue);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(kit::Sentence("Yes"), c.yes);
  // Only a damaged catalogue is reported. One that is missing, such as de_DE and de before fr, is
  // passed over in silence, and the search goes on to the next name in either case.
  if (c.languages == std::vector<std::string>{"xx"}) {
    EXPECT_EQ(said, "quillmoss: the catalogue xx is damaged; it is left out\n");
  } else {
    EXPECT_EQ(said, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, CatalogueChoiceTest, testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.name); });

// One test changes the languages three times, to catch a catalogue kept from the languages before.
// The second step ends at English because the folder has no de; the last has no language at all
// and gives the sentence itself.
TEST_F(CatalogueChoice, IsChosenAgainWhenTheLanguagesChange) {
  kit::headless::UseLanguages({"fr"});
  EXPECT_EQ(kit::Sentence("Yes"), "Oui");
  kit::headless::UseLanguages({"de"});
  EXPECT_EQ(kit::Sentence("Yes"), "Yes (en)");
  kit::headless::UseLanguages({});
  EXPECT_EQ(kit::Sentence("Yes"), "Yes");
}

// ---- Sentences ----------------------------------------------------------------------------

struct FillCase {
  const char* name;
  const char* sentence;
  std::vector<std::string> fill;
  const char* told;
};

// Fills are put in as they are: "%s and %1$s" given as a fill comes out unchanged. A directive
// with no fill left becomes nothing, so "%s and %s" with "one" gives "one and ", but "%0$s" is no
// valid number and stays as text.
const FillCase kFills[] = {
    {"InOrder",
     "Quillmoss cannot read %s: %s.",
     {"save.txt", "Is a directory"},
     "Quillmoss cannot read save.txt: Is a directory."},
    {"ByNumber", "%2$s, then %1$s", {"first", "second"}, "second, then first"},
    {"NumberTwice", "%1$s and %1$s", {"it"}, "it and it"},
    {"PercentSign", "100%% of %s", {"it"}, "100% of it"},
    {"FillIsNotReadAsASentence", "<%s>", {"%s and %1$s"}, "<%s and %1$s>"},
    {"TooFewToFill", "%s and %s", {"one"}, "one and "},
    {"NumberZeroIsNone", "%0$s", {"a"}, "%0$s"},
    {"OtherDirectivesStay", "%d %x %", {}, "%d %x %"},
};

class SentenceTest : public testing::TestWithParam<FillCase> {};

TEST_P(SentenceTest, IsFilledInAsTheGameAndItsTranslatorsWriteThem) {
  const FillCase& c = GetParam();
  // With no language in use the sentence is filled in as written here, not looked up in a
  // catalogue first.
  kit::headless::UseLanguages({});
  std::vector<std::string_view> fill(c.fill.begin(), c.fill.end());
  std::string told;
  // A braced list has its length fixed in the source, so each number of fills needs a call of its
  // own. A row with more than two fills would have the rest ignored.
  switch (fill.size()) {
    case 0:
      told = kit::Sentence(c.sentence);
      break;
    case 1:
      told = kit::Sentence(c.sentence, {fill[0]});
      break;
    default:
      told = kit::Sentence(c.sentence, {fill[0], fill[1]});
      break;
  }
  EXPECT_EQ(told, c.told);
}

INSTANTIATE_TEST_SUITE_P(Sentences, SentenceTest, testing::ValuesIn(kFills),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Code page 932 ------------------------------------------------------------------------

struct EncodeCase {
  const char* name;
  std::string utf8;
  std::string cp932;
};

// A character with several codes in the page must come out as the one listed first here, so 0x81CA
// and not 0xEEF9 for ¬. What cannot be written becomes one question mark, not one for each byte:
// both the two bytes of é and the two left of a broken character give a single "?".
const EncodeCase kEncodings[] = {
    {"Ascii", "Yes, No?", "Yes, No?"},
    {"Katakana", "\xE3\x83\x8F\xE3\x82\xA4", "\x83\x6e\x83\x43"},  // ハイ
    {"TheQuestion",
     "\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF \xE3\x83\xB2 "
     "\xE3\x82\xB1\xE3\x82\xB7\xE3\x83\x86 \xE3\x81\xAF\xE3\x81\x98\xE3\x82\x81\xE3\x81\x8B"
     "\xE3\x82\x89 \xE3\x82\xA2\xE3\x82\xBD\xE3\x83\x96 \xEF\xBC\x9F",
     "\x83\x5a\x81\x5b\x83\x75\x83\x66\x81\x5b\x83\x5e\x20\x83\x92\x20\x83\x50\x83\x56\x83\x65"
     "\x20\x82\xcd\x82\xb6\x82\xdf\x82\xa9\x82\xe7\x20\x83\x41\x83\x5c\x83\x75\x20\x81\x48"},
    {"Kanji", "\xE9\x96\x8B", "\x8a\x4a"},              // 開
    {"HalfWidthKatakana", "\xEF\xBD\xB1", "\xb1"},      // ｱ, one byte
    {"FirstOfTwoCodes", "\xEF\xBF\xA2", "\x81\xca"},    // ¬, also NEC's 0xEEF9, IBM's 0xFA54
    {"FirstOfThreeCodes", "\xE2\x88\xB5", "\x81\xe6"},  // ∵, also 0x879A and 0xFA5B
    {"LetterTheCodePageLacks", "caf\xC3\xA9", "caf?"},  // é
    {"BrokenUtf8", "a\xE3\x83z", "a?z"},
};

class EncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, WritesWhatTheCodePageHolds) {
  EXPECT_EQ(kit::EncodeCp932(GetParam().utf8), GetParam().cp932);
}

INSTANTIATE_TEST_SUITE_P(Texts, EncodeTest, testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

// The width is counted on text already in code page 932, not on UTF-8. The second bytes of ハイ,
// 0x6E and 0x43, are also the letters n and C, so a pair has to be taken together: two pairs of 16
// make 32.
TEST(TextWidth, IsEightPixelsAHalfWidthCharacterAndSixteenAFullWidthOne) {
  EXPECT_EQ(kit::TextWidth(""), 0);
  EXPECT_EQ(kit::TextWidth("Yes"), 24);
  EXPECT_EQ(kit::TextWidth("\x83\x6e\x83\x43"), 32);  // ハイ
  EXPECT_EQ(kit::TextWidth("a \x83\x6e"), 32);
  EXPECT_EQ(kit::TextWidth(nullptr), 0);
}

// ---- The locale, as Linux's gettext reads it ----------------------------------------------

#ifndef _WIN32

struct LocaleCase {
  const char* name;
  // In this and the three fields below, null stands for a variable that is not set and "" for one
  // set to nothing. The rows expect the same result from both.
  const char* language;
  const char* all;
  const char* messages;
  const char* lang;
  std::vector<std::string> asked;
};

// The locale is the first non-empty one of LC_ALL, LC_MESSAGES and LANG. LANGUAGE, a list split at
// colons with its gaps dropped, replaces it only if that locale is set and is not C or POSIX: "ja"
// with LC_ALL=C asks for nothing. A list of colons alone names no language, so the locale counts
// again.
const LocaleCase kLocales[] = {
    {"NothingSet", nullptr, nullptr, nullptr, nullptr, {}},
    {"Lang", nullptr, nullptr, nullptr, "ja_JP.UTF-8", {"ja_JP.UTF-8"}},
    {"LangC", nullptr, nullptr, nullptr, "C", {}},
    {"LangCUtf8", nullptr, nullptr, nullptr, "C.UTF-8", {}},
    {"LangPosix", nullptr, nullptr, nullptr, "POSIX", {}},
    {"EmptyLang", nullptr, nullptr, nullptr, "", {}},
    {"LcAllBeforeLang", nullptr, "fr_FR.UTF-8", nullptr, "ja_JP.UTF-8", {"fr_FR.UTF-8"}},
    {"LcAllBeforeLcMessages", nullptr, "de_DE", "fr_FR", nullptr, {"de_DE"}},
    {"LcMessagesBeforeLang", nullptr, nullptr, "en_GB.UTF-8", "ja_JP.UTF-8", {"en_GB.UTF-8"}},
    {"EmptyLcAllCountsAsUnset", nullptr, "", "en_GB.UTF-8", "ja_JP", {"en_GB.UTF-8"}},
    {"LcMessagesCBeforeLang", nullptr, nullptr, "C", "ja_JP.UTF-8", {}},
    {"LanguageList", "ja:en", nullptr, nullptr, "en_US.UTF-8", {"ja", "en"}},
    {"LanguageListWithGaps", "fr::ja:", nullptr, nullptr, "de_DE.UTF-8", {"fr", "ja"}},
    {"LanguageOfColonsAlone", ":", nullptr, nullptr, "en_US.UTF-8", {"en_US.UTF-8"}},
    {"EmptyLanguage", "", nullptr, nullptr, "en_US.UTF-8", {"en_US.UTF-8"}},
    {"LanguageIgnoredInTheCLocale", "ja", "C", nullptr, "ja_JP.UTF-8", {}},
    {"LanguageIgnoredWithNoLocale", "en", nullptr, nullptr, nullptr, {}},
};

class LocaleTest : public testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleTest, AsksForTheLanguagesGettextWould) {
  const LocaleCase& c = GetParam();
  // All four variables are given, the null ones too, so that a locale set where the tests run does
  // not decide the result.
  const testing_support::PlayerLocale locale{
      {"LANGUAGE", c.language}, {"LC_ALL", c.all}, {"LC_MESSAGES", c.messages}, {"LANG", c.lang}};
  EXPECT_EQ(kit::system::PlayerLanguages(), c.asked);
}

INSTANTIATE_TEST_SUITE_P(Variables, LocaleTest, testing::ValuesIn(kLocales),
                         [](const auto& info) { return std::string(info.param.name); });

#endif

// ---- The build's catalogues ---------------------------------------------------------------

// What each catalogue of the build says for the game's question, by the system's languages.
struct BuiltCase {
  const char* name;
  std::vector<std::string> languages;
  // What tells the C locale from English: both rows expect the same sentence, so only the
  // catalogue's name shows whether en was reached.
  const char* catalogue;
  const char* secondCopy;
};

const BuiltCase kBuilt[] = {
    {"CLocale", {}, "", "Another copy of Quillmoss is already running in this folder."},
    {"English",
     {"en_US.UTF-8"},
     "en",
     "Another copy of Quillmoss is already running in this folder."},
    {"Japanese",
     {"ja_JP.UTF-8"},
     "ja",
     "\xE3\x81\x93\xE3\x81\xAE\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80\xE3\x83\xBC\xE3\x81"
     "\xA7\xE3\x81\xAF\xE3\x80\x81Quillmoss \xE3\x81\x8C\xE3\x81\x99\xE3\x81\xA7\xE3\x81\xAB\xE5"
     "\x88\xA5\xE3\x81\xAB\xE8\xB5\xB7\xE5\x8B\x95\xE3\x81\x97\xE3\x81\xA6\xE3\x81\x84\xE3\x81"
     "\xBE\xE3\x81\x99\xE3\x80\x82"},
    {"OtherLanguage",
     {"fr_FR.UTF-8"},
     "en",
     "Another copy of Quillmoss is already running in this folder."},
};

class BuiltCatalogues : public testing::TestWithParam<BuiltCase> {
 protected:
  // Puts back the process-wide languages and folder, which the loop below leaves at its last
  // values.
  void TearDown() override {
    kit::headless::UseLanguages({});
    kit::headless::ReadCataloguesFrom(nullptr);
  }
};

// Where the build leaves them, and (on Windows and in the browser) inside the program.
TEST_P(BuiltCatalogues, SpeakTheirLanguageWhereverTheyAreRead) {
  const BuiltCase& c = GetParam();
  // The cast gives both elements the type const char*; with a bare nullptr the list's type could
  // not be deduced.
  for (const char* folder : {QUILLMOSS_CATALOGUES, static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(folder != nullptr ? folder : "the system's own");
    kit::headless::ReadCataloguesFrom(folder);
    kit::headless::UseLanguages(c.languages);
#ifndef _WIN32
    // A Linux test program is no installation and has no catalogues beside it.
    if (folder == nullptr) {
      // Checked with the languages already set, so the empty name means that none was found, not
      // that none was asked for. The sentence is not compared on this turn.
      EXPECT_EQ(kit::headless::CatalogueInUse(), "");
      continue;
    }
#endif
    EXPECT_EQ(kit::headless::CatalogueInUse(), c.catalogue);
    EXPECT_EQ(kit::Sentence("Another copy of Quillmoss is already running in this folder."),
              c.secondCopy);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, BuiltCatalogues, testing::ValuesIn(kBuilt),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kittest
