/*
 * Checks the AES, XOR and MD5 helpers against known bytes as well as against themselves. The AES
 * tests go from a password, key size and salt through one derived stream to key, IV and cipher
 * text, and back again with Decrypt. An unsupported key size shows as an empty optional, while
 * cipher text that does not decrypt raises an error, which RaisedKind turns into a kind to
 * compare. The XOR test works in place on its buffer, and the MD5 tests compare digests both as
 * hex text and, through FromHex, as bytes.
 */
#include "Game/Save/Binary/SaveKit2Ciphers.h"
#include "Game/Save/Binary/Tests/SaveKit2TestSupport.h"
#include "ScriptingRuntime/Cryptography.h"

namespace
{
TEST_F(SaveKit2Test, AesRoundTripsAndPadsToWholeBlocks)
{
    SaveKit2Aes aes("password", 0);
    // The sizes sit on both sides of the 16-byte block: 15 bytes pad to 16, but 16 bytes pad to
    // 32, because padding is added even when the text already fills its blocks. Empty text still
    // gives one block.
    for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 100u})
    {
        Bytes data(size);
        for (std::size_t i = 0; i < size; ++i)
            data[i] = static_cast<std::uint8_t>(i * 7);
        auto cipher = aes.Encrypt(data);
        ASSERT_TRUE(cipher.has_value());
        EXPECT_EQ(cipher->size(), (size / 16 + 1) * 16);
        EXPECT_EQ(aes.Encrypt(data), cipher); // same password and salt, same bytes
        EXPECT_EQ(aes.Decrypt(*cipher), data);
    }
    // The two refusals differ: a key size outside 0 to 2 returns no value, while 15 bytes, which
    // are not a whole number of blocks, raise the cryptographic error.
    EXPECT_FALSE(SaveKit2Aes("password", 3).Encrypt(Bytes{1}).has_value());
    EXPECT_EQ(RaisedKind([&] { aes.Decrypt(Bytes(15)); }), SaveKit2ErrorKind::kCryptographic);
}

TEST_F(SaveKit2Test, AesKeyAndIvComeFromOneDerivedStream)
{
    SaveKit2Salt salt{};
    for (std::size_t i = 0; i < salt.size(); ++i)
        salt[i] = static_cast<std::uint8_t>(i + 1);
    SaveKit2Aes aes("pw", 0, salt);
    Bytes key, iv;
    ASSERT_TRUE(aes.DeriveKeyAndIv(key, iv));
    // 32 bytes are enough for key size 0: the first 16 are the key and the next 16 the IV.
    // Deriving the stream here with the same 50 rounds pins the round count, since any other count
    // would change both halves and make existing encrypted data unreadable.
    std::uint8_t stream[32];
    ASSERT_TRUE(scripting::crypto::Pbkdf2HmacSha1("pw", salt.data(), salt.size(), 50, stream, sizeof stream));
    EXPECT_EQ(key, Bytes(stream, stream + 16));
    EXPECT_EQ(iv, Bytes(stream + 16, stream + 32));
    // The default salt is the settings' one.
    EXPECT_EQ(SaveKit2Aes("pw", 0).Salt(), SaveKit2Defaults::salt);
}

// Reads two digits per byte, so "5b0f" gives 0x5B and 0x0F, in either letter case. The loop looks
// at both characters of a pair before using them, so it stops at the terminator and drops an odd
// last digit.
Bytes FromHex(const char* hex)
{
    Bytes bytes;
    for (std::size_t i = 0; hex[i] != '\0' && hex[i + 1] != '\0'; i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return bytes;
}

// Key sizes 1 and 2 take 24 and 32 key bytes from the derived stream and the IV from the 16 after
// them; the cipher texts are an independent AES implementation's for the same key, IV and text.
TEST_F(SaveKit2Test, AesKeySizesTakeTheirKeyAndIvFromOneStream)
{
    SaveKit2Salt salt{};
    for (std::size_t i = 0; i < salt.size(); ++i)
        salt[i] = static_cast<std::uint8_t>(i + 1);
    // PBKDF2-HMAC-SHA1("pw", salt 01..0F, 50 rounds), the first 48 bytes.
    const Bytes stream = FromHex("5b0f9098ba230aa2dc9c41e7076f9f07370d540c01e6bee55c8c511a98ec1fd1"
                                 "1e7b29abff8571cd07db9e0897af9d8f");
    const std::string text = "sixteen byte msg";
    struct Case
    {
        std::int32_t keySize;
        std::size_t keyLength;
        // Null means there is no reference text for that key size; the case then checks only the
        // derivation, the padded size and the round trip.
        const char* cipherHex;
    } cases[] = {
        {0, 16, nullptr},
        {1, 24, "b87f1f33e25eb3681044e64e8963cc0a8c36722336805c2cf0d5748e7aa2cf18"},
        {2, 32, "a0273f08f8ffe7bed65e9d0f26546a61e72d4569d30dbb772c1ac6c06df9ea8a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keySize);
        SaveKit2Aes aes("pw", c.keySize, salt);
        Bytes key, iv;
        ASSERT_TRUE(aes.DeriveKeyAndIv(key, iv));
        EXPECT_EQ(key, Bytes(stream.begin(), stream.begin() + c.keyLength));
        // The IV moves with the key length: it starts at byte 16, 24 or 32 of the stream. For key
        // size 2 that uses bytes 32 to 47, the end of the 48 bytes listed above.
        EXPECT_EQ(iv, Bytes(stream.begin() + c.keyLength, stream.begin() + c.keyLength + 16));
        const Bytes plain(text.begin(), text.end());
        auto cipher = aes.Encrypt(plain);
        ASSERT_TRUE(cipher.has_value());
        EXPECT_EQ(cipher->size(), 32u); // 16 bytes gain a whole block of padding
        if (c.cipherHex != nullptr)
        {
            EXPECT_EQ(*cipher, FromHex(c.cipherHex));
        }
        EXPECT_EQ(aes.Decrypt(*cipher), plain);
        // Another salt, another key: the same text encrypts differently.
        EXPECT_NE(SaveKit2Aes("pw", c.keySize).Encrypt(plain), cipher);
    }
    // Sizes just below and just above the accepted range, and one far outside it. Decrypt gets
    // exactly one whole block, so the empty result comes from the key size and not from the length
    // check.
    for (std::int32_t keySize : {-1, 3, 100})
    {
        SaveKit2Aes aes("pw", keySize, salt);
        Bytes key, iv;
        EXPECT_FALSE(aes.DeriveKeyAndIv(key, iv));
        EXPECT_FALSE(aes.Encrypt(Bytes{1}).has_value());
        EXPECT_FALSE(aes.Decrypt(Bytes(16)).has_value());
    }
}

// A wrong password, a damaged block, a cut or empty cipher text: the cryptographic error, and
// nothing half-decrypted comes back.
TEST_F(SaveKit2Test, AesRefusesCipherTextsOfAnotherKeyOrDamaged)
{
    for (std::int32_t keySize : {0, 1, 2})
    {
        SCOPED_TRACE(keySize);
        SaveKit2Aes aes("right", keySize);
        // 40 bytes encrypt to 48, so the last block holds 8 text bytes and 8 bytes of padding.
        // Changing one bit of that block spoils the padding, and dropping one byte leaves 47,
        // which is not a whole number of blocks.
        Bytes plain(40, 0x5A);
        Bytes cipher = *aes.Encrypt(plain);
        Bytes damaged = cipher;
        damaged.back() ^= 0x01;
        Bytes cut(cipher.begin(), cipher.end() - 1);
        const Bytes* inputs[] = {&damaged, &cut};
        for (const Bytes* input : inputs)
        {
            // Declared inside the loop so that each input starts with no value; a value left from
            // an earlier input could not be told from one returned by this Decrypt.
            std::optional<Bytes> result;
            EXPECT_EQ(RaisedKind([&] { result = aes.Decrypt(*input); }), SaveKit2ErrorKind::kCryptographic);
            EXPECT_FALSE(result.has_value());
        }
        // Even an empty text encrypts to 16 bytes, so an empty cipher text cannot be a real result
        // and is refused.
        EXPECT_EQ(RaisedKind([&] { aes.Decrypt(Bytes()); }), SaveKit2ErrorKind::kCryptographic);
        // A wrong key almost always breaks the padding; when it does not, the text is not the input.
        std::optional<Bytes> wrong;
        const SaveKit2ErrorKind kind = RaisedKind([&] { wrong = SaveKit2Aes("wrong", keySize).Decrypt(cipher); });
        if (kind == SaveKit2ErrorKind::kNone)
            EXPECT_NE(wrong, plain);
        else
            EXPECT_EQ(kind, SaveKit2ErrorKind::kCryptographic);
    }
}

TEST_F(SaveKit2Test, XorUsesTheKeysUtf16BytesInTurn)
{
    // With zeros as data the output is the key stream itself. The two characters give four bytes,
    // low byte first: 41 00 E9 00. Bytes 4 and 5 of the data start the key again with 41 00.
    Bytes data{0, 0, 0, 0, 0, 0};
    SaveKit2Xor::Apply(data, "A\xC3\xA9"); // 'A' U+0041, 'é' U+00E9
    EXPECT_EQ(data, (Bytes{0x41, 0x00, 0xE9, 0x00, 0x41, 0x00}));
    // XOR is its own inverse, so applying the same key a second time brings the zeros back.
    SaveKit2Xor::Apply(data, "A\xC3\xA9");
    EXPECT_EQ(data, Bytes(6, 0));
    // An empty key matters only once there is a byte to combine it with: empty data passes
    // through, while one byte raises the index error and is left unchanged.
    Bytes empty;
    EXPECT_TRUE(SaveKit2Xor::Apply(empty, "").empty());
    Bytes one{1};
    EXPECT_EQ(RaisedKind([&] { SaveKit2Xor::Apply(one, ""); }), SaveKit2ErrorKind::kIndexOutOfRange);
    EXPECT_EQ(one, Bytes{1});
}

TEST(SaveKit2Md5Test, DigestsAreRfc1321s)
{
    // The digests are in upper case and compared as text, so HashHex has to keep that case. The
    // 80-digit text is longer than one 64-byte block.
    struct Case
    {
        std::string text;
        const char* hex;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveKit2Md5::HashHex(c.text), c.hex) << c.text;
    EXPECT_EQ(SaveKit2Md5::Hash(std::string("abc")).size(), 16u);
}

// One or two final blocks (55, 56, 63, 64 bytes), text beyond ASCII, and every form agreeing.
TEST(SaveKit2Md5Test, EveryFormGivesTheStandardDigest)
{
    // MD5 adds one marker byte and an 8-byte length. 55 bytes and those 9 fill one 64-byte block
    // exactly; 56 bytes no longer fit and need a second. The last two rows hold the same text,
    // hashed as five UTF-8 bytes and as four UTF-16 bytes, so their digests differ.
    struct Case
    {
        std::string text;
        SaveKit2TextEncoding encoding;
        const char* hex;
    } cases[] = {
        {std::string(55, 'a'), SaveKit2TextEncoding::kUtf8, "EF1772B6DFF9A122358552954AD0DF65"},
        {std::string(56, 'a'), SaveKit2TextEncoding::kUtf8, "3B0C8AC703F828B04C6C197006D17218"},
        {std::string(63, 'a'), SaveKit2TextEncoding::kUtf8, "B06521F39153D618550606BE297466D5"},
        {std::string(64, 'a'), SaveKit2TextEncoding::kUtf8, "014842D480B571495A4A0363793F7367"},
        {"\xC3\xA9\xE2\x82\xAC", SaveKit2TextEncoding::kUtf8, "D75285EDBED0B771F00BBAEFC623C709"},
        {"\xC3\xA9\xE2\x82\xAC", SaveKit2TextEncoding::kUtf16LittleEndian, "F5F1EC1F282573BF79778B3F0ECA7402"},
    };
    const SaveKit2Md5 instance;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hex);
        const std::vector<std::uint8_t> digest = SaveKit2Md5::Hash(c.text, c.encoding);
        EXPECT_EQ(SaveKit2Md5::HashHex(c.text, c.encoding), c.hex);
        EXPECT_EQ(instance.HashHexOf(c.text, c.encoding), c.hex);
        // Given a byte vector, HashHex hashes it and does not just print it, so this is the digest
        // of a digest; only its length is checked.
        EXPECT_EQ(SaveKit2Md5::HashHex(digest).size(), 32u);
        EXPECT_EQ(digest, FromHex(c.hex));
        // The forms without an encoding hash the text's UTF-8 bytes, so they agree with the digest
        // just for the UTF-8 rows.
        if (c.encoding == SaveKit2TextEncoding::kUtf8)
        {
            const std::vector<std::uint8_t> bytes(c.text.begin(), c.text.end());
            EXPECT_EQ(SaveKit2Md5::Hash(c.text), digest);
            EXPECT_EQ(SaveKit2Md5::Hash(bytes), digest);
            EXPECT_EQ(SaveKit2Md5::HashHex(bytes), c.hex);
            EXPECT_EQ(SaveKit2Md5::HashHex(c.text), c.hex);
            EXPECT_EQ(instance.HashHexOf(bytes), c.hex);
            EXPECT_EQ(instance.HashHexOf(c.text), c.hex);
        }
    }
}
} // namespace
