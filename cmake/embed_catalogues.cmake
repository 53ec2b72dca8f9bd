# Writes the catalogues FOLDER/NAME/LC_MESSAGES/quillmoss.mo of each NAME in LANGUAGES into OUTPUT
# as C++ rows {name, bytes, size}, ended by a row of nulls:
#   cmake "-DLANGUAGES=en;ja" -DFOLDER=... -DOUTPUT=... -P embed_catalogues.cmake
set(arrays "")
set(rows "")
set(index 0)
foreach(language IN LISTS LANGUAGES)
  file(READ "${FOLDER}/${language}/LC_MESSAGES/quillmoss.mo" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char kCatalogue${index}[] = {\n${bytes}};\n")
  string(APPEND rows "    {\"${language}\", kCatalogue${index}, sizeof kCatalogue${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.new"
  "// Made by cmake/embed_catalogues.cmake from the build's catalogues: do not edit.\n"
  "${arrays}\nconst BuiltIn kBuiltIns[] = {\n${rows}    {nullptr, nullptr, 0},\n};\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
