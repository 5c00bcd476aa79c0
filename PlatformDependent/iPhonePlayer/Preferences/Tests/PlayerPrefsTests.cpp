/*
 * Checks the preference functions against the real user defaults store, kept in a temporary
 * folder. Some tests put values straight into the store, or read them back from it, to see the
 * stored kind that the typed functions do not reveal. The others go through the preference
 * functions alone or imitate a restart by emptying the store and setting its path again.
 */
#include "PlatformDependent/iPhonePlayer/Preferences/PlayerPrefs.h"

#include <gtest/gtest.h>

#include "PlatformDependent/Linux/Foundation/UserDefaults.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
// The standard store is shared by the process, so each test points it at a file in a folder of its
// own.
class PlayerPrefsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Path = m_Folder.Path() + "/preferences.json";
        SetStandardUserDefaultsPath(m_Path);
    }

    TemporaryDirectory m_Folder;
    std::string m_Path;
};

core::string S(const char* text)
{
    return core::string(text);
}
} // namespace

// What each typed read answers for each kind of stored value: only its own kinds, else the default.
TEST_F(PlayerPrefsTest, TypedReadsFindOnlyTheirOwnKinds)
{
    struct Case
    {
        const char* name;
        UserDefaultsValue stored;
        int32_t asInt;      // default -1
        float asFloat;      // default 1.5
        const char* asText; // default "dflt"
    };
    // The 64-bit case keeps only its low half, so 0x100000007 reads as 7. A boolean counts neither
    // as an integer nor as a float, the text "12" is not parsed into a number, and an empty string
    // is a found value that must not turn into the default.
    const Case cases[] = {
        {"int 5", UserDefaultsValue::Integer(5, UserDefaultsType::kLongLong), 5, 1.5f, "dflt"},
        {"char -3", UserDefaultsValue::Integer(-3, UserDefaultsType::kChar), -3, 1.5f, "dflt"},
        {"unsigned short", UserDefaultsValue::Integer(65535, UserDefaultsType::kUnsignedShort), 65535, 1.5f,
         "dflt"},
        {"64-bit cut to 32", UserDefaultsValue::Integer(0x1'0000'0007ll, UserDefaultsType::kLongLong), 7,
         1.5f, "dflt"},
        {"unsigned 64-bit", UserDefaultsValue::Integer(-1, UserDefaultsType::kUnsignedLongLong), -1, 1.5f,
         "dflt"},
        {"float 2.5", UserDefaultsValue::Float(2.5f), -1, 2.5f, "dflt"},
        {"double 0.25", UserDefaultsValue::Double(0.25), -1, 0.25f, "dflt"},
        {"boolean", UserDefaultsValue::Bool(true), -1, 1.5f, "dflt"},
        {"string", UserDefaultsValue::String("12"), -1, 1.5f, "12"},
        {"empty string", UserDefaultsValue::String(""), -1, 1.5f, ""},
    };
    for (const Case& c : cases)
    {
        // The same key is reused, so each case also replaces a value that may be of another kind.
        GetStandardUserDefaults().Set("k", c.stored);
        EXPECT_EQ(PlayerPrefsGetInt(S("k"), -1), c.asInt) << c.name;
        EXPECT_EQ(PlayerPrefsGetFloat(S("k"), 1.5f), c.asFloat) << c.name;
        EXPECT_EQ(PlayerPrefsGetString(S("k"), S("dflt")), S(c.asText)) << c.name;
        EXPECT_TRUE(PlayerPrefsHasKey(S("k"))) << c.name << ": a value of any kind";
    }
}

TEST_F(PlayerPrefsTest, WritesStoreTheirKindAndAnswerTrue)
{
    EXPECT_TRUE(PlayerPrefsSetInt(S("i"), -42));
    EXPECT_TRUE(PlayerPrefsSetFloat(S("f"), 0.5f));
    EXPECT_TRUE(PlayerPrefsSetString(S("s"), S("text")));
    UserDefaultsValue value;
    // Reads the store directly, because the kind that was written is visible only there.
    ASSERT_TRUE(GetStandardUserDefaults().Get("i", value));
    EXPECT_TRUE(IsUserDefaultsIntegerType(value.type));
    EXPECT_EQ(PlayerPrefsGetInt(S("i"), 0), -42);
    ASSERT_TRUE(GetStandardUserDefaults().Get("f", value));
    EXPECT_EQ(value.type, UserDefaultsType::kFloat);
    EXPECT_EQ(PlayerPrefsGetString(S("s"), S("")), S("text"));
    EXPECT_EQ(PlayerPrefsGetInt(S("missing"), 9), 9);
    EXPECT_FALSE(PlayerPrefsHasKey(S("missing")));
}

TEST_F(PlayerPrefsTest, AtAndUnderscoreNameOnePreference)
{
    PlayerPrefsSetString(S("a@b"), S("v"));
    // "a@b" was stored as "a_b", so either spelling finds it, and deleting by one removes it for
    // the other.
    EXPECT_EQ(PlayerPrefsGetString(S("a_b"), S("")), S("v"));
    EXPECT_TRUE(PlayerPrefsHasKey(S("a@b")));
    PlayerPrefsDeleteKey(S("a_b"));
    EXPECT_FALSE(PlayerPrefsHasKey(S("a@b")));
    EXPECT_EQ(PlayerPrefsStoreKey("@@x@", 4), "__x_");
}

TEST_F(PlayerPrefsTest, DeleteAllRemovesOtherCodesKeysToo)
{
    PlayerPrefsSetInt(S("mine"), 1);
    // Stored without going through the preference functions; a count of zero afterwards shows that
    // this key went too.
    GetStandardUserDefaults().Set("theirs", UserDefaultsValue::Bool(true));
    PlayerPrefsDeleteAll();
    EXPECT_EQ(GetStandardUserDefaults().Count(), 0u);
}

TEST_F(PlayerPrefsTest, ValuesAreThereAfterARestart)
{
    PlayerPrefsSetInt(S("level"), 12);
    // The two escaped bytes are one UTF-8 character, so the file must preserve text beyond ASCII.
    PlayerPrefsSetString(S("name"), S("caf\xC3\xA9"));
    ASSERT_TRUE(PlayerPrefsSynchronize());
    // Without emptying the store, the reads below could be answered from memory and would prove
    // nothing about the file.
    GetStandardUserDefaults().Clear();
    SetStandardUserDefaultsPath(m_Path);
    EXPECT_EQ(PlayerPrefsGetInt(S("level"), 0), 12);
    EXPECT_EQ(PlayerPrefsGetString(S("name"), S("")), S("caf\xC3\xA9"));
}
