/*
 * Converts rows of pixels between texture formats by choosing, at run time, a loop compiled for
 * exactly that source and destination format. Format lists index tables of row functions that are
 * filled at compile time, with separate tables for integer pairs, float pairs and the two
 * directions between ARGB32 and float. A pair without its own loop runs in two steps through an
 * intermediate hub row, ARGB32 if an integer format takes part and RGBAFloat between float
 * formats. The Get functions choose the steps, ConvertImageRows walks the rows, and
 * ConvertImageRow runs one or both steps, keeping the hub row in the converter so that later rows
 * reuse it. The luminance table is shared by all callers and built once, on first need.
 */
#include "Runtime/GfxDevice/Formats/ImageRowConversion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include <emmintrin.h>

#include "Runtime/GfxDevice/Formats/PixelCodecs.h"

namespace
{
// ---- integer formats -----------------------------------------------------------------------

constexpr int kARGB32 = kTexFormatARGB32;
constexpr int kABGR32 = kTexFormatConvertABGR32;
constexpr int kLum8 = kTexFormatConvertLuminance8;
constexpr int kA1RGB5 = kTexFormatConvertA1RGB5;

// A format's position in this list is its row and its column in kIntegerMatrix. A new format needs
// the size raised here and a branch in both Decode and Encode, whose static_assert stops the build
// otherwise, and a case in PixelBytes unless its pixels take four bytes.
constexpr int kIntegerListSize = 15;
constexpr int kIntegerList[kIntegerListSize] = {-1,  kARGB32, kLum8, 1, 7,  3,  kA1RGB5, 2,
                                                8,   kABGR32, 13,    14, 4, 63, 62};

// The common pixel between Decode and Encode. Decode fills it by position, so the member order a,
// r, g, b must stay as it is.
struct Argb
{
    uint8_t a, r, g, b;
};

// Indexed by channel value, then by channel: red, green and blue shares in columns 0 to 2. Written
// only under g_LuminanceOnce and read only afterwards.
uint8_t g_LuminanceTable[256][4];
std::once_flag g_LuminanceOnce;

void BuildLuminanceTable()
{
    for (int i = 0; i < 256; ++i)
    {
        const float v = float(i);
        // Each share is truncated before the three are added, so white gives 76 + 149 + 29 = 254.
        // That is the largest possible sum, which is why it always fits a byte.
        g_LuminanceTable[i][0] = uint8_t(v * 0.299f);
        g_LuminanceTable[i][1] = uint8_t(v * 0.587f);
        g_LuminanceTable[i][2] = uint8_t(v * 0.114f);
        g_LuminanceTable[i][3] = 0;
    }
}

// Readers must take the table from here and not from g_LuminanceTable directly: call_once makes
// threads that arrive during the first build wait until it is complete.
const uint8_t (*LuminanceTable())[4]
{
    std::call_once(g_LuminanceOnce, BuildLuminanceTable);
    return g_LuminanceTable;
}

// Repeats the top bits in the freed low bits so that the full range is reached: 31 becomes 248 | 7
// = 255 and 16 becomes 128 | 4 = 132. The input must be at most 31. Encode's shift by 3 gives the
// original value back.
inline uint8_t Widen5(uint32_t c)
{
    return uint8_t((c << 3) | (c >> 2));
}
// The same bit repetition for six bits: 63 becomes 252 | 3 = 255 and 32 becomes 128 | 2 = 130. The
// input must be at most 63.
inline uint8_t Widen6(uint32_t c)
{
    return uint8_t((c << 2) | (c >> 4));
}
// Multiplying by 17 repeats the four bits in both halves of the byte: 8 becomes 136 and 15 becomes
// 255.
inline uint8_t Widen4(uint32_t c)
{
    return uint8_t(c * 17);
}
// Assembled bytewise, low byte first, so p needs no alignment.
inline uint32_t Word16(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}
inline void PutWord16(uint8_t* p, uint32_t w)
{
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
}

// Reads one pixel into ARGB order. Colour and alpha channels that a format lacks become 255,
// except that Alpha8 gives black. The unused table parameter mirrors the one of Encode.
template <int F>
inline Argb Decode(const uint8_t* p, const uint8_t (*)[4])
{
    if constexpr (F == kARGB32)
        return {p[0], p[1], p[2], p[3]};
    else if constexpr (F == kLum8)
        return {255, p[0], p[0], p[0]};
    else if constexpr (F == kTexFormatAlpha8)
        return {p[0], 0, 0, 0};
    else if constexpr (F == kTexFormatRGB565)
    {
        // Red in the top five bits, green in the middle six, blue in the low five: 0xF800 reads as
        // opaque pure red, {255, 255, 0, 0}. Red needs no mask because Word16 leaves nothing above
        // bit 15.
        const uint32_t w = Word16(p);
        return {255, Widen5(w >> 11), Widen6((w >> 5) & 63), Widen5(w & 31)};
    }
    else if constexpr (F == kTexFormatRGB24)
        return {255, p[0], p[1], p[2]};
    else if constexpr (F == kA1RGB5)
    {
        const uint32_t w = Word16(p);
        return {uint8_t(w & 0x8000 ? 255 : 0), Widen5((w >> 10) & 31), Widen5((w >> 5) & 31), Widen5(w & 31)};
    }
    else if constexpr (F == kTexFormatARGB4444)
    {
        const uint32_t w = Word16(p);
        return {Widen4(w >> 12), Widen4((w >> 8) & 15), Widen4((w >> 4) & 15), Widen4(w & 15)};
    }
    else if constexpr (F == kTexFormatBGR24)
        return {255, p[2], p[1], p[0]};
    else if constexpr (F == kABGR32)
        return {p[0], p[3], p[2], p[1]};
    else if constexpr (F == kTexFormatRGBA4444)
    {
        const uint32_t w = Word16(p);
        return {Widen4(w & 15), Widen4(w >> 12), Widen4((w >> 8) & 15), Widen4((w >> 4) & 15)};
    }
    else if constexpr (F == kTexFormatBGRA32)
        return {p[3], p[2], p[1], p[0]};
    else if constexpr (F == kTexFormatRGBA32)
        return {p[3], p[0], p[1], p[2]};
    else if constexpr (F == kTexFormatR8)
        return {255, p[0], 255, 255};
    else
    {
        // Reached by whatever no branch above handled, so a format added to the list without a
        // decoder fails to compile.
        static_assert(F == kTexFormatRG16);
        return {255, p[0], p[1], 255};
    }
}

// Writes one pixel, dropping the channels the format lacks. Narrow channels keep their top bits
// without rounding, so 7 becomes 0 in a five-bit channel, and one-bit alpha is set from 128
// upwards. The table is read only for kLum8 and may be null for the other formats.
template <int F>
inline void Encode(uint8_t* p, Argb c, const uint8_t (*lum)[4])
{
    if constexpr (F == kARGB32)
        p[0] = c.a, p[1] = c.r, p[2] = c.g, p[3] = c.b;
    else if constexpr (F == kLum8)
        p[0] = uint8_t(lum[c.r][0] + lum[c.g][1] + lum[c.b][2]);
    else if constexpr (F == kTexFormatAlpha8)
        p[0] = c.a;
    else if constexpr (F == kTexFormatRGB565)
        PutWord16(p, (uint32_t(c.r >> 3) << 11) | (uint32_t(c.g >> 2) << 5) | uint32_t(c.b >> 3));
    else if constexpr (F == kTexFormatRGB24)
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
    else if constexpr (F == kA1RGB5)
        PutWord16(p, (uint32_t(c.a >> 7) << 15) | (uint32_t(c.r >> 3) << 10) | (uint32_t(c.g >> 3) << 5) |
                         uint32_t(c.b >> 3));
    else if constexpr (F == kTexFormatARGB4444)
        PutWord16(p, (uint32_t(c.a >> 4) << 12) | (uint32_t(c.r >> 4) << 8) | (uint32_t(c.g >> 4) << 4) |
                         uint32_t(c.b >> 4));
    else if constexpr (F == kTexFormatBGR24)
        p[0] = c.b, p[1] = c.g, p[2] = c.r;
    else if constexpr (F == kABGR32)
        p[0] = c.a, p[1] = c.b, p[2] = c.g, p[3] = c.r;
    else if constexpr (F == kTexFormatRGBA4444)
        PutWord16(p, (uint32_t(c.r >> 4) << 12) | (uint32_t(c.g >> 4) << 8) | (uint32_t(c.b >> 4) << 4) |
                         uint32_t(c.a >> 4));
    else if constexpr (F == kTexFormatBGRA32)
        p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a;
    else if constexpr (F == kTexFormatRGBA32)
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    else if constexpr (F == kTexFormatR8)
        p[0] = c.r;
    else
    {
        static_assert(F == kTexFormatRG16);
        p[0] = c.r, p[1] = c.g;
    }
}

// Bytes per pixel of the integer list's formats.
constexpr int PixelBytes(int f)
{
    switch (f)
    {
    case kLum8: case kTexFormatAlpha8: case kTexFormatR8: return 1;
    case kTexFormatRGB565: case kA1RGB5: case kTexFormatARGB4444: case kTexFormatRGBA4444: case kTexFormatRG16:
        return 2;
    case kTexFormatRGB24: case kTexFormatBGR24: return 3;
    // Also the answer for the placeholder -1, which has no row function to use it.
    default: return 4;
    }
}

// Pairs whose conversion is a fixed byte move over whole words, done several pixels at a time;
// the count of pixels converted (a multiple of 4), the rest left to the per-pixel loop.
static_assert(std::endian::native == std::endian::little, "the word moves assume little-endian pixels");

template <int S, int D>
int ConvertWordsAtOnce(const uint8_t* __restrict src, uint8_t* __restrict dst, int count)
{
    // Stays 0 for pairs with neither branch below, and the caller's per-pixel loop then converts
    // the whole row.
    int i = 0;
    if constexpr ((S == kTexFormatRGBA32 && D == kTexFormatBGRA32) || (S == kTexFormatBGRA32 && D == kTexFormatRGBA32))
    {
        // Bytes 0 and 2 of every pixel trade places.
        const __m128i middle = _mm_set1_epi32(int(0xFF00FF00u)), low = _mm_set1_epi32(0xFF);
        for (; i + 4 <= count; i += 4)
        {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
            // Alpha and green stay in place, byte 0 moves up 16 bits and byte 2 moves down:
            // 0x44332211 becomes 0x44112233. The last mask is needed because the right shift also
            // brings byte 3 down into byte 1.
            const __m128i swapped = _mm_or_si128(_mm_and_si128(v, middle),
                                                 _mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, low), 16),
                                                              _mm_and_si128(_mm_srli_epi32(v, 16), low)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), swapped);
        }
    }
    else if constexpr ((S == kTexFormatRGB24 && D == kTexFormatRGBA32) || (S == kTexFormatBGR24 && D == kTexFormatBGRA32))
    {
        // Four 3-byte pixels are three words; each output word takes its three bytes and alpha 255.
        for (; i + 4 <= count; i += 4)
        {
            uint32_t w[3], out[4];
            // Exactly the 12 bytes of four source pixels are read, so the last group does not
            // reach past the row, as a 16-byte load would.
            std::memcpy(w, src + 3 * i, 12);
            // The three words hold R0 G0 B0 R1, G1 B1 R2 G2 and B2 R3 G3 B3 in memory order. The
            // top byte of each output word may hold a byte of the next pixel, here R1, and the OR
            // with 0xFF000000 replaces it by alpha 255.
            out[0] = w[0] | 0xFF000000u;
            out[1] = (w[0] >> 24) | (w[1] << 8) | 0xFF000000u;
            out[2] = (w[1] >> 16) | (w[2] << 16) | 0xFF000000u;
            out[3] = (w[2] >> 8) | 0xFF000000u;
            std::memcpy(dst + 4 * i, out, 16);
        }
    }
    return i;
}

// The row function for one integer pair. The second parameter is the converter's user value, which
// this conversion has no use for but the common function type requires.
template <int S, int D>
void ConvertIntegerRow(const ImageRowJob& job, uintptr_t)
{
    // Fetched once per row and only for a luminance destination, so other pairs never trigger the
    // table build.
    const uint8_t(*lum)[4] = D == kLum8 ? LuminanceTable() : nullptr;
    const auto* src = static_cast<const uint8_t*>(job.src);
    auto* dst = static_cast<uint8_t*>(job.dst);
    // Fixed steps let the compiler turn the byte moves of a pair into shuffles; a job with other
    // steps (pixels inside larger records) takes the general loop.
    constexpr int srcStep = PixelBytes(S), dstStep = PixelBytes(D);
    if (job.srcBytesPerPixel == srcStep && job.dstBytesPerPixel == dstStep)
    {
        // The restrict promise covers the tightly packed path, so source and destination rows must
        // not overlap here.
        const uint8_t* __restrict from = src;
        uint8_t* __restrict to = dst;
        const int count = job.count;
        // Starts where the word moves stopped: with 10 pixels of a pair that has them, 8 are done
        // at once and this loop does the last 2.
        for (int i = ConvertWordsAtOnce<S, D>(from, to, count); i < count; ++i)
            Encode<D>(to + dstStep * i, Decode<S>(from + srcStep * i, lum), lum);
        return;
    }
    for (int i = 0; i < job.count; ++i, src += job.srcBytesPerPixel, dst += job.dstBytesPerPixel)
        Encode<D>(dst, Decode<S>(src, lum), lum);
}

// Formats whose pixels are 8-bit channels in some byte order. Going through the ARGB32 hub into or
// out of one of these loses nothing the direct conversion keeps, so every pair with one of them
// gets its own entry (the results are the same; one pass instead of two).
constexpr bool IsByteOrderFormat(int f)
{
    return f == kARGB32 || f == kABGR32 || f == kTexFormatRGBA32 || f == kTexFormatBGRA32 || f == kTexFormatRGB24 ||
           f == kTexFormatBGR24;
}

// The pairs with an entry of their own besides the hub (ARGB32 converts to and from every format).
constexpr bool HasDirectEntry(int s, int d)
{
    // Equal formats are served by CopyRow, and negative numbers are the list's placeholder.
    if (s == d || s < 0 || d < 0)
        return false;
    // The two-step path relies on this: with ARGB32 linked both ways to each other listed format,
    // both of its steps exist.
    if (s == kARGB32 || d == kARGB32)
        return true;
    if (IsByteOrderFormat(s) || IsByteOrderFormat(d))
        return true;
    // Only pairs without a byte-order format on either side get this far. What is refused here,
    // such as kA1RGB5 to kLum8, goes through the ARGB32 hub.
    switch (s)
    {
    case kLum8: return d == 7 || d == 3 || d == 2;
    case 7: return d == kLum8 || d == 3 || d == 2 || d == 8;
    case 3: return d == kLum8 || d == 7 || d == 2;
    case kA1RGB5: return d == 4;
    case 2: return d == kLum8 || d == 7 || d == 3 || d == kABGR32;
    case 13: case 14: return d == kABGR32;
    case 4: return d == kA1RGB5 || d == kABGR32;
    default: return false;
    }
}

template <int S, int D>
constexpr ImageRowFunction IntegerEntry()
{
    // The untaken branch is discarded, so ConvertIntegerRow is not instantiated for the
    // placeholder, which would hit the static_assert in Decode.
    if constexpr (HasDirectEntry(S, D))
        return &ConvertIntegerRow<S, D>;
    else
        return nullptr;
}

// Flattens the pairs with the source as row and the destination as column. LookupFormatPair
// computes the same index, so the two must change together.
template <size_t... I>
constexpr std::array<ImageRowFunction, sizeof...(I)> MakeIntegerMatrix(std::index_sequence<I...>)
{
    return {IntegerEntry<kIntegerList[I / kIntegerListSize], kIntegerList[I % kIntegerListSize]>()...};
}

// Null marks a pair without its own loop, including each format paired with itself.
constexpr std::array<ImageRowFunction, kIntegerListSize * kIntegerListSize> kIntegerMatrix =
    MakeIntegerMatrix(std::make_index_sequence<kIntegerListSize * kIntegerListSize>());

// Gives the first match, or -1 if the format is not listed.
int IndexIn(const int* list, int size, int format)
{
    for (int i = 0; i < size; ++i)
        if (list[i] == format)
            return i;
    return -1;
}

// The entry of a conversion matrix for the pair (a, b): a's index in listA and b's in listB select
// table[ia × sizeB + ib]; a format missing from its list gives none.
ImageRowFunction LookupFormatPair(int a, const int* listA, int sizeA, int b, const int* listB, int sizeB,
                                  const ImageRowFunction* table)
{
    const int ia = IndexIn(listA, sizeA, a);
    const int ib = IndexIn(listB, sizeB, b);
    // In the integer matrix, kARGB32 (index 1) to kLum8 (index 2) is entry 1 × 15 + 2 = 17. The
    // entry found can itself be null.
    return ia < 0 || ib < 0 ? nullptr : table[size_t(ia * sizeB + ib)];
}

ImageRowFunction IntegerMatrixEntry(int s, int d)
{
    if (s == kIntegerList[0] || d == kIntegerList[0]) // index 0 is the placeholder, never a format
        return nullptr;
    return LookupFormatPair(s, kIntegerList, kIntegerListSize, d, kIntegerList, kIntegerListSize,
                            kIntegerMatrix.data());
}

// ---- float formats -------------------------------------------------------------------------

constexpr int kFloatListSize = 9;
// Positions here index kFloatMatrix as well as kIntegerToFloat and kFloatToInteger. It has no
// placeholder, so index 0 is a real format, unlike in kIntegerList.
constexpr int kFloatList[kFloatListSize] = {18, 19, 23, 20, 6, 15, 16, 17, 22};
constexpr int kRGBAFloat = kTexFormatRGBAFloat;
constexpr int kRGB9E5 = kTexFormatRGB9E5Float;

// The index counts floats, not bytes. Copying through memcpy allows pixels that are not aligned to
// four bytes.
inline float LoadFloat(const uint8_t* p, int i)
{
    float v;
    std::memcpy(&v, p + 4 * i, 4);
    return v;
}
inline void StoreFloat(uint8_t* p, int i, float v)
{
    std::memcpy(p + 4 * i, &v, 4);
}
// Like LoadFloat, but the index counts 16-bit halves, which are widened on reading.
inline float LoadHalf(const uint8_t* p, int i)
{
    uint16_t h;
    std::memcpy(&h, p + 2 * i, 2);
    return HalfToFloat(h);
}
inline void StoreHalf(uint8_t* p, int i, float v)
{
    const uint16_t h = FloatToHalf(v);
    std::memcpy(p + 2 * i, &h, 2);
}

// RGBA floats; channels the format lacks read 1.
template <int F>
inline void DecodeFloat(const uint8_t* p, float c[4])
{
    // Set before the format's own channels are read, so an RFloat pixel of 0.25 becomes (0.25, 1,
    // 1, 1).
    c[0] = c[1] = c[2] = c[3] = 1.0f;
    if constexpr (F == kTexFormatRFloat)
        c[0] = LoadFloat(p, 0);
    else if constexpr (F == kTexFormatRGFloat)
        c[0] = LoadFloat(p, 0), c[1] = LoadFloat(p, 1);
    else if constexpr (F == kTexFormatRGBFloat)
        c[0] = LoadFloat(p, 0), c[1] = LoadFloat(p, 1), c[2] = LoadFloat(p, 2);
    else if constexpr (F == kRGBAFloat)
        c[0] = LoadFloat(p, 0), c[1] = LoadFloat(p, 1), c[2] = LoadFloat(p, 2), c[3] = LoadFloat(p, 3);
    else if constexpr (F == kTexFormatARGBFloat)
        c[3] = LoadFloat(p, 0), c[0] = LoadFloat(p, 1), c[1] = LoadFloat(p, 2), c[2] = LoadFloat(p, 3);
    else if constexpr (F == kTexFormatRHalf)
        c[0] = LoadHalf(p, 0);
    else if constexpr (F == kTexFormatRGHalf)
        c[0] = LoadHalf(p, 0), c[1] = LoadHalf(p, 1);
    else if constexpr (F == kTexFormatRGBAHalf)
        c[0] = LoadHalf(p, 0), c[1] = LoadHalf(p, 1), c[2] = LoadHalf(p, 2), c[3] = LoadHalf(p, 3);
    else
    {
        static_assert(F == kRGB9E5);
        uint32_t w;
        std::memcpy(&w, p, 4);
        UnpackRGB9E5(w, c);
    }
}

// Takes RGBA order whatever the destination layout; ARGBFloat, for one, stores c[3] first.
// Channels the format lacks are dropped, and values are not clamped here.
template <int F>
inline void EncodeFloat(uint8_t* p, const float c[4])
{
    if constexpr (F == kTexFormatRFloat)
        StoreFloat(p, 0, c[0]);
    else if constexpr (F == kTexFormatRGFloat)
        StoreFloat(p, 0, c[0]), StoreFloat(p, 1, c[1]);
    else if constexpr (F == kTexFormatRGBFloat)
        StoreFloat(p, 0, c[0]), StoreFloat(p, 1, c[1]), StoreFloat(p, 2, c[2]);
    else if constexpr (F == kRGBAFloat)
        StoreFloat(p, 0, c[0]), StoreFloat(p, 1, c[1]), StoreFloat(p, 2, c[2]), StoreFloat(p, 3, c[3]);
    else if constexpr (F == kTexFormatARGBFloat)
        StoreFloat(p, 0, c[3]), StoreFloat(p, 1, c[0]), StoreFloat(p, 2, c[1]), StoreFloat(p, 3, c[2]);
    else if constexpr (F == kTexFormatRHalf)
        StoreHalf(p, 0, c[0]);
    else if constexpr (F == kTexFormatRGHalf)
        StoreHalf(p, 0, c[0]), StoreHalf(p, 1, c[1]);
    else if constexpr (F == kTexFormatRGBAHalf)
        StoreHalf(p, 0, c[0]), StoreHalf(p, 1, c[1]), StoreHalf(p, 2, c[2]), StoreHalf(p, 3, c[3]);
    else
    {
        static_assert(F == kRGB9E5);
        // The packed word has no place for alpha, so c[3] is lost.
        const uint32_t w = PackRGB9E5(c[0], c[1], c[2]);
        std::memcpy(p, &w, 4);
    }
}

// Goes through four floats per pixel and steps by the job's pixel sizes, so pixels inside larger
// records work too.
template <int S, int D>
void ConvertFloatRow(const ImageRowJob& job, uintptr_t)
{
    const auto* src = static_cast<const uint8_t*>(job.src);
    auto* dst = static_cast<uint8_t*>(job.dst);
    float c[4];
    for (int i = 0; i < job.count; ++i, src += job.srcBytesPerPixel, dst += job.dstBytesPerPixel)
    {
        DecodeFloat<S>(src, c);
        EncodeFloat<D>(dst, c);
    }
}

constexpr bool HasFloatEntry(int s, int d)
{
    if (s == d)
        return false;
    // The packed format has loops only to and from RGBAFloat. Its other pairs, such as RHalf to
    // RGB9E5, take two steps through that hub.
    if (s == kRGB9E5 || d == kRGB9E5)
        return s == kRGBAFloat || d == kRGBAFloat;
    return true;
}

template <int S, int D>
constexpr ImageRowFunction FloatEntry()
{
    if constexpr (HasFloatEntry(S, D))
        return &ConvertFloatRow<S, D>;
    else
        return nullptr;
}

// Source as row and destination as column, as in the integer matrix.
template <size_t... I>
constexpr std::array<ImageRowFunction, sizeof...(I)> MakeFloatMatrix(std::index_sequence<I...>)
{
    return {FloatEntry<kFloatList[I / kFloatListSize], kFloatList[I % kFloatListSize]>()...};
}

constexpr std::array<ImageRowFunction, kFloatListSize * kFloatListSize> kFloatMatrix =
    MakeFloatMatrix(std::make_index_sequence<kFloatListSize * kFloatListSize>());

// ARGB32 into a float format: channel × (1/255); RGB9E5 divides by 255 and packs.
template <int D>
void ConvertIntegerToFloatRow(const ImageRowJob& job, uintptr_t)
{
    // The source must be ARGB32, with alpha in byte 0. Other integer formats are first brought
    // into that order by the hub step.
    const auto* src = static_cast<const uint8_t*>(job.src);
    auto* dst = static_cast<uint8_t*>(job.dst);
    // Multiplying by the rounded inverse can differ in the last bit from the division used for
    // RGB9E5, so the two forms are not interchangeable if results must stay identical.
    constexpr float kInverse255 = 1.0f / 255.0f;
    for (int i = 0; i < job.count; ++i, src += job.srcBytesPerPixel, dst += job.dstBytesPerPixel)
    {
        if constexpr (D == kRGB9E5)
        {
            const uint32_t w = PackRGB9E5(src[1] / 255.0f, src[2] / 255.0f, src[3] / 255.0f);
            std::memcpy(dst, &w, 4);
        }
        else
        {
            const float c[4] = {src[1] * kInverse255, src[2] * kInverse255, src[3] * kInverse255,
                                src[0] * kInverse255};
            EncodeFloat<D>(dst, c);
        }
    }
}

inline uint8_t FloatToByte(float c)
{
    // The negated comparison also catches NaN, for which every comparison is false. It has to come
    // before the cast, since converting NaN to an integer is undefined.
    if (!(c > 0.0f))  // negative, zero, NaN
        return 0;
    // Adding a half rounds to nearest: 0.5 gives 128. The clamp comes first, so 1.0 and everything
    // above it, infinity included, ends at 255.
    return uint8_t(std::min(c, 1.0f) * 255.0f + 0.5f);
}

// A float format into ARGB32: channels clamped to 1 and rounded; missing channels 255.
template <int S>
void ConvertFloatToIntegerRow(const ImageRowJob& job, uintptr_t)
{
    const auto* src = static_cast<const uint8_t*>(job.src);
    auto* dst = static_cast<uint8_t*>(job.dst);
    float c[4];
    for (int i = 0; i < job.count; ++i, src += job.srcBytesPerPixel, dst += job.dstBytesPerPixel)
    {
        DecodeFloat<S>(src, c);
        // The decoded order is RGBA while the destination is ARGB, so c[3] goes first.
        dst[0] = FloatToByte(c[3]);
        dst[1] = FloatToByte(c[0]);
        dst[2] = FloatToByte(c[1]);
        dst[3] = FloatToByte(c[2]);
    }
}

template <size_t... I>
constexpr std::array<ImageRowFunction, kFloatListSize> MakeIntegerToFloat(std::index_sequence<I...>)
{
    return {&ConvertIntegerToFloatRow<kFloatList[I]>...};
}
template <size_t... I>
constexpr std::array<ImageRowFunction, kFloatListSize> MakeFloatToInteger(std::index_sequence<I...>)
{
    return {&ConvertFloatToIntegerRow<kFloatList[I]>...};
}
constexpr auto kIntegerToFloat = MakeIntegerToFloat(std::make_index_sequence<kFloatListSize>());
constexpr auto kFloatToInteger = MakeFloatToInteger(std::make_index_sequence<kFloatListSize>());

// Null for equal formats, for unlisted ones and for the RGB9E5 pairs that need the hub.
ImageRowFunction FloatMatrixEntry(int s, int d)
{
    return LookupFormatPair(s, kFloatList, kFloatListSize, d, kFloatList, kFloatListSize, kFloatMatrix.data());
}

// The source is implicitly ARGB32, so only the destination is looked up.
ImageRowFunction IntegerToFloatEntry(int d)
{
    const int id = IndexIn(kFloatList, kFloatListSize, d);
    return id < 0 ? nullptr : kIntegerToFloat[size_t(id)];
}

ImageRowFunction FloatToIntegerEntry(int s)
{
    const int is = IndexIn(kFloatList, kFloatListSize, s);
    return is < 0 ? nullptr : kFloatToInteger[size_t(is)];
}

// Equal formats: the pixels as they are.
void CopyRow(const ImageRowJob& job, uintptr_t)
{
    const auto* src = static_cast<const uint8_t*>(job.src);
    auto* dst = static_cast<uint8_t*>(job.dst);
    // With equal steps the whole run moves at once, including any bytes that lie between the
    // pixels of larger records.
    if (job.srcBytesPerPixel == job.dstBytesPerPixel)
    {
        std::memmove(dst, src, size_t(job.count) * job.srcBytesPerPixel);
        return;
    }
    // The smaller step limits the copy: with steps of 4 and 8, four bytes are written per pixel
    // and the other four of each destination record stay untouched.
    const size_t bytes = std::min(job.srcBytesPerPixel, job.dstBytesPerPixel);
    for (int i = 0; i < job.count; ++i, src += job.srcBytesPerPixel, dst += job.dstBytesPerPixel)
        std::memmove(dst, src, bytes);
}

ImageRowConverter SingleStep(ImageRowFunction first)
{
    ImageRowConverter converter;
    converter.first = first;
    return converter;
}

// Only records the plan. The hub row itself is allocated by ReserveHubRow when the first row is
// converted.
ImageRowConverter TwoStep(ImageRowFunction first, ImageRowFunction second, int hubBytesPerPixel)
{
    ImageRowConverter converter;
    converter.twoStep = true;
    converter.first = first;
    converter.second = second;
    converter.hubBytesPerPixel = hubBytesPerPixel;
    return converter;
}

// Takes the converter by value, so its hub row is freed on return. True means that the format pair
// has a path; without one the destination is left alone.
bool ConvertWith(const ImageReference& src, const ImageReference& dst, ImageRowConverter converter)
{
    if (!converter.HasPath())
        return false;
    ConvertImageRows(src, dst, converter);
    return true;
}
}  // namespace

// The converter owns its hub row, which must come from the matching global operator new. Deleting
// null is harmless, so a converter that never needed a row costs nothing here.
ImageRowConverter::~ImageRowConverter()
{
    ::operator delete(hubRow);
}

ImageRowConverter::ImageRowConverter(ImageRowConverter&& other) noexcept
    : twoStep(other.twoStep), first(other.first), firstUser(other.firstUser), second(other.second),
      secondUser(other.secondUser), hubRow(other.hubRow), hubCapacity(other.hubCapacity),
      hubBytesPerPixel(other.hubBytesPerPixel)
{
    // Ownership has moved; without this both destructors would free the same row. The source keeps
    // its functions and allocates a new row if it is used again.
    other.hubRow = nullptr;
    other.hubCapacity = 0;
}

ImageRowConverter& ImageRowConverter::operator=(ImageRowConverter&& other) noexcept
{
    // Moving an object onto itself must change nothing, whereas the steps below would free its row
    // and then clear the pointer.
    if (this != &other)
    {
        ::operator delete(hubRow);
        twoStep = other.twoStep;
        first = other.first;
        firstUser = other.firstUser;
        second = other.second;
        secondUser = other.secondUser;
        hubRow = other.hubRow;
        hubCapacity = other.hubCapacity;
        hubBytesPerPixel = other.hubBytesPerPixel;
        other.hubRow = nullptr;
        other.hubCapacity = 0;
    }
    return *this;
}

bool IsIntegerImageFormat(TextureFormat format)
{
    // Index 0 is the placeholder, so the test is greater than 0 and even a format value of -1 is
    // refused.
    return IndexIn(kIntegerList, kIntegerListSize, format) > 0;
}

bool IsFloatImageFormat(TextureFormat format)
{
    return IndexIn(kFloatList, kFloatListSize, format) >= 0;
}

// Prefers a plain copy, then a direct loop, then the hub. An unlisted format gives a default
// converter.
ImageRowConverter GetImageRowConverter(TextureFormat srcFormat, TextureFormat dstFormat)
{
    if (!IsIntegerImageFormat(srcFormat) || !IsIntegerImageFormat(dstFormat))
        return ImageRowConverter();
    if (srcFormat == dstFormat)
        return SingleStep(&CopyRow);
    if (ImageRowFunction direct = IntegerMatrixEntry(srcFormat, dstFormat))
        return SingleStep(direct);
    // Neither side can be ARGB32 here, since that would have had a direct loop, so both lookups
    // succeed. The 4 is the size of an ARGB32 hub pixel.
    return TwoStep(IntegerMatrixEntry(srcFormat, kARGB32), IntegerMatrixEntry(kARGB32, dstFormat), 4);
}

ImageRowConverter GetImageRowConverterFloat(TextureFormat srcFormat, TextureFormat dstFormat)
{
    if (!IsFloatImageFormat(srcFormat) || !IsFloatImageFormat(dstFormat))
        return ImageRowConverter();
    if (srcFormat == dstFormat)
        return SingleStep(&CopyRow);
    if (ImageRowFunction direct = FloatMatrixEntry(srcFormat, dstFormat))
        return SingleStep(direct);
    // Reached only when one side is RGB9E5 and the other is not RGBAFloat. The hub pixel is four
    // floats, hence 16 bytes.
    return TwoStep(FloatMatrixEntry(srcFormat, kRGBAFloat), FloatMatrixEntry(kRGBAFloat, dstFormat), 16);
}

ImageRowConverter GetImageRowConverterIntegerToFloat(TextureFormat srcFormat, TextureFormat dstFormat)
{
    if (!IsIntegerImageFormat(srcFormat) || !IsFloatImageFormat(dstFormat))
        return ImageRowConverter();
    // ARGB32 must skip the first step: the integer matrix has no entry from ARGB32 to itself, so
    // its lookup would give null.
    if (srcFormat == kARGB32)
        return SingleStep(IntegerToFloatEntry(dstFormat));
    return TwoStep(IntegerMatrixEntry(srcFormat, kARGB32), IntegerToFloatEntry(dstFormat), 4);
}

// The reverse route: the float source is clamped and rounded to ARGB32 first, then repacked. The
// rounding happens even if the destination has fewer bits, which are then truncated by Encode.
ImageRowConverter GetImageRowConverterFloatToInteger(TextureFormat srcFormat, TextureFormat dstFormat)
{
    if (!IsFloatImageFormat(srcFormat) || !IsIntegerImageFormat(dstFormat))
        return ImageRowConverter();
    if (dstFormat == kARGB32)
        return SingleStep(FloatToIntegerEntry(srcFormat));
    return TwoStep(FloatToIntegerEntry(srcFormat), IntegerMatrixEntry(kARGB32, dstFormat), 4);
}

// Makes the hub row hold at least the given number of pixels. Growing discards the old contents,
// and the row never shrinks. Capacity counts pixels, so it is only meaningful while
// hubBytesPerPixel stays unchanged.
bool ReserveHubRow(ImageRowConverter& converter, int pixels)
{
    if (pixels < 0 || converter.hubBytesPerPixel <= 0)
        return false;
    // The pointer test matters for zero pixels, where a capacity of 0 would pass although nothing
    // has been allocated.
    if (converter.hubRow != nullptr && converter.hubCapacity >= pixels)
        return true;
    ::operator delete(converter.hubRow);
    // Cleared before allocating, so a failure leaves a null row with capacity 0 and the next call
    // tries again.
    converter.hubCapacity = 0;
    // One spare pixel follows the row and is zeroed below: 100 pixels of 4 bytes take 404 bytes.
    // When a larger row is reused, the spare pixel stays at the old capacity, not right after the
    // pixels in use.
    const size_t bytes = (size_t(pixels) + 1) * size_t(converter.hubBytesPerPixel);
    converter.hubRow = static_cast<uint8_t*>(::operator new(bytes, std::nothrow));
    if (converter.hubRow == nullptr)
        return false;
    std::memset(converter.hubRow + size_t(pixels) * converter.hubBytesPerPixel, 0, converter.hubBytesPerPixel);
    converter.hubCapacity = pixels;
    return true;
}

// A two-step conversion writes into the converter's hub row, so threads working at the same time
// each need their own converter.
void ConvertImageRow(ImageRowConverter& converter, const ImageRowJob& job)
{
    if (!converter.twoStep)
    {
        if (converter.first != nullptr)
            converter.first(job, converter.firstUser);
        return;
    }
    // If no hub row can be had, the destination row is left as it was.
    if (!converter.HasPath() || !ReserveHubRow(converter, job.count))
        return;
    // Both steps start as copies of the job, so the count carries over. Only the end that touches
    // the hub is redirected, and the hub is tightly packed.
    ImageRowJob toHub = job;
    toHub.dst = converter.hubRow;
    toHub.dstBytesPerPixel = uint8_t(converter.hubBytesPerPixel);
    converter.first(toHub, converter.firstUser);
    ImageRowJob fromHub = job;
    fromHub.src = converter.hubRow;
    fromHub.srcBytesPerPixel = uint8_t(converter.hubBytesPerPixel);
    converter.second(fromHub, converter.secondUser);
}

void ConvertImageRows(const ImageReference& src, const ImageReference& dst, ImageRowConverter& converter)
{
    if (src.data == nullptr || dst.data == nullptr || !converter.HasPath())
        return;
    // Only the area common to both images is converted: 8 × 4 into 6 × 10 writes 6 pixels in each
    // of 4 rows and leaves the rest of the destination alone. The constant count also means that
    // the hub row reserved for the first row serves the others.
    const int rows = std::min(src.height, dst.height);
    ImageRowJob job;
    job.count = std::min(src.width, dst.width);
    job.srcBytesPerPixel = uint8_t(ImageBytesPerPixel(src));
    job.dstBytesPerPixel = uint8_t(ImageBytesPerPixel(dst));
    for (int y = 0; y < rows; ++y)
    {
        // Rows are found through rowBytes, not width times pixel size, so padding at row ends is
        // skipped.
        job.src = src.data + size_t(y) * size_t(src.rowBytes);
        job.dst = dst.data + size_t(y) * size_t(dst.rowBytes);
        ConvertImageRow(converter, job);
    }
}

// The formats come from the two references. False means that one of them is not a listed integer
// format.
bool ConvertImageRowsInteger(const ImageReference& src, const ImageReference& dst)
{
    return ConvertWith(src, dst, GetImageRowConverter(src.format, dst.format));
}

bool ConvertImageRowsFloat(const ImageReference& src, const ImageReference& dst)
{
    return ConvertWith(src, dst, GetImageRowConverterFloat(src.format, dst.format));
}

bool ConvertImageRowsIntegerToFloat(const ImageReference& src, const ImageReference& dst)
{
    return ConvertWith(src, dst, GetImageRowConverterIntegerToFloat(src.format, dst.format));
}

bool ConvertImageRowsFloatToInteger(const ImageReference& src, const ImageReference& dst)
{
    return ConvertWith(src, dst, GetImageRowConverterFloatToInteger(src.format, dst.format));
}

// Uses the same table as Encode, so it matches a converted kLum8 pixel exactly: (100, 150, 200)
// gives 29 + 88 + 22 = 139, a little under the exact 140.75 because each share is truncated.
uint8_t LuminanceFromRGB(uint8_t r, uint8_t g, uint8_t b)
{
    const uint8_t(*lum)[4] = LuminanceTable();
    return uint8_t(lum[r][0] + lum[g][1] + lum[b][2]);
}
