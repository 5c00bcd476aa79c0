// The tagged binary save kit against plain copies and the crypto library itself:
//   ArrayWrite1M    a float[1,000,000] written under one tag into memory (Memcpy: the 4 MB copied)
//   ArrayRead1M     the same array read back from the stored bytes (the reader takes its own copy of
//                   the bytes, as a reader over given bytes does; Memcpy: the 4 MB copied)
//   SaveTagInto1000 one tag saved into a target of 1,000 tags (the merge walks the target and copies
//                   the 999 others; Memcpy: the target copied once)
//   AesEncrypt64K   64 KiB encrypted with a password (key and IV derived each time, as every
//                   encrypted payload does; Library: mbed TLS's PBKDF2 and AES-CBC called directly)
//   Md5Text         the hexadecimal MD5 of a 64-character text (Library: mbed TLS's MD5 and a hex loop)
#include <benchmark/benchmark.h>

#include <mbedtls/aes.h>
#include <mbedtls/md.h>
#include <mbedtls/md5.h>
#include <mbedtls/pkcs5.h>

#include <cstring>
#include <string>
#include <vector>

#include "Game/Save/Binary/SaveKit2Ciphers.h"
#include "Game/Save/Binary/SaveKit2Reader.h"
#include "Game/Save/Binary/SaveKit2Writer.h"

namespace
{
using Bytes = std::vector<std::uint8_t>;
// With 4-byte floats this makes 4,000,000 bytes per pass, the figure the array cases multiply by
// the iteration count for their byte rates.
constexpr std::size_t kFloats = 1000000;
constexpr int kTags = 1000;

SaveKit2Settings Memory()
{
    return SaveKit2Settings(SaveKit2Location::kMemory);
}

// The function-local static is filled on the first call and shared afterwards. The cases fetch it
// before their timed loop, so building it is not measured.
const std::vector<float>& Floats()
{
    static const std::vector<float> floats = []
    {
        std::vector<float> values(kFloats);
        // Indices stay below 2^24, so the conversion to float and the halving are both exact:
        // element 3 is 1.5.
        for (std::size_t i = 0; i < kFloats; ++i)
            values[i] = static_cast<float>(i) * 0.5f;
        return values;
    }();
    return floats;
}

const Bytes& StoredFloats()
{
    // The lambda returns by value, so the static owns its bytes after the local writer is gone.
    // The tag has to stay "floats", since the read case asks for that name.
    static const Bytes bytes = []
    {
        SaveKit2Writer writer(Memory());
        writer.Write(Floats(), "floats");
        return writer.Bytes();
    }();
    return bytes;
}

const Bytes& ThousandTags()
{
    // Holds "tag0" to "tag999", each with its own number as an int32. The merge case relies on
    // "tag500" being among them, so that it replaces a tag rather than adding one.
    static const Bytes bytes = []
    {
        SaveKit2Writer writer(Memory());
        for (int i = 0; i < kTags; ++i)
            writer.Write(std::int32_t{i}, "tag" + std::to_string(i));
        return writer.Bytes();
    }();
    return bytes;
}

void BM_ArrayWrite1M_Engine(benchmark::State& state)
{
    const std::vector<float>& floats = Floats();
    for (auto _ : state)
    {
        // A new writer per iteration keeps earlier output from piling up, and puts its
        // construction and destruction inside the measured time.
        SaveKit2Writer writer(Memory());
        writer.Write(floats, "floats");
        benchmark::DoNotOptimize(writer.Storage().Length());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFloats * sizeof(float)));
}
BENCHMARK(BM_ArrayWrite1M_Engine)->Name("ArrayWrite1M/Engine")->Unit(benchmark::kMicrosecond);

void BM_ArrayCopy_Memcpy(benchmark::State& state)
{
    const std::vector<float>& floats = Floats();
    for (auto _ : state)
    {
        // The vector constructor zero-fills its storage, so this baseline pays for an allocation
        // and a fill as well as the copy.
        Bytes copy(kFloats * sizeof(float));
        std::memcpy(copy.data(), floats.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFloats * sizeof(float)));
}
BENCHMARK(BM_ArrayCopy_Memcpy)->Name("ArrayWrite1M/Memcpy")->Unit(benchmark::kMicrosecond);

void BM_ArrayRead1M_Engine(benchmark::State& state)
{
    const Bytes& stored = StoredFloats();
    for (auto _ : state)
    {
        SaveKit2Reader reader(stored, Memory());
        std::vector<float> floats = reader.Read<std::vector<float>>("floats");
        benchmark::DoNotOptimize(floats.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFloats * sizeof(float)));
}
BENCHMARK(BM_ArrayRead1M_Engine)->Name("ArrayRead1M/Engine")->Unit(benchmark::kMicrosecond);
// The same copy function is registered a second time, so the read case has a baseline under its
// own name prefix.
BENCHMARK(BM_ArrayCopy_Memcpy)->Name("ArrayRead1M/Memcpy")->Unit(benchmark::kMicrosecond);

void BM_SaveTagInto1000_Engine(benchmark::State& state)
{
    const Bytes& target = ThousandTags();
    for (auto _ : state)
    {
        // The pending tag is written anew for each merge. The target is only passed as const, so
        // every iteration merges into the same 1,000 tags.
        SaveKit2Writer writer(Memory());
        writer.Write(std::int32_t{-1}, "tag500");
        writer.SaveMerged(target);
        benchmark::DoNotOptimize(writer.Storage().Length());
    }
}
BENCHMARK(BM_SaveTagInto1000_Engine)->Name("SaveTagInto1000/Engine")->Unit(benchmark::kMicrosecond);

void BM_SaveTagInto1000_Memcpy(benchmark::State& state)
{
    const Bytes& target = ThousandTags();
    for (auto _ : state)
    {
        Bytes copy(target.size());
        std::memcpy(copy.data(), target.data(), target.size());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_SaveTagInto1000_Memcpy)->Name("SaveTagInto1000/Memcpy")->Unit(benchmark::kMicrosecond);

const Bytes& Plain64K()
{
    static const Bytes bytes = []
    {
        Bytes data(64 * 1024);
        // Because 31 is odd, the low byte runs through all 256 values before repeating: 7, 38, 69
        // and so on, with index 8 giving 255 and index 9 wrapping to 30.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i * 31 + 7);
        return data;
    }();
    return bytes;
}

void BM_AesEncrypt64K_Engine(benchmark::State& state)
{
    const Bytes& plain = Plain64K();
    // The cipher object is made once outside the loop, so only the work done by Encrypt is timed.
    SaveKit2Aes aes("benchmark password", 0);
    for (auto _ : state)
    {
        auto cipher = aes.Encrypt(plain);
        benchmark::DoNotOptimize(cipher->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(BM_AesEncrypt64K_Engine)->Name("AesEncrypt64K/Engine")->Unit(benchmark::kMicrosecond);

void BM_AesEncrypt64K_Library(benchmark::State& state)
{
    const Bytes& plain = Plain64K();
    const std::string password = "benchmark password";
    const SaveKit2Salt salt = SaveKit2Defaults::salt;
    for (auto _ : state)
    {
        // One derivation supplies both secrets: bytes 0 to 15 are the AES-128 key and bytes 16 to
        // 31 the IV.
        unsigned char derived[32];
        mbedtls_md_context_t md;
        mbedtls_md_init(&md);
        // The last argument asks for HMAC buffers, which the PBKDF2 call needs.
        mbedtls_md_setup(&md, mbedtls_md_info_from_type(MBEDTLS_MD_SHA1), 1);
        mbedtls_pkcs5_pbkdf2_hmac(&md, reinterpret_cast<const unsigned char*>(password.data()),
                                  password.size(), salt.data(), salt.size(), 50, sizeof derived, derived);
        mbedtls_md_free(&md);
        // PKCS#7 padding adds a whole block when the input is already a multiple of 16. Here
        // 65,536 bytes become 65,552, the last 16 each holding the value 16. The fixed amount is
        // right only for such sizes; CBC rejects a length that is not a multiple of 16.
        Bytes padded(plain.size() + 16);
        std::memcpy(padded.data(), plain.data(), plain.size());
        std::memset(padded.data() + plain.size(), 16, 16);
        Bytes cipher(padded.size());
        mbedtls_aes_context aes;
        mbedtls_aes_init(&aes);
        mbedtls_aes_setkey_enc(&aes, derived, 128);
        // The call overwrites the IV in place, so derived cannot be reused for another message;
        // the next iteration derives it again.
        mbedtls_aes_crypt_cbc(&aes, MBEDTLS_AES_ENCRYPT, padded.size(), derived + 16, padded.data(),
                              cipher.data());
        mbedtls_aes_free(&aes);
        benchmark::DoNotOptimize(cipher.data());
    }
    // Counts the plaintext without its padding, as the engine case does, so the two rates compare
    // directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(BM_AesEncrypt64K_Library)->Name("AesEncrypt64K/Library")->Unit(benchmark::kMicrosecond);

const std::string kText = "The quick brown fox jumps over the lazy dog, then saves its game.";

void BM_Md5Text_Engine(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::string hex = SaveKit2Md5::HashHex(kText);
        benchmark::DoNotOptimize(hex.data());
    }
}
BENCHMARK(BM_Md5Text_Engine)->Name("Md5Text/Engine");

void BM_Md5Text_Library(benchmark::State& state)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (auto _ : state)
    {
        unsigned char digest[16];
        mbedtls_md5_ret(reinterpret_cast<const unsigned char*>(kText.data()), kText.size(), digest);
        // The string is sized up front, so the loop stores digits by index and never grows it.
        std::string hex(32, '0');
        for (std::size_t i = 0; i < 16; ++i)
        {
            // The high four bits go first: a digest byte of 0x9E becomes '9' then 'E'.
            hex[2 * i] = kDigits[digest[i] >> 4];
            hex[2 * i + 1] = kDigits[digest[i] & 0x0F];
        }
        benchmark::DoNotOptimize(hex.data());
    }
}
BENCHMARK(BM_Md5Text_Library)->Name("Md5Text/Library");
} // namespace

// Expands to the program's main function, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
