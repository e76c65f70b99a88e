#!/usr/bin/env bash
# Builds the Windows dependencies with the mingw-w64 posix toolchain into the cache folder, or
# reuses them when already there.
#
#   deps.sh fetch              fetch the Debian source packages (ensure and background do it
#                              first unless PINLAN_WINDOWS_FETCHED=1 says it is done)
#   deps.sh ensure [dep...]    build what is missing (all when none named), waiting on a build
#                              of the same dependency running elsewhere
#   deps.sh background dep     the same for one dependency, detached (nohup), for the long wx build
#   deps.sh prefixes           the install prefixes of all dependencies, ';'-separated, for CMake
#   deps.sh status             each dependency's folder and whether it is finished, with its time
#
# Each dependency lives in $PINLAN_WINDOWS_CACHE/<dep>-<key>/, key hashing its Debian source
# package, its recipe below, the compiler version and the keys of what it is built on: a changed
# recipe gets a new folder, and a change to curl's recipe does not rebuild wxWidgets. The file
# .finished is written last, so a folder without it is half-built and is built again.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
source "$here/sources.sh"

PW_DEPS=(expat libpng curl googletest simdjson wxwidgets)
declare -A PW_SOURCE=([expat]=expat [libpng]=libpng1.6 [curl]=curl [googletest]=googletest [simdjson]=simdjson
                      [wxwidgets]=wxwidgets3.2)
declare -A PW_NEEDS=([expat]="" [libpng]="" [curl]="" [googletest]="" [simdjson]="" [wxwidgets]="expat libpng")
PW_MINGW_ROOT=/usr/$PINLAN_WINDOWS_HOST

# ---- recipes: run inside the dependency's folder $PW_DIR, with src/ extracted; they fill prefix/ ----

pw_cmake_cross() {  # the cross settings for a dependency built with CMake
  echo -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PW_DIR/prefix" \
    -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
    -DCMAKE_C_COMPILER="$PINLAN_WINDOWS_CC" -DCMAKE_CXX_COMPILER="$PINLAN_WINDOWS_CXX" \
    -DCMAKE_RC_COMPILER="$PINLAN_WINDOWS_HOST-windres" -DCMAKE_FIND_ROOT_PATH="$PW_MINGW_ROOT" \
    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
}

pw_autotools_cross() {  # the cross settings for a dependency built with configure
  echo --host="$PINLAN_WINDOWS_HOST" --build="$(dpkg-architecture -qDEB_BUILD_GNU_TYPE)" \
    --prefix="$PW_DIR/prefix" --disable-shared --enable-static \
    CC="$PINLAN_WINDOWS_CC" CXX="$PINLAN_WINDOWS_CXX"
}

build_expat() {
  # shellcheck disable=SC2046
  pw_run cmake -S src/expat -B build $(pw_cmake_cross) -DEXPAT_SHARED_LIBS=OFF \
    -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
    -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF
  # Debian's security patches test `#if XML_DTD == 1`, and expat's CMake header defines the two
  # switches empty: that silently compiles the patched DTD checks out.
  sed -i -E 's/^#define (XML_DTD|XML_NS)$/#define \1 1/' build/expat_config.h
  grep -qx '#define XML_DTD 1' build/expat_config.h
  grep -qx '#define XML_NS 1' build/expat_config.h
  pw_run cmake --build build -j "$PINLAN_WINDOWS_JOBS"
  pw_run cmake --install build
}

build_libpng() {
  # shellcheck disable=SC2046
  (cd src && pw_run ./configure $(pw_autotools_cross) \
     CPPFLAGS="-I$PW_MINGW_ROOT/include" LDFLAGS="-L$PW_MINGW_ROOT/lib")
  pw_run make -C src -j "$PINLAN_WINDOWS_JOBS"
  pw_run make -C src install
}

build_curl() {
  # Debian's last two patches rename the library for its GnuTLS and NSS flavours; the Schannel
  # build is the plain libcurl.
  (cd src && patch -R -p1 <debian/patches/99_nss.patch && patch -R -p1 <debian/patches/90_gnutls.patch)
  # Debian's patches touch configure.ac.
  (cd src && pw_run autoreconf -fi)
  # shellcheck disable=SC2046
  (cd src && pw_run ./configure $(pw_autotools_cross) --with-schannel --without-openssl \
     --with-zlib="$PW_MINGW_ROOT" --without-libpsl --without-brotli --without-zstd \
     --without-libidn2 --without-librtmp --without-nghttp2 --without-libssh2 --without-ca-bundle \
     --disable-ldap --disable-ldaps --disable-manual --disable-dict --disable-gopher \
     --disable-imap --disable-pop3 --disable-smtp --disable-rtsp --disable-telnet --disable-tftp \
     --disable-mqtt --disable-smb)
  pw_run make -C src/lib -j "$PINLAN_WINDOWS_JOBS"
  pw_run make -C src/lib install
  pw_run make -C src/include install
  pw_run make -C src install-pkgconfigDATA install-binSCRIPTS
}

build_googletest() {
  # shellcheck disable=SC2046
  pw_run cmake -S src -B build $(pw_cmake_cross) -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
    -DBUILD_SHARED_LIBS=OFF
  pw_run cmake --build build -j "$PINLAN_WINDOWS_JOBS"
  pw_run cmake --install build
}

build_simdjson() {
  # shellcheck disable=SC2046
  pw_run cmake -S src -B build $(pw_cmake_cross) -DBUILD_SHARED_LIBS=OFF \
    -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_ENABLE_THREADS=ON
  pw_run cmake --build build -j "$PINLAN_WINDOWS_JOBS"
  pw_run cmake --install build
}

build_wxwidgets() {
  local expat libpng
  expat=$(pw_prefix expat)
  libpng=$(pw_prefix libpng)
  # Debian's source has the bundled expat, png, jpeg, tiff and zlib removed: zlib is mingw's,
  # expat and png are ours, the rest is off. The Edge view needs an SDK Debian does not have;
  # the IE engine is the one that can be built here.
  mkdir -p build
  (cd build && pw_run ../src/configure --host="$PINLAN_WINDOWS_HOST" \
     --build="$(dpkg-architecture -qDEB_BUILD_GNU_TYPE)" --prefix="$PW_DIR/prefix" \
     CC="$PINLAN_WINDOWS_CC" CXX="$PINLAN_WINDOWS_CXX" \
     CPPFLAGS="-DXML_STATIC -I$expat/include -I$libpng/include" \
     LDFLAGS="-L$expat/lib -L$libpng/lib" \
     --with-msw --disable-shared --enable-unicode \
     --enable-webview --enable-webviewie --disable-webviewedge \
     --with-expat=sys --with-zlib=sys --with-libpng=sys \
     --without-libjpeg --without-libtiff --without-liblzma --without-opengl \
     --disable-mediactrl --disable-stc --disable-ribbon --disable-propgrid --disable-richtext \
     --disable-aui --disable-sound --disable-tests)
  pw_run make -C build -j "$PINLAN_WINDOWS_JOBS"
  pw_run make -C build install
  "$PW_DIR/prefix/bin/wx-config" --libs webview,xrc,html,xml,core,base >/dev/null
}

# ---- the cache ----

pw_key() {  # pw_key dep : 16 hex digits
  local dep=$1 dsc d
  dsc=$(pw_dsc "${PW_SOURCE[$dep]}") || pw_die "no source package for $dep (run ensure online)"
  {
    echo "$dep"
    cat "$dsc"
    declare -f "build_$dep" pw_cmake_cross pw_autotools_cross
    "$PINLAN_WINDOWS_CXX" --version | head -1
    for d in ${PW_NEEDS[$dep]}; do echo "$d $(pw_key "$d")"; done
  } | sha256sum | cut -c1-16
}

pw_dir() { echo "$PINLAN_WINDOWS_CACHE/$1-$(pw_key "$1")"; }
pw_prefix() { echo "$(pw_dir "$1")/prefix"; }
pw_finished() { [ -f "$(pw_dir "$1")/.finished" ]; }

pw_ensure() {  # pw_ensure dep : builds dep (after what it needs) unless finished
  local dep=$1 d dir lock start secs
  for d in ${PW_NEEDS[$dep]}; do pw_ensure "$d"; done
  dir=$(pw_dir "$dep")
  [ -f "$dir/.finished" ] && return 0
  lock=$dir.lock
  exec {lockfd}>"$lock"
  if ! flock -n "$lockfd"; then
    pw_log "$dep: another build of it is running; waiting (log: $dir/build.log)"
    flock "$lockfd"
  fi
  if [ ! -f "$dir/.finished" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    pw_log "$dep: building in $dir (log: $dir/build.log)"
    dpkg-source --no-check -x "$(pw_dsc "${PW_SOURCE[$dep]}")" "$dir/src" >"$dir/build.log" 2>&1
    start=$(date +%s)
    if ! (cd "$dir" && PW_DIR=$dir && set -x && "build_$dep") >>"$dir/build.log" 2>&1; then
      tail -n 40 "$dir/build.log" >&2
      exec {lockfd}>&-
      pw_die "$dep failed; log: $dir/build.log"
    fi
    secs=$(( $(date +%s) - start ))
    echo "$secs" >"$dir/seconds"
    printf '%s %s %ss jobs=%s nice=%s load=%s\n' "$(date -u +%FT%TZ)" "$dep" "$secs" \
      "$PINLAN_WINDOWS_JOBS" "${PINLAN_WINDOWS_NICE:-0}" "$(cut -d' ' -f1-3 /proc/loadavg)" \
      >>"$PINLAN_WINDOWS_CACHE/timings.log"
    # The sources and objects are only needed to build; the prefix is what is kept.
    rm -rf "$dir/src" "$dir/build" "$dir"/*.orig.tar.*
    touch "$dir/.finished"
    pw_log "$dep: done in ${secs}s"
  fi
  exec {lockfd}>&-
}

main() {
  local cmd=${1:-ensure}
  shift || true
  mkdir -p "$PINLAN_WINDOWS_CACHE"
  case $cmd in
    ensure)
      [ "${PINLAN_WINDOWS_FETCHED:-0}" = 1 ] || pinlan_windows_fetch_sources
      local deps=("$@")
      [ ${#deps[@]} -gt 0 ] || deps=("${PW_DEPS[@]}")
      for d in "${deps[@]}"; do pw_ensure "$d"; done ;;
    fetch)
      pinlan_windows_fetch_sources ;;
    background)
      [ $# -eq 1 ] || pw_die "background takes one dependency"
      [ "${PINLAN_WINDOWS_FETCHED:-0}" = 1 ] || pinlan_windows_fetch_sources
      local log=$PINLAN_WINDOWS_CACHE/background-$1.log
      # Fetched just now: the detached build goes straight to work.
      PINLAN_WINDOWS_FETCHED=1 nohup "$here/deps.sh" ensure "$1" >"$log" 2>&1 </dev/null &
      pw_log "$1: building in the background (pid $!, log $log; finished when $(pw_dir "$1")/.finished exists)" ;;
    prefixes)
      local out=() d
      for d in "${PW_DEPS[@]}"; do
        pw_finished "$d" || pw_die "$d is not built; run: $here/deps.sh ensure"
        out+=("$(pw_prefix "$d")")
      done
      (IFS=';'; echo "${out[*]}") ;;
    status)
      local d
      for d in "${PW_DEPS[@]}"; do
        if ! pw_dsc "${PW_SOURCE[$d]}" >/dev/null; then
          echo "$d not fetched"
        elif pw_finished "$d"; then
          echo "$d finished in $(cat "$(pw_dir "$d")/seconds")s: $(pw_dir "$d")"
        else
          echo "$d not finished: $(pw_dir "$d")"
        fi
      done ;;
    *) pw_die "unknown command $cmd" ;;
  esac
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then main "$@"; fi
