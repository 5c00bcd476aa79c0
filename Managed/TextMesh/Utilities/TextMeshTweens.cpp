// The package's colour and float tweens and their coroutine (TextMeshTweens.h).

#include "Managed/TextMesh/Utilities/TextMeshTweens.h"

#include <algorithm>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"

namespace TextMesh
{
namespace
{
float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

template <class Tween>
scripting::CoroutineBody Play(Tween tween)
{
    if (!tween.ValidTarget())
        co_return;
    float elapsed = 0.0f;
    while (elapsed < tween.GetDuration())
    {
        elapsed += tween.GetIgnoreTimeScale() ? RazezAraruz::Time::get_unscaledDeltaTime()
                                              : RazezAraruz::Time::get_deltaTime();
        tween.TweenValue(Clamp01(elapsed / tween.GetDuration()));
        co_yield nullptr;
    }
    tween.TweenValue(1.0f);
}
} // namespace

void ColorTween::AddOnChangedCallback(RazezAraruz::Events::EngineDelegate<RazezAraruz::Color>* callback)
{
    if (m_Target == nullptr)
        m_Target = TMP_ColorTweenCallback::New();
    m_Target->AddListener(callback);
}

RazezAraruz::Color ColorTween::ColorAt(float fraction) const
{
    const float t = Clamp01(fraction);
    RazezAraruz::Color color{
        Lerp(m_StartColor.r, m_TargetColor.r, t), Lerp(m_StartColor.g, m_TargetColor.g, t),
        Lerp(m_StartColor.b, m_TargetColor.b, t), Lerp(m_StartColor.a, m_TargetColor.a, t)};
    if (m_TweenMode == TMP_ColorTweenMode::RGB)
        color.a = m_StartColor.a;
    else if (m_TweenMode == TMP_ColorTweenMode::Alpha)
    {
        color.r = m_StartColor.r;
        color.g = m_StartColor.g;
        color.b = m_StartColor.b;
    }
    return color;
}

void ColorTween::TweenValue(float fraction)
{
    if (!ValidTarget())
        return;
    m_Target->Invoke(ColorAt(fraction));
}

void FloatTween::AddOnChangedCallback(RazezAraruz::Events::EngineDelegate<float>* callback)
{
    if (m_Target == nullptr)
        m_Target = TMP_FloatTweenCallback::New();
    m_Target->AddListener(callback);
}

void FloatTween::TweenValue(float fraction)
{
    if (!ValidTarget())
        return;
    m_Target->Invoke(Lerp(m_StartValue, m_TargetValue, Clamp01(fraction)));
}

namespace tmptweendetail
{
scripting::IEnumerator* RunTween(ColorTween tween)
{
    return scripting::CoroutineEnumerator::Start(Play(tween));
}

scripting::IEnumerator* RunTween(FloatTween tween)
{
    return scripting::CoroutineEnumerator::Start(Play(tween));
}

bool ContainerIsActive(RazezAraruz::MonoBehaviour* container)
{
    RazezAraruz::GameObject* gameObject = container->get_gameObject();
    return gameObject != nullptr && gameObject->get_activeInHierarchy();
}

void WarnNoContainer()
{
    RazezAraruz::Debug::LogWarning(scripting::StringNew(kTweenRunnerNoContainerMessage));
}
} // namespace tmptweendetail
} // namespace TextMesh

using TextMesh::ColorTween;
using TextMesh::FloatTween;
using TextMesh::TMP_ColorTweenMode;
using TextMesh::TMP_TweenRunnerDefinition;

SCRIPTING_VALUE_TYPE(TMP_ColorTweenMode, TextMesh::kTextMeshUtilityNamespace, "TMP_ColorTweenMode",
                     TextMesh::kTextMeshUtilityFileName)
{
}

SCRIPTING_VALUE_TYPE(ColorTween, TextMesh::kTextMeshUtilityNamespace, "ColorTween",
                     TextMesh::kTextMeshUtilityFileName)
{
    SCRIPTING_FIELD(m_Target, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_StartColor, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_TargetColor, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_TweenMode, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Duration, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_IgnoreTimeScale, scripting::kFieldPrivate);
    SCRIPTING_METHOD(ValidTarget);
    SCRIPTING_METHOD(GetDuration);
    SCRIPTING_METHOD(GetIgnoreTimeScale);
    SCRIPTING_METHOD(TweenValue);
}

SCRIPTING_VALUE_TYPE(FloatTween, TextMesh::kTextMeshUtilityNamespace, "FloatTween",
                     TextMesh::kTextMeshUtilityFileName)
{
    SCRIPTING_FIELD(m_Target, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_StartValue, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_TargetValue, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Duration, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_IgnoreTimeScale, scripting::kFieldPrivate);
    SCRIPTING_METHOD(ValidTarget);
    SCRIPTING_METHOD(GetDuration);
    SCRIPTING_METHOD(GetIgnoreTimeScale);
    SCRIPTING_METHOD(TweenValue);
}

SCRIPTING_CLASS(TMP_TweenRunnerDefinition, TextMesh::kTextMeshUtilityNamespace, "TMP_TweenRunner`1",
                TextMesh::kTextMeshUtilityFileName)
{
    builder.GenericDefinition();
}
