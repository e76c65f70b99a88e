#!/usr/bin/env bash
# The bounded fuzzing run of the XML reader, defined here once; ./test calls it.
#
#   fuzz/run.sh <xml_doc_fuzz binary>
#
# Runs for PINLAN_FUZZ_SECONDS seconds (60 by default). libFuzzer reports every new input, so its
# output goes to xml_doc_fuzz.log beside the binary and is shown only when something is found;
# a failing input is kept there too, as crash-*, leak-*, timeout-* or oom-*.
set -euo pipefail

fuzzer=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
out=$(dirname "$fuzzer")
log=$out/xml_doc_fuzz.log

# libFuzzer adds the inputs it finds to the first corpus folder it is given: a scratch copy that
# only this user can write, so the seeds in the repository are only read.
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$here"/corpus/xml_doc/* "$corpus"/

# -max_len: 64 KiB holds a whole page of items and nesting deep enough for any fault of depth;
# longer inputs only slow each run down.
if ! "$fuzzer" -max_total_time="${PINLAN_FUZZ_SECONDS:-60}" -max_len=65536 -rss_limit_mb=2048 \
    -dict="$here"/xml_doc.dict -artifact_prefix="$out"/ "$corpus" >"$log" 2>&1; then
  tail -n 60 "$log"
  exit 1
fi
tail -n 1 "$log"
