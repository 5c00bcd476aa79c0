/*
 * Checks key derivation, AES-128 in CBC mode, the digests and the random source, mostly against
 * fixed answers written as hex. The block functions are compared with known ciphertext, while the
 * padded pair is tested by output size, round trip and refusal of damaged input. The hex helpers
 * turn test data into bytes and results back into text, so that a mismatch prints readably.
 */
#include "ScriptingRuntime/Cryptography.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace scripting::crypto;

namespace
{
Bytes FromHex(const std::string& hex)
{
    Bytes out;
    // Takes two digits per byte and ignores an odd last digit: "abc" would give the single byte
    // 0xab.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const std::uint8_t* bytes, std::size_t count)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
    {
        // The high half comes first, so 0x4f is written as "4" and then "f".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// The pointer borrows the string's storage. A temporary, as in Data("abc"), lives until the end of
// the full expression, which covers the call it is passed to.
const std::uint8_t* Data(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

struct Pbkdf2Case
{
    std::string password;
    std::string salt;
    std::uint32_t iterations;
    std::string derived;
};
} // namespace

// RFC 6070's vectors (the 16 777 216-round one left out for time).
TEST(Cryptography, Pbkdf2HmacSha1MatchesPublishedVectors)
{
    // The last row gives explicit lengths because its strings contain a zero byte; built from the
    // literal alone, the password would end at "pass".
    const Pbkdf2Case cases[] = {
        {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const Pbkdf2Case& c : cases)
    {
        // The expected text sets how much key is requested. 40 digits ask for 20 bytes, exactly
        // one SHA-1 output; 50 ask for 25, which needs a second block; 32 ask for 16, part of one
        // block.
        std::vector<std::uint8_t> key(c.derived.size() / 2);
        ASSERT_TRUE(Pbkdf2HmacSha1(c.password, Data(c.salt), c.salt.size(), c.iterations, key.data(), key.size()));
        EXPECT_EQ(ToHex(key.data(), key.size()), c.derived) << c.password << " " << c.iterations;
    }
    std::uint8_t key[16];
    // Zero iterations are refused.
    EXPECT_FALSE(Pbkdf2HmacSha1("password", Data("salt"), 4, 0, key, sizeof(key)));
}

// SP 800-38A F.2.1 and F.2.2: CBC-AES128 both ways.
TEST(Cryptography, AesCbcMatchesPublishedVectors)
{
    Bytes key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    Bytes iv = FromHex("000102030405060708090a0b0c0d0e0f");
    Bytes plain = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                          "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    std::string cipher = "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7";
    std::uint8_t k[16], v[16];
    std::copy(key.begin(), key.end(), k);
    std::copy(iv.begin(), iv.end(), v);
    Bytes out;
    ASSERT_TRUE(Aes128CbcEncryptBlocks(k, v, plain.data(), plain.size(), out));
    EXPECT_EQ(ToHex(out.data(), out.size()), cipher);
    Bytes back;
    ASSERT_TRUE(Aes128CbcDecryptBlocks(k, v, out.data(), out.size(), back));
    EXPECT_EQ(back, plain);
    // The block functions add no padding, so a length that is not a multiple of 16 is refused.
    EXPECT_FALSE(Aes128CbcEncryptBlocks(k, v, plain.data(), 15, out));
}

TEST(Cryptography, PaddedCipherHasWholeBlocksAndRefusesDamage)
{
    std::uint8_t key[16] = {1, 2, 3};
    std::uint8_t iv[16] = {9, 8, 7};
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 32u, 100u})
    {
        Bytes plain(n);
        for (std::size_t i = 0; i < n; ++i)
            plain[i] = static_cast<std::uint8_t>(i * 7);
        Bytes cipher;
        Aes128CbcPkcs7Encrypt(key, iv, plain.data(), plain.size(), cipher);
        // Padding adds between 1 and 16 bytes, so whole-block input grows by a full block: 0 and
        // 15 bytes give 16, 16 and 17 give 32, and 100 gives 112.
        EXPECT_EQ(cipher.size(), 16 * (n / 16 + 1)) << n;
        Bytes back;
        ASSERT_TRUE(Aes128CbcPkcs7Decrypt(key, iv, cipher.data(), cipher.size(), back)) << n;
        EXPECT_EQ(back, plain);
        // Cut ciphertext is refused outright.
        EXPECT_FALSE(Aes128CbcPkcs7Decrypt(key, iv, cipher.data(), cipher.size() - 1, back));
        // The successful call above left the plaintext in back, so for nonzero n this shows that a
        // refusal clears the output.
        EXPECT_TRUE(back.empty());
    }
    // A wrong key fails the padding check for almost every key; this one is checked to.
    Bytes plain(20, 0x41), cipher, back;
    Aes128CbcPkcs7Encrypt(key, iv, plain.data(), plain.size(), cipher);
    std::uint8_t wrong[16] = {1, 2, 4};
    EXPECT_FALSE(Aes128CbcPkcs7Decrypt(wrong, iv, cipher.data(), cipher.size(), back));
    // Even an empty plaintext encrypts to one block, so zero-length ciphertext cannot be valid.
    EXPECT_FALSE(Aes128CbcPkcs7Decrypt(key, iv, cipher.data(), 0, back));
}

TEST(Cryptography, DigestsAndRandomBytes)
{
    std::uint8_t sha[kSha1Size];
    Sha1(Data("abc"), 3, sha);
    EXPECT_EQ(ToHex(sha, sizeof(sha)), "a9993e364706816aba3e25717850c26c9cd0d89d");
    std::uint8_t md5[kMd5Size];
    Md5(Data("abc"), 3, md5);
    EXPECT_EQ(ToHex(md5, sizeof(md5)), "900150983cd24fb0d6963f7d28e17f72");
    std::uint8_t a[16] = {}, b[16] = {};
    ASSERT_TRUE(RandomBytes(a, sizeof(a)));
    ASSERT_TRUE(RandomBytes(b, sizeof(b)));
    // Two independent 16-byte draws match by chance with probability 2^-128, so equality would
    // mean the source repeats itself.
    EXPECT_NE(ToHex(a, 16), ToHex(b, 16));
}
