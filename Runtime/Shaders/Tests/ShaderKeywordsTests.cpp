/*
 * Checks the global registry that gives shader keywords their indices, and the bit sets built on
 * those indices. Most of the tests share a fixture that registers the built-in names first and
 * clears the registry afterwards, so new names start at a known index and expected indices can be
 * literals. The set tests go round trip: a string becomes a set, the set becomes names, and the
 * names are joined again in byte order. The remaining tests cover a full registry, threads
 * registering together, and look-ups with no registry.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/LogCapture.h"

namespace
{
// A failed ASSERT in SetUp skips the test body, but TearDown still runs, so registered names do
// not leak into the next test.
class ShaderKeywords : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(RegisterBuiltinShaderKeywords()); }
    void TearDown() override { CleanupShaderKeywords(); }
};

TEST_F(ShaderKeywords, BuiltinsTakeFixedIndicesAndNewNamesFollow)
{
    const struct
    {
        const char* name;
        int32_t index;
    } cases[] = {{"SPOT", 0},           {"DIRECTIONAL", 1},           {"LIGHTPROBE_SH", 16},
                 {"INSTANCING_ON", 25}, {"PROCEDURAL_INSTANCING_ON", 26}, {"EDITOR_VISUALIZATION", 32},
                 {"MY_FIRST", 33},      {"MY_SECOND", 34},            {"MY_FIRST", 33}};
    // The rows run in order on one registry: MY_FIRST takes 33, the first index after the
    // built-ins' 0 to 32, MY_SECOND takes 34, and the repeated MY_FIRST must answer 33 again, not
    // 35.
    for (const auto& c : cases)
        EXPECT_EQ(ShaderKeywordGetOrCreate(c.name), c.index) << c.name;
    EXPECT_STREQ(ShaderKeywordGetName(33).c_str(), "MY_FIRST");
    EXPECT_STREQ(ShaderKeywordGetName(35).c_str(), "");
    EXPECT_STREQ(ShaderKeywordGetName(-1).c_str(), "");
    EXPECT_FALSE(RegisterBuiltinShaderKeywords()); // exists already
}

TEST_F(ShaderKeywords, The257thNameAnswersTheLastIndexAndLogsOnce)
{
    // Fills the registry to exactly 256 names. The built-ins hold 0 to 32, and K33 to K255 get the
    // index in their own name, which is why K100 is expected at 100 below.
    for (int i = kBuiltinShaderKeywordCount; i < kShaderKeywordCount; ++i)
        ASSERT_EQ(ShaderKeywordGetOrCreate(("K" + std::to_string(i)).c_str()), i);
    LogCapture capture;
    EXPECT_EQ(ShaderKeywordGetOrCreate("ONE_TOO_MANY"), 255);
    // K255 already owns 255, so the index alone does not tell an overflowing name from the last
    // registered one.
    EXPECT_EQ(ShaderKeywordGetOrCreate("ONE_TOO_MANY"), 255);
    EXPECT_EQ(ShaderKeywordGetOrCreate("K100"), 100); // known names are still found
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 1u);
    const std::string& message = entries[0].message;
    EXPECT_EQ(message.rfind("Maximum number (256) of shader keywords exceeded, keyword ONE_TOO_MANY will be "
                            "ignored.\nYou will have to delete some shaders or make them use less keywords.\n"
                            "Keywords used in project now: ",
                            0),
              0u);
    // Every registered name, in map (byte) order.
    EXPECT_NE(message.find(" DIRECTIONAL DIRECTIONAL_COOKIE"), std::string::npos);
    EXPECT_NE(message.find(" K255"), std::string::npos);
    EXPECT_NE(message.find(" _EMISSION"), std::string::npos);
    // From "now:" on, one space stands before each name, so counting spaces counts names.
    size_t names = 0;
    for (char c : message.substr(message.find("now:")))
        names += c == ' ';
    EXPECT_EQ(names, 256u);
    EXPECT_EQ(ShaderKeywordRegisteredCount(), 256);
}

TEST_F(ShaderKeywords, StringsBecomeSetsAndSetsSortedNames)
{
    const struct
    {
        const char* text;
        const char* names; // the set's names joined again
    } cases[] = {
        {"", ""},
        {"B  A", "A B"},
        {" LIGHTMAP_ON ", "LIGHTMAP_ON"},
        {"SPOT SPOT", "SPOT"},
        {"_EMISSION FOG_EXP b a", "FOG_EXP _EMISSION a b"},
    };
    // A, B, a and b are not built-ins, so the conversion itself has to register them. Byte order
    // puts 'F' (0x46) before '_' (0x5F) before 'a' (0x61), hence "FOG_EXP _EMISSION a b".
    for (const auto& c : cases)
    {
        const ShaderKeywordSet set = ShaderKeywordStringToSet(c.text);
        std::vector<core::string> names;
        ShaderKeywordSetToNames(set, names);
        EXPECT_STREQ(ShaderKeywordNamesToString(names).c_str(), c.names) << c.text;
    }
    // Two names: exactly their two bits.
    const ShaderKeywordSet set = ShaderKeywordStringToSet("B  A");
    EXPECT_EQ(CountKeywordBits(set), 2);
    EXPECT_TRUE(ShaderKeywordSetIsEnabled(set, ShaderKeywordGetOrCreate("A")));
    EXPECT_TRUE(ShaderKeywordSetIsEmpty(ShaderKeywordStringToSet("   ")));
    EXPECT_STREQ(ShaderKeywordNamesToString({core::string("Z"), core::string("B"), core::string("a")}).c_str(), "B Z a");
}

// The one-pass form writes what the two-step form writes, for sets across every word of the set,
// and replaces what the string held.
TEST_F(ShaderKeywords, SetToStringMatchesTheNamesJoined)
{
    // Registers downwards: KEY_39 gets index 33 and KEY_0 gets 72, so index order and name order
    // differ.
    for (int i = 0; i < 40; ++i)
        ShaderKeywordGetOrCreate(("KEY_" + std::to_string(39 - i)).c_str());
    // 31 and 32 lie on either side of the first 32-bit word boundary, 63 and 64 on either side of
    // the second. Index 255 has no name here, so both forms must treat a nameless bit alike.
    const std::vector<std::vector<int32_t>> cases = {
        {},
        {0},
        {31, 32},
        {0, 11, 25, 32, 33, 40, 63, 64, 70},
        {kShaderKeywordCount - 1},
        {72, 5, 33, 60, 34, 1},
    };
    for (const std::vector<int32_t>& indices : cases)
    {
        ShaderKeywordSet set;
        for (int32_t index : indices)
            ShaderKeywordSetEnable(set, index);
        std::vector<core::string> names;
        ShaderKeywordSetToNames(set, names);
        const core::string expected = ShaderKeywordNamesToString(names);
        core::string written("left over from before");
        ShaderKeywordSetToString(set, written);
        EXPECT_STREQ(written.c_str(), expected.c_str()) << indices.size() << " indices";
    }
    // The names sort by bytes, not by index.
    ShaderKeywordSet set;
    // KEY_2 has index 70, KEY_10 has 62 and SPOT has 0, so index order would give "SPOT KEY_10
    // KEY_2".
    ShaderKeywordSetEnable(set, ShaderKeywordGetOrCreate("KEY_2"));
    ShaderKeywordSetEnable(set, ShaderKeywordGetOrCreate("KEY_10"));
    ShaderKeywordSetEnable(set, ShaderKeywordGetOrCreate("SPOT"));
    core::string written;
    ShaderKeywordSetToString(set, written);
    EXPECT_STREQ(written.c_str(), "KEY_10 KEY_2 SPOT");
}

TEST_F(ShaderKeywords, LongStringsUseAHeapPiece)
{
    std::string text(3000, ' ');
    text += "LONG_KEYWORD";
    text += std::string(10, ' ') + "SPOT";
    const ShaderKeywordSet set = ShaderKeywordStringToSet(text.c_str());
    std::vector<core::string> names;
    ShaderKeywordSetToNames(set, names);
    EXPECT_STREQ(ShaderKeywordNamesToString(names).c_str(), "LONG_KEYWORD SPOT");
}

TEST_F(ShaderKeywords, ThreadsRegisteringTheSameNamesAgree)
{
    // Sized before the threads start, so the outer vector never reallocates under them; a thread
    // appends to its own inner vector and needs no lock.
    std::vector<std::vector<int32_t>> seen(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&seen, t] {
            // 7 and 100 share no factor, so a thread asks for each of the 100 names once, shifted
            // by t: thread 0 starts T0, T7, T14 and thread 1 starts T1, T8, T15.
            for (int i = 0; i < 100; ++i)
                seen[t].push_back(ShaderKeywordGetOrCreate(("T" + std::to_string((i * 7 + int(t)) % 100)).c_str()));
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(ShaderKeywordRegisteredCount(), kBuiltinShaderKeywordCount + 100);
    for (size_t t = 0; t < seen.size(); ++t)
        for (int i = 0; i < 100; ++i)
            EXPECT_STREQ(ShaderKeywordGetName(seen[t][size_t(i)]).c_str(), ("T" + std::to_string((i * 7 + int(t)) % 100)).c_str());
}

TEST(ShaderKeywordsWithoutRegistry, LookUpsFailLogged)
{
    LogCapture capture;
    EXPECT_EQ(ShaderKeywordGetOrCreate("SPOT"), -1);
    EXPECT_EQ(ShaderKeywordGetOrCreate(nullptr), -1);
    EXPECT_STREQ(ShaderKeywordGetName(0).c_str(), "");
    EXPECT_EQ(capture.entries().size(), 2u);
}
} // namespace
