# Shared by ./build-windows and the scripts beside this file: the Debian packages the Windows
# cross build needs, where its dependency cache lives, and how every build step is run.
# Sourced, never run.

# Everything the cross build installs, in one place. The posix-thread flavour of the compiler is
# the one with std::thread; the plain mingw-w64 compiler names point at the win32 flavour.
PINLAN_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev mingw-w64-tools libz-mingw-w64-dev
  wine wine64
  autoconf automake libtool pkg-config make patch
  dpkg-dev cmake ninja-build xz-utils util-linux
  icoutils  # icotool: the icon of Pinlan.exe, made from data/icons
  xvfb fonts-wqy-microhei python3  # the gui step: Pinlan.exe on a private X server, Chinese legible
)

PINLAN_WINDOWS_HOST=x86_64-w64-mingw32
PINLAN_WINDOWS_CC=${PINLAN_WINDOWS_HOST}-gcc-posix
PINLAN_WINDOWS_CXX=${PINLAN_WINDOWS_HOST}-g++-posix

# Outside the repository so a fresh clone or `git clean` keeps the hour of dependency builds.
PINLAN_WINDOWS_CACHE=${PINLAN_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pinlan-windows}

# Set PINLAN_WINDOWS_NICE=19 (or any niceness) on a shared machine so other work keeps priority.
PINLAN_WINDOWS_NICE=${PINLAN_WINDOWS_NICE:-}
PINLAN_WINDOWS_JOBS=${PINLAN_WINDOWS_JOBS:-$(nproc)}

pw_log() { printf '[build-windows] %s\n' "$*" >&2; }
pw_die() { pw_log "error: $*"; exit 1; }

pw_run() {  # pw_run command... : runs a build step at the chosen niceness
  if [ -n "$PINLAN_WINDOWS_NICE" ]; then
    nice -n "$PINLAN_WINDOWS_NICE" "$@"
  else
    "$@"
  fi
}

pinlan_windows_install_packages() {
  local missing=()
  for p in "${PINLAN_WINDOWS_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  pw_log "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}
