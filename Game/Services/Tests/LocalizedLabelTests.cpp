// The plain interface components' localised texts: a label and a drop-down follow the language
// while enabled and not while disabled; a drop-down whose keys do not match its options raises; the
// sample picks its own language from the system language and formats its text.

#include <gtest/gtest.h>

#include <string>

#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationSample.h"
#include "Game/Services/LocalizedLabel.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Managed/RazezAraruz.UI/Controls/UIDropdown.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Core/UIText.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace servicestests
{
namespace
{
using Game::Localization;
using Game::LocalizationSample;
using Game::LocalizedDropdown;
using Game::LocalizedLabel;
using RazezAraruz::UI::CanvasUpdateRegistry;
using RazezAraruz::UI::Dropdown;
using RazezAraruz::UI::DropdownOption;
using RazezAraruz::UI::UIText;

// The table given to the base class has three keys in two languages. Tests start in English
// without setting it, so the first refresh of "play" shows "Play". The helpers build the
// components, and each test decides when they are enabled, since enabling is what refreshes and
// subscribes them.
class LocalizedLabelTest : public LocalizedTextTest
{
protected:
    LocalizedLabelTest()
        : LocalizedTextTest("key,en,de\nplay,Play,Spielen\nquit,Quit,Beenden\nhelp,Help,Hilfe\n")
    {
    }

    template <class T>
    T* Add(GameObject& object)
    {
        // Attaches the script to the native object and returns its managed instance, or null when
        // it could not be added. The cast is unchecked, but it holds because the behaviour was
        // made from T's own class.
        MonoBehaviour* behaviour = AddScript(object, T::ManagedClass());
        return behaviour != nullptr ? static_cast<T*>(behaviour->GetInstance()) : nullptr;
    }
    static scripting::Array* Keys(std::initializer_list<const char*> keys)
    {
        // The position of a key is the index of the option it belongs to, so the order of the list
        // matters.
        scripting::Array* array =
            scripting::ArrayNew(scripting::StringClass(), static_cast<std::intptr_t>(keys.size()), nullptr);
        std::size_t i = 0;
        for (const char* key : keys)
            scripting::ArrayData<scripting::String*>(array)[i++] = Str(key);
        return array;
    }
    // A drop-down with a caption and `options` options, and a disabled LocalizedDropdown over it.
    LocalizedDropdown* NewDropdown(int options, Dropdown*& dropdown, UIText*& caption)
    {
        GameObject* native = NewGameObject("Choice");
        if (native == nullptr)
            return nullptr;
        caption = Add<UIText>(*NewGameObject("Caption"));
        dropdown = Add<Dropdown>(*native);
        if (caption == nullptr || dropdown == nullptr)
            return nullptr;
        dropdown->set_captionLabel(caption);
        // The options start as "?", a text the table does not hold, so a translated text seen
        // later can only have come from the localised component.
        for (int i = 0; i < options; ++i)
            dropdown->get_options()->Add(DropdownOption::New(Str("?")));
        // Disabled at once so that the caller can set m_Keys first. Enabling it then refreshes the
        // options against the finished key list.
        LocalizedDropdown* localized = Add<LocalizedDropdown>(*native);
        if (localized != nullptr)
            localized->set_enabled(false);
        return localized;
    }
    static std::string OptionText(Dropdown* dropdown, int i)
    {
        return Utf8(dropdown->get_options()->GetItem(i)->get_text());
    }
};

// The first drop-down, option list and raised exception build class records and caches that live
// to the process's end: made once before the tests so each test's labels balance.
class LocalizedLabelWarmUp : public enginetests::WarmUpRun<LocalizedLabelTest>
{
protected:
    void Exercise() override
    {
        Dropdown* dropdown = nullptr;
        UIText* caption = nullptr;
        LocalizedDropdown* localized = NewDropdown(2, dropdown, caption);
        if (localized == nullptr)
            return;
        // Two keys for two options pass through enabling and a language change without an
        // exception. The three keys set afterwards no longer match, so the direct Refresh raises
        // and the exception's first-use state is built.
        localized->m_Keys = Keys({"play", "quit"});
        dropdown->set_value(1);
        localized->set_enabled(true);
        Localization::SetLanguageUtf8("de");
        localized->m_Keys = Keys({"play", "quit", "help"});
        enginetests::CatchManaged([&] { localized->Refresh(); });
        // Disabled again, so the tear-down's language reset finds no mismatched keys.
        localized->set_enabled(false);
        GameObject* native = NewGameObject("Label");
        // The label is added only when the text exists, since a label without a text raises on
        // refresh.
        if (native != nullptr && Add<UIText>(*native) != nullptr)
            Add<LocalizedLabel>(*native);
        RunFrames(1);
    }
};

void WarmUpLocalizedLabels()
{
    LocalizedLabelWarmUp warm;
    warm.Run();
}

// Registers the warm-up during static initialisation; the value itself is not read.
[[maybe_unused]] const bool g_WarmUpAdded = enginetests::AddTestWarmUp(&WarmUpLocalizedLabels);

TEST_F(LocalizedLabelTest, ALabelFollowsTheLanguageOnlyWhileEnabled)
{
    GameObject* native = NewGameObject("Label");
    ASSERT_NE(native, nullptr);
    UIText* text = Add<UIText>(*native);
    ASSERT_NE(text, nullptr);
    // The label is never handed the text; it finds the UIText on its own game object.
    LocalizedLabel* label = Add<LocalizedLabel>(*native);
    ASSERT_NE(label, nullptr);
    // The label is switched off while its key is set, and the text is taken out of the rebuild
    // queue, which it may have entered when it was added. The queue check below then sees just the
    // effect of the refresh on enabling.
    label->set_enabled(false);
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(text);
    label->m_Key = Str("play");
    label->set_enabled(true);
    EXPECT_EQ(Utf8(text->get_text()), "Play");
    EXPECT_TRUE(CanvasUpdateRegistry::IsQueuedForGraphic(text)) << "the new text is redrawn";
    Localization::SetLanguageUtf8("de");
    EXPECT_EQ(Utf8(text->get_text()), "Spielen");
    label->set_enabled(false);
    // The change to "Spielen" may have left the text in the queue, so it is removed again before
    // checking that a disabled label adds nothing.
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(text);
    Localization::SetLanguageUtf8("en");
    EXPECT_EQ(Utf8(text->get_text()), "Spielen") << "a disabled label does not refresh";
    EXPECT_FALSE(CanvasUpdateRegistry::IsQueuedForGraphic(text)) << "nor asks for a redraw";
    // Enabling refreshes with the current language, so a change missed while disabled is caught up
    // here.
    label->set_enabled(true);
    EXPECT_EQ(Utf8(text->get_text()), "Play");
    // Setting the key does not change the text by itself; Refresh must follow. The en table exists
    // without this key, hence "[absent]" and not the missing-language form.
    label->m_Key = Str("absent");
    label->Refresh();
    EXPECT_EQ(Utf8(text->get_text()), "[absent]");
}

TEST_F(LocalizedLabelTest, ALabelWithoutTextRaisesOnRefresh)
{
    GameObject* native = NewGameObject("Bare");
    ASSERT_NE(native, nullptr);
    LocalizedLabel* label = Add<LocalizedLabel>(*native);
    ASSERT_NE(label, nullptr);
    // With no UIText on the object, the exception reaches the caller of Refresh; the label does
    // not skip the update silently.
    EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { label->Refresh(); })),
              "System.NullReferenceException");
}

TEST_F(LocalizedLabelTest, ADropdownLocalisesItsOptionsAndCaption)
{
    Dropdown* dropdown = nullptr;
    UIText* caption = nullptr;
    LocalizedDropdown* localized = NewDropdown(3, dropdown, caption);
    ASSERT_NE(localized, nullptr);
    localized->m_Keys = Keys({"play", "quit", "help"});
    // Option 1 is selected before enabling, so the caption must come from the second key, "Quit".
    // Index 0 would also pass if the selection were ignored.
    dropdown->set_value(1);
    localized->set_enabled(true);
    EXPECT_EQ(OptionText(dropdown, 0), "Play");
    EXPECT_EQ(OptionText(dropdown, 2), "Help");
    EXPECT_EQ(Utf8(caption->get_text()), "Quit");
    // Nothing is selected again after the language change, so the refresh has to rewrite the
    // caption as well as the options.
    Localization::SetLanguageUtf8("de");
    EXPECT_EQ(OptionText(dropdown, 1), "Beenden");
    EXPECT_EQ(Utf8(caption->get_text()), "Beenden");
    localized->set_enabled(false);
    Localization::SetLanguageUtf8("en");
    EXPECT_EQ(OptionText(dropdown, 0), "Spielen") << "a disabled drop-down does not refresh";
}

TEST_F(LocalizedLabelTest, ADropdownWhoseKeysDoNotMatchItsOptionsRaises)
{
    struct Case
    {
        const char* name;
        int options;
        // An initializer_list does not own its strings: the backing array lives as long as the
        // cases array, so a copied Case must not outlive it.
        std::initializer_list<const char*> keys;
        int selected;
    };
    // In the first case the third key, index 2, has no option, since the options end at index 1.
    // In the second, option 2 exists and is selected, but the keys end at index 0.
    const Case cases[] = {
        {"more keys than options", 2, {"play", "quit", "help"}, 0},
        {"the selected option has no key", 3, {"play"}, 2},
    };
    for (const Case& c : cases)
    {
        Dropdown* dropdown = nullptr;
        UIText* caption = nullptr;
        LocalizedDropdown* localized = NewDropdown(c.options, dropdown, caption);
        ASSERT_NE(localized, nullptr) << c.name;
        localized->m_Keys = Keys(c.keys);
        dropdown->set_value(c.selected);
        // The component is still disabled, as NewDropdown left it. Refresh works all the same when
        // called directly, and no language event meets the mismatched keys during tear-down.
        EXPECT_EQ(enginetests::ExceptionClassName(enginetests::CatchManaged([&] { localized->Refresh(); })),
                  "System.ArgumentOutOfRangeException")
            << c.name;
    }
}

TEST_F(LocalizedLabelTest, TheSamplePicksItsLanguageAndFormatsItsText)
{
    // The values 30 and 15 have languages of their own, while 10 and 42 both give English. STREQ
    // compares the characters, where EQ would compare the pointers.
    EXPECT_STREQ(LocalizationSample::LanguageFor(30), LocalizationSample::kRussian);
    EXPECT_STREQ(LocalizationSample::LanguageFor(15), LocalizationSample::kGerman);
    EXPECT_STREQ(LocalizationSample::LanguageFor(10), LocalizationSample::kEnglish);
    EXPECT_STREQ(LocalizationSample::LanguageFor(42), LocalizationSample::kEnglish);

    GameObject* native = NewGameObject("Sample");
    ASSERT_NE(native, nullptr);
    UIText* text = Add<UIText>(*native);
    LocalizationSample* sample = Add<LocalizationSample>(*native);
    ASSERT_NE(sample, nullptr);
    // Unlike the label, the sample is given its text through a field.
    sample->m_Text = text;
    // The sample's table names its columns "English" and "German", not "en" and "de", so the
    // fixture's tables are replaced and the language is set by the new name.
    Localization::ClearTables();
    Localization::LoadText(Str("key,English,German\nsample.hours,{0} hours,{0} Stunden\n"));
    Localization::SetLanguageUtf8("English");
    sample->Refresh();
    EXPECT_EQ(Utf8(text->get_text()), "10.5 hours");
    // SetLanguage changes the current language, but the test runs no frame, so Start has not
    // subscribed the sample and the old text stays. The direct Refresh below then reads the German
    // column. The number keeps its point there, "10.5" and not "10,5".
    sample->SetLanguage(Str("German"));
    EXPECT_EQ(Utf8(text->get_text()), "10.5 hours") << "not subscribed before Start";
    sample->Refresh();
    EXPECT_EQ(Utf8(text->get_text()), "10.5 Stunden");
}
} // namespace
} // namespace servicestests
