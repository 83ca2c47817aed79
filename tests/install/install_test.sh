#!/usr/bin/env bash
# `cmake --install` into a fresh prefix puts both programs, the desktop
# entry, the icon at three sizes, the manual pages, the file type, the
# thumbnailer, the AppStream data, the bash completion and the copyright
# where a desktop finds them; the file type is taken in by
# update-mime-database and the thumbnailer's command line makes a thumbnail.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/velmora bin/kinestrip share/man/man1/kinestrip.1 share/applications/velmora.desktop \
    share/mime/packages/velmora-kinestrip.xml share/thumbnailers/kinestrip.thumbnailer share/man/man1/velmora.1 \
    share/metainfo/example.velmora.velmora.metainfo.xml share/bash-completion/completions/kinestrip \
    share/doc/velmora/copyright; do
  [ -e "$prefix/$file" ] || fail "$file was not installed"
done
[ -x "$prefix/bin/velmora" ] && [ -x "$prefix/bin/kinestrip" ] || fail "the programs are not executable"
"$prefix/bin/kinestrip" --help | grep -q "kinestrip make" || fail "the installed kinestrip does not run"
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (scripts/setup installs it)"
desktop-file-validate "$prefix/share/applications/velmora.desktop" || fail "the desktop entry is not valid"
grep -qx "Icon=velmora" "$prefix/share/applications/velmora.desktop" || fail "the desktop entry names no icon"
grep -qx "MimeType=application/x-kinestrip;" "$prefix/share/applications/velmora.desktop" \
  || fail "the desktop entry does not open kinestrip files"
grep -qx "Exec=velmora %F" "$prefix/share/applications/velmora.desktop" \
  || fail "the desktop entry does not hand velmora the files it opens"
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

mime=$prefix/share/mime
command -v update-mime-database >/dev/null || fail "update-mime-database is missing (scripts/setup installs shared-mime-info)"
update-mime-database "$mime" || fail "update-mime-database refused the file type"
grep -qx "50:application/x-kinestrip:\*.ks" "$mime/globs2" || fail "the file type has no *.ks glob"
grep -q "application/x-kinestrip" "$mime/magic" || fail "the file type has no magic"

thumbnailer=$prefix/share/thumbnailers/kinestrip.thumbnailer
grep -qx "MimeType=application/x-kinestrip;" "$thumbnailer" || fail "the thumbnailer does not name the file type"
exec_line=$(sed -n 's/^Exec=//p' "$thumbnailer")
[ -n "$exec_line" ] || fail "the thumbnailer has no Exec line"
work=$prefix/work
mkdir "$work"
convert -size 40x20 xc:red -type TrueColor "BMP3:$work/red.bmp"
"$prefix/bin/kinestrip" make "$work/hero move.ks" "$work/red.bmp" >/dev/null
# As a desktop runs it: the placeholders filled in, the programs on PATH.
command_line=${exec_line//%s/64}
command_line=${command_line//%i/\'$work/hero move.ks\'}
command_line=${command_line//%o/\'$work/thumb.png\'}
PATH="$prefix/bin:$PATH" sh -c "$command_line" || fail "the thumbnailer's command failed: $command_line"
[ "$(identify -format '%wx%h' "$work/thumb.png")" = "64x32" ] || fail "the thumbnail is not 64x32"
[ "$(convert "$work/thumb.png" -format '%[pixel:p{0,0}]' info:)" = "srgb(255,0,0)" ] || fail "the thumbnail is not red"

if command -v gio >/dev/null; then
  type=$(XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$prefix/share:/usr/share" \
    gio info -a standard::content-type "$work/hero move.ks" | sed -n 's/.*content-type: //p')
  [ "$type" = application/x-kinestrip ] || fail "the desktop takes a strip for $type"
fi
echo "install: programs, desktop entry, icons, manual page, file type and thumbnailer are in place"
