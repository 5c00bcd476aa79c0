// Samples.ClickLogger: a line per click of the button on its object, for clicks however they come,
// and nothing while disabled or without a button.
#include <gtest/gtest.h>

#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/Samples/Samples.h"
#include "Managed/Samples/UI/SampleClickLogger.h"
#include "Tests/LogCapture.h"

namespace
{
// The variable exists for its initialiser's side effect: the samples assembly is registered during
// static initialisation, before a test asks for one of its classes.
inline const bool g_SamplesAdded = enginetests::AddTestAssembly(Samples::kSamplesImageName);

using RazezAraruz::UI::Button;
using Samples::ClickLogger;

class ClickLoggerTest : public uitests::UITest
{
};

// The logger's first use (its listener, its log line, a tap) before the first test.
class ClickLoggerWarmUp : public uitests::WarmUpRun<ClickLoggerTest>
{
protected:
    // Runs outside a test's assertions, so a missing object ends the exercise quietly instead of
    // failing.
    void Exercise() override
    {
        RazezAraruz::GameObject* canvas = NewObject("Canvas");
        RazezAraruz::GameObject* play = NewObject("Play", canvas);
        Button* button = AddScriptTo<Button>(play);
        ClickLogger* logger = AddScriptTo<ClickLogger>(play);
        if (button == nullptr || logger == nullptr || NewEventSystem() == nullptr)
            return;
        LogCapture log;
        button->get_onClick()->Invoke();
        // Off and on again takes the logger through both dropping and renewing its listener before
        // the tap.
        logger->set_enabled(false);
        logger->set_enabled(true);
        AimAt(play);
        Tap(1.0f, 1.0f);
    }
};
void WarmUpClickLogger()
{
    ClickLoggerWarmUp warm;
    warm.Run();
}
[[maybe_unused]] const bool g_ClickLoggerWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpClickLogger);

TEST_F(ClickLoggerTest, EachClickOfTheButtonLogsItsObjectsName)
{
    RazezAraruz::GameObject* play = NewObject("Play");
    Button* button = AddScriptTo<Button>(play);
    ClickLogger* logger = AddScriptTo<ClickLogger>(play);
    ASSERT_TRUE(button != nullptr && logger != nullptr);

    LogCapture log;
    button->get_onClick()->Invoke();
    button->get_onClick()->Invoke();
    EXPECT_EQ(log.Count("ui: clicked Play"), 2u);

    logger->set_enabled(false);
    button->get_onClick()->Invoke();
    EXPECT_EQ(log.Count("ui: clicked Play"), 2u) << "a disabled logger stops listening";
    logger->set_enabled(true);
    button->get_onClick()->Invoke();
    // The count goes from 2 to 3. A listener left over from before the disabling would log this
    // click twice and give 4.
    EXPECT_EQ(log.Count("ui: clicked Play"), 3u) << "and listens again once enabled, once";
}

TEST_F(ClickLoggerTest, ATapThroughTheEventSystemIsLogged)
{
    RazezAraruz::GameObject* canvas = NewObject("Canvas");
    RazezAraruz::GameObject* options = NewObject("Options", canvas);
    ASSERT_NE(AddScriptTo<Button>(options), nullptr);
    ASSERT_NE(AddScriptTo<ClickLogger>(options), nullptr);
    ASSERT_NE(NewEventSystem(), nullptr);
    // The button covers 0 to 100 on both axes, so the tap at x 150 misses it and the one at 50, 50
    // lands inside.
    AimAt(options, 0.0f, 0.0f, 100.0f, 100.0f);

    LogCapture log;
    Tap(150.0f, 50.0f);
    EXPECT_EQ(log.Count("ui: clicked Options"), 0u) << "a tap beside the button clicks nothing";
    Tap(50.0f, 50.0f);
    EXPECT_EQ(log.Count("ui: clicked Options"), 1u);
}

TEST_F(ClickLoggerTest, WithoutAButtonNothingIsLogged)
{
    RazezAraruz::GameObject* lone = NewObject("Lone");
    // Capturing starts before the logger is added, so a message from its creation counts as well
    // as one from the frame that follows.
    LogCapture log;
    ASSERT_NE(AddScriptTo<ClickLogger>(lone), nullptr);
    RunFrame(uitests::kFrameStep);
    EXPECT_EQ(log.Count("ui: clicked"), 0u);
    // Leaving out the first letter lets the count match both "Error" and "error".
    EXPECT_EQ(log.Count("rror"), 0u) << "no error either";
}
} // namespace
