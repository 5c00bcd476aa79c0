// The colour and float tweens and their coroutine (Tweens.h).

#include "Managed/RazezAraruz.UI/Core/Tweens.h"

#include <algorithm>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::UI
{
namespace
{
// Computes tween values and plays them over time. TweenRunner in the header passes a tween to
// Playing, whose coroutine adds up frame time and calls ApplyFraction, which sends the
// interpolated value to the tween's callback event. If the host is inactive, the runner calls
// ApplyFraction directly with 1. AddListener must come before playing, because a tween without an
// event ends at once.
float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// Does not limit t itself; its callers clamp first. From 2 to 6 at 0.25 it gives 3.
float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Elapsed time advances by one frame before each value; a duration of 0 or less goes straight to
// the target value.
template <class Tween>
scripting::CoroutineBody Play(Tween tween)
{
    if (!tween.HasTarget())
        co_return;
    float elapsed = 0.0f;
    // A duration of 0 never enters the loop, which also keeps the division below from dividing by
    // zero.
    while (elapsed < tween.get_duration())
    {
        elapsed += tween.get_ignoreTimeScale() ? Time::get_unscaledDeltaTime() : Time::get_deltaTime();
        // The last frame usually overshoots: with a duration of 0.3 and frames of 0.2, the
        // fractions are about 0.67 and then 1.33, clamped to 1. The call after the loop sends the
        // target once more on the next resume.
        tween.ApplyFraction(Clamp01(elapsed / tween.get_duration()));
        co_yield nullptr;
    }
    tween.ApplyFraction(1.0f);
}
} // namespace

// The event is made with the first listener. Tweens are copied by value, so copies made after that
// share the event, while earlier copies still have none.
void ColorTween::AddListener(Events::EngineDelegate<Color>* callback)
{
    if (m_Target == nullptr)
        m_Target = ColorTweenCallback::New();
    m_Target->AddListener(callback);
}

Color ColorTween::ColorAt(float fraction) const
{
    const float t = Clamp01(fraction);
    Color color{Lerp(m_StartColor.r, m_TargetColor.r, t), Lerp(m_StartColor.g, m_TargetColor.g, t),
                Lerp(m_StartColor.b, m_TargetColor.b, t), Lerp(m_StartColor.a, m_TargetColor.a, t)};
    // All channels were interpolated above, so the excluded ones are put back. From (1, 0, 0, 1)
    // to (0, 0, 1, 0) at 0.5, Alpha gives (1, 0, 0, 0.5) and RGB gives (0.5, 0, 0.5, 1).
    if (m_TweenMode == TweenChannels::Alpha)
    {
        color.r = m_StartColor.r;
        color.g = m_StartColor.g;
        color.b = m_StartColor.b;
    }
    else if (m_TweenMode == TweenChannels::RGB)
        color.a = m_StartColor.a;
    return color;
}

void ColorTween::ApplyFraction(float fraction)
{
    if (!HasTarget())
        return;
    m_Target->Invoke(ColorAt(fraction));
}

void FloatTween::AddListener(Events::EngineDelegate<float>* callback)
{
    if (m_Target == nullptr)
        m_Target = FloatTweenCallback::New();
    m_Target->AddListener(callback);
}

void FloatTween::ApplyFraction(float fraction)
{
    // The runner calls this for an inactive host without testing for a target first.
    if (!HasTarget())
        return;
    m_Target->Invoke(Lerp(m_StartValue, m_TargetValue, Clamp01(fraction)));
}

namespace tweendetail
{
// Takes the tween by value, so the coroutine plays its own copy and later changes to the caller's
// tween settings do not reach it.
scripting::IEnumerator* Playing(ColorTween tween)
{
    return scripting::CoroutineEnumerator::Start(Play(tween));
}

scripting::IEnumerator* Playing(FloatTween tween)
{
    return scripting::CoroutineEnumerator::Start(Play(tween));
}

// Looks at the whole hierarchy, so an inactive parent counts too. The host must not be null, which
// the runner checks beforehand.
bool HostIsActive(MonoBehaviour* host)
{
    GameObject* gameObject = host->get_gameObject();
    return gameObject != nullptr && gameObject->get_activeInHierarchy();
}

void WarnNoHost()
{
    Debug::LogWarning(scripting::StringNew(kTweenRunnerNoHostMessage));
}
} // namespace tweendetail
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;

SCRIPTING_VALUE_TYPE(TweenChannels, kTweenNamespace, "TweenChannels", kUIFileName) {}

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE ColorTween
#include "Managed/RazezAraruz.UI/Core/ColorTween.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_VALUE_TYPE(ColorTween, kTweenNamespace, "ColorTween", kUIFileName)
{
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/ColorTween.members.inc"
}

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE FloatTween
#include "Managed/RazezAraruz.UI/Core/FloatTween.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_VALUE_TYPE(FloatTween, kTweenNamespace, "FloatTween", kUIFileName)
{
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/FloatTween.members.inc"
}

// The open generic type; each TweenRunner<T> registers its own closed class under the same name.
SCRIPTING_CLASS(TweenRunnerDefinition, kTweenNamespace, "TweenRunner`1", kUIFileName)
{
    builder.GenericDefinition();
}
