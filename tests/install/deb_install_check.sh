#!/usr/bin/env bash
# Installs the Debian package as a user would and checks, from the installed
# files alone, that lintian finds no error in it, that both programs start,
# that kinestrip makes and lists a strip, that the desktop knows the file
# type and the thumbnailer's own command makes a thumbnail; then removes it
# and checks that nothing it installed is left. It changes the machine's
# packages, so it needs root and apt: .ci/run runs it, ctest does not.
#   deb_install_check.sh VELMORA.deb
set -euo pipefail
deb=$(realpath "$1")
fail() { echo "deb install: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "installing a package needs root"
export DEBIAN_FRONTEND=noninteractive

# Tools of this check alone: Debian's package checker, xdg-mime with the
# program it asks outside a desktop session, and man.
missing=()
for package in lintian xdg-utils libfile-mimeinfo-perl man-db; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

lintian --fail-on error "$deb" || fail "lintian finds errors in the package"

version=$(dpkg-deb -f "$deb" Version)
work=$(mktemp -d)
trap 'apt-get purge -y -qq velmora >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
if dpkg-query -W velmora >/dev/null 2>&1; then apt-get purge -y -qq velmora >/dev/null; fi
apt-get install -y -qq "$deb" >/dev/null || fail "apt-get could not install $deb"
dpkg-query -W -f='${Version}' velmora | grep -qx "$version" || fail "velmora $version is not installed"
dpkg -L velmora >"$work/installed"

# Only what the package put in place, from a clean environment.
run() { env -i PATH=/usr/bin:/bin HOME="$work" "$@"; }
[ "$(run kinestrip --version)" = "kinestrip (Velmora) $version" ] || fail "kinestrip --version: $(run kinestrip --version)"
run velmora --version | grep -qx "velmora.* $version" || fail "velmora --version: $(run velmora --version)"
ldd /usr/bin/velmora | grep -q "not found" && fail "velmora lacks a library: $(ldd /usr/bin/velmora | grep 'not found')"
# With no display it says so and exits 1: it started, its libraries loaded.
status=0
run velmora 2>"$work/velmora.err" || status=$?
if [ "$status" -ne 1 ] || ! grep -q "no display" "$work/velmora.err"; then
  fail "velmora without a display: status $status, $(cat "$work/velmora.err")"
fi

convert -size 40x20 xc:red -type TrueColor "BMP3:$work/red.bmp"
convert -size 40x20 xc:blue -type TrueColor "BMP3:$work/blue.bmp"
run kinestrip make "$work/hero move.ks" "$work/red.bmp" "$work/blue.bmp" >/dev/null || fail "kinestrip make failed"
run kinestrip info "$work/hero move.ks" | grep -q "^2 frames of 40 × 20" \
  || fail "kinestrip info does not list the two frames: $(run kinestrip info "$work/hero move.ks")"

[ "$(run xdg-mime query filetype "$work/hero move.ks")" = application/x-kinestrip ] \
  || fail "xdg-mime takes a strip for $(run xdg-mime query filetype "$work/hero move.ks")"
grep -q "^application/x-kinestrip=velmora.desktop;" /usr/share/applications/mimeinfo.cache \
  || fail "the desktop database does not open strips with velmora"

exec_line=$(sed -n 's/^Exec=//p' /usr/share/thumbnailers/kinestrip.thumbnailer)
command_line=${exec_line//%s/64}
command_line=${command_line//%i/\'$work/hero move.ks\'}
command_line=${command_line//%o/\'$work/thumb.png\'}
run sh -c "$command_line" || fail "the thumbnailer's command failed: $command_line"
[ "$(identify -format '%m %wx%h' "$work/thumb.png")" = "PNG 64x32" ] || fail "the thumbnailer made no 64x32 PNG"

run bash -c 'source /usr/share/bash-completion/bash_completion && __load_completion kinestrip && complete -p kinestrip' \
  | grep -q "_kinestrip" || fail "bash does not find the completion of kinestrip"
run man -w kinestrip | grep -qx /usr/share/man/man1/kinestrip.1.gz || fail "man does not find kinestrip's page"
appstreamcli validate --no-net /usr/share/metainfo/*.metainfo.xml >/dev/null || fail "the installed AppStream data is not valid"

apt-get purge -y -qq velmora >/dev/null || fail "apt-get could not remove velmora"
dpkg-query -W velmora >/dev/null 2>&1 && fail "velmora is still known to dpkg after the purge"
while IFS= read -r path; do
  [ -e "$path" ] || continue
  # A folder stays while another package owns it too.
  [ -d "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1 && continue
  fail "$path is left after the purge"
done <"$work/installed"
[ -e /usr/share/mime/application/x-kinestrip.xml ] && fail "the MIME database still knows the file type"
grep -q "velmora.desktop" /usr/share/applications/mimeinfo.cache && fail "the desktop database still names velmora"
echo "deb install: $(basename "$deb") installs, works from its own files and leaves nothing when purged"
