// LensProperties (see LensProperties.h).

#include "Managed/Vevazuraduz/Core/LensProperties.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Vevazuraduz
{
using RazezAraruz::Mathf;
using RazezAraruz::Vector2;

// Builds, copies, limits and interpolates lens values. Construct fills every field, get_Default
// calls it with the standard numbers, and FromCamera starts from that default before overwriting
// it with the engine camera's values. Validate is a separate step which neither FromCamera nor
// Lerp runs, so out-of-range values stay until a caller asks for it.
void LensProperties::Construct(float fieldOfView, float orthographicSize, float nearClipPlane,
                               float farClipPlane, float dutch)
{
    FieldOfView = fieldOfView;
    OrthographicSize = orthographicSize;
    NearClipPlane = nearClipPlane;
    FarClipPlane = farClipPlane;
    RollAngle = dutch;
    Orthographic = false;
    UsePhysicalProperties = false;
    SensorSize = Vector2{0.0f, 0.0f};
    LensShift = Vector2{0.0f, 0.0f};
}

float LensProperties::get_Aspect() const
{
    // The zero test avoids a division by zero for the default lens, whose sensor is (0, 0); a
    // sensor of 36 by 24 gives 1.5.
    return SensorSize.y == 0.0f ? 1.0f : SensorSize.x / SensorSize.y;
}

LensProperties LensProperties::get_Default()
{
    LensProperties lens{};
    lens.Construct(40.0f, 10.0f, 0.1f, 5000.0f, 0.0f);
    return lens;
}

LensProperties LensProperties::FromCamera(RazezAraruz::Camera* camera)
{
    LensProperties lens = get_Default();
    // Without a camera the default goes back unchanged.
    if (RazezAraruz::Object::op_Implicit(camera))
    {
        lens.FieldOfView = camera->get_fieldOfView();
        lens.Orthographic = camera->get_orthographic();
        lens.UsePhysicalProperties = camera->get_usePhysicalProperties();
        lens.SensorSize = camera->get_sensorSize();
        lens.LensShift = camera->get_lensShift();
        lens.OrthographicSize = camera->get_orthographicSize();
        lens.NearClipPlane = camera->get_nearClipPlane();
        lens.FarClipPlane = camera->get_farClipPlane();
    }
    return lens;
}

void LensProperties::Validate()
{
    // Near is corrected first because the limit for far is built on it: near 0 and far 0 become
    // 0.01 and 0.02.
    NearClipPlane = Mathf::Max(NearClipPlane, 0.01f);
    FarClipPlane = Mathf::Max(FarClipPlane, NearClipPlane + 0.01f);
    FieldOfView = Mathf::Clamp(FieldOfView, 0.1f, 179.0f);
}

LensProperties LensProperties::Lerp(LensProperties a, LensProperties b, float t)
{
    // The written-out interpolations below would overshoot without this: t = 1.5 between 40 and 60
    // would give 70 instead of 60.
    t = Mathf::Clamp(t, 0.0f, 1.0f);
    LensProperties lens{};
    lens.FieldOfView = a.FieldOfView + (b.FieldOfView - a.FieldOfView) * t;
    lens.OrthographicSize = a.OrthographicSize + (b.OrthographicSize - a.OrthographicSize) * t;
    lens.NearClipPlane = a.NearClipPlane + (b.NearClipPlane - a.NearClipPlane) * t;
    lens.FarClipPlane = a.FarClipPlane + (b.FarClipPlane - a.FarClipPlane) * t;
    // Plain linear, not the shorter way round: halfway from -170 to 170 is 0.
    lens.RollAngle = a.RollAngle + (b.RollAngle - a.RollAngle) * t;
    // The two flags ignore t, so a blend of an orthographic and a perspective lens is perspective
    // even at t = 0.
    lens.Orthographic = a.Orthographic && b.Orthographic;
    lens.UsePhysicalProperties = a.UsePhysicalProperties || b.UsePhysicalProperties;
    lens.SensorSize = Vector2::Lerp(a.SensorSize, b.SensorSize, t);
    lens.LensShift = Vector2::Lerp(a.LensShift, b.LensShift, t);
    return lens;
}

#define SCRIPTING_MEMBERS_DEFINE LensProperties
#include "Managed/Vevazuraduz/Core/LensProperties.members.inc"
} // namespace Vevazuraduz

SCRIPTING_VALUE_TYPE(Vevazuraduz::LensProperties, Vevazuraduz::kVevazuraduzNamespace, "LensProperties",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // Stored inside behaviours and assets: the serializer steps into its fields.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSequentialLayout | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/LensProperties.members.inc"
}
