#!/bin/sh
# Writes the seeds of fuzz_render_components into Fuzz/corpus/fuzz_render_components: the components'
# own writers' cameras and renderers, and the cameras the data builder writes for
# Fuzz/render-components-seeds.json (one of each projection mode, clip planes, viewports and flags).
#   Fuzz/make-render-components-seeds.sh BUILDER FUZZ_TARGET
#   (e.g. build/asan/Tools/player-data-builder build/fuzz/Fuzz/fuzz_render_components)
set -eu
[ $# -eq 2 ] || { echo "usage: $0 BUILDER FUZZ_TARGET" >&2; exit 64; }
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$1" --archive none "$here/render-components-seeds.json" "$work/out"
corpus="$here/corpus/fuzz_render_components"
rm -rf "$corpus"
mkdir -p "$corpus"
RENDER_COMPONENTS_SEED_DIR="$corpus" RENDER_COMPONENTS_SEED_DATA="$work/out/Data" "$2"
