#!/bin/sh
# The services sample, as `make services-sample` and the ctest ServicesSample run it:
#   run-sample.sh WEB_SERVE BUILDER PLAYER FRAME_RUN WORK WORKERS GLES [--write-golden]
# web-serve serves Tools/Services/www on 127.0.0.1 at an ephemeral port; services.json, its
# "@WEB_PORT@" replaced by that port, is built into WORK/scene, and the player plays it on the
# virtual clock until Samples.WebXRProbe has run its steps and quits. The player's output, without
# the lines that differ from run to run or with the worker count, must equal Tools/Services/services.run,
# and its last presented frame (the headset's mirror: both eyes showing the downloaded PNG) must match
# Tools/Services/golden/mirror.png (tolerance 2). With --write-golden both are written instead.
# Exits 0 when both match, 1 otherwise (saying what differs); the server is stopped (by its PID) on
# every way out.
set -u
if [ $# -lt 7 ]; then
    echo "usage: run-sample.sh WEB_SERVE BUILDER PLAYER FRAME_RUN WORK WORKERS GLES [--write-golden]" >&2
    exit 2
fi
WEB_SERVE=$1 BUILDER=$2 PLAYER=$3 FRAME_RUN=$4 WORK=$5 WORKERS=$6 GLES=$7
WRITE=${8:-}
HERE=$(cd "$(dirname "$0")" && pwd)
TOOLS=$(dirname "$HERE")
fail() { echo "services-sample: $*" >&2; exit 1; }

rm -rf "$WORK" && mkdir -p "$WORK/frames" "$WORK/home" || fail "cannot make $WORK"
ln -s "$TOOLS/Shaders" "$WORK/Shaders" || fail "cannot link the shaders into $WORK"
SERVER=
trap '[ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null' EXIT
"$WEB_SERVE" "$HERE/www" --url-file "$WORK/url" > "$WORK/web-serve.out" 2> "$WORK/web-serve.err" &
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
# The probe quits once done (or once it gives up); the frame bound only guards a player that
# would not quit.
XDG_DATA_HOME="$WORK/home/data" XDG_CACHE_HOME="$WORK/home/cache" MESA_GLES_VERSION_OVERRIDE=$GLES \
    LP_NUM_THREADS=2 LP_NATIVE_VECTOR_WIDTH=128 \
    "$PLAYER" --data-dir "$WORK/scene/Data" --virtual-clock --frames 20000 --workers "$WORKERS" \
    --write-frames "$WORK/frames" > "$WORK/player.log" 2>&1 ||
    fail "the player failed (exit $?): $(tail -20 "$WORK/player.log")"
# Dropped: the unload's time, the worker threads and their addresses, the renderer's names, the
# frame counts and clocks of the run's end (the probe's answers come in real time), the empty and
# source-line lines of logged messages.
grep -v -E '^UnloadTime: |^Setting up [0-9]+ worker threads|^  Thread -> id: |^(Renderer|Vendor|Version): |^vantorel: the game quit after [0-9]+ frames$|^vantorel: [0-9]+ frames run|^vantorel: virtual clock at |^vantorel: the OpenGL ES surface presented |^vantorel: running [0-9]+ frames$|^ *$|^\(Filename: ' \
    "$WORK/player.log" > "$WORK/services.run"
LAST=$(ls "$WORK/frames" | sed -n 's/^frame-\([0-9][0-9]*\)\.png$/\1/p' | sort -n | tail -1)
[ -n "$LAST" ] || fail "the player wrote no frame into $WORK/frames"
if [ "$WRITE" = "--write-golden" ]; then
    mkdir -p "$HERE/golden"
    cp "$WORK/services.run" "$HERE/services.run" && cp "$WORK/frames/frame-$LAST.png" "$HERE/golden/mirror.png" ||
        fail "cannot write the goldens"
    echo "services-sample: wrote services.run and golden/mirror.png"
    exit 0
fi
diff -u "$HERE/services.run" "$WORK/services.run" || fail "the run differs from Tools/Services/services.run"
"$FRAME_RUN" --compare "$WORK/frames/frame-$LAST.png" "$HERE/golden/mirror.png" --tolerance 2 ||
    fail "frame-$LAST.png differs from Tools/Services/golden/mirror.png"
echo "services-sample matches its run and frame at $WORKERS workers"
