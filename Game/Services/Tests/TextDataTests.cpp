// The text pages' data: list and line sections in stored or sorted order (the stored list stays),
// the detail part only for entries that have one, the nine sections joined in order, and the
// integer pair's text form read back.

#include <gtest/gtest.h>

#include <string>

#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Game/Services/TextData.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace servicestests
{
namespace
{
using Game::IntPair;
using Game::TextLines;
using Game::TextListBuilder;

class TextDataTest : public ServicesTest
{
protected:
    template <class T>
    T* New()
    {
        T* asset = RazezAraruz::ScriptableObject::CreateInstance<T>();
        Track(asset);
        return asset;
    }
    TextListBuilder* NewList(std::initializer_list<std::pair<const char*, const char*>> entries, bool sorted)
    {
        auto* list = New<TextListBuilder>();
        list->m_Entries = scripting::List<Game::TextListEntry>::New();
        for (const auto& [name, detail] : entries)
            list->m_Entries->Add(Game::TextListEntry{Str(name), Str(detail)});
        list->m_Sorted = sorted;
        return list;
    }
    TextLines* NewLines(std::initializer_list<const char*> lines, bool sorted)
    {
        auto* section = New<TextLines>();
        section->m_Entries = scripting::List<Game::TextLineEntry>::New();
        for (const char* line : lines)
            section->m_Entries->Add(Game::TextLineEntry{Str(line)});
        section->m_Sorted = sorted;
        return section;
    }
};

class TextDataWarmUp : public enginetests::WarmUpRun<TextDataTest>
{
protected:
    void Exercise() override
    {
        NewList({{"b", "x"}, {"a", ""}}, true)->GetText();
        auto* data = New<Game::TextData>();
        for (std::int32_t i = 0; i < Game::TextData::kSectionCount; ++i)
            data->Section(i) = NewLines({"b", "a"}, true);
        data->GetText();
        data->Section(0) = nullptr;
        enginetests::CatchManaged([&] { data->GetText(); });
        IntPair::Parse(IntPair::Make(1, 2).ToString());
        for (const char* bad : {"1", "a,1", "3000000000,1"})
            enginetests::CatchManaged([&] { IntPair::Parse(Str(bad)); });
        enginetests::CatchManaged([] { IntPair::Parse(nullptr); });
    }
};

void WarmUpTextData()
{
    TextDataWarmUp warm;
    warm.Run();
}

[[maybe_unused]] const bool g_TextDataWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpTextData);

TEST_F(TextDataTest, AListShowsNamesWithTheirDetailsInStoredOrSortedOrder)
{
    TextListBuilder* list = NewList({{"Zoe", "art"}, {"Adam", ""}, {"Mia", "sound"}}, false);
    EXPECT_EQ(Utf8(list->GetText()),
              "<b>Zoe</b> - <i>art</i><b></b>\n<b>Adam</b>\n<b>Mia</b> - <i>sound</i><b></b>\n");
    list->m_Sorted = true;
    EXPECT_EQ(Utf8(list->GetText()),
              "<b>Adam</b>\n<b>Mia</b> - <i>sound</i><b></b>\n<b>Zoe</b> - <i>art</i><b></b>\n");
    EXPECT_EQ(Utf8(list->m_Entries->GetItem(0).name), "Zoe") << "the stored list keeps its order";
}

TEST_F(TextDataTest, LinesSortStablyAndTheNineSectionsJoinInOrder)
{
    TextLines* lines = NewLines({"b", "a", "b", "c"}, true);
    EXPECT_EQ(Utf8(lines->GetText()), "a\nb\nb\nc\n");
    // The default string order, not code units: symbols, digits, then letters regardless of case and
    // accents; the accent and then the case (lower first) decide between otherwise equal texts.
    TextLines* names =
        NewLines({"Zoe", "eve", "\u00c9mile", "Eve", "_x", "adam", "9", "10", "\u00e9ve", "zo"}, true);
    EXPECT_EQ(Utf8(names->GetText()), "_x\n10\n9\nadam\n\u00c9mile\neve\nEve\n\u00e9ve\nzo\nZoe\n");
    auto* data = New<Game::TextData>();
    for (std::int32_t i = 0; i < Game::TextData::kSectionCount; ++i)
        data->Section(i) = NewLines({std::to_string(i + 1).c_str()}, false);
    EXPECT_EQ(Utf8(data->GetText()), "1\n2\n3\n4\n5\n6\n7\n8\n9\n");
    data->Section(4) = nullptr;
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { data->GetText(); })),
              "System.NullReferenceException")
        << "every section must be set";
}

TEST_F(TextDataTest, AnIntPairReadsItsOwnTextBackAndRefusesOthers)
{
    IntPair pair = IntPair::Make(-12, 340);
    EXPECT_EQ(Utf8(pair.ToString()), "-12,340");
    const IntPair back = IntPair::Parse(pair.ToString());
    EXPECT_EQ(back.x, -12);
    EXPECT_EQ(back.y, 340);
    EXPECT_EQ(IntPair::Parse(Str(" 7 , 8 ,9")).y, 8) << "parts beyond two are ignored";
    struct Case
    {
        const char* text;
        const char* exception;
    };
    for (const Case& c :
         {Case{"7", "System.FormatException"}, Case{"", "System.FormatException"},
          Case{"a,1", "System.FormatException"}, Case{"1,", "System.FormatException"},
          Case{"1.5,2", "System.FormatException"}, Case{"3000000000,1", "System.OverflowException"}})
        EXPECT_EQ(
            enginetests::ExceptionClassName(enginetests::CatchManaged([&] { IntPair::Parse(Str(c.text)); })),
            c.exception)
            << c.text;
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([] { IntPair::Parse(nullptr); })),
              "System.ArgumentNullException");
}
} // namespace
} // namespace servicestests
