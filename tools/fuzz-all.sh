#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for SECONDS each from its seeds, JOBS targets at a time.
#   tools/fuzz-all.sh FUZZ_DIR SECONDS JOBS
# Each target grows its own corpus in FUZZ_DIR/corpus/NAME (the checked-in seeds of Fuzz/corpus/NAME
# are read, never written) and logs to FUZZ_DIR/logs/NAME.log. One line a target when it ends,
# "fuzz: NAME ok (Ns)" or "fuzz: NAME FAILED (see LOG)", then "fuzz: N of N pass"; the exit status is
# 1 when any target failed (a crash, a leak, a time-out or an out-of-memory finding: libFuzzer leaves
# the input beside the log as crash-*, leak-*, timeout-* or oom-*).
set -uo pipefail
dir=${1:?fuzz build folder}
seconds=${2:?seconds per target}
jobs=${3:-1}
case $seconds in ''|*[!0-9]*) echo "fuzz: seconds must be a whole number, not '$seconds'" >&2; exit 2;; esac
case $jobs in ''|*[!0-9]*|0) echo "fuzz: jobs must be a whole number of at least 1, not '$jobs'" >&2; exit 2;; esac
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(cd "$dir" && pwd) || exit 2
mkdir -p "$dir/logs" "$dir/home/data" "$dir/home/cache"

targets=()
for f in "$dir"/Fuzz/fuzz_*; do
    [ -x "$f" ] && [ -f "$f" ] && targets+=("$f")
done
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no fuzz targets in $dir/Fuzz" >&2
    exit 1
fi

run_one() {
    local f=$1 name corpus log start rc
    name=$(basename "$f")
    corpus=$root/Fuzz/corpus/$name
    log=$dir/logs/$name.log
    mkdir -p "$dir/corpus/$name" "$dir/artifacts/$name"
    start=$(date +%s)
    ( cd "$dir/artifacts/$name" &&
      XDG_DATA_HOME=$dir/home/data XDG_CACHE_HOME=$dir/home/cache \
      "$f" -max_total_time="$seconds" -max_len=65536 "$dir/corpus/$name" \
          $( [ -d "$corpus" ] && echo "$corpus" ) ) > "$log" 2>&1
    rc=$?
    if [ $rc -eq 0 ]; then
        echo "fuzz: $name ok ($(( $(date +%s) - start ))s, $(grep -a -o 'Done [0-9]* runs' "$log" | tail -1))"
    else
        echo "fuzz: $name FAILED (exit $rc; see $log and $dir/artifacts/$name)"
    fi
    return $rc
}
export -f run_one
export dir root seconds

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {} | tee "$dir/logs/summary.txt"
total=${#targets[@]}
passed=$(grep -a -c ' ok (' "$dir/logs/summary.txt" || true)
echo "fuzz: $passed of $total pass"
if [ "$passed" -ne "$total" ]; then
    echo "fuzz: first failure: $(grep -m1 FAILED "$dir/logs/summary.txt")" >&2
    exit 1
fi
