// Writes the web page's own lines in each language of the game's catalogues, as a script the page
// reads before its own (page.js looks its lines up in it):
//
//   page_text OUTPUT.js PAGE.html TEMPLATE.pot FOLDER NAME=CATALOGUE.mo...
//
// OUTPUT.js sets quillmossText to {NAME: {ORIGINAL: TRANSLATION, ...}, ...}, in JSON's strings:
// of each catalogue the messages the template finds in the files of FOLDER (the page's), where
// the translation is not the original itself (the page shows an original it finds no
// translation of). PAGE.html is FOLDER's index.html with its line for a browser without scripts
// (the one element marked data-text inside <noscript>, which no script can put in the player's
// language) followed by the same element in each catalogue's language that translates it, marked
// with its lang.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalogue.h"

namespace {

// `text` as a JSON string; what is not ASCII stays as its UTF-8 bytes, which the page reads as the
// script's own.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += {'\\', c};
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20 || c == '<') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The text of a PO line's string ("..." with C's escapes), appended to `text`.
void AppendString(const std::string& line, std::size_t from, std::string& text) {
  const std::size_t open = line.find('"', from);
  const std::size_t close = line.rfind('"');
  if (open == std::string::npos || close <= open) return;
  for (std::size_t i = open + 1; i < close; ++i) {
    if (line[i] != '\\' || i + 1 == close) {
      text += line[i];
      continue;
    }
    const char escaped = line[++i];
    text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
  }
}

// The originals of the template's messages that a file of `folder` holds (a "#: " reference to a
// path under it).
bool PageMessages(const char* templateFile, const std::string& folder,
                  std::set<std::string>& page) {
  std::ifstream in(templateFile);
  if (!in) return false;
  std::string line, original;
  bool fromPage = false, inOriginal = false;
  const auto end = [&] {
    if (fromPage && !original.empty()) page.insert(original);
    original.clear();
    fromPage = inOriginal = false;
  };
  while (std::getline(in, line)) {
    if (line.rfind("#: ", 0) == 0) {
      if (inOriginal) end();
      fromPage = fromPage || line.find(" " + folder) != std::string::npos;
    } else if (line.rfind("msgid ", 0) == 0) {
      original.clear();
      AppendString(line, 6, original);
      inOriginal = true;
    } else if (line.rfind("msgstr", 0) == 0) {
      inOriginal = false;
    } else if (line.rfind("\"", 0) == 0 && inOriginal) {
      AppendString(line, 0, original);
    } else if (line.empty()) {
      end();
    }
  }
  end();
  return true;
}

// `text` as HTML's text: its own <, > and & as entities.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&') {
      out += "&amp;";
    } else {
      out += c;
    }
  }
  return out;
}

// The page's line for a browser without scripts: the one element marked data-text inside its
// <noscript>, where it stands, its tag without the mark, and its text.
struct NoScriptLine {
  std::size_t end = 0;  // just after the element's closing tag
  std::string tag;
  std::string closing;
  std::string text;
};

std::optional<NoScriptLine> FindNoScriptLine(const std::string& page) {
  const std::size_t noscript = page.find("<noscript>");
  if (noscript == std::string::npos) return std::nullopt;
  const std::size_t open = page.find('<', noscript + 10);
  const std::size_t openEnd = page.find('>', open);
  const std::size_t close = page.find("</", openEnd);
  const std::size_t closeEnd = page.find('>', close);
  if (open == std::string::npos || openEnd == std::string::npos || close == std::string::npos ||
      closeEnd == std::string::npos || page.compare(open, 2, "</") == 0) {
    return std::nullopt;
  }
  NoScriptLine line{closeEnd + 1, page.substr(open + 1, openEnd - open - 1),
                    page.substr(close, closeEnd + 1 - close),
                    page.substr(openEnd + 1, close - openEnd - 1)};
  const std::size_t marked = line.tag.find(" data-text");
  if (marked == std::string::npos) return std::nullopt;
  line.tag.erase(marked, 10);
  return line;
}

// `page` with `line` followed by the same element in each language of `translations` (NAME: the
// element's text in it).
void AddNoScriptLines(std::string& page, const NoScriptLine& line,
                      const std::map<std::string, std::string>& translations) {
  std::string lines;
  for (const auto& [language, translation] : translations) {
    lines += "<" + line.tag + " lang=\"" + language + "\">" + Escaped(translation) + line.closing;
  }
  page.insert(line.end, lines);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: page_text OUTPUT.js PAGE.html TEMPLATE.pot FOLDER NAME=CATALOGUE.mo...\n");
    return 2;
  }
  const std::string folder = argv[4];
  std::set<std::string> page;
  if (!PageMessages(argv[3], folder, page) || page.empty()) {
    std::fprintf(stderr, "page_text: %s holds no message of %s\n", argv[3], argv[4]);
    return 1;
  }
  std::ifstream pageIn(folder + "index.html", std::ios::binary);
  std::string html{std::istreambuf_iterator<char>(pageIn), std::istreambuf_iterator<char>()};
  // The no-script line, which the template must hold, and its text in each language that
  // translates it.
  const std::optional<NoScriptLine> noScriptLine = FindNoScriptLine(html);
  if (!noScriptLine || page.count(noScriptLine->text) == 0) {
    std::fprintf(stderr, "page_text: %sindex.html has no line marked data-text in <noscript>\n",
                 folder.c_str());
    return 1;
  }
  std::map<std::string, std::string> noScript;
  std::string script =
      "// The page's lines in each language of the game's catalogues (tools/page_text): do not "
      "edit.\n'use strict';\nvar quillmossText = {";
  for (int i = 5; i < argc; ++i) {
    const std::string argument = argv[i];
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos || equals == 0) {
      std::fprintf(stderr, "page_text: %s is not NAME=CATALOGUE.mo\n", argv[i]);
      return 2;
    }
    const std::string language = argument.substr(0, equals);
    const std::string file = argument.substr(equals + 1);
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    kit::Catalogue catalogue;
    if (!kit::ReadCatalogue(bytes.data(), bytes.size(), catalogue)) {
      std::fprintf(stderr, "page_text: %s is no catalogue\n", file.c_str());
      return 1;
    }
    script += (i > 5 ? ",\n  " : "\n  ") + Quoted(language) + ": {";
    bool first = true;
    for (const auto& [original, translation] : catalogue.messages) {
      if (page.count(original) == 0 || translation.empty() || translation == original) continue;
      script += (first ? "\n    " : ",\n    ") + Quoted(original) + ": " + Quoted(translation);
      first = false;
      if (original == noScriptLine->text) noScript[language] = translation;
    }
    script += "\n  }";
  }
  script += "\n};\n";
  AddNoScriptLines(html, *noScriptLine, noScript);
  std::ofstream out(argv[1], std::ios::binary);
  out << script;
  std::ofstream pageOut(argv[2], std::ios::binary);
  pageOut << html;
  return out.good() && pageOut.good() ? 0 : 1;
}
