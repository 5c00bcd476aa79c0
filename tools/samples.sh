#!/usr/bin/env bash
# Every sample of the tree, end to end, through its own make target (README, "Every sample, end to
# end"): the headless tool runs, the game's sound, the scene frames of every scene under Tools/Scenes
# that has goldens (at each OpenGL ES level it has goldens for) and the scene logs, each at 1 and at
# 8 workers. Each run's output goes into build/release/samples/NAME.log; the console gets one line
# per run ("samples: NAME ok", or "samples: NAME FAILED" and the end of its log) and then
# "samples: N of M pass". Every run is made even after a failure; the exit status is then 1 and the
# last line names the first run that failed.
#
# Usage: tools/samples.sh [PATTERN]   (PATTERN, an extended regular expression, keeps only the runs
# whose names it matches; the default keeps them all). MAKE (default make) is the make to call; the
# install step is never run again (make -o deps).
#        tools/samples.sh --scene-frames   (prints the scene frames' runs, "SCENE LEVEL" a line, and
# runs nothing: the test build makes its scene golden entries from the same list).
set -u
cd "$(dirname "$0")/.."

MAKE=${MAKE:-make}
PATTERN=${1:-}
SCENES=Tools/Scenes
LOGS=build/release/samples
WORKER_COUNTS="1 8"

# The scene a golden belongs to: the longest NAME with a NAME.json under Tools/Scenes whose golden
# the file is (NAME-golden.png, NAME-SNAP-golden.png, each with -es2 or -es31 before -golden).
scene_of_golden() {
    local stem=${1%-golden.png} name=""
    local candidate=$stem
    while [ -n "$candidate" ]; do
        if [ -f "$SCENES/$candidate.json" ]; then
            name=$candidate
            break
        fi
        case $candidate in
            *-*) candidate=${candidate%-*} ;;
            *) candidate="" ;;
        esac
    done
    echo "$name"
}

# The OpenGL ES level a golden is drawn at: -es2- is 2.0, -es31- is 3.2 (the driver's level with
# compute), any other 3.0.
level_of_golden() {
    case $1 in
        *-es2-golden.png) echo 2.0 ;;
        *-es31-golden.png) echo 3.2 ;;
        *) echo 3.0 ;;
    esac
}

# The scene frames, "SCENE LEVEL" a line: every scene under Tools/Scenes with goldens, at each level
# it has goldens for.
scene_frames() {
    local golden scene
    for golden in "$SCENES"/*-golden.png; do
        golden=${golden##*/}
        scene=$(scene_of_golden "$golden")
        [ -n "$scene" ] || continue
        # The media scene's sounds are made beside a copy of its description by `make media`, which
        # compares its snapshots (above); the data builder cannot write it where it stands.
        [ "$scene" != media ] || continue
        printf '%s %s\n' "$scene" "$(level_of_golden "$golden")"
    done | sort -u
}

# The runs, one a line: "NAME<TAB>make arguments".
list_runs() {
    local target workers
    for target in physics audio game-audio video analytics media input-events xr-plugin \
        services-sample cameras gi particles clip-sample text tour; do
        for workers in $WORKER_COUNTS; do
            # gi-run's parallelism is its GI threads; the run is the same at every count.
            if [ "$target" = gi ]; then
                printf '%s WORKERS=%s\t%s WORKERS=%s GI_THREADS=%s\n' "$target" "$workers" "$target" \
                    "$workers" "$workers"
            else
                printf '%s WORKERS=%s\t%s WORKERS=%s\n' "$target" "$workers" "$target" "$workers"
            fi
        done
    done
    local scene level
    scene_frames | while read -r scene level; do
        for workers in $WORKER_COUNTS; do
            printf 'scene-frame SCENE=%s GLES=%s WORKERS=%s\tscene-frame SCENE=%s GLES=%s TOLERANCE=4 WORKERS=%s\n' \
                "$scene" "$level" "$workers" "$scene" "$level" "$workers"
        done
    done
    local log
    for log in "$SCENES"/*.log; do
        scene=${log##*/}
        scene=${scene%.log}
        [ -f "$SCENES/$scene.json" ] || continue
        # The services scene talks to servers its own test starts (ctest PlayerServicesScene, in
        # Player_tests): `make scene-log` has none to give it.
        [ "$scene" != services ] || continue
        for workers in $WORKER_COUNTS; do
            printf 'scene-log SCENE=%s WORKERS=%s\tscene-log SCENE=%s WORKERS=%s\n' "$scene" "$workers" \
                "$scene" "$workers"
        done
    done
}

if [ "$PATTERN" = --scene-frames ]; then
    scene_frames
    exit 0
fi

mkdir -p "$LOGS"
runs=$(list_runs)
if [ -n "$PATTERN" ]; then
    runs=$(printf '%s\n' "$runs" | awk -F '\t' -v pattern="$PATTERN" '$1 ~ pattern')
fi
if [ -z "$runs" ]; then
    echo "samples: no run matches '$PATTERN'"
    exit 1
fi

if [ -z "$PATTERN" ]; then
    echo "samples: the media scene's frames are checked by media, the services scene's log by ctest PlayerServicesScene (it starts the servers the scene talks to)"
fi
total=0
passed=0
first_failure=""
while IFS=$'\t' read -r name arguments; do
    total=$((total + 1))
    log="$LOGS/$(printf '%s' "$name" | tr ' =/' '_-_').log"
    # The level of a run is its own: a GLES of the caller's environment would change the others.
    # shellcheck disable=SC2086 # the arguments are words
    if env -u GLES "$MAKE" --no-print-directory -o deps $arguments > "$log" 2>&1 < /dev/null; then
        passed=$((passed + 1))
        echo "samples: $name ok"
    else
        echo "samples: $name FAILED (its output: $log), the end of it:"
        tail -n 15 "$log" | sed 's/^/    /'
        [ -n "$first_failure" ] || first_failure=$name
    fi
done <<< "$runs"

echo "samples: $passed of $total pass"
if [ -n "$first_failure" ]; then
    echo "samples: the first failure: $first_failure"
    exit 1
fi
