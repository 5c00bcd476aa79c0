#pragma once
// Time-based interpolation for the framework ("RazezAraruz.UI.Tweens"):
//
// - ColorTween, FloatTween: value records from a start to a target over a duration (seconds, scaled
//   game time unless ignoreTimeScale), sending each value to their callback event. A colour tween
//   changes all channels, RGB alone (the start alpha kept) or Alpha alone (the start r, g, b kept).
//   ApplyFraction clamps the fraction to 0..1 and does nothing without a target.
// - TweenRunner<T>: plays one tween at a time as a coroutine on its host behaviour (Attach). Play
//   stops the running tween first (it keeps the value it last applied); on a host whose object is
//   inactive the target value is applied at once. A runner without a host logs a warning on every
//   Play and does nothing else. The coroutine applies its first value when it starts (with one
//   frame's time counted), then one value a frame, then the target value.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz::UI
{
inline constexpr const char* kTweenNamespace = "RazezAraruz.UI.Tweens";

enum class TweenChannels : std::int32_t
{
    All = 0,
    RGB = 1,
    Alpha = 2,
};

using ColorTweenCallback = Events::DurezEvent<Color>;
using FloatTweenCallback = Events::DurezEvent<float>;

struct ColorTween
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/ColorTween.members.inc"

    Color get_startColor() const
    {
        return m_StartColor;
    }
    void set_startColor(Color value)
    {
        m_StartColor = value;
    }
    Color get_targetColor() const
    {
        return m_TargetColor;
    }
    void set_targetColor(Color value)
    {
        m_TargetColor = value;
    }
    TweenChannels get_tweenMode() const
    {
        return m_TweenMode;
    }
    void set_tweenMode(TweenChannels value)
    {
        m_TweenMode = value;
    }
    float get_duration() const
    {
        return m_Duration;
    }
    void set_duration(float value)
    {
        m_Duration = value;
    }
    bool get_ignoreTimeScale() const
    {
        return m_IgnoreTimeScale;
    }
    void set_ignoreTimeScale(bool value)
    {
        m_IgnoreTimeScale = value;
    }
    void AddListener(Events::EngineDelegate<Color>* callback);
    // The colour at the fraction (clamped to 0..1) for the tween's channels.
    Color ColorAt(float fraction) const;
};

inline bool ColorTween::HasTarget() const
{
    return m_Target != nullptr;
}

struct FloatTween
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/FloatTween.members.inc"

    float get_startValue() const
    {
        return m_StartValue;
    }
    void set_startValue(float value)
    {
        m_StartValue = value;
    }
    float get_targetValue() const
    {
        return m_TargetValue;
    }
    void set_targetValue(float value)
    {
        m_TargetValue = value;
    }
    float get_duration() const
    {
        return m_Duration;
    }
    void set_duration(float value)
    {
        m_Duration = value;
    }
    bool get_ignoreTimeScale() const
    {
        return m_IgnoreTimeScale;
    }
    void set_ignoreTimeScale(bool value)
    {
        m_IgnoreTimeScale = value;
    }
    void AddListener(Events::EngineDelegate<float>* callback);
};

inline bool FloatTween::HasTarget() const
{
    return m_Target != nullptr;
}

struct TweenRunnerDefinition : scripting::Object
{
    SCRIPTING_OBJECT(TweenRunnerDefinition, scripting::Object)
};

// What a runner needs of a tween: the value at a fraction sent to its target, whether it has a
// target, its duration and whether it runs on unscaled time.
template <class T>
concept ITweenable = requires(T& tween, const T& playing, float fraction)
{
    tween.ApplyFraction(fraction);
    bool(playing.HasTarget());
    float(playing.get_duration());
    bool(playing.get_ignoreTimeScale());
};

namespace tweendetail
{
// The coroutine that plays a copy of the tween on its host.
scripting::IEnumerator* Playing(ColorTween tween);
scripting::IEnumerator* Playing(FloatTween tween);
bool HostIsActive(MonoBehaviour* host);
void WarnNoHost();
} // namespace tweendetail

template <ITweenable T>
struct TweenRunner : scripting::Object
{
    SCRIPTING_GENERIC_INSTANCE(TweenRunner, scripting::Object, TweenRunnerDefinition)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/TweenRunner.members.inc"

    static TweenRunner* New()
    {
        auto* runner = static_cast<TweenRunner*>(scripting::ObjectNew(ManagedClass()));
        if (runner == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        return runner;
    }

    static void Describe(scripting::ClassBuilder<TweenRunner>& builder)
    {
        builder.GenericArguments({scripting::detail::ClassOfValue<T>()});
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/TweenRunner.members.inc"
    }
};

template <ITweenable T>
void TweenRunner<T>::Attach(MonoBehaviour* coroutineContainer)
{
    m_CoroutineContainer = coroutineContainer;
}
template <ITweenable T>
void TweenRunner<T>::Play(scripting::MemberParam<T> tween)
{
    if (!RazezAraruz::Object::op_Implicit(m_CoroutineContainer))
    {
        tweendetail::WarnNoHost();
        return;
    }
    Stop();
    if (!tweendetail::HostIsActive(m_CoroutineContainer))
    {
        tween.ApplyFraction(1.0f);
        return;
    }
    m_Tween = tweendetail::Playing(tween);
    m_CoroutineContainer->StartCoroutine(m_Tween);
}

template <ITweenable T>
void TweenRunner<T>::Stop()
{
    if (m_Tween == nullptr)
        return;
    if (RazezAraruz::Object::op_Implicit(m_CoroutineContainer))
        m_CoroutineContainer->StopCoroutine(m_Tween);
    m_Tween = nullptr;
}

template <ITweenable T>
scripting::ClassRecord* TweenRunner<T>::ManagedClass()
{
    static scripting::ClassRecord* const record = scripting::ClassBuilder<TweenRunner>::RegisterObjectClass(
        kTweenNamespace, "TweenRunner`1", kUIFileName, nullptr, scripting::ClassKind::kClass,
        &scripting::ClassBuilder<TweenRunner>::template DescribeThunk<&TweenRunner::Describe>);
    return record;
}
} // namespace RazezAraruz::UI

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::TweenChannels)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::ColorTween)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::FloatTween)
