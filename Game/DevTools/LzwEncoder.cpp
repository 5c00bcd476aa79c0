/*
 * Compresses palette indices into the LZW image data of a GIF. Compress finds the longest string
 * already in the table and passes its code to Output, which packs codes of varying width into
 * bytes; CharOut and FlushChar group those into length-prefixed blocks. The hash table, the code
 * width and the bit accumulator are shared state that Compress sets up anew for each Encode.
 */
#include "Game/DevTools/LzwEncoder.h"

#include <algorithm>

namespace Game
{
namespace
{
// Entry n keeps the low n bits.
constexpr std::uint32_t kMasks[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                                      0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};
constexpr std::int32_t kBlockBytes = 254;
} // namespace

LzwEncoder::LzwEncoder(const std::uint8_t* indices, std::size_t count, std::int32_t colorDepth)
    : pixels(indices), pixelCount(indices != nullptr ? count : 0), initCodeSize(std::max(2, colorDepth)),
      htab(kHashSize), codetab(kHashSize)
{
    // Indices are bytes, so no code size above 8 is meaningful.
    initCodeSize = std::min(initCodeSize, 8);
}

void LzwEncoder::Encode(std::vector<std::uint8_t>& out)
{
    out.push_back(static_cast<std::uint8_t>(initCodeSize));
    curPixel = 0;
    Compress(initCodeSize + 1, out);
    out.push_back(0);
}

std::int32_t LzwEncoder::NextPixel()
{
    if (curPixel >= pixelCount)
        return kEof;
    return pixels[curPixel++];
}

void LzwEncoder::Compress(std::int32_t initBits, std::vector<std::uint8_t>& out)
{
    g_init_bits = initBits;
    clear_flg = false;
    n_bits = g_init_bits;
    maxcode = MaxCode(n_bits);
    // For 8-bit indices initBits is 9, so the clear code is 256, the end code 257, and the first
    // new string gets 258.
    ClearCode = 1 << (initBits - 1);
    EOFCode = ClearCode + 1;
    free_ent = ClearCode + 2;
    a_count = 0;
    cur_accum = 0;
    cur_bits = 0;

    std::int32_t ent = NextPixel();
    std::int32_t hshift = 0;
    for (std::int32_t fcode = hsize; fcode < 65536; fcode *= 2)
        ++hshift;
    hshift = 8 - hshift;
    ClearHash();
    Output(ClearCode, out);

    std::int32_t c;
    while ((c = NextPixel()) != kEof)
    {
        // The key joins the next index with the code of the string so far, so a match means that
        // the longer string is already in the table.
        const std::int32_t fcode = (c << maxbits) + ent;
        std::int32_t i = (c << hshift) ^ ent;
        if (htab[i] == fcode)
        {
            ent = codetab[i];
            continue;
        }
        if (htab[i] >= 0)
        {
            // Stepping back by hsize - i and wrapping equals stepping forward by i: in a large
            // enough table slot 10 is followed by 20, then 30. When the search fails, i rests on
            // an empty slot, which the new entry below takes.
            const std::int32_t disp = i == 0 ? 1 : hsize - i;
            bool found = false;
            do
            {
                i -= disp;
                if (i < 0)
                    i += hsize;
                if (htab[i] == fcode)
                {
                    found = true;
                    break;
                }
            } while (htab[i] >= 0);
            if (found)
            {
                ent = codetab[i];
                continue;
            }
        }
        // The code goes out before the new string is added, because Output compares free_ent with
        // maxcode. Adding first would widen the codes one step too early for a decoder.
        Output(ent, out);
        ent = c;
        if (free_ent < maxmaxcode)
        {
            codetab[i] = free_ent++;
            htab[i] = fcode;
        }
        else
        {
            ClearBlock(out);
        }
    }
    // An empty frame has no first index: only the clear and end codes are written.
    if (ent != kEof)
        Output(ent, out);
    Output(EOFCode, out);
}

void LzwEncoder::ClearBlock(std::vector<std::uint8_t>& out)
{
    ClearHash();
    free_ent = ClearCode + 2;
    // Output still writes the clear code at the current width and only then returns to the initial
    // one.
    clear_flg = true;
    Output(ClearCode, out);
}

void LzwEncoder::ClearHash()
{
    // Keys are never negative, so -1 marks an empty slot. codetab can keep old values, as it is
    // read only where a key matches.
    std::fill(htab.begin(), htab.end(), -1);
}

void LzwEncoder::Output(std::int32_t code, std::vector<std::uint8_t>& out)
{
    // Fewer than 8 bits are left over from the last call. At 9 bits, code 256 sends out 0x00 and
    // leaves a single 1; a following code 5 is shifted above it, giving 11, so the next byte is
    // 0x0B.
    cur_accum &= kMasks[cur_bits];
    if (cur_bits > 0)
        cur_accum |= static_cast<std::uint32_t>(code) << cur_bits;
    else
        cur_accum = static_cast<std::uint32_t>(code);
    cur_bits += n_bits;
    while (cur_bits >= 8)
    {
        CharOut(static_cast<std::uint8_t>(cur_accum & 0xFF), out);
        cur_accum >>= 8;
        cur_bits -= 8;
    }

    // The code width grows once the next code no longer fits, and falls back after a clear.
    if (free_ent > maxcode || clear_flg)
    {
        if (clear_flg)
        {
            n_bits = g_init_bits;
            maxcode = MaxCode(n_bits);
            clear_flg = false;
        }
        else
        {
            ++n_bits;
            maxcode = n_bits == maxbits ? maxmaxcode : MaxCode(n_bits);
        }
    }

    if (code == EOFCode)
    {
        // Sends the last partial byte, its unused high bits zero.
        while (cur_bits > 0)
        {
            CharOut(static_cast<std::uint8_t>(cur_accum & 0xFF), out);
            cur_accum >>= 8;
            cur_bits -= 8;
        }
        FlushChar(out);
    }
}

void LzwEncoder::CharOut(std::uint8_t c, std::vector<std::uint8_t>& out)
{
    accum[a_count++] = c;
    if (a_count >= kBlockBytes)
        FlushChar(out);
}

void LzwEncoder::FlushChar(std::vector<std::uint8_t>& out)
{
    // An empty block must not be written, since a length of 0 ends the image data. 600 bytes leave
    // as blocks of 254, 254 and 92.
    if (a_count > 0)
    {
        out.push_back(static_cast<std::uint8_t>(a_count));
        out.insert(out.end(), accum.begin(), accum.begin() + a_count);
        a_count = 0;
    }
}
} // namespace Game
