#!/usr/bin/env bash
# run-pinned.sh N PROGRAM [ARGS...]: runs PROGRAM on the first N processors this process may use
# (fewer when the machine has fewer), so a suite meets the worker counts of a small machine: the
# job system sizes its pool from the processors it may run on.
set -euo pipefail
count=$1
shift
cpus=$(python3 -c 'import os, sys; print(",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:int(sys.argv[1])]))' "$count")
exec taskset -c "$cpus" "$@"
