#!/usr/bin/env bash
# One case of the installation tests, run by ctest:
#   package_test.sh CASE SOURCE_DIR BUILD_DIR VERSION
# The menu entry and metadata as the desktop's own validators see them, the files an install
# and the Debian package hold, the manual page, and lintian's word on the package. Exit 0 when
# the case holds, 1 when it does not, 77 when a tool it needs is missing.
set -uo pipefail

case_name=$1
source_dir=$2
build_dir=$3
version=$4

readonly kAppId=io.github.quillmoss.Quillmoss
readonly kPackageFolder=$build_dir/package-test
readonly kPackage=$kPackageFolder/quillmoss_${version}_amd64.deb
readonly kImages=(clear continue easy failed hard heya hosi newstory normal omote present
  quillmoss2 retry thank title ura 修練)

work=$(mktemp -d /tmp/quillmoss-install-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed" && exit 77; }
  done
}

# expected_files PREFIX PROGRAM_FOLDER: the files an installation under PREFIX holds, sorted.
expected_files() {
  local prefix=$1 programs=$2 image size
  {
    echo "$prefix/$programs/quillmoss"
    for image in "${kImages[@]}"; do echo "$prefix/share/quillmoss/img/$image.png"; done
    echo "$prefix/share/applications/$kAppId.desktop"
    echo "$prefix/share/metainfo/$kAppId.metainfo.xml"
    for size in 48 64 128 256; do
      echo "$prefix/share/icons/hicolor/${size}x$size/apps/$kAppId.png"
    done
    echo "$prefix/share/man/man6/quillmoss.6.gz"
    echo "$prefix/share/doc/quillmoss/copyright"
    echo "$prefix/share/doc/quillmoss/changelog.gz"
  } | LC_ALL=C sort
}

# same_lists WHAT GOT WANT: fails naming the lines only one of the two lists has.
same_lists() {
  local what=$1 got=$2 want=$3
  [[ $got == "$want" ]] && return
  fail "$what differs (< only there, > only expected):
$(diff <(echo "$got") <(echo "$want") | grep '^[<>]')"
}

desktop=$source_dir/packaging/$kAppId.desktop
metainfo=$source_dir/packaging/$kAppId.metainfo.xml

case $case_name in
  DesktopEntryIsValidAndNamesTheGame)
    need desktop-file-validate
    report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
    [[ -z $report ]] || fail "desktop-file-validate has remarks: $report"
    for line in "Type=Application" "Name=Quillmoss" "Exec=quillmoss" "Icon=$kAppId" \
      "Terminal=false" "Categories=Game;LogicGame;"; do
      grep -qxF "$line" "$desktop" || fail "the desktop entry has no line $line"
    done
    for key in Comment Keywords; do
      grep -q "^$key=." "$desktop" || fail "the desktop entry has no $key"
    done
    ;;

  MetainfoIsValidAndNamesTheGame)
    need appstreamcli
    report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli: $report"
    for element in "<id>$kAppId</id>" "<launchable type=\"desktop-id\">$kAppId.desktop</launchable>" \
      "<project_license>MIT</project_license>" '<content_rating type="oars-1.1"/>' \
      '<screenshot type="default">' '<summary>' '<description>' "<binary>quillmoss</binary>"; do
      grep -qF "$element" "$metainfo" || fail "the metadata has no $element"
    done
    ;;

  InstallHoldsTheGameUnderAnyPrefixAndDestdir)
    need cmake identify man
    DESTDIR=$work/stage cmake --install "$build_dir" --prefix /opt/games/quillmoss \
      >"$work/install.log" 2>&1 || fail "cmake --install: $(cat "$work/install.log")"
    same_lists "the installed files" "$(cd "$work/stage" && find . ! -type d | cut -c2- | LC_ALL=C sort)" \
      "$(expected_files /opt/games/quillmoss bin)"
    prefix=$work/stage/opt/games/quillmoss
    [[ -x $prefix/bin/quillmoss ]] || fail "bin/quillmoss is not executable"
    for size in 48 64 128 256; do
      got=$(identify -format '%wx%h %[channels]' "$prefix/share/icons/hicolor/${size}x$size/apps/$kAppId.png")
      [[ $got == "${size}x$size srgba" ]] || fail "the ${size}px icon is $got, not ${size}x$size with alpha"
    done
    # The manual page is in section 6, renders without warnings, and says what the issue asks.
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man6/quillmoss.6.gz" 2>&1 >"$work/man.txt")
    [[ -z $warnings ]] || fail "man warns: $warnings"
    head -n 1 "$work/man.txt" | grep -q '^QUILLMOSS(6)' || fail "the manual page is not in section 6: $(head -n 1 "$work/man.txt")"
    # shellcheck disable=SC2016,SC2088 # the page's own words, not paths to expand
    for text in "HOW TO PLAY" "FILES" '$XDG_DATA_HOME/quillmoss/save.txt' '~/.local/share/quillmoss' \
      "EXIT STATUS" "Enter, Space" "Tab, Shift+Tab"; do
      grep -qF -- "$text" "$work/man.txt" || fail "the manual page does not say $text"
    done
    ;;

  BuildPackage)
    # The README's command, in the locale the test runs in (test.sh runs it in the C locale).
    need cpack dpkg-shlibdeps file
    rm -rf "$kPackageFolder" "$build_dir/quillmoss_${version}_amd64.deb"
    cmake --build "$build_dir" --target deb >"$work/cpack.log" 2>&1 ||
      fail "the deb target: $(cat "$work/cpack.log")"
    mkdir -p "$kPackageFolder" && mv "$build_dir/quillmoss_${version}_amd64.deb" "$kPackageFolder" ||
      fail "no quillmoss_${version}_amd64.deb in $build_dir: $(cat "$work/cpack.log")"
    ;;

  PackageHoldsTheGameUnderUsr)
    need dpkg-deb
    [[ -f $kPackage ]] || fail "no package $kPackage (Install.BuildPackage makes it)"
    same_lists "the package's files" \
      "$(dpkg-deb --fsys-tarfile "$kPackage" | tar -t --quoting-style=literal | grep -v '/$' | cut -c2- |
        LC_ALL=C sort)" \
      "$(expected_files /usr games)"
    for field in "Package: quillmoss" "Version: $version" "Architecture: amd64" "Section: games"; do
      dpkg-deb -f "$kPackage" "${field%%:*}" | grep -qxF "${field#*: }" ||
        fail "the package's ${field%%:*} is $(dpkg-deb -f "$kPackage" "${field%%:*}"), not ${field#*: }"
    done
    # What the program links to, found by dpkg-shlibdeps, and the font its texts are drawn in.
    depends=$(dpkg-deb -f "$kPackage" Depends)
    for package in libsdl2-2.0-0 libpng16-16 libc6 unifont; do
      [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
        fail "the package does not depend on $package: $depends"
    done
    # What SDL's message box needs: the X server's fonts on X, zenity on Wayland.
    recommends=$(dpkg-deb -f "$kPackage" Recommends)
    for package in xfonts-base zenity; do
      [[ ", $recommends," == *", $package,"* ]] ||
        fail "the package does not recommend $package: $recommends"
    done
    ;;

  LintianAcceptsThePackage)
    need lintian
    [[ -f $kPackage ]] || fail "no package $kPackage (Install.BuildPackage makes it)"
    lintian --fail-on error,warning "$kPackage" >"$work/lintian.txt" 2>"$work/lintian.err" ||
      fail "lintian: $(cat "$work/lintian.txt" "$work/lintian.err")"
    ! grep -q '^[EW]:' "$work/lintian.txt" || fail "lintian: $(cat "$work/lintian.txt")"
    ;;

  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASSED: $case_name"
