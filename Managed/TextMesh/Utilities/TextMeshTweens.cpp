// The package's colour and float tweens and their coroutine (TextMeshTweens.h).

#include "Managed/TextMesh/Utilities/TextMeshTweens.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.UI/Core/Tweens.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace TextMesh
{
namespace
{
// The framework's tweens carry the same fields and rules: the package's records play through them.
RazezAraruz::UI::ColorTween Framework(const ColorTween& t)
{
    // The fields are matched by position, so their order must follow the framework's record. The
    // mode is cast by number, which needs both enumerations to give the same values to the same
    // channels. The target is handed over as it is, so the framework's tween calls the listeners
    // added to this record.
    return RazezAraruz::UI::ColorTween{
        t.m_Target,      t.m_StartColor,
        t.m_TargetColor, static_cast<RazezAraruz::UI::TweenChannels>(t.m_TweenMode),
        t.m_Duration,    t.m_IgnoreTimeScale};
}

RazezAraruz::UI::FloatTween Framework(const FloatTween& t)
{
    return RazezAraruz::UI::FloatTween{t.m_Target, t.m_StartValue, t.m_TargetValue, t.m_Duration,
                                       t.m_IgnoreTimeScale};
}
} // namespace

void ColorTween::AddOnChangedCallback(RazezAraruz::Events::EngineDelegate<RazezAraruz::Color>* callback)
{
    // The event is created with the first listener, so ValidTarget stays false until then. A copy
    // of the record taken before that has no target and doesn't see listeners added here later.
    if (m_Target == nullptr)
        m_Target = TMP_ColorTweenCallback::New();
    m_Target->AddListener(callback);
}

RazezAraruz::Color ColorTween::ColorAt(float fraction) const
{
    return Framework(*this).ColorAt(fraction);
}

void ColorTween::TweenValue(float fraction)
{
    // The fraction is applied by a temporary framework tween; the start, target and duration of
    // this record stay as they were, so it can be played again.
    Framework(*this).ApplyFraction(fraction);
}

void FloatTween::AddOnChangedCallback(RazezAraruz::Events::EngineDelegate<float>* callback)
{
    // Same rule as for the colour tween: the first listener creates the event, later ones join it.
    if (m_Target == nullptr)
        m_Target = TMP_FloatTweenCallback::New();
    m_Target->AddListener(callback);
}

void FloatTween::TweenValue(float fraction)
{
    Framework(*this).ApplyFraction(fraction);
}

namespace tmptweendetail
{
// The record comes by value, so setters called on the caller's record after StartTween don't alter
// the values handed to the coroutine. These plain overloads let the runner template in the header
// pick the right one by record type without including the framework's tweens.
scripting::IEnumerator* RunTween(ColorTween tween)
{
    return RazezAraruz::UI::tweendetail::Playing(Framework(tween));
}

scripting::IEnumerator* RunTween(FloatTween tween)
{
    return RazezAraruz::UI::tweendetail::Playing(Framework(tween));
}

// StartTween asks this only after it has checked the container and stopped the running tween; a
// false answer makes it send the end value at once.
bool ContainerIsActive(RazezAraruz::MonoBehaviour* container)
{
    return RazezAraruz::UI::tweendetail::HostIsActive(container);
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

namespace TextMesh
{
// The same member list is included three times: in the struct to declare the members, here to
// define them and in the block below to register them. A member changed in the list changes in all
// three places.
#define SCRIPTING_MEMBERS_DEFINE ColorTween
#include "Managed/TextMesh/Utilities/ColorTween.members.inc"
} // namespace TextMesh

SCRIPTING_VALUE_TYPE(ColorTween, TextMesh::kTextMeshUtilityNamespace, "ColorTween",
                     TextMesh::kTextMeshUtilityFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Utilities/ColorTween.members.inc"
}

namespace TextMesh
{
#define SCRIPTING_MEMBERS_DEFINE FloatTween
#include "Managed/TextMesh/Utilities/FloatTween.members.inc"
} // namespace TextMesh

SCRIPTING_VALUE_TYPE(FloatTween, TextMesh::kTextMeshUtilityNamespace, "FloatTween",
                     TextMesh::kTextMeshUtilityFileName)
{
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Utilities/FloatTween.members.inc"
}

// Registers the open generic type, the `1 marking its one type parameter. The closed runners
// register themselves under the same name through ManagedClass and add their argument in Describe.
SCRIPTING_CLASS(TMP_TweenRunnerDefinition, TextMesh::kTextMeshUtilityNamespace, "TMP_TweenRunner`1",
                TextMesh::kTextMeshUtilityFileName)
{
    builder.GenericDefinition();
}
