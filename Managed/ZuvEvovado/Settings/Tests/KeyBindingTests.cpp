// Keyboard binding records: the built-in list and its searches, the stored text written and read
// back (names with the separators in them), short texts standing for the built-ins, malformed
// records kept with a warning each, and the display text.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Settings/KeyBinding.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace zuvevovadotests
{
namespace
{
using ZuvEvovado::KeyBinding;

// Checks the text form of keyboard bindings against literal strings, and reads the log beside the
// results because bad input shows up as a warning, not as a failure. A list splits at '*' into
// records, and a record splits at '-' into action, description, key and modifiers. The writer
// cleans the records it is given, so later comparisons run against the cleaned names. An empty
// text means different things to the two readers: the list parser returns the built-ins, while the
// single-record constructor gives an empty record and a warning.
[[maybe_unused]] const bool g_WarmedUp = enginetests::AddMetadataWarmUp(ZuvEvovado::kZuvEvovadoFileName);

class KeyBindingTest : public enginetests::EngineTest
{
};

TEST_F(KeyBindingTest, TheBuiltInListHoldsTheFourteenBindingsInOrder)
{
    const std::vector<KeyBinding> builtIn = KeyBinding::BuiltInKeyBindings();
    // Each pair is a key code and a modifier mask. Order matters because the searches below return
    // an index: 104 stands at 2 and 11, and 106 at 9 with mask 8 and at 12 with mask 0.
    const std::vector<std::pair<int, int>> expected = {{27, 0}, {103, 0}, {104, 0}, {116, 0}, {111, 0},
                                                       {99, 0}, {109, 0}, {98, 0},  {112, 0}, {106, 8},
                                                       {8, 64}, {104, 0}, {106, 0}, {107, 0}};
    // The loop indexes both lists by the same position, so a size mismatch has to end the test
    // here.
    ASSERT_EQ(builtIn.size(), expected.size());
    for (std::size_t i = 0; i < builtIn.size(); ++i)
    {
        EXPECT_EQ(builtIn[i].key, expected[i].first) << i;
        EXPECT_EQ(builtIn[i].modifiers, expected[i].second) << i;
        EXPECT_FALSE(builtIn[i].action.empty());
        // The writer replaces '-' and drops '*' in names, so a built-in name holding either would
        // not read back unchanged.
        EXPECT_EQ(builtIn[i].action.find_first_of("-*"), std::string::npos)
            << "built-in names store as they are";
    }
    EXPECT_EQ(KeyBinding::FindKeyBinding(builtIn, 104, 0), 2) << "the first of the two bindings of h";
    EXPECT_EQ(KeyBinding::FindKeyBinding(builtIn, 106, 8), 9);
    EXPECT_EQ(KeyBinding::FindKeyBinding(builtIn, 106, 0), 12);
    // The mask has to match exactly: 104 is bound with mask 0, so mask 1 finds nothing and gives
    // -1, as an empty list does.
    EXPECT_EQ(KeyBinding::FindKeyBinding(builtIn, 104, 1), -1);
    EXPECT_EQ(KeyBinding::FindKeyBinding({}, 27, 0), -1);
    EXPECT_TRUE(builtIn[0].Matches(27, 0));
    EXPECT_FALSE(builtIn[0].Matches(27, 1));
}

TEST_F(KeyBindingTest, ShortTextsStandForTheBuiltIns)
{
    const std::vector<KeyBinding> builtIn = KeyBinding::BuiltInKeyBindings();
    // Texts of zero, one and two characters. The last holds both separators and still is not split
    // into records.
    for (const char* text : {"", "a", "*-"})
    {
        LogCapture capture;
        const std::vector<KeyBinding> read = KeyBinding::ParseKeyBindings(text);
        ASSERT_EQ(read.size(), builtIn.size()) << '"' << text << '"';
        for (std::size_t i = 0; i < read.size(); ++i)
        {
            EXPECT_EQ(read[i].action, builtIn[i].action);
            EXPECT_EQ(read[i].key, builtIn[i].key);
        }
        EXPECT_EQ(capture.Count(ZuvEvovado::kKeyBindingParseWarning), 0u);
    }
}

TEST_F(KeyBindingTest, StoredTextReadsBackRecordByRecord)
{
    // Not const, because writing the list cleans the names inside these records.
    std::vector<KeyBinding> records = {
        {"Extrude-Face", "Pulls * out", 101, 1},
        {"A*B", "x-y-z", 8, 64},
        {"plain", "", 0, 2147483647},
    };
    const std::string text = KeyBinding::KeyBindingsToText(records);
    // A '-' in a name becomes '~', and a '*' vanishes, which leaves two spaces in "Pulls  out".
    // The empty description keeps its place between two separators, so the last record still has
    // four parts.
    EXPECT_EQ(text, std::string("Extrude~Face-Pulls  out-101-1*AB-x~y~z-8-64*plain--0-2147483647"));
    EXPECT_EQ(records[0].action, "Extrude~Face") << "the record keeps its cleaned names";
    LogCapture capture;
    const std::vector<KeyBinding> read = KeyBinding::ParseKeyBindings(text);
    ASSERT_EQ(read.size(), records.size());
    for (std::size_t i = 0; i < read.size(); ++i)
    {
        EXPECT_EQ(read[i].action, records[i].action);
        EXPECT_EQ(read[i].description, records[i].description);
        EXPECT_EQ(read[i].key, records[i].key);
        EXPECT_EQ(read[i].modifiers, records[i].modifiers);
    }
    EXPECT_EQ(capture.Count(ZuvEvovado::kKeyBindingParseWarning), 0u);
    EXPECT_EQ(KeyBinding::KeyBindingsToText(records), text) << "writing again changes nothing";
    std::vector<KeyBinding> none;
    EXPECT_EQ(KeyBinding::KeyBindingsToText(none), "");
}

struct MalformedCase
{
    const char* text;
    const char* action;
    const char* description;
    std::int32_t key;
    std::int32_t modifiers;
    bool warns;
};

TEST_F(KeyBindingTest, MalformedRecordsKeepWhatTheyHave)
{
    // The warning follows the number of parts, not the quality of the numbers. Fewer than four
    // parts warn; a key or mask that does not parse, or does not fit, becomes 0 silently; a fifth
    // part is ignored. Spaces around a number and a leading '+' are accepted.
    const MalformedCase cases[] = {
        {"Grab-Moves it-g-4", "Grab", "Moves it", 0, 4, false}, // the key is no number; the mask is
        {"Grab-Moves it-103-x", "Grab", "Moves it", 103, 0, false},
        {"Grab-Moves it- 103 -+4", "Grab", "Moves it", 103, 4, false},
        {"Grab-Moves it-99999999999-1", "Grab", "Moves it", 0, 1, false}, // past 32 bits
        {"Grab-Moves it-103", "Grab", "Moves it", 103, 0, true},
        {"Grab-Moves it", "Grab", "Moves it", 0, 0, true},
        {"Grab", "Grab", "", 0, 0, true},
        {"", "", "", 0, 0, true},
        {"a-b-1-2-extra", "a", "b", 1, 2, false},
    };
    for (const MalformedCase& c : cases)
    {
        LogCapture capture;
        const KeyBinding record(c.text);
        EXPECT_EQ(record.action, c.action) << c.text;
        EXPECT_EQ(record.description, c.description) << c.text;
        EXPECT_EQ(record.key, c.key) << c.text;
        EXPECT_EQ(record.modifiers, c.modifiers) << c.text;
        EXPECT_EQ(capture.Count((std::string(ZuvEvovado::kKeyBindingParseWarning) + c.text).c_str()),
                  c.warns ? 1u : 0u)
            << c.text;
    }
    // In a list, an empty part is a record with an empty action and a warning of its own.
    LogCapture capture;
    // Splits into "a-b-1-2", "" and "c-d-3-4", so the record after the empty one keeps its own
    // fields.
    const std::vector<KeyBinding> read = KeyBinding::ParseKeyBindings("a-b-1-2**c-d-3-4");
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1].action, "");
    EXPECT_EQ(read[2].key, 3);
    EXPECT_EQ(capture.Count(ZuvEvovado::kKeyBindingParseWarning), 1u);
}

TEST_F(KeyBindingTest, TheDisplayTextNamesTheKeyAndModifiers)
{
    EXPECT_EQ(KeyBinding("Grow Selection", "", 103, 0).ToDisplayText(), "Grow Selection: G (0)");
    EXPECT_EQ(KeyBinding("Delete", "", 8, 64).ToDisplayText(), "Delete: Backspace + Function (64)");
    // The mask 9 is 1 + 8, shown as Shift and Command in that order, with the raw number in
    // brackets. A key without a name, such as 300 below, is shown as its number.
    EXPECT_EQ(KeyBinding("Join", "", 106, 9).ToDisplayText(), "Join: J + Shift + Command (9)");
    EXPECT_EQ(KeyBinding("Odd", "", 300, 0).ToDisplayText(), "Odd: 300 (0)");
}
} // namespace
} // namespace zuvevovadotests
