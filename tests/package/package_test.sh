#!/usr/bin/env bash
# The Debian package on this machine: lintian finds nothing to warn of, dpkg installs it, the
# desktop's validators accept the installed menu entry and metainfo, the installed program
# answers --version without a display and runs as a user would (installed_program_test.py), and
# removing the package takes every file it brought.
#
#   tests/package/package_test.sh build/pinlan_1.6_amd64.deb
#
# Run as root or with sudo. It refuses to start when a pinlan package is installed already, and
# removes the package and anything the program left in /usr/bin should it fail midway.
set -euo pipefail
deb=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
source "$source_dir/tools/package.sh"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

is_installed() {
  dpkg-query -W -f='${Status}' pinlan 2>/dev/null | grep -q "install ok installed"
}
# Names a copy that is not installed keeps beside itself; none may be in /usr/bin before, so the
# clean-up below can remove what a failing program wrote there without touching anyone's files.
left_beside() {
  ls -d /usr/bin/configtao.ini /usr/bin/config.ini /usr/bin/platform.ini /usr/bin/taobao.html \
    /usr/bin/Pinlanv.* 2>/dev/null || true
}

if is_installed; then
  echo "a pinlan package is installed already: remove it first (dpkg --purge pinlan)" >&2
  exit 1
fi
if [ -n "$(left_beside)" ]; then
  echo "settings files are in /usr/bin before the test: $(left_beside)" >&2
  exit 1
fi

echo "== lintian"
pinlan_lint_package "$deb" error,warning

we_installed=0
cleanup() {
  if [ "$we_installed" -eq 1 ] && is_installed; then
    $sudo dpkg --purge pinlan >/dev/null || true
  fi
  local left
  left=$(left_beside)
  [ -z "$left" ] || $sudo rm -f $left
}
trap cleanup EXIT

echo "== dpkg -i"
$sudo dpkg -i "$deb"
we_installed=1
mapfile -t owned < <(dpkg -L pinlan | while read -r path; do [ -d "$path" ] || echo "$path"; done)
printf '%s\n' "${owned[@]}" | grep -qx /usr/bin/pinlan

echo "== validators on the installed files"
desktop-file-validate /usr/share/applications/pinlan.desktop
appstreamcli validate --no-net --strict /usr/share/metainfo/com.example.pinlan.metainfo.xml

echo "== pinlan --version without a display"
expected="pinlan $(dpkg-deb -f "$deb" Version)"
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/pinlan --version)
if [ "$answer" != "$expected" ]; then
  echo "pinlan --version said '$answer', not '$expected'" >&2
  exit 1
fi

echo "== the installed program under Xvfb"
PINLAN_SOURCE_DIR=$source_dir PINLAN_GUI_ARTIFACTS=$source_dir/build/gui-artifacts \
  xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- \
  /usr/bin/python3 "$here/installed_program_test.py"

echo "== dpkg --purge"
$sudo dpkg --purge pinlan
we_installed=0
if is_installed; then
  echo "pinlan is still installed after dpkg --purge" >&2
  exit 1
fi
for path in "${owned[@]}"; do
  if [ -e "$path" ]; then
    echo "$path is still there after dpkg --purge" >&2
    exit 1
  fi
done
echo "package test passed"
