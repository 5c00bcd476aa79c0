// The canvas scaler (CanvasScaler.h).

#include "Managed/RazezAraruz.UI/Layout/CanvasScaler.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::UI
{
namespace
{
constexpr float kMinimumResolution = 0.00001f;

float AwayFromZero(float value)
{
    if (value > -kMinimumResolution && value < kMinimumResolution)
        return value < 0.0f ? -kMinimumResolution : kMinimumResolution;
    return value;
}
} // namespace

void CanvasScaler::Construct()
{
    m_ReferenceResolution = Vector2{800.0f, 600.0f};
}

void CanvasScaler::set_referenceResolution(Vector2 value)
{
    m_ReferenceResolution = Vector2{AwayFromZero(value.x), AwayFromZero(value.y)};
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;

SCRIPTING_CLASS(CanvasScaler, kUINamespace, "CanvasScaler", kUIFileName)
{
    scripting::AddAttribute<RazezAraruz::SerializeField>(
        SCRIPTING_FIELD(m_ReferenceResolution, scripting::kFieldPrivate));
    builder.Constructor<&CanvasScaler::Construct>();
    SCRIPTING_METHOD(get_referenceResolution);
    SCRIPTING_METHOD(set_referenceResolution);
}
