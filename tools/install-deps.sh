#!/usr/bin/env bash
# The project's one package list. Installs with apt-get only what dpkg reports missing, so a
# machine that has everything pays nothing. Packages the image already ships are named too, so a
# changed image still works.
set -euo pipefail

PACKAGES=(
    # toolchain and build
    g++ make cmake ninja-build pkg-config ccache git python3
    clang lld libclang-rt-14-dev clang-format
    # the linker (cmake/BuildSpeed.cmake falls back to lld, then the default, without it)
    mold
    # the OpenGL ES device: EGL and GLES headers, the Mesa driver (surfaceless EGL, software
    # rasteriser) and the frame sink's PNG writer
    libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libpng-dev
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # engine libraries (the physics kit stands on Bullet)
    libbullet-dev libxxhash-dev liblz4-dev lzma-dev uuid-dev
    # open-addressing hash tables of the graphics caches (header-only)
    libsparsehash-dev
    # zlib's crc32 as the reference for the animation binding name hashes (tests only)
    zlib1g-dev
    # the data builder's description reader (header-only)
    rapidjson-dev
    # the data builder's check of every GLSL ES program it stores (glslangValidator)
    glslang-tools
    # the screens of a window system's displays (the video subsystem; its dummy driver in tests)
    libsdl2-dev
    # the player's window under a virtual X server (ctest PlayerWindow, label xvfb): the server, its
    # window dump (xwd) and the pointer driver
    xvfb x11-apps xdotool
    # the class library's cryptography (AES, PBKDF2, SHA-1, MD5) of the save formats
    libmbedtls-dev
    # start-up to first frame of the player, timed by hand (vantorel -batchmode --frames 1)
    hyperfine
    # outline triangulation (the library ships without a header)
    libtess2-tulip-5.4
    # the 2D polygon colliders' unions of tiled paths (integer polygon clipping)
    libpolyclipping-dev
    # baselines used by the benchmarks only
    libabsl-dev libtbb-dev libglm-dev libmimalloc-dev libgoogle-perftools-dev
    libgc-dev
    # the on-demand JSON parser, the JSON benchmark's faster peer (benchmarks only)
    libsimdjson-dev
    # the 2D solver's oracle in its differential tests and its peer in bench_solver2d (never read)
    libbox2d-dev
    # the best-fit plane's independent check in the mesh-modelling math tests (tests only)
    libeigen3-dev
    # the signal library the game events are measured against (benchmarks only)
    libsigc++-3.0-dev
    # the comma-separated table reader the text-data library is measured against (benchmarks only)
    libcsv-dev
    # the sound kit's decoders (WAV and AIFF, Ogg Vorbis, MPEG audio, tracker modules, AAC) and the
    # encoders of its test sounds and the audio writer
    libsndfile1-dev libvorbis-dev libmpg123-dev libxmp-dev libavformat-dev libavcodec-dev
    # the video module's WebM/VP8 media (libvpx's decoder, libwebm's callback parser, libvorbis) and
    # the video writer's encoders (libavformat's muxer, libavcodec's VP8 and Vorbis)
    libvpx-dev libwebm-dev libswscale-dev
    # the resampler the sound kit's mixer is measured against (benchmarks only)
    libsamplerate0-dev
    # the ASTC block decoder of the texture decoders
    libastcenc-dev
    # reference encoders and decoders the texture-format tests and benchmarks compare against
    astcenc etc1tool android-libetc1-dev libswscale-dev
    # the GIF reader the game's recorder's encoder is checked against (tests only)
    libgif-dev
    # the colour quantiser the recorder's quantiser is measured against (benchmarks only)
    libimagequant-dev
    # the mesh routines the vertex conversion and strip conversion are measured against (benchmarks only)
    libmeshoptimizer-dev
    # the ray tracer mesh picking is measured against (benchmarks only)
    libembree-dev
    # the matrix library CPU skinning is measured against (benchmarks only)
    libeigen3-dev
    # the text shaper the text layout is measured against (benchmarks only)
    libharfbuzz-dev
    # the immediate-mode GUI library the GUI's controls are measured against (benchmarks only)
    libimgui-dev
    # the host's web connection (HTTP and HTTPS through the system's CA list)
    libcurl4-openssl-dev libssl-dev ca-certificates
    # the system font look-up (fontconfig) and the fonts its tests find
    libfontconfig-dev fonts-dejavu-core
    # the glyph rasteriser of dynamic fonts
    libfreetype-dev
    # the image codecs' JPEG reader and writer; TurboJPEG's one-call decoder and the small PNG
    # library the codecs' round trips and benchmarks check against (tests and benchmarks only)
    libjpeg62-turbo-dev libturbojpeg0-dev libspng-dev
)

# One query for the whole list (a no-op run stays well under a second): the installed ones, by name.
declare -A installed=()
while read -r name status; do
    [ "$status" = installed ] && installed["${name%%:*}"]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for pkg in "${PACKAGES[@]}"; do
    if [ -z "${installed[$pkg]:-}" ]; then
        missing+=("$pkg")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
