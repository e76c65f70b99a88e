# Shared by ./run and ./test: the Debian packages the project needs, installed when missing.
PINLAN_PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libcurl4-openssl-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev libsimdjson-dev
  nlohmann-json3-dev rapidjson-dev
  libwxgtk3.2-dev libwxgtk-webview3.2-dev libwebkit2gtk-4.0-dev
  python3 xvfb xauth fonts-wqy-microhei
  dbus at-spi2-core python3-pyatspi python3-gi gir1.2-gtk-3.0
  desktop-file-utils appstream
)
# What ./package and the package stage of ./test need besides: the shared-library dependencies
# (dpkg-shlibdeps) and Debian's package checker.
PINLAN_PACKAGE_TOOLS=(dpkg-dev lintian)

pinlan_install_packages() {  # pinlan_install_packages [more packages...]
  local missing=()
  for p in "${PINLAN_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}
