#include "Game/Save/Binary/SaveKit2Ciphers.h"
#include "Game/Save/Binary/Tests/SaveKit2TestSupport.h"
#include "ScriptingRuntime/Cryptography.h"

namespace
{
TEST_F(SaveKit2Test, AesRoundTripsAndPadsToWholeBlocks)
{
    SaveKit2Aes aes("password", 0);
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
    std::uint8_t stream[32];
    ASSERT_TRUE(scripting::crypto::Pbkdf2HmacSha1("pw", salt.data(), salt.size(), 50, stream, sizeof stream));
    EXPECT_EQ(key, Bytes(stream, stream + 16));
    EXPECT_EQ(iv, Bytes(stream + 16, stream + 32));
    // The default salt is the settings' one.
    EXPECT_EQ(SaveKit2Aes("pw", 0).Salt(), SaveKit2Defaults::salt);
}

TEST_F(SaveKit2Test, XorUsesTheKeysUtf16BytesInTurn)
{
    Bytes data{0, 0, 0, 0, 0, 0};
    SaveKit2Xor::Apply(data, "A\xC3\xA9"); // 'A' U+0041, 'é' U+00E9
    EXPECT_EQ(data, (Bytes{0x41, 0x00, 0xE9, 0x00, 0x41, 0x00}));
    SaveKit2Xor::Apply(data, "A\xC3\xA9");
    EXPECT_EQ(data, Bytes(6, 0));
    Bytes empty;
    EXPECT_TRUE(SaveKit2Xor::Apply(empty, "").empty());
    Bytes one{1};
    EXPECT_EQ(RaisedKind([&] { SaveKit2Xor::Apply(one, ""); }), SaveKit2ErrorKind::kIndexOutOfRange);
    EXPECT_EQ(one, Bytes{1});
}

TEST(SaveKit2Md5Test, DigestsAreRfc1321s)
{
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
} // namespace
