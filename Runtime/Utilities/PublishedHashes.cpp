/*
 * Computes two non-cryptographic hashes over raw bytes. CityHash64 picks a routine by length: up
 * to 16, 32 or 64 bytes each have their own, and longer input runs a 64-byte loop.
 * SpookyHashV2Hash128 sends input under 192 bytes through a four-word state and the rest through a
 * twelve-word state in 96-byte blocks. Arithmetic wraps modulo 2^64 by design, and each constant,
 * rotation and step order is part of the result, so changing one changes stored hashes.
 */
#include "Runtime/Utilities/PublishedHashes.h"

#include <cstring>
#include <utility>

namespace
{
// ---- Shared ----

inline uint64_t Fetch64(const uint8_t* p)
{
    // memcpy permits any alignment where a pointer cast would not. The word comes out in the
    // machine's byte order, so matching the published values relies on a little-endian target.
    uint64_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

inline uint32_t Fetch32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

inline uint64_t Rotate(uint64_t value, int shift)
{
    // A shift of 0 is handled apart because shifting a 64-bit value by 64 is undefined.
    return shift == 0 ? value : ((value >> shift) | (value << (64 - shift)));
}

// ---- CityHash64 ----

constexpr uint64_t k0 = 0xc3a5c85c97cb3127ULL;
constexpr uint64_t k1 = 0xb492b66fbe98f273ULL;
// Shared with the header because the empty input returns k2 unchanged; the two must stay one
// value.
constexpr uint64_t k2 = kCityHashEmpty;
constexpr uint64_t kMul = 0x9ddfea08eb382d69ULL;

inline uint64_t ShiftMix(uint64_t value)
{
    return value ^ (value >> 47);
}

// Folds two words into one with two xor-multiply rounds. Multiplication carries changes only
// upwards, so the shifts by 47 bring high bits back down before the next multiply.
inline uint64_t HashLen16(uint64_t u, uint64_t v, uint64_t mul)
{
    uint64_t a = (u ^ v) * mul;
    a ^= (a >> 47);
    uint64_t b = (v ^ a) * mul;
    b ^= (b >> 47);
    return b * mul;
}

inline uint64_t HashLen16(uint64_t u, uint64_t v)
{
    return HashLen16(u, v, kMul);
}

// Covers each length with overlapping reads from both ends instead of a byte loop. Ten bytes are
// read as 0-7 and 2-9, five bytes as 0-3 and 1-4. The length enters each non-empty branch, which
// separates inputs whose overlapping reads agree.
uint64_t HashLen0to16(const uint8_t* s, size_t len)
{
    if (len >= 8)
    {
        const uint64_t mul = k2 + len * 2;
        const uint64_t a = Fetch64(s) + k2;
        const uint64_t b = Fetch64(s + len - 8);
        const uint64_t c = Rotate(b, 37) * mul + a;
        const uint64_t d = (Rotate(a, 25) + b) * mul;
        return HashLen16(c, d, mul);
    }
    if (len >= 4)
    {
        const uint64_t mul = k2 + len * 2;
        const uint64_t a = Fetch32(s);
        return HashLen16(len + (a << 3), Fetch32(s + len - 4), mul);
    }
    if (len > 0)
    {
        // First, middle and last byte cover lengths 1 to 3: with length 1 they are all s[0], with
        // 2 they are s[0], s[1], s[1], and with 3 each byte is taken once.
        const uint32_t y = static_cast<uint32_t>(s[0]) + (static_cast<uint32_t>(s[len >> 1]) << 8);
        const uint32_t z = static_cast<uint32_t>(len) + (static_cast<uint32_t>(s[len - 1]) << 2);
        return ShiftMix(y * k2 ^ z * k0) * k2;
    }
    return k2;
}

// Two words from the front and two from the back cover the input, overlapping below 32 bytes: for
// length 20 they start at 0, 8, 12 and 4.
uint64_t HashLen17to32(const uint8_t* s, size_t len)
{
    const uint64_t mul = k2 + len * 2;
    const uint64_t a = Fetch64(s) * k1;
    const uint64_t b = Fetch64(s + 8);
    const uint64_t c = Fetch64(s + len - 8) * mul;
    const uint64_t d = Fetch64(s + len - 16) * k2;
    return HashLen16(Rotate(a + b, 43) + Rotate(c, 30) + d, a + Rotate(b + k2, 18) + c, mul);
}

// Reads 32 bytes from each end, so length 40 uses bytes 0-31 and 8-39. The byte swaps move the
// well-mixed high bits of a product to the low end, where the next multiply can spread them.
uint64_t HashLen33to64(const uint8_t* s, size_t len)
{
    const uint64_t mul = k2 + len * 2;
    uint64_t a = Fetch64(s) * k2;
    uint64_t b = Fetch64(s + 8);
    const uint64_t c = Fetch64(s + len - 24);
    const uint64_t d = Fetch64(s + len - 32);
    const uint64_t e = Fetch64(s + 16) * k2;
    const uint64_t f = Fetch64(s + 24) * 9;
    const uint64_t g = Fetch64(s + len - 8);
    const uint64_t h = Fetch64(s + len - 16) * mul;
    const uint64_t u = Rotate(a + g, 43) + (Rotate(b, 30) + c) * 9;
    const uint64_t v = ((a + g) ^ d) + f + 1;
    const uint64_t w = __builtin_bswap64((u + v) * mul) + h;
    const uint64_t x = Rotate(e + f, 42) + c;
    const uint64_t y = (__builtin_bswap64((v + w) * mul) + g) * mul;
    const uint64_t z = e + f + c;
    a = __builtin_bswap64((x + z) * mul + y) + b;
    b = ShiftMix((z + a) * mul + d + h) * mul;
    return b + x;
}

// Mixes 32 bytes into two running seeds with additions and rotations only. It is weak alone; the
// main loop supplies the multiplications around it.
std::pair<uint64_t, uint64_t> WeakHashLen32WithSeeds(const uint8_t* s, uint64_t a, uint64_t b)
{
    const uint64_t w = Fetch64(s);
    const uint64_t x = Fetch64(s + 8);
    const uint64_t y = Fetch64(s + 16);
    const uint64_t z = Fetch64(s + 24);
    a += w;
    b = Rotate(b + a + z, 21);
    // Keeps a as it is after the first word only, because the second result needs this value and
    // not the later sum.
    const uint64_t c = a;
    a += x;
    a += y;
    b += Rotate(a, 44);
    return {a + z, b + c};
}

// ---- SpookyHash V2 ----
// The mixing rounds keep the published one-step-a-line layout.
// clang-format off

// SpookyHash rotates left, CityHash right.
inline uint64_t RotateLeft(uint64_t value, int shift)
{
    // The shift must lie between 1 and 63; the constants used below run from 5 to 63.
    return (value << shift) | (value >> (64 - shift));
}

constexpr size_t kSpookyVars = 12;
// 12 words of 8 bytes make 96, half of kSpookyHashBufferSize, so the long path sees at least two
// whole blocks.
constexpr size_t kSpookyBlockSize = kSpookyVars * 8;
constexpr uint64_t kSpookyConst = 0xdeadbeefdeadbeefULL;

// Twelve dependent steps update each of the four words three times. Each step reads what the one
// before wrote, so the lines cannot be reordered.
inline void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h2 = RotateLeft(h2, 50); h2 += h3; h0 ^= h2;
    h3 = RotateLeft(h3, 52); h3 += h0; h1 ^= h3;
    h0 = RotateLeft(h0, 30); h0 += h1; h2 ^= h0;
    h1 = RotateLeft(h1, 41); h1 += h2; h3 ^= h1;
    h2 = RotateLeft(h2, 54); h2 += h3; h0 ^= h2;
    h3 = RotateLeft(h3, 48); h3 += h0; h1 ^= h3;
    h0 = RotateLeft(h0, 38); h0 += h1; h2 ^= h0;
    h1 = RotateLeft(h1, 37); h1 += h2; h3 ^= h1;
    h2 = RotateLeft(h2, 62); h2 += h3; h0 ^= h2;
    h3 = RotateLeft(h3, 34); h3 += h0; h1 ^= h3;
    h0 = RotateLeft(h0, 5);  h0 += h1; h2 ^= h0;
    h1 = RotateLeft(h1, 36); h1 += h2; h3 ^= h1;
}

// Takes no input; it spreads the last words added, tail and length included, over h0 and h1, which
// become the hash.
inline void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2; h2 = RotateLeft(h2, 15); h3 += h2;
    h0 ^= h3; h3 = RotateLeft(h3, 52); h0 += h3;
    h1 ^= h0; h0 = RotateLeft(h0, 26); h1 += h0;
    h2 ^= h1; h1 = RotateLeft(h1, 51); h2 += h1;
    h3 ^= h2; h2 = RotateLeft(h2, 28); h3 += h2;
    h0 ^= h3; h3 = RotateLeft(h3, 9);  h0 += h3;
    h1 ^= h0; h0 = RotateLeft(h0, 47); h1 += h0;
    h2 ^= h1; h1 = RotateLeft(h1, 54); h2 += h1;
    h3 ^= h2; h2 = RotateLeft(h2, 32); h3 += h2;
    h0 ^= h3; h3 = RotateLeft(h3, 25); h0 += h3;
    h1 ^= h0; h0 = RotateLeft(h0, 63); h1 += h0;
}

// The tail of up to 15 bytes, as the published switch adds it (bytes little-endian into c, then d).
void SpookyAddTail(const uint8_t* p, size_t remainder, uint64_t& c, uint64_t& d)
{
    // The constants stand in for an empty tail, and p is not read, so a null pointer with length 0
    // works.
    if (remainder == 0)
    {
        c += kSpookyConst;
        d += kSpookyConst;
        return;
    }
    // The zero fill makes the absent bytes add nothing. With 10 bytes left, c takes bytes 0-7 and
    // d takes bytes 8 and 9 in its low end.
    uint8_t tail[16] = {};
    std::memcpy(tail, p, remainder);
    if (remainder >= 8)
    {
        c += Fetch64(tail);
        d += Fetch64(tail + 8);
    }
    else
    {
        c += Fetch64(tail);
    }
}

// The incoming seeds start a and b; input reaches them directly only through the second half of
// each 32-byte round. Length 50 makes one such round, then a 16-byte step, and leaves 2 bytes for
// the tail. Lengths up to 15 go straight to the tail.
void SpookyShort(const uint8_t* p, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    size_t remainder = length % 32;
    uint64_t a = *hash1;
    uint64_t b = *hash2;
    uint64_t c = kSpookyConst;
    uint64_t d = kSpookyConst;
    if (length > 15)
    {
        const uint8_t* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += Fetch64(p);
            d += Fetch64(p + 8);
            ShortMix(a, b, c, d);
            a += Fetch64(p + 16);
            b += Fetch64(p + 24);
        }
        if (remainder >= 16)
        {
            c += Fetch64(p);
            d += Fetch64(p + 8);
            ShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }
    // This path takes lengths below 192, so the length fits the top byte of the word. A tail fills
    // at most the low seven bytes of d, so the added length and tail bytes do not share bits. It
    // also tells apart inputs that differ only in trailing zeros.
    d += static_cast<uint64_t>(length) << 56;
    SpookyAddTail(p, remainder, c, d);
    ShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}

struct SpookyState
{
    uint64_t h[kSpookyVars];
};

inline void SpookyMix(const uint64_t* data, SpookyState& st)
{
    uint64_t* s = st.h;
    s[0] += data[0];   s[2] ^= s[10];  s[11] ^= s[0];  s[0] = RotateLeft(s[0], 11);   s[11] += s[1];
    s[1] += data[1];   s[3] ^= s[11];  s[0] ^= s[1];   s[1] = RotateLeft(s[1], 32);   s[0] += s[2];
    s[2] += data[2];   s[4] ^= s[0];   s[1] ^= s[2];   s[2] = RotateLeft(s[2], 43);   s[1] += s[3];
    s[3] += data[3];   s[5] ^= s[1];   s[2] ^= s[3];   s[3] = RotateLeft(s[3], 31);   s[2] += s[4];
    s[4] += data[4];   s[6] ^= s[2];   s[3] ^= s[4];   s[4] = RotateLeft(s[4], 17);   s[3] += s[5];
    s[5] += data[5];   s[7] ^= s[3];   s[4] ^= s[5];   s[5] = RotateLeft(s[5], 28);   s[4] += s[6];
    s[6] += data[6];   s[8] ^= s[4];   s[5] ^= s[6];   s[6] = RotateLeft(s[6], 39);   s[5] += s[7];
    s[7] += data[7];   s[9] ^= s[5];   s[6] ^= s[7];   s[7] = RotateLeft(s[7], 57);   s[6] += s[8];
    s[8] += data[8];   s[10] ^= s[6];  s[7] ^= s[8];   s[8] = RotateLeft(s[8], 55);   s[7] += s[9];
    s[9] += data[9];   s[11] ^= s[7];  s[8] ^= s[9];   s[9] = RotateLeft(s[9], 54);   s[8] += s[10];
    s[10] += data[10]; s[0] ^= s[8];   s[9] ^= s[10];  s[10] = RotateLeft(s[10], 22); s[9] += s[11];
    s[11] += data[11]; s[1] ^= s[9];   s[10] ^= s[11]; s[11] = RotateLeft(s[11], 46); s[10] += s[0];
}

// One round of the closing mix without input. It follows the same wrapping pattern, and a single
// round does not spread every word far enough, hence the three calls in SpookyEnd.
inline void SpookyEndPartial(SpookyState& st)
{
    uint64_t* h = st.h;
    h[11] += h[1];  h[2] ^= h[11];  h[1] = RotateLeft(h[1], 44);
    h[0] += h[2];   h[3] ^= h[0];   h[2] = RotateLeft(h[2], 15);
    h[1] += h[3];   h[4] ^= h[1];   h[3] = RotateLeft(h[3], 34);
    h[2] += h[4];   h[5] ^= h[2];   h[4] = RotateLeft(h[4], 21);
    h[3] += h[5];   h[6] ^= h[3];   h[5] = RotateLeft(h[5], 38);
    h[4] += h[6];   h[7] ^= h[4];   h[6] = RotateLeft(h[6], 33);
    h[5] += h[7];   h[8] ^= h[5];   h[7] = RotateLeft(h[7], 10);
    h[6] += h[8];   h[9] ^= h[6];   h[8] = RotateLeft(h[8], 13);
    h[7] += h[9];   h[10] ^= h[7];  h[9] = RotateLeft(h[9], 38);
    h[8] += h[10];  h[11] ^= h[8];  h[10] = RotateLeft(h[10], 53);
    h[9] += h[11];  h[0] ^= h[9];   h[11] = RotateLeft(h[11], 42);
    h[10] += h[0];  h[1] ^= h[10];  h[0] = RotateLeft(h[0], 54);
}

// Adds the padded last block directly, without a SpookyMix round, then mixes three times before
// h[0] and h[1] are taken as the result.
inline void SpookyEnd(const uint64_t* data, SpookyState& st)
{
    for (size_t i = 0; i < kSpookyVars; ++i)
        st.h[i] += data[i];
    SpookyEndPartial(st);
    SpookyEndPartial(st);
    SpookyEndPartial(st);
}
// clang-format on
} // namespace

uint64_t CityHash64(const void* data, size_t length)
{
    const uint8_t* s = static_cast<const uint8_t*>(data);
    size_t len = length;
    if (len <= 16)
        return HashLen0to16(s, len);
    if (len <= 32)
        return HashLen17to32(s, len);
    if (len <= 64)
        return HashLen33to64(s, len);

    // The last 64 bytes seed the state before the loop, so no tail handling is needed afterwards.
    // They may overlap the final block of the loop. The old x must go into w before x is
    // recomputed.
    uint64_t x = Fetch64(s + len - 40);
    uint64_t y = Fetch64(s + len - 16) + Fetch64(s + len - 56);
    uint64_t z = HashLen16(Fetch64(s + len - 48) + len, Fetch64(s + len - 24));
    std::pair<uint64_t, uint64_t> v = WeakHashLen32WithSeeds(s + len - 64, len, z);
    std::pair<uint64_t, uint64_t> w = WeakHashLen32WithSeeds(s + len - 32, y + k1, x);
    x = x * k1 + Fetch64(s);
    // Rounds down to whole blocks, leaving out a final full one the seeding already covered: 65
    // and 128 both give 64, and 129 gives 128. Length is above 64 here, so the do-while starts
    // non-zero and reaches exactly 0.
    len = (len - 1) & ~static_cast<size_t>(63);
    do
    {
        x = Rotate(x + y + v.first + Fetch64(s + 8), 37) * k1;
        y = Rotate(y + v.second + Fetch64(s + 48), 42) * k1;
        x ^= w.second;
        y += v.first + Fetch64(s + 40);
        z = Rotate(z + w.first, 33) * k1;
        v = WeakHashLen32WithSeeds(s, v.second * k1, x + w.first);
        w = WeakHashLen32WithSeeds(s + 32, z + w.second, y + Fetch64(s + 16));
        // The swap gives x and z each other's role in the next round and in the final mix.
        std::swap(z, x);
        s += 64;
        len -= 64;
    } while (len != 0);
    return HashLen16(HashLen16(v.first, w.first) + ShiftMix(y) * k1 + z, HashLen16(v.second, w.second) + x);
}

void SpookyHashV2Hash128(const void* data, size_t length, uint64_t* seed1, uint64_t* seed2)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (length < kSpookyHashBufferSize)
    {
        SpookyShort(p, length, seed1, seed2);
        return;
    }
    SpookyState st;
    // The two seeds and the constant repeat four times to fill the twelve words.
    for (size_t i = 0; i < kSpookyVars; i += 3)
    {
        st.h[i] = *seed1;
        st.h[i + 1] = *seed2;
        st.h[i + 2] = kSpookyConst;
    }
    // Blocks are copied to aligned storage first (one memcpy of 96 bytes), so unaligned input reads
    // the same words as aligned input.
    uint64_t block[kSpookyVars];
    const size_t blocks = length / kSpookyBlockSize;
    for (size_t i = 0; i < blocks; ++i, p += kSpookyBlockSize)
    {
        std::memcpy(block, p, kSpookyBlockSize);
        SpookyMix(block, st);
    }
    // For length 300, three blocks take 288 bytes and 12 remain. The rest is at most 95, so the
    // last byte of the block is free to hold it, and that count separates real trailing zeros from
    // padding. A rest of 0 still mixes in a zero block.
    const size_t remainder = length - blocks * kSpookyBlockSize;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(block);
    std::memcpy(bytes, p, remainder);
    std::memset(bytes + remainder, 0, kSpookyBlockSize - remainder);
    bytes[kSpookyBlockSize - 1] = static_cast<uint8_t>(remainder);
    SpookyEnd(block, st);
    *seed1 = st.h[0];
    *seed2 = st.h[1];
}
