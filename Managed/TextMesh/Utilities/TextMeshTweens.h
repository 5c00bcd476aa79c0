#pragma once
// The package's tweens: value records that interpolate a colour (ColorTween) or a float
// (FloatTween) over a duration and send each value to their listeners, and TMP_TweenRunner<T>,
// which plays one tween at a time as a coroutine on a behaviour (Init).
//
// - TweenValue clamps the fraction to 0..1 and does nothing without listeners. A colour tween
//   changes every channel (All), the colour alone keeping the start alpha (RGB) or the alpha alone
//   keeping the start colour (Alpha).
// - StartTween copies the record, stops the tween playing (it keeps the value it last sent) and
//   plays the copy; on a behaviour whose object is inactive the end value is sent at once and no
//   coroutine starts. A runner without a behaviour logs kTweenRunnerNoContainerMessage on every
//   StartTween and does nothing else.
// - The coroutine ends at once without listeners; otherwise, while the elapsed time (scaled game
//   time, or unscaled when the record ignores the time scale) is below the duration, it adds one
//   frame's time, sends the fraction and waits a frame; then it sends the end value. A duration of 0
//   sends exactly the end value.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/TextMesh/Utilities/TextMeshUtilityNames.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace TextMesh
{
inline constexpr const char* kTweenRunnerNoContainerMessage =
    "TMP_TweenRunner: no coroutine container was given (Init); the tween is not played.";

enum class TMP_ColorTweenMode : std::int32_t
{
    All = 0,
    RGB = 1,
    Alpha = 2,
};

using TMP_ColorTweenCallback = RazezAraruz::Events::DurezEvent<RazezAraruz::Color>;
using TMP_FloatTweenCallback = RazezAraruz::Events::DurezEvent<float>;

struct ColorTween
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Utilities/ColorTween.members.inc"

    RazezAraruz::Color get_startColor() const
    {
        return m_StartColor;
    }
    void set_startColor(RazezAraruz::Color value)
    {
        m_StartColor = value;
    }
    RazezAraruz::Color get_targetColor() const
    {
        return m_TargetColor;
    }
    void set_targetColor(RazezAraruz::Color value)
    {
        m_TargetColor = value;
    }
    TMP_ColorTweenMode get_tweenMode() const
    {
        return m_TweenMode;
    }
    void set_tweenMode(TMP_ColorTweenMode value)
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
    void AddOnChangedCallback(RazezAraruz::Events::EngineDelegate<RazezAraruz::Color>* callback);
    // The colour at the fraction (clamped to 0..1) for the tween's channels.
    RazezAraruz::Color ColorAt(float fraction) const;
};

inline bool ColorTween::ValidTarget() const
{
    return m_Target != nullptr;
}
inline float ColorTween::GetDuration() const
{
    return m_Duration;
}
inline bool ColorTween::GetIgnoreTimeScale() const
{
    return m_IgnoreTimeScale;
}

struct FloatTween
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Utilities/FloatTween.members.inc"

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
    void AddOnChangedCallback(RazezAraruz::Events::EngineDelegate<float>* callback);
};

inline bool FloatTween::ValidTarget() const
{
    return m_Target != nullptr;
}
inline float FloatTween::GetDuration() const
{
    return m_Duration;
}
inline bool FloatTween::GetIgnoreTimeScale() const
{
    return m_IgnoreTimeScale;
}

struct TMP_TweenRunnerDefinition : scripting::Object
{
    SCRIPTING_OBJECT(TMP_TweenRunnerDefinition, scripting::Object)
};

namespace tmptweendetail
{
scripting::IEnumerator* RunTween(ColorTween tween);
scripting::IEnumerator* RunTween(FloatTween tween);
bool ContainerIsActive(RazezAraruz::MonoBehaviour* container);
void WarnNoContainer();
} // namespace tmptweendetail

template <class T>
struct TMP_TweenRunner : scripting::Object
{
    SCRIPTING_GENERIC_INSTANCE(TMP_TweenRunner, scripting::Object, TMP_TweenRunnerDefinition)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Utilities/TMP_TweenRunner.members.inc"

    static TMP_TweenRunner* New()
    {
        auto* runner = static_cast<TMP_TweenRunner*>(scripting::ObjectNew(ManagedClass()));
        if (runner == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        return runner;
    }

    static scripting::IEnumerator* RunTween(T tween)
    {
        return tmptweendetail::RunTween(tween);
    }

    static void Describe(scripting::ClassBuilder<TMP_TweenRunner>& builder)
    {
        builder.GenericArguments({scripting::detail::ClassOfValue<T>()});
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Utilities/TMP_TweenRunner.members.inc"
    }
};

template <class T>
void TMP_TweenRunner<T>::Init(RazezAraruz::MonoBehaviour* coroutineContainer)
{
    m_CoroutineContainer = coroutineContainer;
}
template <class T>
void TMP_TweenRunner<T>::StartTween(scripting::MemberParam<T> info)
{
    if (!RazezAraruz::Object::op_Implicit(m_CoroutineContainer))
    {
        tmptweendetail::WarnNoContainer();
        return;
    }
    StopTween();
    if (!tmptweendetail::ContainerIsActive(m_CoroutineContainer))
    {
        info.TweenValue(1.0f);
        return;
    }
    m_Tween = RunTween(info);
    m_CoroutineContainer->StartCoroutine(m_Tween);
}

template <class T>
void TMP_TweenRunner<T>::StopTween()
{
    if (m_Tween == nullptr)
        return;
    if (RazezAraruz::Object::op_Implicit(m_CoroutineContainer))
        m_CoroutineContainer->StopCoroutine(m_Tween);
    m_Tween = nullptr;
}

template <class T>
scripting::ClassRecord* TMP_TweenRunner<T>::ManagedClass()
{
    static scripting::ClassRecord* const record =
        scripting::ClassBuilder<TMP_TweenRunner>::RegisterObjectClass(
            kTextMeshUtilityNamespace, "TMP_TweenRunner`1", kTextMeshUtilityFileName, nullptr,
            scripting::ClassKind::kClass,
            &scripting::ClassBuilder<TMP_TweenRunner>::template DescribeThunk<&TMP_TweenRunner::Describe>);
    return record;
}
} // namespace TextMesh

SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_ColorTweenMode)
SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::ColorTween)
SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::FloatTween)
