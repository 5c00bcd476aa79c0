// The package's tweens and runner: the colour modes, duration 0, a second tween, an inactive
// container, a tween without listeners, the runner without a container, and unscaled time.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleHandlers.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/TextMesh/Utilities/TextMeshTweens.h"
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
using TextMesh::ColorTween;
using TextMesh::FloatTween;
using TextMesh::TMP_ColorTweenMode;
using TextMesh::TMP_TweenRunner;

// Receives the tweens' values.
struct TmpTweenSink : scripting::Object
{
    SCRIPTING_OBJECT(TmpTweenSink, scripting::Object)
    Color m_Color;
    float m_Value;
    std::int32_t m_Count;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Utilities/Tests/TmpTweenSink.members.inc"
};

inline void TmpTweenSink::TakeColor(Color color)
{
    m_Color = color;
    ++m_Count;
}
inline void TmpTweenSink::TakeValue(float value)
{
    m_Value = value;
    ++m_Count;
}

struct TmpTweenHost : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(TmpTweenHost, RazezAraruz::MonoBehaviour)
};

class TextMeshTweensTest : public UITest
{
protected:
    static TmpTweenSink* NewSink()
    {
        return static_cast<TmpTweenSink*>(scripting::ObjectNew(TmpTweenSink::ManagedClass()));
    }
    template <class T, auto Method>
    static RazezAraruz::Events::EngineDelegate<T>* Listener(TmpTweenSink* sink)
    {
        return RazezAraruz::Events::HandlerDelegate<RazezAraruz::Events::EngineDelegate<T>, Method>(sink);
    }
    static FloatTween ValueTween(TmpTweenSink* sink, float from, float to, float duration,
                                 bool unscaled = false)
    {
        FloatTween tween{};
        tween.set_startValue(from);
        tween.set_targetValue(to);
        tween.set_duration(duration);
        tween.set_ignoreTimeScale(unscaled);
        if (sink != nullptr)
            tween.AddOnChangedCallback(Listener<float, &TmpTweenSink::TakeValue>(sink));
        return tween;
    }
    TMP_TweenRunner<FloatTween>* NewRunner(bool active)
    {
        RazezAraruz::GameObject* gameObject = NewObject("Host");
        TmpTweenHost* host = AddScriptTo<TmpTweenHost>(gameObject);
        gameObject->SetActive(active);
        TMP_TweenRunner<FloatTween>* runner = TMP_TweenRunner<FloatTween>::New();
        runner->Init(host);
        return runner;
    }
};

TEST_F(TextMeshTweensTest, ColourModesChangeOnlyTheirChannels)
{
    struct Case
    {
        TMP_ColorTweenMode mode;
        float fraction;
        Color expected;
    };
    const Color from{1, 0, 0, 0};
    const Color to{0, 1, 0, 1};
    const Case cases[] = {
        {TMP_ColorTweenMode::Alpha, 0.5f, Color{1, 0, 0, 0.5f}},
        {TMP_ColorTweenMode::RGB, 0.5f, Color{0.5f, 0.5f, 0, 0}},
        {TMP_ColorTweenMode::All, 0.5f, Color{0.5f, 0.5f, 0, 0.5f}},
        {TMP_ColorTweenMode::All, 3.0f, to},
        {TMP_ColorTweenMode::All, -2.0f, from},
        {static_cast<TMP_ColorTweenMode>(7), 0.5f, Color{0.5f, 0.5f, 0, 0.5f}},
    };
    TmpTweenSink* sink = NewSink();
    for (const Case& c : cases)
    {
        ColorTween tween{};
        tween.set_startColor(from);
        tween.set_targetColor(to);
        tween.set_tweenMode(c.mode);
        EXPECT_FALSE(tween.ValidTarget());
        tween.AddOnChangedCallback(Listener<Color, &TmpTweenSink::TakeColor>(sink));
        EXPECT_TRUE(tween.ValidTarget());
        tween.TweenValue(c.fraction);
        EXPECT_EQ(sink->m_Color.r, c.expected.r) << static_cast<int>(c.mode) << " at " << c.fraction;
        EXPECT_EQ(sink->m_Color.g, c.expected.g) << static_cast<int>(c.mode) << " at " << c.fraction;
        EXPECT_EQ(sink->m_Color.b, c.expected.b) << static_cast<int>(c.mode) << " at " << c.fraction;
        EXPECT_EQ(sink->m_Color.a, c.expected.a) << static_cast<int>(c.mode) << " at " << c.fraction;
    }
}

TEST_F(TextMeshTweensTest, TheRunnerSendsWhatItsCaseCalls)
{
    struct Case
    {
        const char* what;
        bool active;
        float duration;
        bool listeners;
        std::int32_t firstCount; // values sent by StartTween itself
        bool reachesEnd;
    };
    const Case cases[] = {
        {"duration 0: the end value only", true, 0.0f, true, 1, true},
        {"inactive container: the end value at once", false, 5.0f, true, 1, true},
        {"no listeners: nothing", true, 0.1f, false, 0, false},
        {"a short tween: values then the end", true, 0.1f, true, 1, true},
    };
    for (const Case& c : cases)
    {
        TmpTweenSink* sink = NewSink();
        TMP_TweenRunner<FloatTween>* runner = NewRunner(c.active);
        FloatTween tween = ValueTween(c.listeners ? sink : nullptr, 2.0f, 8.0f, c.duration);
        runner->StartTween(tween);
        EXPECT_EQ(sink->m_Count, c.firstCount) << c.what;
        if (!c.active)
        {
            EXPECT_EQ(runner->m_Tween, nullptr) << c.what;
        }
        RunFrames(20, kFrameStep);
        EXPECT_EQ(sink->m_Value == 8.0f, c.reachesEnd) << c.what;
        if (c.duration == 0.0f)
        {
            EXPECT_EQ(sink->m_Count, 1) << c.what;
        }
        runner->StopTween();
    }
}

TEST_F(TextMeshTweensTest, ASecondTweenStopsTheFirstBeforeItsEnd)
{
    TmpTweenSink* first = NewSink();
    TmpTweenSink* second = NewSink();
    TMP_TweenRunner<FloatTween>* runner = NewRunner(true);
    runner->StartTween(ValueTween(first, 0.0f, 1.0f, 100.0f));
    RunFrames(2, kFrameStep);
    const std::int32_t firstCount = first->m_Count;
    const float stopped = first->m_Value;
    runner->StartTween(ValueTween(second, 5.0f, 6.0f, 0.05f));
    RunFrames(10, kFrameStep);
    EXPECT_EQ(first->m_Count, firstCount);
    EXPECT_EQ(first->m_Value, stopped);
    EXPECT_LT(stopped, 1.0f);
    EXPECT_EQ(second->m_Value, 6.0f);
    runner->StopTween();
}

TEST_F(TextMeshTweensTest, ScaledAndUnscaledTimeBothAdvanceTheTween)
{
    // Time advances by one step per frame at scale 1: after n frames the fraction is n steps / duration.
    for (bool unscaled : {false, true})
    {
        TmpTweenSink* sink = NewSink();
        TMP_TweenRunner<FloatTween>* runner = NewRunner(true);
        const float duration = static_cast<float>(kFrameStep) * 10.0f;
        runner->StartTween(ValueTween(sink, 0.0f, 10.0f, duration, unscaled));
        RunFrames(4, kFrameStep);
        EXPECT_GT(sink->m_Value, 0.0f) << unscaled;
        EXPECT_LT(sink->m_Value, 10.0f) << unscaled;
        RunFrames(12, kFrameStep);
        EXPECT_EQ(sink->m_Value, 10.0f) << unscaled;
        runner->StopTween();
    }
}

TEST_F(TextMeshTweensTest, ARunnerWithoutAContainerWarnsOnEveryStart)
{
    TmpTweenSink* sink = NewSink();
    TMP_TweenRunner<FloatTween>* runner = TMP_TweenRunner<FloatTween>::New();
    LogCapture log;
    runner->StartTween(ValueTween(sink, 0.0f, 1.0f, 1.0f));
    runner->StartTween(ValueTween(sink, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(log.Count(TextMesh::kTweenRunnerNoContainerMessage), 2u);
    EXPECT_EQ(sink->m_Count, 0);
}

// The tween classes, the runner and the coroutine path, before the first test's memory baseline.
class TextMeshTweensWarmUp : public WarmUpRun<TextMeshTweensTest>
{
protected:
    void Exercise() override
    {
        TmpTweenSink* sink = NewSink();
        ColorTween colour{};
        colour.AddOnChangedCallback(Listener<Color, &TmpTweenSink::TakeColor>(sink));
        colour.TweenValue(0.5f);
        TMP_TweenRunner<FloatTween>* runner = NewRunner(true);
        runner->StartTween(ValueTween(sink, 0.0f, 1.0f, 0.05f));
        RunFrames(5);
        runner->StartTween(ValueTween(sink, 0.0f, 1.0f, 1.0f));
        runner->StopTween();
        TMP_TweenRunner<ColorTween>::New()->StartTween(colour);
        NewRunner(false)->StartTween(ValueTween(sink, 0.0f, 1.0f, 1.0f));
        LogCapture log;
        TMP_TweenRunner<FloatTween>::New()->StartTween(ValueTween(sink, 0.0f, 1.0f, 1.0f));
    }
};

void RunTextMeshTweensWarmUp()
{
    TextMeshTweensWarmUp warm;
    warm.Run();
}
const bool g_TextMeshTweensWarmUpAdded = enginetests::AddTestWarmUp(&RunTextMeshTweensWarmUp);
} // namespace
} // namespace uitests

using uitests::TmpTweenHost;
using uitests::TmpTweenSink;

namespace uitests
{
namespace
{
#define SCRIPTING_MEMBERS_DEFINE TmpTweenSink
#include "Managed/TextMesh/Utilities/Tests/TmpTweenSink.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(TmpTweenSink, "TextMeshFixture", "TmpTweenSink", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Utilities/Tests/TmpTweenSink.members.inc"
}

SCRIPTING_CLASS(TmpTweenHost, "TextMeshFixture", "TmpTweenHost", enginetests::kExportTestAssembly) {}
