// The sprite asset: its two lookups (the first record of a key wins, case-sensitive names, records
// outside the sheet or with bad metrics left out), the searches through fallback sets with cycles
// and the settings' default set, and the default set loaded from the resources.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/Assets/SpriteAsset.h"
#include "Managed/TextMesh/Assets/Tests/AssetsTestSupport.h"
#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using TextMesh::TMP_Settings;
using TextMesh::TMP_SpriteAsset;
using TextMesh::TMP_SpriteRecord;

// Builds sprite sets in memory for the lookups and searches. A lookup is made from the records at
// its first use, so a test finishes its records and sheet before asking for an index, or calls
// RebuildIndexes afterwards.
class TextMeshSpriteAssetTest : public WithResources<UITest>
{
protected:
    // The defaults describe a valid sprite of 32 by 32 at x 0, so a test passes just the value it
    // wants to spoil.
    static TMP_SpriteRecord* Record(const char* name, std::int32_t codePoint, float x = 0, float width = 32)
    {
        TMP_SpriteRecord* record = TMP_SpriteRecord::New();
        record->name = scripting::StringNew(name);
        // The hash is stored beside the name and made with the same function as the search keys; a
        // record renamed later would need it set again.
        record->nameHash = TextMesh::TMP_TextTools::StringHash(record->name);
        record->codePoint = codePoint;
        record->x = x;
        record->width = width;
        record->height = 32;
        record->xAdvance = 32;
        record->scale = 1;
        return record;
    }
    TMP_SpriteAsset* NewSet(const char* name, std::initializer_list<TMP_SpriteRecord*> records)
    {
        auto* set = RazezAraruz::ScriptableObject::CreateInstance<TMP_SpriteAsset>();
        Track(set);
        // The name appears in the warning about left-out records, which the tests match.
        set->set_name(scripting::StringNew(name));
        set->records = scripting::List<TMP_SpriteRecord*>::New();
        for (TMP_SpriteRecord* record : records)
            set->records->Add(record);
        return set;
    }
    static void AddFallback(TMP_SpriteAsset* set, TMP_SpriteAsset* fallback)
    {
        // The list is made when the field is null, so further fallbacks are added to the same
        // list.
        if (set->fallbackSets == nullptr)
            set->fallbackSets = scripting::List<TMP_SpriteAsset*>::New();
        set->fallbackSets->Add(fallback);
    }
};

TEST_F(TextMeshSpriteAssetTest, LookupsKeepTheFirstRecordOfAKeyAndNamesAreCaseSensitive)
{
    TMP_SpriteAsset* set =
        NewSet("Icons", {Record("star", 0xE000), Record("heart", 0xE001), Record("star", 0xE000)});
    // The third record repeats both the name and the code point of the first, and the answer stays
    // 0 rather than 2.
    EXPECT_EQ(set->IndexOfCodePoint(0xE000), 0);
    EXPECT_EQ(set->IndexOfCodePoint(0xE001), 1);
    EXPECT_EQ(set->IndexOfCodePoint(0xE002), -1);
    EXPECT_EQ(set->IndexOfName(scripting::StringNew("heart")), 1);
    EXPECT_EQ(set->IndexOfName(scripting::StringNew("Heart")), -1);
    EXPECT_EQ(set->IndexOfNameHash(TextMesh::TMP_TextTools::StringHash(scripting::StringNew("star"))), 0);
    // Edits show after a rebuild only.
    set->records->Insert(0, Record("moon", 0xE001));
    // The insertion moved "heart" from 1 to 2 and put "moon" at 0 with the same code point, yet
    // the old lookup still says 1. After the rebuild "moon" comes first and wins with 0.
    EXPECT_EQ(set->IndexOfCodePoint(0xE001), 1);
    set->RebuildIndexes();
    EXPECT_EQ(set->IndexOfCodePoint(0xE001), 0);
}

TEST_F(TextMeshSpriteAssetTest, RecordsWithBadMetricsStayOutWithAWarning)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    TMP_SpriteRecord* bad[] = {Record("nan", 1, kNaN), Record("negative", 2, 0, -1), Record("ok", 3)};
    bad[0]->x = kNaN;
    TMP_SpriteAsset* set = NewSet("Broken Sprites", {bad[0], bad[1], bad[2]});
    // The first lookup builds the index and gives the warning, so the capture has to be in place
    // before it.
    LogCapture logs;
    EXPECT_EQ(set->IndexOfCodePoint(1), -1);
    EXPECT_EQ(set->IndexOfCodePoint(2), -1);
    // An index is a position in the record list, so the records left out before this one still
    // count and it stays 2.
    EXPECT_EQ(set->IndexOfCodePoint(3), 2);
    // One warning covers both bad records, and the later lookups do not repeat it.
    EXPECT_EQ(logs.Count("TMP_SpriteAsset 'Broken Sprites': 2 sprite record(s)"), 1u);
}

TEST_F(TextMeshSpriteAssetTest, RecordsOutsideTheSheetStayOut)
{
    auto* sheet =
        static_cast<RazezAraruz::Texture2D*>(scripting::ObjectNew(RazezAraruz::Texture2D::ManagedClass()));
    // The sheet is just as high as the records, so the horizontal position decides: 32 + 32 = 64
    // still fits, 33 + 32 = 65 does not, and -1 starts before the edge.
    sheet->Construct(64, 32);
    Track(sheet);
    // 32 wide at x 0 and x 32 fit a 64 x 32 sheet; at x 33 or x -1 they do not.
    TMP_SpriteAsset* set = NewSet("Sheet", {Record("first", 1, 0), Record("second", 2, 32),
                                            Record("past", 3, 33), Record("before", 4, -1)});
    // The sheet must be set before the first lookup, because the records are checked against it
    // while the index is built.
    set->sheet = sheet;
    LogCapture logs;
    EXPECT_EQ(set->IndexOfCodePoint(1), 0);
    EXPECT_EQ(set->IndexOfCodePoint(2), 1);
    EXPECT_EQ(set->IndexOfCodePoint(3), -1);
    EXPECT_EQ(set->IndexOfCodePoint(4), -1);
    EXPECT_EQ(logs.Count("TMP_SpriteAsset 'Sheet': 2 sprite record(s)"), 1u);
}

// A refers to B and to itself, and B refers back to A. A search that did not remember the sets it
// had visited would never end for a code point that is in neither.
TEST_F(TextMeshSpriteAssetTest, SearchesWalkFallbacksOnceAndEndOnCycles)
{
    TMP_SpriteAsset* a = NewSet("A", {Record("a", 'a')});
    TMP_SpriteAsset* b = NewSet("B", {Record("b", 'b')});
    AddFallback(a, b);
    AddFallback(a, a);
    AddFallback(b, a);
    // The start value is neither a valid index here nor -1, so the checks show that the search
    // writes the index on success and on failure.
    std::int32_t index = 7;
    EXPECT_EQ(TMP_SpriteAsset::FindByCodePoint(a, 'b', true, &index), b);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(TMP_SpriteAsset::FindByCodePoint(a, 'z', true, &index), nullptr);
    EXPECT_EQ(index, -1);
    // With fallbacks switched off, the search stays in the given set, although B is known to hold
    // the code point.
    EXPECT_EQ(TMP_SpriteAsset::FindByCodePoint(a, 'b', false, &index), nullptr);
    EXPECT_EQ(TMP_SpriteAsset::FindByNameHash(
                  b, TextMesh::TMP_TextTools::StringHash(scripting::StringNew("a")), true, &index),
              a);
    // A null start set is allowed and gives the same answer as a failed search.
    EXPECT_EQ(TMP_SpriteAsset::FindByCodePoint(nullptr, 'a', true, &index), nullptr);
    EXPECT_EQ(index, -1);
}

TEST_F(TextMeshSpriteAssetTest, TheSettingsDefaultSetIsSearchedOnlyWithoutFallbacks)
{
    auto* settings = RazezAraruz::ScriptableObject::CreateInstance<TMP_Settings>();
    Track(settings);
    // The search reaches the default set through the current settings, so the asset must be in the
    // resources before the first search.
    AddResource("textmesh/settings", settings);
    TMP_SpriteAsset* defaults = NewSet("Default", {Record("d", 'd')});
    settings->m_DefaultSpriteSet = defaults;
    TMP_SpriteAsset* alone = NewSet("Alone", {});
    TMP_SpriteAsset* withFallback = NewSet("With", {});
    // The fallback is empty as well. Having one is enough to keep the default set out of the
    // search, even though 'd' is then found nowhere.
    AddFallback(withFallback, NewSet("Other", {}));
    std::int32_t index = -1;
    EXPECT_EQ(TMP_SpriteAsset::FindByCodePoint(alone, 'd', true, &index), defaults);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(TMP_SpriteAsset::FindByCodePoint(withFallback, 'd', true, &index), nullptr);
    // The index is reset from the 0 of the search before, so a caller cannot mistake the old value
    // for a hit.
    EXPECT_EQ(index, -1);
}

TEST_F(TextMeshSpriteAssetTest, TheDefaultSetIsLoadedFromTheResources)
{
    // The set can stay empty, since the test compares identity and looks nothing up.
    TMP_SpriteAsset* set = NewSet("Default", {});
    AddResource("sprites/default", set);
    EXPECT_EQ(TMP_SpriteAsset::get_defaultSet(), set);
}

class SpriteAssetWarmUp : public enginetests::WarmUpRun<TextMeshSpriteAssetTest>
{
protected:
    void Exercise() override
    {
        // The negative width takes the warm-up through the warning for bad records as well, which
        // the capture below receives.
        TMP_SpriteAsset* set = NewSet("WarmUp", {Record("w", 'w'), Record("bad", 'x', -5)});
        AddFallback(set, NewSet("WarmUp Fallback", {}));
        LogCapture logs;
        std::int32_t index = -1;
        // Neither set holds 'q', so the search runs on into the fallback instead of stopping at
        // the first set.
        TMP_SpriteAsset::FindByCodePoint(set, 'q', true, &index);
    }
};
void RunSpriteAssetWarmUp()
{
    SpriteAssetWarmUp warm;
    warm.Run();
}
const bool g_SpriteAssetWarmUpAdded = enginetests::AddTestWarmUp(&RunSpriteAssetWarmUp);
} // namespace
} // namespace uitests
