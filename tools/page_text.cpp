// Writes the web page's own lines in each language of the game's catalogues, as a script the page
// reads before its own (page.js looks its lines up in it):
//
//   page_text OUTPUT.js TEMPLATE.pot FOLDER NAME=CATALOGUE.mo...
//
// OUTPUT.js sets quillmossText to {NAME: {ORIGINAL: TRANSLATION, ...}, ...}, in JSON's strings:
// of each catalogue the messages the template finds in the files of FOLDER (the page's), where
// the translation is not the original itself (the page shows an original it finds no
// translation of).
#include <cstdio>
#include <fstream>
#include <iterator>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: page_text OUTPUT.js TEMPLATE.pot FOLDER NAME=CATALOGUE.mo...\n");
    return 2;
  }
  std::set<std::string> page;
  if (!PageMessages(argv[2], argv[3], page) || page.empty()) {
    std::fprintf(stderr, "page_text: %s holds no message of %s\n", argv[2], argv[3]);
    return 1;
  }
  std::string script =
      "// The page's lines in each language of the game's catalogues (tools/page_text): do not "
      "edit.\n'use strict';\nvar quillmossText = {";
  for (int i = 4; i < argc; ++i) {
    const std::string argument = argv[i];
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos || equals == 0) {
      std::fprintf(stderr, "page_text: %s is not NAME=CATALOGUE.mo\n", argv[i]);
      return 2;
    }
    const std::string file = argument.substr(equals + 1);
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    kit::Catalogue catalogue;
    if (!kit::ReadCatalogue(bytes.data(), bytes.size(), catalogue)) {
      std::fprintf(stderr, "page_text: %s is no catalogue\n", file.c_str());
      return 1;
    }
    script += (i > 4 ? ",\n  " : "\n  ") + Quoted(argument.substr(0, equals)) + ": {";
    bool first = true;
    for (const auto& [original, translation] : catalogue.messages) {
      if (page.count(original) == 0 || translation.empty() || translation == original) continue;
      script += (first ? "\n    " : ",\n    ") + Quoted(original) + ": " + Quoted(translation);
      first = false;
    }
    script += "\n  }";
  }
  script += "\n};\n";
  std::ofstream out(argv[1], std::ios::binary);
  out << script;
  return out.good() ? 0 : 1;
}
