// Feeds arbitrary bytes to the binary save kit's ciphers: the first byte picks the AES key size (0 to
// 3, 3 being one not in use), the rest is decrypted with a fixed password and XORed with a key. A
// decryption either fails with the cryptographic error or gives bytes that encrypt back to the
// input; none may crash or allocate past the input.
//
// Seeds are made by our own cipher: with AES_SEED_DIR set, the target writes its seed files into
// that folder and exits (the checked-in corpus is Fuzz/corpus/fuzz_aes_decrypt).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Game/Save/Binary/SaveKit2Ciphers.h"
#include "Game/Save/Binary/SaveKit2Errors.h"

namespace
{
using Bytes = std::vector<std::uint8_t>;

void WriteSeeds(const char* folder)
{
    const std::string text = "a value of the tagged binary kit, long enough for three blocks";
    for (std::int32_t keySize : {0, 1, 2})
    {
        std::optional<Bytes> cipher = SaveKit2Aes("fuzz", keySize).Encrypt(Bytes(text.begin(), text.end()));
        FuzzRequire(cipher.has_value());
        Bytes seed{static_cast<std::uint8_t>(keySize)};
        seed.insert(seed.end(), cipher->begin(), cipher->end());
        const std::string path = std::string(folder) + "/aes" + std::to_string(16 + 8 * keySize);
        FILE* file = std::fopen(path.c_str(), "wb");
        FuzzRequire(file != nullptr && std::fwrite(seed.data(), 1, seed.size(), file) == seed.size());
        std::fclose(file);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("AES_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::int32_t keySize = data[0] % 4;
    const Bytes cipher(data + 1, data + size);
    const SaveKit2Aes aes("fuzz", keySize);
    try
    {
        std::optional<Bytes> plain = aes.Decrypt(cipher);
        FuzzRequire(plain.has_value() == (keySize != 3));
        if (plain)
        {
            FuzzRequire(plain->size() < cipher.size());
            FuzzRequire(aes.Encrypt(*plain) == cipher);
        }
    }
    catch (const SaveKit2Exception& error)
    {
        FuzzRequire(error.Kind() == SaveKit2ErrorKind::kCryptographic);
    }
    Bytes scrambled = cipher;
    SaveKit2Xor::Apply(scrambled, "fuzz key");
    SaveKit2Xor::Apply(scrambled, "fuzz key");
    FuzzRequire(scrambled == cipher);
    return 0;
}
