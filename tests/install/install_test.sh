#!/usr/bin/env bash
# `cmake --install` into a fresh prefix puts both programs, the desktop
# entry, the icon at three sizes and the manual page where a desktop finds them.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/velmora bin/kinestrip share/man/man1/kinestrip.1 share/applications/velmora.desktop; do
  [ -e "$prefix/$file" ] || fail "$file was not installed"
done
[ -x "$prefix/bin/velmora" ] && [ -x "$prefix/bin/kinestrip" ] || fail "the programs are not executable"
"$prefix/bin/kinestrip" --help | grep -q "kinestrip make" || fail "the installed kinestrip does not run"
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (scripts/setup installs it)"
desktop-file-validate "$prefix/share/applications/velmora.desktop" || fail "the desktop entry is not valid"
grep -qx "Icon=velmora" "$prefix/share/applications/velmora.desktop" || fail "the desktop entry names no icon"
for size in 16 32 128; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/velmora.png"
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "$png is $(identify -format '%wx%h' "$png")"
done
groff -man -Tascii -P-bcu \
  "$prefix/share/man/man1/kinestrip.1" 2>/dev/null | grep -q "EXIT STATUS" || fail "the manual page does not render"
# One version everywhere: the version resource's, which the command prints.
version=$("$prefix/bin/kinestrip" --version | sed -n 's/^kinestrip (Velmora) //p')
[ -n "$version" ] || fail "kinestrip --version prints no version"
grep -qx "X-Velmora-Version=$version" "$prefix/share/applications/velmora.desktop" \
  || fail "the desktop entry does not carry version $version"
head -1 "$prefix/share/man/man1/kinestrip.1" | grep -qF "\"Velmora $version\"" \
  || fail "the manual page does not carry version $version"
echo "install: programs, desktop entry, icons and manual page are in place"
