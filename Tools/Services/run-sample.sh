#!/bin/sh
# The services sample, as `make services-sample` and the ctest ServicesSample run it:
#   run-sample.sh WEB_SERVE BUILDER PLAYER FRAME_RUN XR_RUN PLUGIN WORK WORKERS GLES [--write-golden]
# web-serve serves Tools/Services/www on 127.0.0.1 at an ephemeral port; services.json, its
# "@WEB_PORT@" replaced by that port, is built into WORK/scene, and the player (allowed to reach
# 127.0.0.1 by -web-allowed-hosts, with the input system's platform backend) plays
# Tools/Services/services.input on the virtual clock: once Samples.WebXRProbe has run its steps it
# loads the scene "Ready", and the script writes both eyes and the mirror looking ahead and with the
# head turned. The player's output, without the lines that differ from run to run or with the worker
# count, must equal Tools/Services/services.run, and each snapshot NAME.png of SNAPSHOTS below must
# match Tools/Services/golden/NAME.png (tolerance 2). The sample XR plug-in's library (PLUGIN) is
# copied into the data folder's Plugins, where its manifest names it; xr-run (XR_RUN) then drives
# the same data folder for 120 frames and its output must equal Tools/Services/xr.run. With
# --write-golden they are written instead.
# With --empty-folder the server serves an empty folder instead: the probe must log the image's 404
# and "WebXRProbe failed at image" and quit the player by itself (no script, a frame bound only),
# and the run ends there.
# Exits 0 when both match, 1 otherwise (saying what differs); the server is stopped (by its PID) on
# every way out.
set -u
if [ $# -lt 9 ]; then
    echo "usage: run-sample.sh WEB_SERVE BUILDER PLAYER FRAME_RUN XR_RUN PLUGIN WORK WORKERS GLES [--write-golden]" >&2
    exit 2
fi
WEB_SERVE=$1 BUILDER=$2 PLAYER=$3 FRAME_RUN=$4 XR_RUN=$5 PLUGIN=$6 WORK=$7 WORKERS=$8 GLES=$9
WRITE=${10:-}
HERE=$(cd "$(dirname "$0")" && pwd)
SNAPSHOTS="ahead ahead-mirror turned turned-mirror"
TOOLS=$(dirname "$HERE")
fail() { echo "services-sample: $*" >&2; exit 1; }

rm -rf "$WORK" && mkdir -p "$WORK/frames" "$WORK/home" || fail "cannot make $WORK"
ln -s "$TOOLS/Shaders" "$WORK/Shaders" || fail "cannot link the shaders into $WORK"
SERVER=
trap '[ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null' EXIT
# A run stopped from outside (a test's timeout) still stops the server: the signal exits, and the
# exit stops it.
trap 'exit 1' INT TERM HUP
ROOT="$HERE/www"
if [ "$WRITE" = "--empty-folder" ]; then
    ROOT="$WORK/empty"
    mkdir -p "$ROOT" || fail "cannot make $ROOT"
fi
"$WEB_SERVE" "$ROOT" --url-file "$WORK/url" > "$WORK/web-serve.out" 2> "$WORK/web-serve.err" &
SERVER=$!
# The URL file is written whole once the server listens; bounded at 60 s.
tries=0
while [ ! -s "$WORK/url" ]; do
    kill -0 "$SERVER" 2>/dev/null || fail "web-serve ended: $(cat "$WORK/web-serve.err")"
    tries=$((tries + 1))
    [ $tries -le 600 ] || fail "web-serve gave no URL within 60 s"
    sleep 0.1
done
PORT=$(sed -n 's|^http://127\.0\.0\.1:\([0-9][0-9]*\)$|\1|p' "$WORK/url")
[ -n "$PORT" ] || fail "web-serve wrote an unexpected URL: $(cat "$WORK/url")"
sed "s/@WEB_PORT@/$PORT/g" "$HERE/services.json" > "$WORK/services.json" || fail "cannot write the description"
"$BUILDER" "$WORK/services.json" "$WORK/scene" > "$WORK/builder.log" 2>&1 ||
    fail "the data builder failed: $(cat "$WORK/builder.log")"
mkdir -p "$WORK/scene/Data/Plugins" && cp "$PLUGIN" "$WORK/scene/Data/Plugins/" || fail "cannot copy $PLUGIN"
# The script waits (bounded) for the probe's scene; the probe quits by itself when a step fails.
if [ "$WRITE" = "--empty-folder" ]; then
    XDG_DATA_HOME="$WORK/home/data" XDG_CACHE_HOME="$WORK/home/cache" MESA_GLES_VERSION_OVERRIDE=$GLES \
        LP_NUM_THREADS=2 LP_NATIVE_VECTOR_WIDTH=128 \
        "$PLAYER" --data-dir "$WORK/scene/Data" --virtual-clock -web-allowed-hosts 127.0.0.1 \
        -enableNativePlatformBackendsForNewInputSystem 1 --frames 20000 --workers "$WORKERS" \
        > "$WORK/player.log" 2>&1 || fail "the player failed (exit $?): $(tail -20 "$WORK/player.log")"
    for line in "WebXRProbe image: code 404, error " "WebXRProbe failed at image" "vantorel: the game quit after "; do
        grep -q -F "$line" "$WORK/player.log" || fail "the run did not print '$line': $(tail -20 "$WORK/player.log")"
    done
    if grep -q -F "WebXRProbe done" "$WORK/player.log"; then
        fail "the probe reported done without the image"
    fi
    echo "services-sample: the probe failed at the missing image and quit"
    exit 0
fi
XDG_DATA_HOME="$WORK/home/data" XDG_CACHE_HOME="$WORK/home/cache" MESA_GLES_VERSION_OVERRIDE=$GLES \
    LP_NUM_THREADS=2 LP_NATIVE_VECTOR_WIDTH=128 \
    "$PLAYER" --data-dir "$WORK/scene/Data" --virtual-clock -web-allowed-hosts 127.0.0.1 \
    -enableNativePlatformBackendsForNewInputSystem 1 --input-events --input-script "$HERE/services.input" --workers "$WORKERS" \
    --write-frames "$WORK/frames" > "$WORK/player.log" 2>&1 ||
    fail "the player failed (exit $?): $(tail -20 "$WORK/player.log")"
# Dropped: the unload's time, the worker threads and their addresses, the renderer's names, the
# frame counts, clocks and unload figures of the run (the probe's answers come in real time), the
# empty and source-line lines of logged messages. Of the input system's events (--input-events) the
# update counts and the sample plug-in's two controllers, which report a state every update, are
# dropped, and the other events' numbers and times become N and T: how many updates run before the
# probe's answers arrive differs from run to run; what each event is and their order stay.
grep -v -E '^UnloadTime: |^Setting up [0-9]+ worker threads|^  Thread -> id: |^(Renderer|Vendor|Version): |^vantorel: the game quit after [0-9]+ frames$|^vantorel: [0-9]+ frames run|^vantorel: virtual clock at |^vantorel: the OpenGL ES surface presented |^vantorel: the input script ended after |^Unloading [0-9]+ [Uu]nused |^Total: [0-9.]+ ms |^ *$|^\(Filename: ' \
    "$WORK/player.log" |
    grep -v -E '^vantorel: input update (fixed|dynamic) [0-9]+ events$|^vantorel: input event [0-9]+ STAT XRS0 device [23] ' |
    sed -E 's/^(vantorel: input event )[0-9]+ (.*) time [0-9.]+ /\1N \2 time T /' > "$WORK/services.run"
"$XR_RUN" --workers "$WORKERS" --frames 120 "$WORK/scene/Data" > "$WORK/xr.run" 2> "$WORK/xr-run.log" ||
    fail "xr-run failed: $(tail -20 "$WORK/xr-run.log")"
if [ "$WRITE" = "--write-golden" ]; then
    mkdir -p "$HERE/golden"
    cp "$WORK/services.run" "$HERE/services.run" && cp "$WORK/xr.run" "$HERE/xr.run" ||
        fail "cannot write services.run and xr.run"
    for name in $SNAPSHOTS; do
        cp "$WORK/frames/$name.png" "$HERE/golden/$name.png" || fail "cannot write golden/$name.png"
    done
    echo "services-sample: wrote services.run, xr.run and golden/{$(echo $SNAPSHOTS | tr ' ' ,)}.png"
    exit 0
fi
diff -u "$HERE/services.run" "$WORK/services.run" || fail "the run differs from Tools/Services/services.run"
diff -u "$HERE/xr.run" "$WORK/xr.run" || fail "xr-run's output differs from Tools/Services/xr.run"
for name in $SNAPSHOTS; do
    [ -f "$WORK/frames/$name.png" ] || fail "the player wrote no snapshot $name.png"
    "$FRAME_RUN" --compare "$WORK/frames/$name.png" "$HERE/golden/$name.png" --tolerance 2 ||
        fail "snapshot $name.png differs from Tools/Services/golden/$name.png"
done
echo "services-sample matches its run, frames and xr-run at $WORKERS workers"
