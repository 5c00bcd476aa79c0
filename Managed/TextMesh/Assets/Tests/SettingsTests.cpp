// The settings asset: loading from the resources (and again after it was destroyed), the field
// accessors with and without an asset, the quiet TryGet forms, and the line-breaking sets read from
// their text assets.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/Assets/TextMeshAssetNames.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using TextMesh::TMP_CharacterSet;
using TextMesh::TMP_FontAsset;
using TextMesh::TMP_Settings;

// Copies a managed string into a std::u16string, so that expectations compare the text and not the
// identity of two string objects.
std::u16string Text(scripting::String* s)
{
    // The explicit length, in place of a search for a terminator, keeps any embedded zero unit in
    // the copy.
    return std::u16string(scripting::StringChars(s), static_cast<std::size_t>(scripting::StringLength(s)));
}

// Gives a test its own resource manager, installed in the manager context, where the loads of
// TMP_Settings find it. A test decides what can be loaded by adding to the manager's container or
// clearing it. The current settings asset is held statically by TMP_Settings, so clearing the
// container does not by itself make the settings forget an asset that is still alive.
class TextMeshSettingsTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so the failure has
        // to be looked for here before anything is built on the base's state.
        if (HasFatalFailure())
            return;
        m_Resources = NewManagerObject<ResourceManager>();
        ASSERT_NE(m_Resources, nullptr);
        SetManagerInContext(kManagerResourceManager, m_Resources);
    }
    void TearDown() override
    {
        // The context lets go of the manager before the base teardown runs, so nothing in that
        // teardown can reach it through the context.
        SetManagerInContext(kManagerResourceManager, nullptr);
        UITest::TearDown();
    }

    // The native object of a managed engine object at a resource path (paths are kept lower case).
    void AddResource(const char* path, RazezAraruz::Object* object)
    {
        // The container refers to native objects, so the managed object is exchanged for its
        // native counterpart here.
        auto* native = static_cast<Object*>(object->m_CachedPtr);
        // A failure leaves this helper without adding the entry and is recorded, but the calling
        // test goes on.
        ASSERT_NE(native, nullptr);
        m_Resources->m_Container.emplace(core::string(path), PPtr<Object>(native));
    }
    // A text asset with the UTF-8 text, as its managed wrapper.
    RazezAraruz::TextAsset* NewTextAsset(const std::string& text)
    {
        TextAsset* asset = static_cast<TextAsset*>(NewObjectOfType(TextAsset::GetClassRuntimeType()));
        EXPECT_NE(asset, nullptr);
        // The size is in bytes, not characters: the CJK case below passes nine bytes for its three
        // characters.
        asset->SetScript(text.data(), text.size());
        // The managed wrapper is returned because the source fields of the settings and
        // ReadCharacterSet take that type, not the native asset.
        return static_cast<RazezAraruz::TextAsset*>(ManagedObjectForNative(asset));
    }
    // A settings asset in the resources.
    TMP_Settings* AddSettings()
    {
        auto* settings = RazezAraruz::ScriptableObject::CreateInstance<TMP_Settings>();
        Track(settings);
        AddResource("textmesh/settings", settings);
        return settings;
    }

    // Set in SetUp and shared with the manager context until TearDown.
    ResourceManager* m_Resources = nullptr;
};

TEST_F(TextMeshSettingsTest, TheAssetIsLoadedOnceAndAgainAfterItIsDestroyed)
{
    TMP_Settings* settings = AddSettings();
    // The values set here differ from the zero, false or empty answers given without an asset, so
    // a getter that missed the asset would fail below. The extra padding and the sprite path stay
    // unset to show their defaults.
    settings->m_DefaultPointSize = 36;
    settings->m_AutoSizeMinFactor = 0.5f;
    settings->m_AutoSizeMaxFactor = 2;
    settings->m_DefaultWordWrapping = true;
    settings->m_DefaultKerning = true;
    settings->m_MissingCharacterReplacement = 63;
    settings->m_UITextRectSize = RazezAraruz::Vector2{200, 50};
    settings->m_FontResourcePath = scripting::StringNew("fonts/");
    auto* font = RazezAraruz::ScriptableObject::CreateInstance<TMP_FontAsset>();
    Track(font);
    settings->m_DefaultFont = font;

    // Capturing starts after the setup, so the empty log expected further down speaks for the
    // accessors alone.
    LogCapture logs;
    EXPECT_EQ(TMP_Settings::get_current(), settings);
    EXPECT_EQ(TMP_Settings::get_defaultPointSize(), 36.0f);
    EXPECT_EQ(TMP_Settings::get_autoSizeMinFactor(), 0.5f);
    EXPECT_EQ(TMP_Settings::get_autoSizeMaxFactor(), 2.0f);
    EXPECT_TRUE(TMP_Settings::get_defaultWordWrapping());
    EXPECT_TRUE(TMP_Settings::get_defaultKerning());
    EXPECT_FALSE(TMP_Settings::get_defaultExtraPadding());
    EXPECT_EQ(TMP_Settings::get_missingCharacterReplacement(), 63);
    EXPECT_EQ(TMP_Settings::get_uiTextRectSize().x, 200.0f);
    EXPECT_EQ(Text(TMP_Settings::get_fontResourcePath()), u"fonts/");
    EXPECT_EQ(Text(TMP_Settings::get_spriteResourcePath()), u"") << "an unset path reads empty";
    EXPECT_EQ(TMP_Settings::get_defaultFont(), font);
    EXPECT_EQ(TMP_Settings::TryGetDefaultFont(), font);
    EXPECT_EQ(TMP_Settings::TryGetCurrent(), settings);
    EXPECT_EQ(TMP_Settings::LoadFromResources(), settings);
    // The static setter writes through to the field of the current asset. Without an asset the
    // write is dropped, as the next test shows.
    TMP_Settings::set_spareFlag(true);
    EXPECT_TRUE(settings->m_SpareFlag);
    EXPECT_EQ(logs.entries().size(), 0u);

    // A destroyed asset is loaded again at the next access.
    m_Resources->m_Container.clear();
    // The second asset takes over the path while the first is still alive, so the next two answers
    // show whether the held asset or the container decides.
    TMP_Settings* second = AddSettings();
    second->m_DefaultPointSize = 12;
    EXPECT_EQ(TMP_Settings::get_current(), settings) << "kept while alive";
    // Once the held asset is destroyed, the next access goes back to the container, where the
    // second one must already be registered.
    RazezAraruz::Object::DestroyImmediate(settings);
    EXPECT_EQ(TMP_Settings::get_current(), second);
    EXPECT_EQ(TMP_Settings::get_defaultPointSize(), 12.0f);
}

TEST_F(TextMeshSettingsTest, WithoutAnAssetTheAccessorsAnswerDefaultsWithOneWarning)
{
    // The warning is given once until an asset is found again, and an earlier test (or an earlier
    // round of this one) may have given it: an asset found once and lost starts the count afresh.
    {
        TMP_Settings* found = AddSettings();
        // The warning is armed again by a successful access, so the test stops here if that access
        // failed: the count of one below would then prove nothing.
        ASSERT_EQ(TMP_Settings::get_current(), found);
        // Both steps are needed: with the container cleared alone, the live asset would still be
        // answered, and with the asset destroyed alone, its entry would stay at the path.
        m_Resources->m_Container.clear();
        RazezAraruz::Object::DestroyImmediate(found);
    }
    {
        // The quiet forms run before any warning accessor has used up the single warning, so an
        // empty log shows that they are quiet and not merely late.
        LogCapture logs;
        EXPECT_EQ(TMP_Settings::TryGetDefaultFont(), nullptr);
        EXPECT_EQ(TMP_Settings::TryGetDefaultSpriteSet(), nullptr);
        EXPECT_EQ(TMP_Settings::TryGetDefaultStyles(), nullptr);
        EXPECT_EQ(TMP_Settings::TryGetCurrent(), nullptr);
        EXPECT_EQ(TMP_Settings::LoadFromResources(), nullptr);
        EXPECT_EQ(logs.entries().size(), 0u) << "the quiet forms log nothing";
    }
    LogCapture logs;
    // This first access gives the warning, and the accessors after it stay silent.
    EXPECT_EQ(TMP_Settings::get_defaultPointSize(), 0.0f);
    EXPECT_FALSE(TMP_Settings::get_defaultWordWrapping());
    EXPECT_EQ(TMP_Settings::get_missingCharacterReplacement(), 0);
    EXPECT_EQ(TMP_Settings::get_defaultFont(), nullptr);
    EXPECT_EQ(TMP_Settings::get_uiTextRectSize().y, 0.0f);
    EXPECT_EQ(Text(TMP_Settings::get_fontResourcePath()), u"");
    // The lists and the break rules come back as empty objects, so a caller may count them without
    // a null check, while the default font above is null.
    ASSERT_NE(TMP_Settings::get_globalFallbackFonts(), nullptr);
    EXPECT_EQ(TMP_Settings::get_globalFallbackFonts()->GetCount(), 0);
    TMP_Settings::set_spareFlag(true);
    EXPECT_FALSE(TMP_Settings::get_spareFlag());
    TextMesh::TMP_BreakRuleSets* rules = TMP_Settings::get_breakRules();
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->noBreakAfter->GetCount(), 0);
    EXPECT_EQ(rules->noBreakBefore->GetCount(), 0);
    TMP_Settings::BuildBreakRules(); // nothing to build
    // The first count finds the expected message and the second rules out others, such as a
    // character set warning from building the rules without an asset.
    EXPECT_EQ(logs.Count(TextMesh::kSettingsMissingMessage), 1u);
    EXPECT_EQ(logs.entries().size(), 1u);

    // Found, then lost again: warned anew.
    TMP_Settings* settings = AddSettings();
    // Finding an asset arms the warning again. The capture is still the same one, so the loss that
    // follows raises the total from 1 to 2, although two accessors are called.
    EXPECT_EQ(TMP_Settings::get_current(), settings);
    m_Resources->m_Container.clear();
    RazezAraruz::Object::DestroyImmediate(settings);
    EXPECT_EQ(TMP_Settings::get_defaultPointSize(), 0.0f);
    EXPECT_EQ(TMP_Settings::get_defaultKerning(), false);
    EXPECT_EQ(logs.Count(TextMesh::kSettingsMissingMessage), 2u);
}

// Reads each text into a set that maps a UTF-16 unit to itself. The units listed for a case are
// distinct and as many as its expected keys, so the count and the lookups together fix the exact
// content.
TEST_F(TextMeshSettingsTest, CharacterSetsKeepEachUnitOnce)
{
    struct Case
    {
        const char* name;
        std::string text;
        // Distinct UTF-16 units, counted neither in bytes nor in characters. The CJK text decodes
        // to U+3001, U+3002 and U+3001 again, which leaves 2 keys; U+1F600 is split into D83D and
        // DE00, also 2.
        std::int32_t keys;
        std::u16string present;
    };
    const Case cases[] = {
        {"three openers", "([{", 3, u"([{"},
        {"a doubled opener", "((", 1, u"("},
        {"line feeds count", "(\n[\n", 3, u"(\n["},
        {"CJK punctuation", "\xE3\x80\x81\xE3\x80\x82\xE3\x80\x81", 2, u"\u3001\u3002"},
        {"a surrogate pair is two units", "\xF0\x9F\x98\x80", 2, u"\xD83D\xDE00"},
        {"empty", "", 0, u""},
    };
    for (const Case& c : cases)
    {
        // The cases share the same assertion lines, so the name in the trace tells which of them
        // failed.
        SCOPED_TRACE(c.name);
        TMP_CharacterSet* set = TMP_Settings::ReadCharacterSet(NewTextAsset(c.text));
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->GetCount(), c.keys);
        for (char16_t unit : c.present)
        {
            // Zero is not among the expected units, so a lookup that reported success without
            // writing the value would be noticed.
            char16_t value = 0;
            EXPECT_TRUE(set->TryGetValue(unit, value)) << static_cast<int>(unit);
            EXPECT_EQ(value, unit);
        }
    }
    LogCapture logs;
    // A null source is answered with an empty set and a warning, not with null.
    TMP_CharacterSet* missing = TMP_Settings::ReadCharacterSet(nullptr);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetCount(), 0);
    EXPECT_EQ(logs.Count(TextMesh::kCharacterSetMissingMessage), 1u);
}

TEST_F(TextMeshSettingsTest, BreakRulesAreBuiltOnFirstUseFromBothSources)
{
    TMP_Settings* settings = AddSettings();
    settings->m_NoBreakAfterSource = NewTextAsset("([{");
    settings->m_NoBreakBeforeSource = NewTextAsset(")]}!?");
    // The first access builds the table and stores it in the asset, so the sources have to be set
    // before it.
    TextMesh::TMP_BreakRuleSets* rules = TMP_Settings::get_breakRules();
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(settings->m_BreakRules, rules);
    EXPECT_EQ(rules->noBreakAfter->GetCount(), 3);
    EXPECT_EQ(rules->noBreakBefore->GetCount(), 5);
    // These two lookups would catch the sources being swapped.
    EXPECT_TRUE(rules->noBreakBefore->ContainsKey(u'!'));
    EXPECT_FALSE(rules->noBreakAfter->ContainsKey(u')'));
    EXPECT_EQ(TMP_Settings::get_breakRules(), rules) << "built once";

    // A missing source: that set is empty, with a warning.
    settings->m_NoBreakBeforeSource = nullptr;
    LogCapture logs;
    // The stored table does not follow a changed source by itself, so the rebuild is asked for
    // explicitly.
    TMP_Settings::BuildBreakRules();
    // Because the object stays the same, a holder of the earlier pointer sees the new content: the
    // second set falls from 5 keys to 0.
    EXPECT_EQ(settings->m_BreakRules, rules) << "the table is kept and refilled";
    EXPECT_EQ(rules->noBreakAfter->GetCount(), 3);
    EXPECT_EQ(rules->noBreakBefore->GetCount(), 0);
    EXPECT_EQ(logs.Count(TextMesh::kCharacterSetMissingMessage), 1u);
}

// The classes' records, statics and first loads stay for the process.
class SettingsWarmUp : public WarmUpRun<TextMeshSettingsTest>
{
protected:
    void Exercise() override
    {
        TMP_Settings* settings = AddSettings();
        // With just one source set, building the rules also takes the path of a missing source.
        settings->m_NoBreakAfterSource = NewTextAsset("(");
        TMP_Settings::get_breakRules();
        TMP_Settings::get_fontResourcePath();
        TMP_Settings::get_globalFallbackFonts();
        TMP_Settings::ReadCharacterSet(NewTextAsset("\xE3\x80\x81"));
        LogCapture logs;
        TMP_Settings::ReadCharacterSet(nullptr);
        Track(RazezAraruz::ScriptableObject::CreateInstance<TMP_FontAsset>());
        // The asset is destroyed and its entry removed before the last call, so that call runs the
        // load with nothing to find and leaves no live asset held.
        RazezAraruz::Object::DestroyImmediate(settings);
        m_Resources->m_Container.clear();
        TMP_Settings::TryGetCurrent();
    }
};
void RunSettingsWarmUp()
{
    SettingsWarmUp warm;
    warm.Run();
}
// The initializer registers the run during static initialization; the variable exists to carry
// that call.
const bool g_SettingsWarmUpAdded = enginetests::AddTestWarmUp(&RunSettingsWarmUp);
} // namespace
} // namespace uitests
