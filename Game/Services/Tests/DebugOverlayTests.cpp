// The diagnostic overlay: its object and screen text as Create makes them, text gathered while
// hidden and shown at once when the overlay is shown (but never more than its limit), timed lines
// dropped when their time has passed, and the keypad-minus toggle.

#include <gtest/gtest.h>

#include <string>

#include "Game/Services/DebugOverlay.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace servicestests
{
namespace
{
using Game::DebugOverlay;

// The assignment exists for its side effect: it runs during static initialisation, so the assembly
// that holds GUIText is on the list before any test starts.
[[maybe_unused]] const bool g_TextRenderingLoaded =
    enginetests::AddTestAssembly(RazezAraruz::kTextRenderingModuleFileName);

// Gives each test a hidden, empty overlay and an input manager of its own. The overlay is driven
// through static calls, so what one test leaves behind would otherwise reach the next.
class DebugOverlayTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // A fatal failure in the base's SetUp returns only from that function, so it has to be
        // asked for here before the engine is used.
        if (HasFatalFailure())
            return;
        m_Input = NewManagerObject<InputManager>();
        ASSERT_NE(m_Input, nullptr);
        SetManagerInContext(kManagerInputManager, m_Input);
        DebugOverlay::Create();
        ASSERT_NE(DebugOverlay::get_Instance(), nullptr);
        // Toggle flips the state, so it is called only when the overlay is visible; an
        // unconditional call would show a hidden one.
        if (DebugOverlay::get_Visible())
            DebugOverlay::Toggle();
        DebugOverlay::Clear();
    }
    void TearDown() override
    {
        // Hiding comes first, while the overlay's object still exists.
        if (DebugOverlay::get_Visible())
            DebugOverlay::Toggle();
        // The overlay lives to the end of the process; each test's engine gets one of its own.
        if (RazezAraruz::Object::IsAlive(DebugOverlay::get_Instance()))
            RazezAraruz::Object::DestroyImmediate(DebugOverlay::get_Instance()->get_gameObject());
        if (MonoScript* script = FindMonoScriptByClass(DebugOverlay::ManagedClass()))
            DestroyObjectImmediately(script, true);
        // The context holds a plain pointer, so the slot is emptied before the base takes the
        // engine down.
        SetManagerInContext(kManagerInputManager, nullptr);
        ServicesTest::TearDown();
    }
    // Goes from the managed component to the native one behind it, so the tests read the state the
    // engine itself draws from.
    static GUIText* Text()
    {
        RazezAraruz::GUIText* text = DebugOverlay::get_Instance()->GetComponent<RazezAraruz::GUIText>();
        return static_cast<GUIText*>(NativePtrFromManagedObject(text));
    }
    static std::string Shown() { return Text()->GetText().c_str(); }
    static void Show()
    {
        if (!DebugOverlay::get_Visible())
            DebugOverlay::Toggle();
    }
    // A frame in which the key goes down, then one in which it is released.
    void PressToggleKey()
    {
        // The state is set before the frame and the input frame is closed after it, so the press
        // belongs to the frame that runs. One call must give one change of visibility.
        m_Input->SetKeyState(DebugOverlay::kToggleKey, true);
        RunFrame();
        m_Input->InputEndFrame();
        m_Input->SetKeyState(DebugOverlay::kToggleKey, false);
        RunFrame();
        m_Input->InputEndFrame();
    }

    InputManager* m_Input = nullptr;
};

// Derives from the fixture by way of WarmUpRun, so Exercise runs with the same set-up and can use
// Show and PressToggleKey.
class DebugOverlayWarmUp : public enginetests::WarmUpRun<DebugOverlayTest>
{
protected:
    void Exercise() override
    {
        DebugOverlay::Append(Str("a"));
        DebugOverlay::Append(Str("k"), Str("v"));
        DebugOverlay::AppendTimed(Str("t"), 1.0f);
        DebugOverlay::AppendTimed(Str("k"), Str("v"), 1.0f);
        Show();
        RunFrames(2);
        // The overlay is visible at this point, so the press hides it, and the 100 frames of 0.05
        // s (5 s in all) run with it hidden.
        PressToggleKey();
        RunFrames(100, 0.05);
    }
};

void WarmUpOverlay()
{
    DebugOverlayWarmUp warm;
    warm.Run();
}

[[maybe_unused]] const bool g_OverlayWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpOverlay);

TEST_F(DebugOverlayTest, CreateMakesOneHiddenTextInTheTopLeftCorner)
{
    DebugOverlay* overlay = DebugOverlay::get_Instance();
    // SetUp has already called Create; a second call must keep the same instance.
    DebugOverlay::Create();
    EXPECT_EQ(DebugOverlay::get_Instance(), overlay) << "made once";
    GUIText* text = Text();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetAnchor(), 0);
    EXPECT_EQ(text->GetAlignment(), 0);
    EXPECT_EQ(text->GetFontSize(), DebugOverlay::kFontSize);
    // The colour is kept as bytes: 0.9 and 0.1 as 230 and 26.
    EXPECT_EQ(text->GetColor32().a, 230);
    // 0.1 * 255 is 25.5 and 0.9 * 255 is 229.5. Both are rounded up; cutting them would give 25
    // and 229.
    EXPECT_EQ(text->GetColor32().r, 26);
    EXPECT_FALSE(text->GetEnabled()) << "hidden at start";
    EXPECT_EQ(Utf8(overlay->get_gameObject()->get_name()), DebugOverlay::kObjectName);
}

TEST_F(DebugOverlayTest, TextGatheredWhileHiddenShowsInTheFirstVisibleFrame)
{
    DebugOverlay::Append(Str("fps"), Str("60"));
    // Append joins key and value with ": ", and with this empty line after it the two calls make
    // "fps: 60\n".
    DebugOverlay::AppendLine(Str(""));
    RunFrame();
    DebugOverlay::AppendLine(Str("second"));
    RunFrame();
    EXPECT_NE(Shown(), "fps: 60\nsecond\n") << "nothing is shown while hidden";
    Show();
    EXPECT_TRUE(Text()->GetEnabled());
    RunFrame();
    EXPECT_EQ(Shown(), "fps: 60\nsecond\n");
    // Frame text lasts for one visible frame, so a caller that wants it to stay must append it
    // again each frame.
    RunFrame();
    EXPECT_EQ(Shown(), "") << "the frame's text was emptied";
}

TEST_F(DebugOverlayTest, AHiddenOverlayKeepsOnlyTheEndOfItsText)
{
    // With its number and line end a line has 1002 to 1004 characters, 301090 over the 300 lines.
    const std::string line(1000, 'x');
    for (int i = 0; i < 300; ++i) // about 300 k characters
        DebugOverlay::AppendLine(Str((std::to_string(i) + line).c_str()));
    DebugOverlay::AppendLine(Str("last"));
    const std::string kept = Utf8(DebugOverlay::get_FrameText());
    // The text may run over the limit by up to a quarter, so it need not be cut at every append.
    // The lower bound makes sure a cut does not take more than it has to.
    EXPECT_LE(kept.size(),
              static_cast<std::size_t>(DebugOverlay::kFrameTextLimit + DebugOverlay::kFrameTextLimit / 4));
    EXPECT_GE(kept.size(), static_cast<std::size_t>(DebugOverlay::kFrameTextLimit));
    EXPECT_EQ(kept.substr(kept.size() - 5), "last\n") << "the newest text stays";
    Show();
    DebugOverlay::AppendLine(Str(line.c_str()));
    // 101 lines of 1001 characters go in after Show, 101101 more, and the size must grow past what
    // was kept.
    for (int i = 0; i < 100; ++i)
        DebugOverlay::AppendLine(Str(line.c_str()));
    EXPECT_GT(Utf8(DebugOverlay::get_FrameText()).size(), kept.size())
        << "a visible overlay's frame is not cut";
}

TEST_F(DebugOverlayTest, TimedLinesGoWhenTheirTimeHasPassedInOneFrame)
{
    Show();
    DebugOverlay::AppendTimed(Str("first"), 0.5f);
    DebugOverlay::AppendTimed(Str("second"), 0.7f);
    DebugOverlay::AppendTimed(Str("k"), Str("stays"), 30.0f);
    // After this frame 0.4 s and 0.6 s are left, so the next one, of 1.0 s, ends both. They are
    // neighbours in the list: a removal that skipped the entry after a dropped one would leave
    // "second" standing.
    RunFrame(0.1);
    EXPECT_EQ(Shown(), "first\nsecond\nk: stays\n");
    RunFrame(1.0);
    EXPECT_EQ(Shown(), "k: stays\n") << "both expired lines gone in the same frame";
    EXPECT_EQ(DebugOverlay::get_TimedLineCount(), 1);
    RunFrame(0.1);
    EXPECT_EQ(Shown(), "k: stays\n") << "never shown again";
}

TEST_F(DebugOverlayTest, TimedLinesDoNotExpireWhileHidden)
{
    DebugOverlay::AppendTimed(Str("old"), 0.5f);
    // The frame is twice as long as the line's 0.5 s, yet the line must still be counted.
    RunFrame(1.0);
    EXPECT_EQ(DebugOverlay::get_TimedLineCount(), 1) << "kept while hidden";
}

TEST_F(DebugOverlayTest, TheKeypadMinusKeyTogglesTheOverlay)
{
    EXPECT_FALSE(DebugOverlay::get_Visible());

    PressToggleKey();
    EXPECT_TRUE(DebugOverlay::get_Visible());
    // The flag and the component's enabled state must change together on each press.
    EXPECT_TRUE(Text()->GetEnabled());
    PressToggleKey();
    EXPECT_FALSE(DebugOverlay::get_Visible());
    EXPECT_FALSE(Text()->GetEnabled());
}
} // namespace
} // namespace servicestests
