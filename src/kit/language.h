// The player's language: which catalogue of the game's texts speaks it, and the texts in it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kit {

// The catalogues the game's texts are looked for in, in order, for the languages the player asks
// for (as a system names them: "ja_JP.UTF-8", "sr_RS@latin", "en-US"): each language's own with
// its country and then without, a modifier kept ("sr_RS@latin", "sr_RS", "sr@latin", "sr"), and
// English after them all, for a player none of whose languages has one. A C or POSIX locale in
// the list ends it: from there on the texts stay as the game holds them. No language at all (the
// C locale) looks for none.
std::vector<std::string> CatalogueNames(const std::vector<std::string>& languages);

// "C", "POSIX" and "C.<codeset>": the locale of a system whose player asked for no language.
bool IsCLocale(std::string_view locale);

// UTF-8 text in code page 932, as DrawText takes it; a character the code page lacks becomes '?'.
std::string EncodeCp932(std::string_view utf8);

// The catalogue's name the texts come from ("ja", "en"), or "" when they are the game's own.
const std::string& CatalogueInUse();

// The language is chosen again at the next text (a test changed what the player asks for).
void ForgetLanguage();

}  // namespace kit
