# Fetches the Debian source packages the Windows dependencies are built from, with apt state of
# its own under the cache folder: the machine's sources list and package lists stay untouched.
# Sourced by deps.sh; needs common.sh.

PINLAN_WINDOWS_SOURCE_PACKAGES=(wxwidgets3.2 curl expat libpng1.6 googletest simdjson)
PINLAN_WINDOWS_SUITES=(bookworm bookworm-updates)

# The main archive this machine installs from, so no mirror is written down here. The security
# pool's sources are not reachable, so only the main suites are used.
pw_debian_mirror() {
  if [ -n "${PINLAN_DEBIAN_MIRROR:-}" ]; then echo "$PINLAN_DEBIAN_MIRROR"; return; fi
  local uri
  uri=$(awk '/^URIs:/ { u = $2 } /^Suites:/ && / bookworm( |$)/ { print u; exit }' \
          /etc/apt/sources.list.d/*.sources 2>/dev/null)
  [ -n "$uri" ] || uri=$(awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' \
                           /etc/apt/sources.list 2>/dev/null)
  [ -n "$uri" ] || pw_die "no Debian bookworm archive in the apt sources; set PINLAN_DEBIAN_MIRROR"
  echo "$uri"
}

pw_apt() {  # apt-get with the private state folders
  local state=$PINLAN_WINDOWS_CACHE/apt
  apt-get -q \
    -o Dir::Etc::SourceList="$state/sources.list" -o Dir::Etc::SourceParts=/dev/null \
    -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache" \
    -o Dir::State::Status=/dev/null "$@"
}

# Leaves every source package's .dsc and files in $PINLAN_WINDOWS_CACHE/sources. Downloads only
# what is missing; with all .dsc files present and PINLAN_WINDOWS_OFFLINE=1 it skips apt.
pinlan_windows_fetch_sources() {
  local state=$PINLAN_WINDOWS_CACHE/apt dir=$PINLAN_WINDOWS_CACHE/sources
  mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$dir"
  # The background wx build and the foreground builds beside it both fetch first; apt holds its
  # own lock on the lists and fails rather than waits, so the fetches take turns here.
  local fetchlock
  exec {fetchlock}>"$state/fetch.lock"
  flock "$fetchlock"
  pw_fetch_locked "$state" "$dir"
  exec {fetchlock}>&-
}

pw_fetch_locked() {
  local state=$1 dir=$2
  if [ "${PINLAN_WINDOWS_OFFLINE:-0}" = 1 ]; then
    pw_all_fetched || pw_die "offline and not every source package is here (${PINLAN_WINDOWS_SOURCE_PACKAGES[*]})"
    return 0
  fi
  local mirror suite
  mirror=$(pw_debian_mirror)
  : >"$state/sources.list.new"
  for suite in "${PINLAN_WINDOWS_SUITES[@]}"; do
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" \
      >>"$state/sources.list.new"
  done
  mv "$state/sources.list.new" "$state/sources.list"
  pw_log "updating the private source lists"
  if ! pw_apt update >"$state/update.log" 2>&1; then
    # Offline with every source already here: build from what is here rather than fail.
    if pw_all_fetched; then
      pw_log "the source lists could not be updated (see $state/update.log); using the sources fetched before"
      return 0
    fi
    cat "$state/update.log" >&2
    pw_die "apt update"
  fi
  (cd "$dir" && pw_apt source --download-only "${PINLAN_WINDOWS_SOURCE_PACKAGES[@]}") \
    >"$state/source.log" 2>&1 || { cat "$state/source.log" >&2; pw_die "apt-get source"; }
}

pw_all_fetched() {
  local p
  for p in "${PINLAN_WINDOWS_SOURCE_PACKAGES[@]}"; do pw_dsc "$p" >/dev/null || return 1; done
}

pw_dsc() {  # pw_dsc package : the path of the chosen .dsc file
  # A newer upload leaves the older .dsc behind; the newest is the one apt fetched last.
  local f
  f=$(ls "$PINLAN_WINDOWS_CACHE/sources/$1"_*.dsc 2>/dev/null | sort -V | tail -1)
  [ -n "$f" ] && [ -f "$f" ] || return 1
  echo "$f"
}
