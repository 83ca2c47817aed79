#!/usr/bin/env bash
# The Debian package that cpack makes of a build holds exactly the files a
# user's system needs, each with its mode, says what it depends on and what it
# is, and runs no maintainer script: Debian's triggers update the caches.
#   package_contents_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$(realpath "$1")
version=$2
fail() { echo "package: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work") >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$work/velmora_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$work")"

# path | mode
expected=(
  "./usr/bin/kinestrip|-rwxr-xr-x"
  "./usr/bin/velmora|-rwxr-xr-x"
  "./usr/share/applications/velmora.desktop|-rw-r--r--"
  "./usr/share/bash-completion/completions/kinestrip|-rw-r--r--"
  "./usr/share/doc/velmora/changelog.gz|-rw-r--r--"
  "./usr/share/doc/velmora/copyright|-rw-r--r--"
  "./usr/share/icons/hicolor/128x128/apps/velmora.png|-rw-r--r--"
  "./usr/share/icons/hicolor/16x16/apps/velmora.png|-rw-r--r--"
  "./usr/share/icons/hicolor/32x32/apps/velmora.png|-rw-r--r--"
  "./usr/share/man/man1/kinestrip.1.gz|-rw-r--r--"
  "./usr/share/man/man1/velmora.1.gz|-rw-r--r--"
  "./usr/share/metainfo/example.velmora.velmora.metainfo.xml|-rw-r--r--"
  "./usr/share/mime/packages/velmora-kinestrip.xml|-rw-r--r--"
  "./usr/share/thumbnailers/kinestrip.thumbnailer|-rw-r--r--"
)
dpkg-deb -c "$deb" >"$work/contents"
actual=$(awk '$1 !~ /^d/ { print $6 "|" $1 }' "$work/contents" | sort)
diff <(printf '%s\n' "${expected[@]}" | sort) <(echo "$actual") >&2 \
  || fail "the package's files are not the expected ones (< expected, > in the package)"
awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { exit 1 }' "$work/contents" || fail "a folder is not drwxr-xr-x"
awk '$2 != "root/root" { exit 1 }' "$work/contents" || fail "a file is not root's"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = velmora ] || fail "the package is called $(field Package)"
[ "$(field Version)" = "$version" ] || fail "the package's version is $(field Version), not $version"
[ "$(field Section)" = graphics ] || fail "the section is '$(field Section)'"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "the maintainer '$(field Maintainer)' is no name and address"
[ "$(field Description | wc -l)" -gt 2 ] || fail "the description has no long text"
# The sound libraries, the animation encoders and the PNG libraries are opened
# at run time; the rest dpkg-shlibdeps finds.
depends=$(field Depends)
for library in libsdl2-2.0-0 libsndfile1 libsoxr0 libcgif0 libwebp7 libspng0 zlib1g libdeflate0 libc6 libfltk1.3; do
  [[ ", $depends," == *", $library"[\ ,]* ]] || fail "Depends ($depends) does not name $library"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort >"$work/control"
diff <(printf '%s\n' control md5sums) "$work/control" >&2 || fail "the control area holds more than control and md5sums"

dpkg-deb -x "$deb" "$work/root"
share=$work/root/usr/share
for page in kinestrip velmora; do
  zcat "$share/man/man1/$page.1.gz" | groff -man -Tascii -P-bcu 2>/dev/null | grep -q "EXIT STATUS" \
    || fail "the manual page of $page does not render"
done
[ "$(zcat "$share/doc/velmora/changelog.gz" | dpkg-parsechangelog -l - -S Version)" = "$version" ] \
  || fail "the changelog's last entry is not version $version"
grep -q "^ Permission is hereby granted" "$share/doc/velmora/copyright" || fail "the copyright file has no licence text"
appstreamcli validate-tree --no-net "$work/root" >"$work/appstream" 2>&1 \
  || { cat "$work/appstream" >&2; fail "the AppStream data is not valid"; }
echo "package: $(basename "$deb") holds what it should, as it should"
