#!/bin/sh
# Writes the seeds of fuzz_level_asset into Fuzz/corpus/fuzz_level_asset: the data builder writes the
# level pack (Tools/Levels/pack.json), then the fuzz target, in its seed mode, takes every level asset
# object of the folder's resources.assets as one seed.
#   Fuzz/make-level-asset-seeds.sh BUILDER FUZZ_TARGET
#   (e.g. build/release/player-data-builder build/fuzz/Fuzz/fuzz_level_asset)
set -eu
[ $# -eq 2 ] || { echo "usage: $0 BUILDER FUZZ_TARGET" >&2; exit 64; }
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$1" --archive none "$here/../Tools/Levels/pack.json" "$work/out"
corpus="$here/corpus/fuzz_level_asset"
rm -rf "$corpus"
mkdir -p "$corpus"
LEVELASSET_SEED_DIR="$corpus" LEVELASSET_SEED_DATA="$work/out/Data" "$2"
