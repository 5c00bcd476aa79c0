// The localisation tables and the language: tables read from text assets below a resources folder,
// lookups with their placeholders, the language event, the lazy load and its guard, and the system
// languages' identifiers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Core/GameEvent.h"
#include "Game/Services/Localization.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace servicestests
{
// A language listener that reads a text, as the localised texts do.
struct LanguageReader : scripting::Object
{
    SCRIPTING_OBJECT(LanguageReader, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Services/Tests/LanguageReader.members.inc"

    static LanguageReader* New()
    {
        // Created through the scripting runtime and not with C++ new, because the reader becomes
        // the target of a managed delegate.
        return static_cast<LanguageReader*>(scripting::ObjectNew(ManagedClass()));
    }
};

// The count rises before the lookup, so a nested call raised from inside Get would be counted too.
// The text itself is dropped; what matters is that a lookup happens during the event.
inline void LanguageReader::Read()
{
    ++m_Reads;
    Game::Localization::Get(scripting::StringNew("k"));
}

namespace
{
using Game::Localization;
using Game::SupportedLanguages;

// Gives each test a resource manager of its own, so a load finds just the tables the test added
// with AddTable. Tables, language and subscriptions are static state of Localization, which is why
// they are cleared on both sides of a test.
class LocalizationTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so it has to be
        // checked here before the environment is used.
        if (HasFatalFailure())
            return;
        m_Resources = NewManagerObject<ResourceManager>();
        ASSERT_NE(m_Resources, nullptr);
        SetManagerInContext(kManagerResourceManager, m_Resources);
        Localization::ClearTables();
        m_Counter = EventCounter::New();
        // The delegate is kept in m_Listener because the tests and TearDown unsubscribe with the
        // same object that was added.
        m_Listener =
            static_cast<scripting::Action*>(Game::GameEvent::MakeListener<&EventCounter::Call>(m_Counter));
        Localization::add_LanguageChanged(m_Listener);
    }
    void TearDown() override
    {
        // Unsubscribes before the tables and the language are reset, so nothing done below can
        // reach the counter.
        Localization::remove_LanguageChanged(m_Listener);
        m_Listener = nullptr;
        m_Counter = nullptr;
        Localization::ClearTables();
        Localization::ResetLanguage();
        // The manager context outlives the test, so the fixture's manager is taken out of it
        // before the base class tears down.
        SetManagerInContext(kManagerResourceManager, nullptr);
        ServicesTest::TearDown();
    }

    // A text asset at the resources path.
    void AddTable(const char* path, const std::string& text)
    {
        // Enters the asset straight into the manager's container under its path. LoadDefault finds
        // it when the path lies below the default folder, as "Localization/ab" does. A failed
        // assertion here ends the helper but not the calling test.
        TextAsset* asset = static_cast<TextAsset*>(NewObjectOfType(TextAsset::GetClassRuntimeType()));
        ASSERT_NE(asset, nullptr);
        asset->SetName(path);
        asset->SetScript(text.data(), text.size());
        m_Resources->m_Container.emplace(core::string(path), PPtr<Object>(asset));
    }
    static void LoadDefault() { Localization::Load(Str(Localization::kDefaultTablesPath)); }
    static std::string Get(const char* key) { return Localization::GetUtf8(key); }
    static void Use(const char* language) { Localization::SetLanguageUtf8(language); }
    std::int32_t Changes() const { return m_Counter->m_Calls; }

    ResourceManager* m_Resources = nullptr;
    // Kept reachable through the event's statics while subscribed.
    EventCounter* m_Counter = nullptr;
    scripting::Action* m_Listener = nullptr;
};

// One run through the loading and the lookups, so their first-use state exists before the first test.
class LocalizationWarmUp : public enginetests::WarmUpRun<LocalizationTest>
{
protected:
    void Exercise() override
    {
        // One text takes several paths at once: a quoted cell with a comma, a row without a key,
        // and a second k that collides in the en column. The lookups after it pass through a found
        // text, a missing key and a missing language.
        AddTable("Localization/warm", "key,en,de\nk,\"v,w\",x\n,y\nk,z\n");
        LogCapture logs;
        LoadDefault();
        Use("de");
        Get("k");
        Get("missing");
        Use("none");
        Get("k");
        Localization::GetTable(Str("en"));
        scripting::Array* arguments = scripting::ArrayNew(scripting::ObjectClass(), 1, nullptr);
        Localization::Get(Str("k"), arguments);
        SupportedLanguages::get_Languages();
        SupportedLanguages::FromSystemLanguage(15);
        enginetests::CatchManaged([] { Localization::Get(nullptr); });
        Localization::ClearTables();
        Localization::LoadText(Str("key,en\r\nk,\"open\n"));
        // With the tables cleared, the next Get starts a lazy load, whose language event calls
        // Read, which calls Get again. This runs the guard against nested loads once before the
        // tests.
        LanguageReader* reader = LanguageReader::New();
        auto* rereads =
            static_cast<scripting::Action*>(Game::GameEvent::MakeListener<&LanguageReader::Read>(reader));
        Localization::add_LanguageChanged(rereads);
        Localization::ClearTables();
        Get("k");
        Localization::remove_LanguageChanged(rereads);
    }
};

void WarmUpLocalization()
{
    LocalizationWarmUp warm;
    warm.Run();
}

// The initialiser registers the warm-up during static initialisation, before the tests run. The
// variable exists for that call and its value is not read.
[[maybe_unused]] const bool g_LocalizationWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpLocalization);

TEST_F(LocalizationTest, AShortRowLeavesTheMissingLanguageWithoutTheKey)
{
    // The row has two cells for three columns, so A gets "x" and B gets no entry. The header alone
    // creates B's table, which is why its count is 0 while C, absent from the header, has no
    // table. The placeholder shows the difference: "[k]" when the table exists, "[C: k]" when it
    // does not.
    AddTable("Localization/ab", "key,A,B\nk,x\n");
    LoadDefault();
    Use("A");
    EXPECT_EQ(Get("k"), "x");
    Use("B");
    EXPECT_EQ(Get("k"), "[k]") << "the missing-key placeholder";
    ASSERT_NE(Localization::GetTable(Str("B")), nullptr) << "B has a table, without k";
    EXPECT_EQ(Localization::GetTable(Str("B"))->GetCount(), 0);
    Use("C");
    EXPECT_EQ(Get("k"), "[C: k]") << "the missing-language placeholder";
    EXPECT_EQ(Localization::GetTable(Str("C")), nullptr);
}

TEST_F(LocalizationTest, TableShapesLoadAsTheirRowsSay)
{
    struct Case
    {
        const char* what;
        const char* text;
        const char* key;
        const char* language;
        const char* expected;
    };
    // Quotes around a cell are removed and protect its commas, so list,"one, two, three" is two
    // cells. A quote that is never closed stays in the text. Blanks count as text in a row, while
    // the header loses those at its outer ends, or the column would be named "en" plus two blanks.
    // The row "k," has an empty second cell and yields an empty text, unlike a short row, which
    // yields the placeholder.
    const Case cases[] = {
        {"blank lines anywhere", "\n\nkey,en\n\n\nhello,Hello\n\n", "hello", "en", "Hello"},
        {"CRLF line ends", "key,en,de\r\nhello,Hello,Hallo\r\nbye,Bye,Tschuess\r\n", "bye", "de", "Tschuess"},
        {"a quoted cell keeps its comma", "key,en\nlist,\"one, two, three\"\n", "list", "en",
         "one, two, three"},
        {"quotes inside a row", "key,en,de\nq,\"a,b\",\"c,d\"\n", "q", "de", "c,d"},
        {"cells are not trimmed", "key,en\nk, spaced \n", "k", "en", " spaced "},
        {"the header is trimmed at its ends", "  key,en  \nk,v\n", "k", "en", "v"},
        {"extra cells are ignored", "key,en\nk,v,w,z\n", "k", "en", "v"},
        {"an empty text is a text", "key,en\nk,\n", "k", "en", ""},
        {"an unclosed quote stays", "key,en\nk,\"open\n", "k", "en", "\"open"},
        {"a key with a quoted comma", "key,en\n\"a,b\",v\n", "a,b", "en", "v"},
    };
    for (const Case& c : cases)
    {
        // Several cases define k for en, and a duplicate keeps its first text. Without the clear,
        // the empty-text case would still read "v" from an earlier case.
        Localization::ClearTables();
        Localization::LoadText(Str(c.text));
        Use(c.language);
        EXPECT_EQ(Get(c.key), c.expected) << c.what;
    }
}

TEST_F(LocalizationTest, ARowStartingWithACommaIsSkipped)
{
    Localization::LoadText(Str("key,en\n,orphan\nk,v\n"));
    Use("en");
    // Two rows follow the header but one entry results, so the orphan text is not stored under an
    // empty key either.
    EXPECT_EQ(Localization::GetTable(Str("en"))->GetCount(), 1);
    EXPECT_EQ(Get("k"), "v");
}

TEST_F(LocalizationTest, ADuplicateKeyLogsOneErrorPerColumnAndKeepsTheFirstText)
{
    // The second table repeats k in both en and de, which makes two errors, one for each column.
    // The expected texts rely on "one" being read before "two". The load goes on after the errors:
    // the row "only,x" is still read, and as it has no third cell, de shows "[only]".
    AddTable("Localization/one", "key,en,de\nk,first,erste\n");
    AddTable("Localization/two", "key,en,de\nk,second,zweite\nonly,x\n");
    LogCapture logs;
    LoadDefault();
    EXPECT_EQ(logs.Count("the key 'k' is defined more than once"), 2u);
    Use("en");
    EXPECT_EQ(Get("k"), "first");
    Use("de");
    EXPECT_EQ(Get("k"), "erste");
    EXPECT_EQ(Get("only"), "[only]");
}

TEST_F(LocalizationTest, SettingTheLanguageRaisesTheEventEveryTime)
{
    const std::int32_t before = Changes();
    Use("de");
    Use("de");
    EXPECT_EQ(Changes(), before + 2) << "also when the value does not change";
    EXPECT_EQ(Localization::LanguageUtf8(), "de");
    Localization::remove_LanguageChanged(m_Listener);
    Use("fr");
    EXPECT_EQ(Changes(), before + 2) << "removed";
    Localization::add_LanguageChanged(m_Listener);
    // A null language is stored as it is and still raises the event, with no fallback to English.
    // The total of 3 is made up of the two "de" calls and this one; "fr" fell in the unsubscribed
    // stretch.
    Use(nullptr);
    EXPECT_EQ(Changes(), before + 3);
    EXPECT_EQ(Localization::get_Language(), nullptr) << "stored unchecked";
}

// Lookups keep the current language's table between calls; a language change or any change of the
// tables is seen by the next lookup.
TEST_F(LocalizationTest, LookupsFollowEveryChangeOfLanguageAndTables)
{
    Localization::LoadText(Str("key,en,de\nk,one,eins\n"));
    Use("en");
    EXPECT_EQ(Get("k"), "one");
    // The repeated call goes through the table kept by the first one and must give the same text.
    EXPECT_EQ(Get("k"), "one");
    Use("de");
    EXPECT_EQ(Get("k"), "eins");
    Use("fr");
    EXPECT_EQ(Get("k"), "[fr: k]");
    // The lookup before this found no table for fr, and that miss must not be remembered. LoadText
    // adds to the existing tables and leaves the language at fr, whereas Load sets it back to
    // English.
    Localization::LoadText(Str("key,fr\nk,deux\n"));
    EXPECT_EQ(Get("k"), "deux") << "a table added for the current language";
    Use("de");
    EXPECT_EQ(Get("k"), "eins");
    // The language stays "de" across the clear and the new load, so the language alone cannot tell
    // a lookup that its kept table is out of date. A table kept past the clear would give "eins"
    // or point to something gone.
    Localization::ClearTables();
    Localization::LoadText(Str("key,de\nk,zwei\n"));
    EXPECT_EQ(Get("k"), "zwei") << "the table made after the clear, not the cleared one";
}

TEST_F(LocalizationTest, ALoadResetsTheLanguageToEnglishAndReadsOnce)
{
    AddTable("Localization/t", "key,en,de\nk,v,w\n");
    Use("de");
    const std::int32_t before = Changes();
    LoadDefault();
    EXPECT_EQ(Localization::LanguageUtf8(), SupportedLanguages::kEnglish);
    // The whole load raises the event once, for the reset of the language.
    EXPECT_EQ(Changes(), before + 1);
    // The read-once rule holds in play mode only, so the rest of the test would fail outside it.
    // The checks above have already run and still count.
    if (!RazezAraruz::Application::get_isPlaying())
        GTEST_SKIP() << "outside play mode every load reads again";
    AddTable("Localization/u", "key,en\nlater,x\n");
    LoadDefault();
    EXPECT_EQ(Get("later"), "[later]") << "the tables are read once";
}

TEST_F(LocalizationTest, GetLoadsLazilyAndAFruitlessLoadStartsNoOther)
{
    // Both values are running totals, so the expectations below are written as steps from here.
    const std::int32_t loads = Localization::LoadCount();
    const std::int32_t before = Changes();
    // With no tables, Get runs a load that finds nothing. The load resets the language to English,
    // which raises the event, and the lookup then ends in the missing-language placeholder for en.
    EXPECT_EQ(Get("k"), "[en: k]");
    EXPECT_EQ(Localization::LoadCount(), loads + 1) << "the first Get loads the default folder";
    EXPECT_EQ(Changes(), before + 1) << "the load reset the language";
    for (int i = 0; i < 5; ++i)
        Get("k");
    EXPECT_EQ(Localization::LoadCount(), loads + 1) << "a load that found nothing is not repeated by Get";

    // A listener that reads a text on every change, as the localised texts do, cannot loop: the
    // load under way starts no other.
    Localization::ClearTables();
    LanguageReader* reader = LanguageReader::New();
    scripting::Action* rereads =
        static_cast<scripting::Action*>(Game::GameEvent::MakeListener<&LanguageReader::Read>(reader));
    Localization::add_LanguageChanged(rereads);
    // Get starts load number two, its event calls Read, and Read calls Get while that load is
    // under way. One read and one further load show that the inner Get returned without starting
    // another.
    Get("k");
    Localization::remove_LanguageChanged(rereads);
    EXPECT_EQ(Localization::LoadCount(), loads + 2);
    EXPECT_EQ(reader->m_Reads, 1);

    // An explicit load tries again and finds what is there now.
    AddTable("Localization/late", "key,en\nk,found\n");
    // The block on repeated loads applies to Get alone. An explicit load reads again even in play
    // mode, as the earlier ones found no tables.
    LoadDefault();
    EXPECT_EQ(Get("k"), "found");
    EXPECT_EQ(Localization::LoadCount(), loads + 3);
}

TEST_F(LocalizationTest, FormattedTextsTakeTheirArguments)
{
    Localization::LoadText(Str("key,en\nhours,{0} hours\n"));
    Use("en");
    scripting::Array* arguments = scripting::ArrayNew(scripting::ObjectClass(), 1, nullptr);
    // The argument is already a string, so the expected text does not depend on how a number would
    // be formatted.
    scripting::ArrayData<scripting::Object*>(arguments)[0] = Str("10.5");
    EXPECT_EQ(Utf8(Localization::Get(Str("hours"), arguments)), "10.5 hours");
    EXPECT_NE(enginetests::CatchManaged([] { Localization::Get(nullptr); }), nullptr) << "a null key";
}

TEST_F(LocalizationTest, SystemLanguagesGiveTheirIdentifiers)
{
    struct Case
    {
        std::int32_t systemLanguage;
        const char* identifier;
    };
    // Two values share "zh-hans", 6 and 40, while 41 gives "zh-hant". The values 30, 42 and -1
    // give "en", so a number without an identifier of its own, even a negative one, yields a
    // usable language and does not raise.
    for (const Case& c :
         {Case{10, "en"}, Case{27, "pl"}, Case{14, "fr"}, Case{15, "de"}, Case{34, "es"}, Case{28, "pt"},
          Case{21, "it"}, Case{7, "cs"}, Case{9, "nl"}, Case{26, "no"}, Case{24, "lv"}, Case{22, "ja"},
          Case{6, "zh-hans"}, Case{40, "zh-hans"}, Case{41, "zh-hant"}, Case{23, "ko"}, Case{30, "en"},
          Case{42, "en"}, Case{-1, "en"}})
        EXPECT_EQ(Utf8(SupportedLanguages::FromSystemLanguage(c.systemLanguage)), c.identifier)
            << c.systemLanguage;

    scripting::Array* languages = SupportedLanguages::get_Languages();
    // The first, eighth and last entries are checked to pin the order as well as the length.
    ASSERT_EQ(scripting::ArrayLength(languages), 16u);
    EXPECT_EQ(Utf8(scripting::ArrayData<scripting::String*>(languages)[0]), "en");
    EXPECT_EQ(Utf8(scripting::ArrayData<scripting::String*>(languages)[7]),
              SupportedLanguages::kExtraLanguage);
    EXPECT_EQ(Utf8(scripting::ArrayData<scripting::String*>(languages)[15]), "ko");
    for (std::int32_t i = 0; i < 16; ++i)
        EXPECT_TRUE(SupportedLanguages::IsSupported(SupportedLanguages::IdentifierAt(i))) << i;
    // Valid indices run from 0 to 15. One past the end gives null and does not raise.
    EXPECT_EQ(SupportedLanguages::IdentifierAt(16), nullptr);
}
} // namespace
} // namespace servicestests

namespace servicestests
{
// The member list included inside the struct is read again here and in the registration below,
// with a different macro defined each time. It comes after the struct because the definitions need
// the complete type.
#define SCRIPTING_MEMBERS_DEFINE LanguageReader
#include "Game/Services/Tests/LanguageReader.members.inc"
} // namespace servicestests

// The registration stands outside the namespace, so it names the class in full and brings the
// namespace in for the member list.
SCRIPTING_CLASS(servicestests::LanguageReader, "ServicesFixture", "LanguageReader",
                enginetests::kExportTestAssembly)
{
    using servicestests::LanguageReader;
    using namespace servicestests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Services/Tests/LanguageReader.members.inc"
}
