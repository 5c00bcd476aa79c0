// The image codecs on 1024 x 1024 images beside the libraries they drive and a faster peer.
// PngDecode1024: /Engine is LoadImage of an RGBA PNG into a texture already of its size and format
// (ARGB32, so the storage is kept), /Libpng libpng's reader into a buffer with the same transforms
// (alpha moved first, rows bottom-up), /Spng libspng decoding the same file to RGBA8.
// PngEncode1024: /Engine is EncodeTo PNG of an RGBA32 texture (zlib level 1), /Libpng libpng's
// writer at the same level with its default filters over the same rows bottom-up, /Spng libspng at
// level 1. JpegDecode1024: /Engine is LoadImage of a quality-90 JPEG into an RGB24 texture of its
// size, /TurboJpeg TurboJPEG's one-call decoder into RGB. Goals: /Engine at most 1.1 times its
// library's time; /Spng is reported as the faster peer.
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

#include <png.h>
#include <spng.h>
#include <turbojpeg.h>

#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ImageConversion/ImageEncode.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
using Bytes = std::vector<uint8_t>;
// The texture sizes, row pointers and byte counts below are built from this side, and the decode
// buffers are sized from it instead of from the file's header, so the encoded files must keep it.
// An RGBA image takes 1024 * 1024 * 4 = 4194304 bytes.
constexpr int kSide = 1024;

// Runs its body once per process. NewTexture calls it first, so a benchmark picked alone by a
// filter still finds the engine ready.
void SetUpEngine()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The classes are registered after their tables are created and before the runtime types are
    // initialized; keep a new registration between those two calls.
    CreateObjectTablesAndTypeRegistry();
    EditorExtension::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    RegisterTextureClasses("Core");
    InitializeAllRuntimeTypes();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.npot = 2;
    caps.maxTextureSize = 16384;
    SetGfxDevice(new GfxDeviceNull());
}

Texture2D* NewTexture(TextureFormat format)
{
    SetUpEngine();
    auto* texture = static_cast<Texture2D*>(ProduceObjectFromType(nullptr, Texture2D::GetClassRuntimeType(),
                                                                  0, kMemDefault, kCreateObjectDefault));
    texture->InitTexture(kSide, kSide, format, 0, 1, -1);
    return texture;
}

// A photograph-like picture: smooth gradients with a little noise, `channels` bytes a pixel.
Bytes Picture(int channels)
{
    Bytes pixels(size_t(kSide) * kSide * size_t(channels));
    // An xorshift generator must start from a nonzero state, since zero would only yield zero. The
    // fixed start gives the same picture in every run.
    uint32_t noise = 2463534242u;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            for (int c = 0; c < channels; ++c)
            {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                // Alpha falls from 255 at the first pixel to 255 - 2046 / 16 = 128 at the last.
                // The colours rise to 4092 / 8 = 511 before the noise of 0 to 7 is added, and the
                // cast keeps the low eight bits, so a value of 256 is stored as 0.
                const int base = c == 3 ? 255 - (x + y) / 16 : (x * (c + 1) + y * (3 - c)) / 8;
                pixels[(size_t(y) * kSide + x) * size_t(channels) + size_t(c)] =
                    uint8_t(base + int(noise & 7));
            }
    return pixels;
}

// Built on first use and then shared by both file makers and the encode benchmarks. Treat its
// pixels as read-only, or the variants would no longer encode the same image.
Texture2D* PictureTexture()
{
    static Texture2D* texture = nullptr;
    if (texture == nullptr)
    {
        texture = NewTexture(kTexFormatRGBA32);
        const Bytes pixels = Picture(4);
        // Picture(4) yields four bytes a pixel, which is the RGBA32 layout, so the whole block can
        // be copied at once.
        std::memcpy(texture->GetSharedData()->imageData.data(), pixels.data(), pixels.size());
    }
    return texture;
}

// The file is encoded on the first call only. The decode benchmarks fetch it before their loops,
// so the encoding stays out of the measured time.
const Bytes& PngFile()
{
    static const Bytes file = []
    {
        const ImageEncodeResult result = EncodeTo(*PictureTexture(), kImageEncodePNG, 0);
        return Bytes(result.bytes.begin(), result.bytes.end());
    }();
    return file;
}

const Bytes& JpegFile()
{
    static const Bytes file = []
    {
        // JPEG carries no alpha, which is why the JPEG decoders count three bytes a pixel although
        // this texture has four.
        const ImageEncodeResult result = EncodeTo(*PictureTexture(), kImageEncodeJPG, 90);
        return Bytes(result.bytes.begin(), result.bytes.end());
    }();
    return file;
}

void BM_PngDecode1024_Engine(benchmark::State& state)
{
    const Bytes& file = PngFile();
    Texture2D* texture = NewTexture(kTexFormatARGB32);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadImage(*texture, file.data(), file.size(), false, false));
    // The rate counts decoded pixels, not compressed file bytes, so it can be compared across the
    // variants.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

// A read cursor over bytes it does not own. PngRead moves data forward and lowers left by the same
// amount, so together they describe the unread rest.
struct PngSource
{
    const uint8_t* data;
    size_t left;
};
void PngRead(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // libpng expects exactly the requested length and has no short-read result. png_error does not
    // return; it jumps back to the setjmp in LibpngDecode.
    if (length > source->left)
        png_error(png, "Read Error");
    std::memcpy(out, source->data, length);
    source->data += length;
    source->left -= length;
}

// Returns false when libpng reports an error. The caller provides kSide * kSide * 4 bytes in out
// and kSide entries in rows, so these are allocated once, while the libpng structs are created and
// destroyed within each timed call.
bool LibpngDecode(const Bytes& file, Bytes& out, std::vector<png_bytep>& rows)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Must come before the first libpng call that can fail, because the default error handler
    // jumps here. The structs are released on this path too.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    PngSource source{file.data(), file.size()};
    png_set_read_fn(png, &source, PngRead);
    png_read_info(png, info);
    // The transforms have to be set between png_read_info and png_read_update_info, which settles
    // the output row layout. For 8-bit RGBA input only the alpha swap changes bytes, turning RGBA
    // into ARGB.
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_swap_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The first PNG row lands in the last row of the buffer, at offset 1023 * 4096 = 4190208, and
    // the last PNG row at offset 0.
    for (int y = 0; y < kSide; ++y)
        rows[size_t(y)] = out.data() + size_t(kSide - 1 - y) * kSide * 4;
    png_read_rows(png, rows.data(), nullptr, kSide);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void BM_PngDecode1024_Libpng(benchmark::State& state)
{
    const Bytes& file = PngFile();
    Bytes out(size_t(kSide) * kSide * 4);
    std::vector<png_bytep> rows(kSide);
    for (auto _ : state)
        benchmark::DoNotOptimize(LibpngDecode(file, out, rows));
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_PngDecode1024_Spng(benchmark::State& state)
{
    const Bytes& file = PngFile();
    Bytes out(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        // A context serves a single image, so each iteration pays for creating and freeing one.
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, file.data(), file.size());
        // Writes RGBA rows top-down, with neither the row flip nor the alpha move of the libpng
        // variant.
        benchmark::DoNotOptimize(spng_decode_image(ctx, out.data(), out.size(), SPNG_FMT_RGBA8, 0));
        spng_ctx_free(ctx);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_PngEncode1024_Engine(benchmark::State& state)
{
    Texture2D* texture = PictureTexture();
    for (auto _ : state)
    {
        ImageEncodeResult result = EncodeTo(*texture, kImageEncodePNG, 0);
        benchmark::DoNotOptimize(result.bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

// libpng hands over the output in pieces and in file order, so appending them rebuilds the file.
void PngAppend(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void BM_PngEncode1024_Libpng(benchmark::State& state)
{
    const uint8_t* pixels = PictureTexture()->GetSharedData()->imageData.data();
    for (auto _ : state)
    {
        Bytes out;
        out.reserve(4096);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // Set again for each new write struct. After SkipWithError the loop has to be left
        // explicitly, hence the break.
        if (setjmp(png_jmpbuf(png)))
        {
            png_destroy_write_struct(&png, &info);
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_write_fn(png, &out, PngAppend, nullptr);
        png_set_compression_level(png, 1);
        // The header must be set before png_write_info. Eight-bit RGBA makes a row 4096 bytes,
        // matching the step used below.
        png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Starts at the last row in memory and ends at offset 0. The index is signed so that it
        // can reach -1 and stop the loop.
        for (int y = kSide - 1; y >= 0; --y)
            png_write_row(png, pixels + size_t(y) * kSide * 4);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_PngEncode1024_Spng(benchmark::State& state)
{
    const uint8_t* pixels = PictureTexture()->GetSharedData()->imageData.data();
    for (auto _ : state)
    {
        spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
        // Makes the library collect the output in its own growing buffer, which is fetched after
        // encoding.
        spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
        spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
        spng_ihdr header{};
        header.width = kSide;
        header.height = kSide;
        header.bit_depth = 8;
        header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
        spng_set_ihdr(ctx, &header);
        // SPNG_FMT_PNG says the pixels already have the header's layout, and the finalize flag
        // completes the file. Rows go out in memory order, without the libpng loop's flip.
        benchmark::DoNotOptimize(
            spng_encode_image(ctx, pixels, size_t(kSide) * kSide * 4, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE));
        size_t size = 0;
        int error = 0;
        // Fetching the buffer passes its ownership to the caller, so it is freed here and apart
        // from the context. A failure gives null, which free accepts.
        void* png = spng_get_png_buffer(ctx, &size, &error);
        benchmark::DoNotOptimize(png);
        std::free(png);
        spng_ctx_free(ctx);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_JpegDecode1024_Engine(benchmark::State& state)
{
    const Bytes& file = JpegFile();
    Texture2D* texture = NewTexture(kTexFormatRGB24);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadImage(*texture, file.data(), file.size(), false, false));
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 3);
}

void BM_JpegDecode1024_TurboJpeg(benchmark::State& state)
{
    const Bytes& file = JpegFile();
    Bytes out(size_t(kSide) * kSide * 3);
    // One handle serves all iterations, so its setup is not timed, unlike the PNG contexts.
    tjhandle handle = tjInitDecompress();
    // A pitch of 0 means tightly packed rows, here 1024 * 3 = 3072 bytes, which is what the size
    // of out assumes.
    for (auto _ : state)
        benchmark::DoNotOptimize(tjDecompress2(handle, file.data(), static_cast<unsigned long>(file.size()),
                                               out.data(), kSide, 0, kSide, TJPF_RGB, 0));
    tjDestroy(handle);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 3);
}
} // namespace

// Name replaces the function's name, so the variants of a case share a prefix and one filter can
// select them together.
BENCHMARK(BM_PngDecode1024_Engine)->Name("BM_PngDecode1024/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode1024_Libpng)->Name("BM_PngDecode1024/Libpng")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode1024_Spng)->Name("BM_PngDecode1024/Spng")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEncode1024_Engine)->Name("BM_PngEncode1024/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEncode1024_Libpng)->Name("BM_PngEncode1024/Libpng")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEncode1024_Spng)->Name("BM_PngEncode1024/Spng")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode1024_Engine)->Name("BM_JpegDecode1024/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode1024_TurboJpeg)->Name("BM_JpegDecode1024/TurboJpeg")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
