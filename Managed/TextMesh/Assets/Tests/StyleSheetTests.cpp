// The style sheet: the lookup by name hash (the first style of a hash wins), the codes of the
// markups, re-keying, and the sheet taken from the settings before the resources, with nothing
// done without a sheet.

#include <gtest/gtest.h>

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/Assets/StyleSheet.h"
#include "Managed/TextMesh/Assets/Tests/AssetsTestSupport.h"
#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace uitests
{
namespace
{
using TextMesh::TMP_NamedStyle;
using TextMesh::TMP_StyleSheet;

// Hashes a text with the same function the sheet's keys come from. A new string is made at each
// call, so matches rest on the content.
std::int32_t Hash(const char* text)
{
    return TextMesh::TMP_TextTools::StringHash(scripting::StringNew(text));
}

// Builds style sheets in memory. Adding a style to a sheet does not update its lookup; the tests
// get one by making the sheet current, by RefreshCurrent or by RebuildLookup.
class TextMeshStyleSheetTest : public WithResources<UITest>
{
protected:
    static TMP_NamedStyle* Style(const char* name, const char* opening, const char* closing)
    {
        TMP_NamedStyle* style = TMP_NamedStyle::New();
        style->m_StyleName = scripting::StringNew(name);
        // A null markup stays null instead of turning into an empty string, so both kinds can be
        // tested. The name has no such case and must be given.
        style->m_OpeningMarkup = opening != nullptr ? scripting::StringNew(opening) : nullptr;
        style->m_ClosingMarkup = closing != nullptr ? scripting::StringNew(closing) : nullptr;
        return style;
    }
    TMP_StyleSheet* NewSheet(std::initializer_list<TMP_NamedStyle*> styles)
    {
        auto* sheet = RazezAraruz::ScriptableObject::CreateInstance<TMP_StyleSheet>();
        Track(sheet);
        // The style list is not created here: the new sheet has to come with one.
        for (TMP_NamedStyle* style : styles)
            sheet->m_Styles->Add(style);
        return sheet;
    }
};

TEST_F(TextMeshStyleSheetTest, WithoutASheetFindAnswersNoneAndRefreshDoesNothing)
{
    EXPECT_EQ(TMP_StyleSheet::get_current(), nullptr);
    EXPECT_EQ(TMP_StyleSheet::Find(Hash("Title")), nullptr);
    // There is no result to compare; the call just has to return when no sheet is found.
    TMP_StyleSheet::RefreshCurrent();
    EXPECT_EQ(TMP_StyleSheet::LoadCurrent(), nullptr);
}

TEST_F(TextMeshStyleSheetTest, TheResourcesSheetIsFoundAndItsLookupBuilt)
{
    // "aB" and "ba" share a hash (97 x 33 xor 66 = 98 x 33 xor 97).
    ASSERT_EQ(Hash("aB"), Hash("ba"));
    TMP_NamedStyle* first = Style("aB", "<b>", "</b>");
    TMP_StyleSheet* sheet = NewSheet({first, Style("ba", "", "</i>"), Style("Empty", nullptr, nullptr)});
    AddResource("textmesh/style sheet", sheet);
    EXPECT_EQ(TMP_StyleSheet::get_current(), sheet);
    // The second style was asked for by its own name, but the first one holds the shared key and
    // is answered.
    EXPECT_EQ(TMP_StyleSheet::Find(Hash("ba")), first);
    // "<b>" gives three codes, one for each character, with the letter in the middle at index 1.
    ASSERT_EQ(scripting::ArrayLength(first->m_OpeningCodes), 3u);
    EXPECT_EQ(scripting::ArrayData<std::int32_t>(first->m_OpeningCodes)[1], 'b');
    TMP_NamedStyle* empty = TMP_StyleSheet::Find(Hash("Empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(scripting::ArrayLength(empty->m_OpeningCodes), 0u);
    // A null markup ends up as an array of length 0, so readers of the codes need no null check.
    EXPECT_NE(empty->m_OpeningCodes, nullptr);
    // The helper leaves the name hash unset, so this value was filled in while the lookup was
    // built.
    EXPECT_EQ(empty->m_NameHash, Hash("Empty"));
}

TEST_F(TextMeshStyleSheetTest, TheSettingsSheetComesBeforeTheResources)
{
    TMP_StyleSheet* resources = NewSheet({Style("Note", "<i>", "</i>")});
    AddResource("textmesh/style sheet", resources);
    auto* settings = RazezAraruz::ScriptableObject::CreateInstance<TextMesh::TMP_Settings>();
    Track(settings);
    // Both assets are registered before the first access, so the sheet of the settings wins by
    // precedence and not because the other could not be found.
    AddResource("textmesh/settings", settings);
    TMP_StyleSheet* own = NewSheet({Style("Title", "<size=48>", "</size>")});
    settings->m_DefaultStyles = own;
    EXPECT_EQ(TMP_StyleSheet::get_current(), own);
    // The two sheets are not merged: a style that exists just in the resources sheet is not found
    // while the settings name their own.
    EXPECT_EQ(TMP_StyleSheet::Find(Hash("Note")), nullptr);
    EXPECT_NE(TMP_StyleSheet::Find(Hash("Title")), nullptr);
    // A style added later is found after a refresh.
    own->m_Styles->Add(Style("Late", "", ""));
    // The lookup was built by the earlier access, so the style is in the list but not yet among
    // the keys.
    EXPECT_EQ(TMP_StyleSheet::Find(Hash("Late")), nullptr);
    TMP_StyleSheet::RefreshCurrent();
    EXPECT_NE(TMP_StyleSheet::Find(Hash("Late")), nullptr);
}

TEST_F(TextMeshStyleSheetTest, RekeyMovesAStyleUnlessTheNewKeyIsTaken)
{
    TMP_NamedStyle* title = Style("Title", "<b>", "</b>");
    TMP_NamedStyle* note = Style("Note", "<i>", "</i>");
    TMP_StyleSheet* sheet = NewSheet({title, note});
    // The lookup is built by hand because the sheet is used directly and never becomes the current
    // one.
    sheet->RebuildLookup();
    // The new key is a plain number that matches no name here, which shows that Rekey changes the
    // lookup without asking for the hash of a name.
    sheet->Rekey(Hash("Title"), 12345);
    EXPECT_EQ(sheet->FindInSheet(Hash("Title")), nullptr);
    EXPECT_EQ(sheet->FindInSheet(12345), title);
    sheet->Rekey(12345, Hash("Note")); // taken: nothing changes
    // Both entries are checked, since a refused move must neither drop the old key nor replace the
    // style that holds the new one.
    EXPECT_EQ(sheet->FindInSheet(12345), title);
    EXPECT_EQ(sheet->FindInSheet(Hash("Note")), note);
    sheet->Rekey(999, 1000); // absent: nothing happens
    EXPECT_EQ(sheet->FindInSheet(1000), nullptr);
    // The name setter stores only a different text.
    scripting::String* name = title->m_StyleName;
    title->set_styleName(scripting::StringNew("Title"));
    // The pointers are compared on purpose: the setter was given another string object with equal
    // text, and the old object must still be in place.
    EXPECT_EQ(title->m_StyleName, name);
    title->set_styleName(scripting::StringNew("Heading"));
    EXPECT_TRUE(scripting::StringEqualsUtf8(title->get_styleName(), "Heading"));
}

class StyleSheetWarmUp : public enginetests::WarmUpRun<TextMeshStyleSheetTest>
{
protected:
    void Exercise() override
    {
        TMP_StyleSheet* sheet = NewSheet({Style("W", "<b>", "</b>")});
        sheet->RebuildLookup();
        sheet->Rekey(Hash("W"), 1);
        // No sheet was added to the resources, so this runs the search through the settings and
        // the resources to its empty end.
        TMP_StyleSheet::get_current();
    }
};
void RunStyleSheetWarmUp()
{
    StyleSheetWarmUp warm;
    warm.Run();
}
const bool g_StyleSheetWarmUpAdded = enginetests::AddTestWarmUp(&RunStyleSheetWarmUp);
} // namespace
} // namespace uitests
