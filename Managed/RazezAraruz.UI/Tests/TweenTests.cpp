// Colour and float tweens and the runner: channel modes, clamping, an inactive host, values over
// frames ending on the target, the last Play winning, and a runner without a host.

#include <gtest/gtest.h>

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleHandlers.h"
#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/Core/Tweens.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/LogCapture.h"

namespace uitests
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::UI::ColorTween;
using RazezAraruz::UI::FloatTween;
using RazezAraruz::UI::TweenChannels;
using RazezAraruz::UI::TweenRunner;

// Receives the tweens' values.
struct TweenSink : scripting::Object
{
    SCRIPTING_OBJECT(TweenSink, scripting::Object)
    Color m_Color;
    // The latest value, which the next TakeValue call compares against.
    float m_Value;
    float m_Previous;
    std::int32_t m_Count;
    // Once set it stays set, so a single falling step anywhere in a run is still visible at the
    // end.
    bool m_Decreased;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/TweenSink.members.inc"
};

inline void TweenSink::TakeColor(Color color)
{
    m_Color = color;
    ++m_Count;
}
inline void TweenSink::TakeValue(float value)
{
    // The first value has nothing before it to compare with. Without the count check, a first
    // value below the field's initial one would be taken for a fall.
    if (m_Count > 0 && value < m_Value)
        m_Decreased = true;
    m_Previous = m_Value;
    m_Value = value;
    ++m_Count;
}

// Has no behaviour of its own; it is the component a runner is attached to, and its object's
// active state decides whether a tween runs over frames.
struct TweenHost : RazezAraruz::EventSystems::UIComponent
{
    SCRIPTING_OBJECT(TweenHost, RazezAraruz::EventSystems::UIComponent)
};

class TweenTest : public UITest
{
protected:
    static TweenSink* NewSink()
    {
        return static_cast<TweenSink*>(scripting::ObjectNew(TweenSink::ManagedClass()));
    }
    // Binds the given sink method to the sink as a delegate taking a T, so the method's parameter
    // must be of that type.
    template <class T, auto Method>
    static RazezAraruz::Events::EngineDelegate<T>* Listener(TweenSink* sink)
    {
        return RazezAraruz::Events::HandlerDelegate<RazezAraruz::Events::EngineDelegate<T>, Method>(sink);
    }
    static FloatTween ValueTween(TweenSink* sink, float from, float to, float duration)
    {
        FloatTween tween{};
        tween.set_startValue(from);
        tween.set_targetValue(to);
        tween.set_duration(duration);
        // Keeps the timing independent of whatever time scale is set when the test runs.
        tween.set_ignoreTimeScale(true);
        tween.AddListener(Listener<float, &TweenSink::TakeValue>(sink));
        return tween;
    }
    TweenRunner<FloatTween>* NewRunner(bool active)
    {
        RazezAraruz::GameObject* gameObject = NewObject("Host");
        TweenHost* host = AddScriptTo<TweenHost>(gameObject);
        // The state is set before the runner is attached, so an inactive host is already inactive
        // at the first Play.
        gameObject->SetActive(active);
        TweenRunner<FloatTween>* runner = TweenRunner<FloatTween>::New();
        runner->Attach(host);
        return runner;
    }
};

TEST_F(TweenTest, ColourTweensChangeOnlyTheirChannelsAndClampTheFraction)
{
    struct Case
    {
        TweenChannels mode;
        float fraction;
        Color expected;
    };
    const Color red{1, 0, 0, 1};
    const Color clearBlue{0, 0, 1, 0};
    // Halfway from red {1, 0, 0, 1} to clear blue {0, 0, 1, 0} all four channels would be {0.5, 0,
    // 0.5, 0.5}. RGB keeps the starting alpha of 1, and Alpha keeps red's colour. Fractions of 2
    // and -1 are held to 1 and 0, giving exactly the target and the start.
    const Case cases[] = {
        {TweenChannels::All, 0.5f, Color{0.5f, 0, 0.5f, 0.5f}},
        {TweenChannels::RGB, 0.5f, Color{0.5f, 0, 0.5f, 1}},
        {TweenChannels::Alpha, 0.5f, Color{1, 0, 0, 0.5f}},
        {TweenChannels::All, 2.0f, clearBlue},
        {TweenChannels::All, -1.0f, red},
    };
    TweenSink* sink = NewSink();
    for (const Case& c : cases)
    {
        ColorTween tween{};
        tween.set_startColor(red);
        tween.set_targetColor(clearBlue);
        tween.set_tweenMode(c.mode);
        tween.AddListener(Listener<Color, &TweenSink::TakeColor>(sink));
        tween.ApplyFraction(c.fraction);
        // Exact comparison works here because 0, 0.5 and 1 have exact float values.
        EXPECT_EQ(sink->m_Color.r, c.expected.r) << static_cast<int>(c.mode) << " at " << c.fraction;
        EXPECT_EQ(sink->m_Color.g, c.expected.g);
        EXPECT_EQ(sink->m_Color.b, c.expected.b);
        EXPECT_EQ(sink->m_Color.a, c.expected.a);
    }
    // Without a target nothing is sent.
    ColorTween none{};
    const std::int32_t count = sink->m_Count;
    // This tween was given no listener, so the call must return without sending; the sink's count
    // is checked as well.
    none.ApplyFraction(1.0f);
    EXPECT_FALSE(none.HasTarget());
    EXPECT_EQ(sink->m_Count, count);
}

TEST_F(TweenTest, AnInactiveHostGetsTheTargetValueAtOnce)
{
    TweenSink* sink = NewSink();
    TweenRunner<FloatTween>* runner = NewRunner(false);
    // Despite the five seconds asked for, one call delivers the target 8, and the start value 2 is
    // never sent.
    runner->Play(ValueTween(sink, 2.0f, 8.0f, 5.0f));
    EXPECT_EQ(sink->m_Count, 1);
    EXPECT_EQ(sink->m_Value, 8.0f);
}

TEST_F(TweenTest, ValuesRiseFrameByFrameAndEndOnTheTarget)
{
    TweenSink* sink = NewSink();
    TweenRunner<FloatTween>* runner = NewRunner(true);
    runner->Play(ValueTween(sink, 0.0f, 1.0f, 0.5f));
    // The first value is applied when the coroutine starts.
    EXPECT_EQ(sink->m_Count, 1);
    // Waits for exact equality, so the tween must finish on the target itself and not just near
    // it.
    const int frames = FramesUntil([&] { return sink->m_Value == 1.0f; });
    ASSERT_GT(frames, 0);
    // More than two means that at least one value came between the first and the last.
    EXPECT_GT(sink->m_Count, 2);
    EXPECT_FALSE(sink->m_Decreased);
    const std::int32_t count = sink->m_Count;
    RunFrames(3);
    // The coroutine has ended: at most the final step after the last fraction.
    EXPECT_LE(sink->m_Count, count + 1);
    EXPECT_EQ(sink->m_Value, 1.0f);
}

TEST_F(TweenTest, TheLastPlayWinsAndTheFirstKeepsItsLastValue)
{
    TweenSink* first = NewSink();
    TweenSink* second = NewSink();
    TweenRunner<FloatTween>* runner = NewRunner(true);
    // A hundred seconds keeps both tweens far from their end during the few frames run here, so
    // the first can stop only because it was replaced.
    runner->Play(ValueTween(first, 0.0f, 1.0f, 100.0f));
    RunFrames(2);
    const float stopped = first->m_Value;
    const std::int32_t firstCount = first->m_Count;
    runner->Play(ValueTween(second, 5.0f, 6.0f, 100.0f));
    RunFrames(3);
    // An unchanged count shows that the replaced tween got nothing more, not even a jump to its
    // target.
    EXPECT_EQ(first->m_Count, firstCount);
    EXPECT_EQ(first->m_Value, stopped);
    EXPECT_LT(stopped, 1.0f);
    EXPECT_GE(second->m_Value, 5.0f);
    EXPECT_GT(second->m_Count, 1);
    // Ends the second tween, which would otherwise still be running when the test finishes.
    runner->Stop();
}

// The runner reads its table inside the class template: an instance registers its three members
// with their parameter counts and its two fields.
TEST_F(TweenTest, ARunnerInstanceRegistersItsTableRows)
{
    scripting::ClassRecord* klass = TweenRunner<FloatTween>::ManagedClass();
    struct Case
    {
        const char* name;
        int parameters;
    };
    // The parameter count is part of the lookup, so a method registered with the wrong number of
    // parameters fails here too.
    for (const Case& c : {Case{"Attach", 1}, Case{"Play", 1}, Case{"Stop", 0}})
        EXPECT_NE(scripting::ClassFindMethod(klass, c.name, c.parameters, scripting::kFindInstanceOnly),
                  nullptr)
            << c.name << " with " << c.parameters << " parameters";
    for (const char* field : {"m_CoroutineContainer", "m_Tween"})
        EXPECT_NE(scripting::ClassGetFieldFromName(klass, field), nullptr) << field;
}

TEST_F(TweenTest, ARunnerWithoutAHostWarnsOnEveryPlay)
{
    TweenSink* sink = NewSink();
    // Attach is deliberately not called.
    TweenRunner<FloatTween>* runner = TweenRunner<FloatTween>::New();
    LogCapture log;
    runner->Play(ValueTween(sink, 0.0f, 1.0f, 1.0f));
    runner->Play(ValueTween(sink, 0.0f, 1.0f, 1.0f));
    // Two plays give two warnings, so the message is not limited to the first time, and the sink
    // gets no value from either.
    EXPECT_EQ(log.Count(RazezAraruz::UI::kTweenRunnerNoHostMessage), 2u);
    EXPECT_EQ(sink->m_Count, 0);
}

// The tween classes, the runner and the coroutine path, before the first test's memory baseline.
class TweenWarmUp : public WarmUpRun<TweenTest>
{
protected:
    // Goes through the paths the tests use: a colour fraction, a tween run over frames, one
    // stopped early, an inactive host and a runner without a host.
    void Exercise() override
    {
        TweenSink* sink = NewSink();
        ColorTween colour{};
        colour.AddListener(Listener<Color, &TweenSink::TakeColor>(sink));
        colour.ApplyFraction(0.5f);
        TweenRunner<FloatTween>* runner = NewRunner(true);
        runner->Play(ValueTween(sink, 0.0f, 1.0f, 0.05f));
        RunFrames(5);
        runner->Play(ValueTween(sink, 0.0f, 1.0f, 1.0f));
        runner->Stop();
        // The runner for colours is a separate template instance from the one for floats, with a
        // class of its own.
        TweenRunner<ColorTween>::New()->Play(colour);
        TweenRunner<FloatTween>* idle = NewRunner(false);
        idle->Play(ValueTween(sink, 0.0f, 1.0f, 1.0f));
        LogCapture log;
        TweenRunner<FloatTween>::New()->Play(ValueTween(sink, 0.0f, 1.0f, 1.0f));
    }
};

void RunTweenWarmUp()
{
    TweenWarmUp warm;
    warm.Run();
}
// Initialising this constant is what registers the warm-up, before any test runs.
const bool g_TweenWarmUpAdded = enginetests::AddTestWarmUp(&RunTweenWarmUp);
} // namespace
} // namespace uitests

using uitests::TweenHost;
using uitests::TweenSink;

namespace uitests
{
namespace
{
// Definition pass; it sits in the same unnamed namespace as the struct, where its members have to
// be defined.
#define SCRIPTING_MEMBERS_DEFINE TweenSink
#include "Managed/RazezAraruz.UI/Tests/TweenSink.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(TweenSink, "UIFixture", "TweenSink", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/TweenSink.members.inc"
}

// No members to register, but the class itself must be known before AddScriptTo can put it on an
// object.
SCRIPTING_CLASS(TweenHost, "UIFixture", "TweenHost", enginetests::kExportTestAssembly) {}
