#pragma once
// The GIF variant of LZW: palette indices in, variable-width codes (9 to 12 bits, least significant
// bit first) out, packed in data sub-blocks of at most 254 bytes each behind its length byte. The
// string table is an open-addressing hash of 5003 slots probed by a second hash; when it fills (4096
// codes) a clear code starts a new table. One encoder compresses one frame; it allocates its tables
// once and appends to the caller's byte vector.
//
// Threads: one thread at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Game
{
class LzwEncoder
{
public:
    static constexpr std::int32_t kEof = -1;
    static constexpr std::int32_t kBits = 12;
    static constexpr std::int32_t kHashSize = 5003;

    // The indices stay the caller's and must outlive Encode; each is below 2^colorDepth. Colour depths
    // below 2 code as 2, above 8 as 8.
    LzwEncoder(const std::uint8_t* pixels, std::size_t count, std::int32_t colorDepth);

    // Appends the image data: the minimum code size, the sub-blocks, the 0 terminator.
    void Encode(std::vector<std::uint8_t>& out);

private:
    std::int32_t NextPixel();
    void Compress(std::int32_t initBits, std::vector<std::uint8_t>& out);
    void ClearBlock(std::vector<std::uint8_t>& out);
    void ClearHash();
    void Output(std::int32_t code, std::vector<std::uint8_t>& out);
    void CharOut(std::uint8_t c, std::vector<std::uint8_t>& out);
    void FlushChar(std::vector<std::uint8_t>& out);
    static std::int32_t MaxCode(std::int32_t bits) { return (1 << bits) - 1; }

    const std::uint8_t* pixels;
    std::size_t pixelCount;
    std::int32_t initCodeSize;
    std::size_t curPixel = 0;
    std::int32_t n_bits = 0;
    std::int32_t maxbits = kBits;
    std::int32_t maxcode = 0;
    std::int32_t maxmaxcode = 1 << kBits;
    std::vector<std::int32_t> htab;
    std::vector<std::int32_t> codetab;
    std::int32_t hsize = kHashSize;
    std::int32_t free_ent = 0;
    bool clear_flg = false;
    std::int32_t g_init_bits = 0;
    std::int32_t ClearCode = 0;
    std::int32_t EOFCode = 0;
    std::uint32_t cur_accum = 0;
    std::int32_t cur_bits = 0;
    std::int32_t a_count = 0;
    std::array<std::uint8_t, 256> accum{};
};
} // namespace Game
