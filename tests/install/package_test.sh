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

# png_header FILE: "WIDTHxHEIGHT colour type N" as the PNG's IHDR chunk gives them, read from its
# first 26 bytes; "not a PNG" when its signature or first chunk is not a PNG's.
png_header() {
  local -a byte
  read -r -a byte < <(od -An -v -tu1 -N26 "$1" | tr -s ' \n' ' ')
  ((${#byte[@]} == 26)) || { echo "not a PNG" && return; }
  [[ ${byte[*]:0:8} == "137 80 78 71 13 10 26 10" && ${byte[*]:12:4} == "73 72 68 82" ]] ||
    { echo "not a PNG" && return; }
  echo "$(((byte[16] << 24) | (byte[17] << 16) | (byte[18] << 8) | byte[19]))x$(((byte[20] << 24) |
    (byte[21] << 16) | (byte[22] << 8) | byte[23])) colour type ${byte[25]}"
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
    need cmake od man
    DESTDIR=$work/stage cmake --install "$build_dir" --prefix /opt/games/quillmoss \
      >"$work/install.log" 2>&1 || fail "cmake --install: $(cat "$work/install.log")"
    same_lists "the installed files" "$(cd "$work/stage" && find . ! -type d | cut -c2- | LC_ALL=C sort)" \
      "$(expected_files /opt/games/quillmoss bin)"
    prefix=$work/stage/opt/games/quillmoss
    [[ -x $prefix/bin/quillmoss ]] || fail "bin/quillmoss is not executable"
    for size in 48 64 128 256; do
      got=$(png_header "$prefix/share/icons/hicolor/${size}x$size/apps/$kAppId.png")
      [[ $got == "${size}x$size colour type 6" ]] ||
        fail "the ${size}px icon is $got, not ${size}x$size in RGBA (colour type 6)"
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
    need dpkg-deb objdump ldconfig dpkg
    [[ -f $kPackage ]] || fail "no package $kPackage (Install.BuildPackage makes it)"
    same_lists "the package's files" \
      "$(dpkg-deb --fsys-tarfile "$kPackage" | tar -t --quoting-style=literal | grep -v '/$' | cut -c2- |
        LC_ALL=C sort)" \
      "$(expected_files /usr games)"
    for field in "Package: quillmoss" "Version: $version" "Architecture: amd64" "Section: games"; do
      dpkg-deb -f "$kPackage" "${field%%:*}" | grep -qxF "${field#*: }" ||
        fail "the package's ${field%%:*} is $(dpkg-deb -f "$kPackage" "${field%%:*}"), not ${field#*: }"
    done
    # Every shared library the packaged program links to is covered by a dependency on the package
    # that holds it on this system (its name varies between releases: libpng16-16 became
    # libpng16-16t64), and so is the font its texts are drawn in.
    depends=$(dpkg-deb -f "$kPackage" Depends)
    dpkg-deb -x "$kPackage" "$work/unpacked"
    mapfile -t libraries < <(objdump -p "$work/unpacked/usr/games/quillmoss" | awk '$1 == "NEEDED" { print $2 }')
    ((${#libraries[@]} >= 3)) || fail "the program links to only ${libraries[*]}"
    packages=(unifont)
    for library in "${libraries[@]}"; do
      path=$(ldconfig -p | awk -v lib="$library" '$1 == lib && /x86-64/ { print $NF; exit }')
      [[ -n $path ]] || fail "the system has no $library"
      owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "$path" 2>/dev/null) ||
        fail "no package holds $path"
      packages+=("${owner%%:*}")
    done
    for package in "${packages[@]}"; do
      [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ||
        ", $depends," == *"| $package "* || ", $depends," == *"| $package,"* ]] ||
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
