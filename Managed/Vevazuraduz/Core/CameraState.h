#pragma once
// Vevazuraduz.CameraState: a virtual camera's complete result for one frame (lens, up, look-at point,
// base pose and the adjustments later stages add, shot score, blend flags, weighted objects), and the
// records it carries: BlendHintFlags and WeightedObject.
//
// States are values: copies share only the overflow list of weighted objects (the fifth entry on),
// which AddCustom creates on first need. LookAtPoint is NoPoint (NaN in every component) when there
// is none; HasLookAtPoint compares the point with itself under the engine's tolerant ==, which fails
// for NaN. OutputOrientation adds the lens roll about the forward axis when |RollAngle| > 0.0001.
//
// Lerp blends two states: lens, up (Vector3.Slerp), score; IgnorePosition and IgnoreOrientation
// carried only when both have them, SphericalPosition and CylindricalPosition when either has;
// ScreenSpaceAim and IgnoreLookAt never. Positions and orientations follow the flag rule (the other
// state's value when one ignores it, the blended state's own (zero) value when both do). With two
// look-at points on a perspective lens of two field-of-view values, the field of view is blended
// through the frustum heights at the look-at distances and the look-at point moves with the weight
// tl derived from it (both computed in double precision: tl divides by the difference of the two
// field-of-view values, which would magnify float rounding when they are close); orientation keeps each
// camera's angular offset from its target, interpolated, unless there is no usable direction (then the
// up-respecting interpolation). Weighted objects are merged, weights scaled by 1 - t and t; entries of 0.0001
// or less are dropped.
//
// FindCustom compares only the entries held (CustomCount): an unused inline slot holds none, which a
// destroyed object equals under engine-object equality, and matching it would write the entry into
// that slot without counting it.
//
// Threads: main thread (rotations go through the core module's internal calls).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/Vevazuraduz/Core/LensProperties.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Vevazuraduz
{
using RazezAraruz::Quaternion;
using RazezAraruz::Vector3;

// Bits that steer blending; they combine.
enum class BlendHintFlags : std::int32_t
{
    None = 0,
    IgnorePosition = 1,
    IgnoreOrientation = 2,
    SphericalPosition = 4,
    CylindricalPosition = 8,
    ScreenSpaceAim = 16,
    IgnoreLookAt = 32,
};
constexpr BlendHintFlags operator|(BlendHintFlags a, BlendHintFlags b)
{
    return static_cast<BlendHintFlags>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr bool HasFlag(BlendHintFlags flags, BlendHintFlags flag)
{
    return (static_cast<std::int32_t>(flags) & static_cast<std::int32_t>(flag)) != 0;
}

struct WeightedObject
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/WeightedObject.members.inc"
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::BlendHintFlags)
SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::WeightedObject)

// Entries compare by object and weight (a byte-wise comparison would read padding).
template <>
struct scripting::collections::EqualityComparer<Vevazuraduz::WeightedObject>
{
    static bool Equals(const Vevazuraduz::WeightedObject& a, const Vevazuraduz::WeightedObject& b)
    {
        return a.m_Object == b.m_Object && a.m_Weight == b.m_Weight;
    }
    static std::int32_t Hash(const Vevazuraduz::WeightedObject& value)
    {
        return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(value.m_Object));
    }
};

namespace Vevazuraduz
{
using WeightedObjectList = scripting::List<WeightedObject>;

struct CameraState
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/CameraState.members.inc"
};

// The fields a blend starts from: every one zero, LookAtPoint (0, 0, 0), no weighted objects.
CameraState ZeroCameraState();
// The frustum-height blend of two field-of-view values at two distances, clamped between them.
float BlendFieldOfView(float fovA, float fovB, float distA, float distB, float t);
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::CameraState)
