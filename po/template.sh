#!/usr/bin/env bash
# Makes the catalogues' template from the sources that po/POTFILES lists, with xgettext:
#   po/template.sh [OUTPUT]        (po/quillmoss.pot unless given)
# C++ files through the keywords Translatable and Sentence (a sentence's "%s" checked as C's),
# those marked cp932 read in code page 932 (the texts the game draws), the web page's script
# through its function text and its HTML's elements marked data-text (each on one line, holding
# text alone), the desktop entry and the AppStream metadata as xgettext knows them, the manual
# page's short description from its NAME line. A translator's comment starts "TRANSLATORS:". After a change of the texts, run this and
# then `msgmerge --update po/NAME.po po/quillmoss.pot` for each catalogue.
set -euo pipefail
source_dir=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
output=$(readlink -f "${1:-$source_dir/po/quillmoss.pot}")
cd "$source_dir"

work=$(mktemp -d /tmp/quillmoss-template-XXXXXX)
trap 'rm -rf "$work"' EXIT

common=(--package-name=quillmoss --copyright-holder="The Quillmoss developers"
  --msgid-bugs-address=https://github.com/quillmoss/quillmoss/issues
  --add-comments=TRANSLATORS: --keyword=Translatable --keyword=Sentence
  --flag=Sentence:1:c-format --add-location=file)

utf8=()
cp932=()
script=()
html=()
other=()
manual=()
while read -r file kind; do
  [[ -z $file || $file == \#* ]] && continue
  [[ -f $file ]] || { echo "template.sh: po/POTFILES names $file, which is not there" >&2; exit 1; }
  case $file:$kind in
    *.cpp:cp932 | *.h:cp932) cp932+=("$file") ;;
    *.cpp: | *.h:) utf8+=("$file") ;;
    *.6:) manual+=("$file") ;;
    *.js:) script+=("$file") ;;
    *.html:) html+=("$file") ;;
    *:) other+=("$file") ;;
    *) echo "template.sh: po/POTFILES: what is '$kind' after $file?" >&2; exit 1 ;;
  esac
done <po/POTFILES

parts=()
# The texts the game draws: the file as code page 932 (its comments' Japanese too), so that the
# escapes of its strings are read as the code page's bytes; the references keep the file's path.
if ((${#cp932[@]} > 0)); then
  for file in "${cp932[@]}"; do
    mkdir -p "$work/cp932/$(dirname "$file")"
    iconv -f UTF-8 -t CP932 "$file" >"$work/cp932/$file"
  done
  (cd "$work/cp932" && xgettext "${common[@]}" --language=C++ --from-code=CP932 \
    -o "$work/drawn.pot" "${cp932[@]}")
  parts+=("$work/drawn.pot")
fi
if ((${#utf8[@]} > 0)); then
  xgettext "${common[@]}" --language=C++ --from-code=UTF-8 -o "$work/sentences.pot" "${utf8[@]}"
  parts+=("$work/sentences.pot")
fi
if ((${#script[@]} > 0)); then
  xgettext "${common[@]}" --language=JavaScript --keyword=text --from-code=UTF-8 \
    -o "$work/script.pot" "${script[@]}"
  parts+=("$work/script.pot")
fi
# The HTML's lines: the text of each element marked data-text, as the page's script reads it.
for file in "${html[@]}"; do
  {
    printf 'msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\n"\n'
    grep -o '<[a-z][a-z0-9]*[^>]* data-text[ >][^<]*</' "$file" | sed -E 's/^<[^>]*>//; s/<\/$//' |
      awk '!seen[$0]++' | while IFS= read -r line; do
        [[ $line != *[\\\"\&]* ]] ||
          { echo "template.sh: a line of $file holds a backslash, a quote or an entity" >&2; exit 1; }
        printf '\n#: %s\nmsgid "%s"\nmsgstr ""\n' "$file" "$line"
      done
  } >"$work/html.po"
  parts+=("$work/html.po")
done
if ((${#other[@]} > 0)); then
  xgettext "${common[@]}" --from-code=UTF-8 -o "$work/other.pot" "${other[@]}"
  parts+=("$work/other.pot")
fi
# The manual page's NAME line, "quillmoss \- DESCRIPTION": the description as it stands there.
for file in "${manual[@]}"; do
  line=$(grep -n '^quillmoss \\- ' "$file" | head -n 1) ||
    { echo "template.sh: $file has no NAME line 'quillmoss \\- ...'" >&2; exit 1; }
  description=${line#*\\- }
  [[ $description != *[\\\"]* ]] ||
    { echo "template.sh: the NAME line of $file holds a backslash or a quote" >&2; exit 1; }
  {
    printf 'msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\n"\n\n'
    echo "#. TRANSLATORS: the manual page's short description, which whatis and apropos show"
    echo "#: $file"
    echo "msgid \"$description\""
    echo 'msgstr ""'
  } >"$work/manual.po"
  parts+=("$work/manual.po")
done

# One template, the messages in the order of POTFILES, under a header of its own (without the
# time it was made, so that it changes only with the texts).
msgcat --use-first -o "$work/all.pot" "${parts[@]}"
{
  cat <<'EOF'
# The texts of Quillmoss, the template of its catalogues (po/template.sh makes it).
# Copyright (C) The Quillmoss developers
# This file is distributed under the same license as the quillmoss package.
#
#, fuzzy
msgid ""
msgstr ""
"Project-Id-Version: quillmoss\n"
"Report-Msgid-Bugs-To: https://github.com/quillmoss/quillmoss/issues\n"
"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\n"
"Last-Translator: FULL NAME <EMAIL@ADDRESS>\n"
"Language-Team: LANGUAGE <LL@li.org>\n"
"Language: \n"
"MIME-Version: 1.0\n"
"Content-Type: text/plain; charset=UTF-8\n"
"Content-Transfer-Encoding: 8bit\n"

EOF
  # xgettext's own header, up to the first empty line, gives way to the one above.
  sed '1,/^$/d' "$work/all.pot"
} >"$output"
