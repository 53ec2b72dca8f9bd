#!/usr/bin/env bash
# The catalogues of the game's texts against the sources, run by ctest:
#   catalogues_test.sh CASE SOURCE_DIR
#   TemplateHoldsEveryTextOfTheSources  po/quillmoss.pot has each text xgettext finds in the files
#                                       of po/POTFILES, and POTFILES names every source that marks one
#   EveryCatalogueTranslatesEveryText   each catalogue of LINGUAS translates every text of the
#                                       sources, nothing fuzzy or left out (msgfmt --check
#                                       --statistics), and LINGUAS names every catalogue of po/
# Exit 0 when the case holds, 1 when it does not, 77 when gettext's tools are missing.
set -uo pipefail

case_name=$1
source_dir=$2

for tool in xgettext msgcat msgcmp msgfmt iconv; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed" && exit 77; }
done

work=$(mktemp -d /tmp/quillmoss-catalogues-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# What xgettext makes of today's sources.
"$source_dir/po/template.sh" "$work/sources.pot" 2>"$work/template.log" ||
  fail "po/template.sh: $(cat "$work/template.log")"
grep -q '^msgid "[^"]' "$work/sources.pot" || fail "po/template.sh found no text at all"

mapfile -t languages < <(sed -e 's/#.*//' "$source_dir/po/LINGUAS" | tr -s ' \t' '\n' | sed '/^$/d')

case $case_name in
  TemplateHoldsEveryTextOfTheSources)
    msgcmp --use-untranslated "$source_dir/po/quillmoss.pot" "$work/sources.pot" \
      >"$work/cmp.log" 2>&1 ||
      fail "po/quillmoss.pot lacks texts of the sources (run po/template.sh): $(cat "$work/cmp.log")"
    listed=$(sed -e 's/#.*//' "$source_dir/po/POTFILES" | awk 'NF { print $1 }' | sort)
    marking=$(cd "$source_dir" && {
      grep -rlE '(Translatable|Sentence)\("' src --include='*.cpp' --include='*.h'
      grep -rlE "(^|[^a-zA-Z_.])text\\(['\"]" src --include='*.js'
      grep -rl ' data-text[ >]' src --include='*.html'
    } | sort)
    unlisted=$(comm -13 <(echo "$listed") <(echo "$marking"))
    [[ -z $unlisted ]] || fail "po/POTFILES does not name these sources, which mark texts: $unlisted"
    ;;

  EveryCatalogueTranslatesEveryText)
    ((${#languages[@]} > 0)) || fail "po/LINGUAS names no language"
    on_disk=$(find "$source_dir/po" -maxdepth 1 -name '*.po' -printf '%f\n' | sed 's|\.po$||' | sort)
    [[ $on_disk == "$(printf '%s\n' "${languages[@]}" | sort)" ]] ||
      fail "po/LINGUAS names ${languages[*]}, po/ holds $(tr '\n' ' ' <<<"$on_disk")"
    for language in "${languages[@]}"; do
      catalogue=$source_dir/po/$language.po
      statistics=$(msgfmt --check --statistics -o /dev/null "$catalogue" 2>&1) ||
        fail "msgfmt --check $language.po: $statistics"
      [[ $statistics =~ ^[0-9]+\ translated\ messages?\.$ ]] ||
        fail "$language.po is not complete: $statistics"
      msgcmp "$catalogue" "$work/sources.pot" >"$work/cmp.log" 2>&1 ||
        fail "$language.po does not translate every text of the sources (msgmerge it with the template): $(cat "$work/cmp.log")"
      grep -q '^"Content-Type: text/plain; charset=UTF-8\\n"$' "$catalogue" ||
        fail "$language.po is not in UTF-8"
    done
    ;;

  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASSED: $case_name"
