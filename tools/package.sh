# Shared by ./package and the package stage of ./test: builds the Debian package and checks it.
# Source it from the top of the source tree after tools/setup.sh.

# Builds build/ (the same build the tests use, so nothing is compiled twice) and makes the
# package there; sets PINLAN_DEB to its path.
pinlan_build_package() {
  local jobs
  jobs=$(nproc 2>/dev/null || echo 2)
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$jobs"
  if [ ! -x build/pinlan ]; then
    echo "build/pinlan was not built (wxWidgets 3.2 with its web view is needed)" >&2
    return 1
  fi
  local version arch
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
  arch=$(dpkg --print-architecture)
  PINLAN_DEB=build/pinlan_${version}_${arch}.deb
  rm -f "$PINLAN_DEB"
  (cd build && cpack -G DEB >/dev/null)
  if [ ! -f "$PINLAN_DEB" ]; then
    echo "cpack did not make $PINLAN_DEB" >&2
    return 1
  fi
  echo "built $PINLAN_DEB"
}

# Runs lintian on a package and prints what it finds, information included; fails on the
# severities given (default: errors).
pinlan_lint_package() {  # pinlan_lint_package <deb> [error,warning,...]
  # Lintian only warns that it runs as root; that says nothing about the package.
  lintian --display-info --fail-on "${2:-error}" "$1" 2> >(grep -v "running with root privileges" >&2)
}
