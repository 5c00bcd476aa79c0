// The word-wrap snapshots: a restore gives back the layout cursor, the styles and the tag stacks of
// the moment of the save; the line record travels with the snapshot only while it exists.

#include <gtest/gtest.h>

#include <cstdint>

#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "Managed/TextMesh/TextComponents/WordWrapState.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace uitests
{
namespace
{
using TextMesh::TMP_UIText;
using TextMesh::WordWrapState;

// Checks that a saved wrap state can rewind a text's layout to an earlier character. The tests set
// fields on a component, save them into a snapshot, overwrite them and restore, then compare with
// the values at the save. The snapshot copies plain fields and the current line's record, but
// shares the item array of the size stack and keeps just its own count. Saving and restoring go
// through the component's current line number, so a test sets that number before each call.
class WordWrapStateTest : public UITest
{
protected:
    // Attaches the text info by hand, because saving and restoring also reach into it for the link
    // count and the line records. The result can be null and is asserted by the callers.
    TMP_UIText* NewText()
    {
        TMP_UIText* t = AddScriptTo<TMP_UIText>(NewObject("Text"));
        if (t != nullptr)
            t->m_TextInfo = TextMesh::TMP_TextInfo::New(t);
        return t;
    }
    // Length of the record array, which is its capacity and not the number of lines laid out. The
    // valid line indices run from 0 to one less than this.
    static std::int32_t LineRecordCount(TMP_UIText* t)
    {
        return static_cast<std::int32_t>(scripting::ArrayLength(t->m_TextInfo->lineInfo));
    }
};

TEST_F(WordWrapStateTest, TheComponentStartsWithZeroedSnapshots)
{
    TMP_UIText* t = NewText();
    ASSERT_NE(t, nullptr);
    // Both snapshots the component carries are checked; the null item array and font show that
    // nothing has been saved into them yet.
    for (const WordWrapState* s : {&t->m_WrapState, &t->m_LineState})
    {
        EXPECT_EQ(s->previousWordBreak, 0);
        EXPECT_EQ(s->totalCharacterCount, 0);
        EXPECT_EQ(s->sizeStack.items, nullptr);
        EXPECT_EQ(s->currentFontAsset, nullptr);
    }
}

// The index comes back as the return value and is unchanged, while the count is stored in the
// component one higher. Saving index 7 with count 3 restores to 7 and leaves m_CharacterCount at
// 4.
TEST_F(WordWrapStateTest, ARestoreGivesBackTheSavedIndexAndCountPlusOne)
{
    TMP_UIText* t = NewText();
    ASSERT_NE(t, nullptr);
    struct Case
    {
        std::int32_t index, count;
    };
    for (const Case& c : {Case{0, 0}, Case{7, 3}, Case{15000, 14999}})
    {
        WordWrapState state{};
        t->SaveWrapState(state, c.index, c.count);
        // A value none of the cases expects, so the check below passes only if the restore really
        // writes the count.
        t->m_CharacterCount = 12345;
        EXPECT_EQ(t->RestoreWrapState(state), c.index);
        EXPECT_EQ(t->m_CharacterCount, c.count + 1) << c.index;
    }
}

TEST_F(WordWrapStateTest, EveryMirroredFieldReturnsToItsSavedValue)
{
    TMP_UIText* t = NewText();
    ASSERT_NE(t, nullptr);
    t->m_LineVisibleCount = 4;
    // The link count lives in the text info rather than in the component, yet it is rewound with
    // the rest.
    t->m_TextInfo->linkCount = 2;
    t->m_FirstCharOfLine = 5;
    t->m_FirstVisibleCharOfLine = 6;
    t->m_LastVisibleCharOfLine = 9;
    t->m_LineNumber = 1;
    t->m_MaxAscender = 30.0f;
    t->m_MaxDescender = -8.0f;
    t->m_PenX = 120.5f;
    t->m_PreferredWidth = 200.0f;
    t->m_ActiveStyle = 3;
    t->m_FontScale = 0.75f;
    t->m_CurrentFontSize = 36.0f;
    t->m_BaselineOffset = 2.0f;
    t->m_LineOffset = -44.0f;
    t->m_VertexColor = RazezAraruz::Color32{10, 20, 30, 40};
    t->m_StyleCounters.bold = 2;
    t->m_SpriteAnimationId = 11;
    t->m_CurrentMaterialIndex = 3;
    t->m_MeshExtents.max.x = 77.0f;
    t->m_NoParse = true;
    t->m_InNoBreak = true;

    WordWrapState state{};
    t->SaveWrapState(state, 10, 9);

    // Every field set above gets a different value here. A field left equal to its saved value
    // would pass even if the restore forgot it, so a field added to this test needs a line in all
    // three places: set, overwrite and table.
    t->m_LineVisibleCount = 0;
    t->m_TextInfo->linkCount = 5;
    t->m_FirstCharOfLine = t->m_FirstVisibleCharOfLine = t->m_LastVisibleCharOfLine = 0;
    t->m_LineNumber = 0;
    t->m_MaxAscender = t->m_MaxDescender = t->m_PenX = t->m_PreferredWidth = 0.0f;
    t->m_ActiveStyle = 0;
    // One rather than zero, which still differs from each of the four saved values: 0.75, 36, 2
    // and -44.
    t->m_FontScale = t->m_CurrentFontSize = t->m_BaselineOffset = t->m_LineOffset = 1.0f;
    t->m_VertexColor = RazezAraruz::Color32{0, 0, 0, 0};
    t->m_StyleCounters.bold = 0;
    t->m_SpriteAnimationId = 0;
    t->m_CurrentMaterialIndex = 0;
    t->m_MeshExtents.max.x = 0.0f;
    t->m_NoParse = t->m_InNoBreak = false;

    EXPECT_EQ(t->RestoreWrapState(state), 10);
    struct Field
    {
        const char* name;
        double actual, expected;
    };
    // The table is built after the restore, since it copies the current values. Integers, flags
    // and floats all become doubles; the numbers used, such as 120.5 and 0.75, are exact in
    // binary, so plain equality is enough.
    const Field fields[] = {
        {"m_LineVisibleCount", double(t->m_LineVisibleCount), 4},
        {"linkCount", double(t->m_TextInfo->linkCount), 2},
        {"m_FirstCharOfLine", double(t->m_FirstCharOfLine), 5},
        {"m_FirstVisibleCharOfLine", double(t->m_FirstVisibleCharOfLine), 6},
        {"m_LastVisibleCharOfLine", double(t->m_LastVisibleCharOfLine), 9},
        {"m_LineNumber", double(t->m_LineNumber), 1},
        {"m_MaxAscender", double(t->m_MaxAscender), 30},
        {"m_MaxDescender", double(t->m_MaxDescender), -8},
        {"m_PenX", double(t->m_PenX), 120.5},
        {"m_PreferredWidth", double(t->m_PreferredWidth), 200},
        {"m_ActiveStyle", double(t->m_ActiveStyle), 3},
        {"m_FontScale", double(t->m_FontScale), 0.75},
        {"m_CurrentFontSize", double(t->m_CurrentFontSize), 36},
        {"m_BaselineOffset", double(t->m_BaselineOffset), 2},
        {"m_LineOffset", double(t->m_LineOffset), -44},
        {"m_VertexColor.b", double(t->m_VertexColor.b), 30},
        {"m_StyleCounters.bold", double(t->m_StyleCounters.bold), 2},
        {"m_SpriteAnimationId", double(t->m_SpriteAnimationId), 11},
        {"m_CurrentMaterialIndex", double(t->m_CurrentMaterialIndex), 3},
        {"m_MeshExtents.max.x", double(t->m_MeshExtents.max.x), 77},
        {"m_NoParse", double(t->m_NoParse), 1},
        {"m_InNoBreak", double(t->m_InNoBreak), 1},
    };
    for (const Field& f : fields)
        EXPECT_EQ(f.actual, f.expected) << f.name;
}

TEST_F(WordWrapStateTest, ALineRecordTravelsOnlyWhileItExists)
{
    TMP_UIText* t = NewText();
    ASSERT_NE(t, nullptr);
    const std::int32_t lines = LineRecordCount(t);
    ASSERT_GT(lines, 1);
    // A marker value that is followed through the snapshot into another line.
    t->m_TextInfo->Lines()[1].characterCount = 99;
    t->m_LineNumber = 1;
    WordWrapState state{};
    // With line number 1 the save copies record 1 into the snapshot.
    t->SaveWrapState(state, 0, 0);
    EXPECT_EQ(state.lineInfo.characterCount, 99) << "copied from line 1";

    // Past the records: the snapshot keeps the record it held.
    t->m_LineNumber = lines;
    t->SaveWrapState(state, 4, 4);
    EXPECT_EQ(state.lineInfo.characterCount, 99);
    // The line number is saved even though no record exists for it; this later decides where the
    // restore writes.
    EXPECT_EQ(state.lineNumber, lines);

    // Restored while there is still no record: nothing is written anywhere.
    t->RestoreWrapState(state);
    EXPECT_EQ(LineRecordCount(t), lines);

    // Once the records have grown, the restore writes the earlier record into that line.
    t->GrowLineRecords(lines + 1);
    ASSERT_GT(LineRecordCount(t), lines);
    // The new record starts at zero, so the 99 found after the restore can only have come from the
    // snapshot.
    EXPECT_EQ(t->m_TextInfo->Lines()[lines].characterCount, 0);
    t->RestoreWrapState(state);
    EXPECT_EQ(t->m_TextInfo->Lines()[lines].characterCount, 99);
    EXPECT_EQ(t->m_TextInfo->Lines()[1].characterCount, 99) << "line 1 untouched";
}

TEST_F(WordWrapStateTest, ASizeTagOpenedAfterTheSnapshotIsUndone)
{
    TMP_UIText* t = NewText();
    ASSERT_NE(t, nullptr);
    // Starts the stack with one entry, 36, which is the state the restore has to bring back.
    t->m_FontSizeStack.ResetTo(36.0f);
    t->m_CurrentFontSize = 36.0f;
    WordWrapState state{};
    t->SaveWrapState(state, 3, 3);
    // Saving does not copy the entries, so the restore rewinds the count and relies on the entries
    // below it being unchanged.
    EXPECT_EQ(state.sizeStack.items, t->m_FontSizeStack.items) << "the item array is shared";

    t->m_FontSizeStack.Add(18.0f); // <size=50%>
    t->m_CurrentFontSize = 18.0f;
    ASSERT_EQ(t->m_FontSizeStack.count, 2);

    t->RestoreWrapState(state);
    EXPECT_EQ(t->m_CurrentFontSize, 36.0f);
    // The count drops from 2 to 1, which makes 36 the top again. The 18 may stay in the array, but
    // it lies beyond the count.
    EXPECT_EQ(t->m_FontSizeStack.count, 1);
    EXPECT_EQ(t->m_FontSizeStack.Top(), 36.0f);
    // The abandoned entry is reused by the next tag.
    t->m_FontSizeStack.Add(72.0f);
    // The new size takes the place of the abandoned one, so after the restore the stack grows from
    // the saved count and not from where it had got to.
    EXPECT_EQ(t->m_FontSizeStack.Top(), 72.0f);
    EXPECT_EQ(state.sizeStack.count, 1) << "the snapshot keeps its own count";
}

TEST_F(WordWrapStateTest, TheMaterialStackStartsOverSixteenEntries)
{
    TMP_UIText* t = NewText();
    ASSERT_NE(t, nullptr);
    // The length is the room in the item array and the count is the number of entries in use, so a
    // fresh component has sixteen places and none filled.
    EXPECT_EQ(t->m_MaterialStack.Length(), 16);
    EXPECT_EQ(t->m_MaterialStack.count, 0);
}
} // namespace
} // namespace uitests
