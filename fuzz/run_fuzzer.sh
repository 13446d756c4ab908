#!/usr/bin/env bash
# Runs one fuzz target: first over its committed corpus (every input must pass), then for
# VANTORO_FUZZ_SECONDS seconds (default 10; 0 replays the corpus only).
#   run_fuzzer.sh TARGET-BINARY COMMITTED-CORPUS WORK-FOLDER
# New corpus entries go to WORK-FOLDER/corpus and findings to WORK-FOLDER/findings, both in the
# build tree, never into git: a finding is fixed, then its input is copied into the committed
# corpus by hand as a regression case.
set -euo pipefail
binary=$1 corpus=$2 work=$3
seconds=${VANTORO_FUZZ_SECONDS:-10}
mkdir -p "$work/corpus" "$work/findings"
# Each input gets 10 s and the whole target 512 MB; leaks are findings too. Newly reached
# functions are not listed: naming them starts a symbolizer on the whole program, again and again.
options=(-rss_limit_mb=512 -malloc_limit_mb=512 -timeout=10 -detect_leaks=1 -print_final_stats=1 -print_funcs=0
         -artifact_prefix="$work/findings/")
# AddressSanitizer keeps freed blocks aside (256 MB by default) to catch their later use; that
# counts toward the 512 MB as well, so a target that frees much in a long run (a ledger read over
# and over) was stopped for memory it no longer held. A quarter of it still catches late uses.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}:quarantine_size_mb=64
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if [ "$seconds" -le 0 ]; then
  exec "$binary" "${options[@]}" -runs=0 "$corpus"
fi
exec "$binary" "${options[@]}" -max_total_time="$seconds" "$work/corpus" "$corpus"
