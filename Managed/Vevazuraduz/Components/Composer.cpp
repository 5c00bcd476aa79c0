// Composer (see Composer.h).

#include "Managed/Vevazuraduz/Components/Composer.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Vevazuraduz/Components/ScreenZones.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Utilities/Damper.h"
#include "Managed/Vevazuraduz/Utilities/MotionPredictor.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Managed/Vevazuraduz/Utilities/VectorHelpers.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
namespace
{
using RazezAraruz::Mathf;
using RazezAraruz::Matrix4x4;

const Vector3 kForwardAxis{0.0f, 0.0f, 1.0f};
const Vector3 kUpAxis{0.0f, 1.0f, 0.0f};
const Vector3 kLeftAxis{-1.0f, 0.0f, 0.0f};
constexpr double kRadiansToDegrees = 180.0 / 3.14159265358979323846;
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// The predictors of every live composer, by instance ID (IDs are never reused, so a new component
// at a dead one's address never inherits its history).
std::unordered_map<std::int32_t, std::unique_ptr<MotionPredictor>>& Predictors()
{
    static std::unordered_map<std::int32_t, std::unique_ptr<MotionPredictor>> predictors;
    return predictors;
}

// The rotation scaled to unit length (the identity for a zero quaternion).
Quaternion Normalized(Quaternion q)
{
    // Summing in double keeps the squares of very small components from vanishing to zero.
    const double length = std::sqrt(static_cast<double>(q.x) * q.x + static_cast<double>(q.y) * q.y +
                                    static_cast<double>(q.z) * q.z + static_cast<double>(q.w) * q.w);
    // Written as a negated comparison so that a NaN length also ends in the identity.
    if (!(length > 0.0))
        return Quaternion::get_identity();
    const auto scale = [length](float c) { return static_cast<float>(c / length); };
    return Quaternion{scale(q.x), scale(q.y), scale(q.z), scale(q.w)};
}

Rect MakeRect(float x, float y, float width, float height)
{
    Rect rect{};
    rect.Construct(x, y, width, height);
    return rect;
}

// The fraction of the angular field at which a point on the screen's vertical (or horizontal)
// centre line is seen: the point back-projected, turned to look along +z, and its angle from forward.
float EdgeToFovFraction(const Matrix4x4& inverse, Vector3 clipPoint, Vector3 axis, float fov)
{
    Vector3 p = inverse.MultiplyPoint(clipPoint);
    p.z = -p.z;
    const float angle = VectorHelpers::SignedAngle(kForwardAxis, p, axis);
    // Forward maps to 0.5 and the edges of the field to 0 and 1. With a field of 60 degrees, an
    // angle of 15 gives (30 + 15) / 60 = 0.75.
    return (fov / 2.0f + angle) / fov;
}
} // namespace

void Composer::Construct()
{
    m_LookaheadSmoothing = 10.0f;
    m_HorizontalDamping = 0.5f;
    m_VerticalDamping = 0.5f;
    m_ScreenX = 0.5f;
    m_ScreenY = 0.5f;
    m_SoftZoneWidth = 0.8f;
    m_SoftZoneHeight = 0.8f;
    // An all-zero quaternion is no rotation, and ApplyStage can hand this value to the state
    // before any aim has been stored.
    m_CameraOrientationPrevFrame = Quaternion::get_identity();
}

MotionPredictor& Composer::Predictor()
{
    std::unique_ptr<MotionPredictor>& slot = Predictors()[GetInstanceID()];
    if (slot == nullptr)
        slot = std::make_unique<MotionPredictor>();
    return *slot;
}
bool Composer::HasPredictor()
{
    return Predictors().count(GetInstanceID()) != 0;
}
// Counts the entries of all composers, not just this one's.
std::size_t Composer::PredictorCount()
{
    return Predictors().size();
}
void Composer::OnDestroy()
{
    Predictors().erase(GetInstanceID());
}

Vector3 Composer::get_TrackedPoint()
{
    return m_TrackedPoint;
}
bool Composer::get_IsValid()
{
    return RazezAraruz::Object::IsAlive(this) && get_enabled() && get_LookAtTarget() != nullptr;
}
PipelineStage Composer::get_Stage()
{
    return PipelineStage::Aim;
}
// Replaces the state's look-at point with the tracked one and refreshes m_TrackedPoint, which
// ApplyStage aims at. It therefore has to run before ApplyStage in each update, or the aim uses an
// older point.
void Composer::PrepareState(CameraState& state)
{
    if (get_IsValid() && state.get_HasLookAtPoint())
        state.LookAtPoint = ComputeTrackedPoint(state.LookAtPoint);
}
// Calls the override from the class's virtual table, or the body when the slot is empty.
// ApplyStage reads m_TrackedPoint rather than this result, so an override that neither calls the
// body nor sets that field leaves the aim where it was.
Vector3 Composer::ComputeTrackedPoint(Vector3 lookAt)
{
    const ComposerVirtuals& virtuals = scripting::VirtualsOf<ComposerVirtuals>(this);
    if (virtuals.ComputeTrackedPoint == nullptr)
        return ComputeTrackedPointBody(lookAt);
    return virtuals.ComputeTrackedPoint(this, lookAt);
}
// Every call adds a sample to the predictor, so calling it more than once per update changes the
// motion history and with it the prediction.
Vector3 Composer::ComputeTrackedPointBody(Vector3 lookAt)
{
    Vector3 position = lookAt;
    // A zero offset adds nothing whatever the target's rotation, so the rotation is not read.
    const Vector3 offset = m_TrackedObjectOffset;
    // The offset is given in the target's own axes and turned with it.
    if ((offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f) && get_LookAtTarget() != nullptr)
        position = position + get_LookAtTargetRotation() * m_TrackedObjectOffset;
    MotionPredictor& predictor = Predictor();
    predictor.SetSmoothing(m_LookaheadSmoothing);
    predictor.SetIgnoreVertical(m_LookaheadIgnoreY);
    predictor.AddSample(position);
    m_TrackedPoint = m_LookaheadTime > 0.0f ? predictor.Predict(m_LookaheadTime) : position;
    return m_TrackedPoint;
}
void Composer::OnTargetWarped(RazezAraruz::Transform* target, Vector3 positionDelta)
{
    OnTargetWarpedBody(target, positionDelta);
    if (target == nullptr || target != get_LookAtTarget())
        return;
    // ApplyStage uses the direction between these two points, so both shift by the same delta and
    // the remembered view stays the same across the warp.
    m_CameraPosPrevFrame = m_CameraPosPrevFrame + positionDelta;
    m_LookAtPrevFrame = m_LookAtPrevFrame + positionDelta;
    Predictor().Shift(positionDelta);
}

Rect Composer::get_DeadZoneRect()
{
    return DeadZoneRectOf(*this);
}
void Composer::set_DeadZoneRect(Rect rect)
{
    SetDeadZoneRect(*this, rect);
}
Rect Composer::get_SoftGuideRect()
{
    return SoftGuideRectOf(*this);
}
void Composer::set_SoftGuideRect(Rect rect)
{
    SetSoftGuideRect(*this, rect);
}

// Screen position is not proportional to angle, so each edge is projected back through the lens
// and turned into a fraction of the field. With a 90 degree field, screen 0.75 is clip 0.5, an
// angle of atan(0.5) = 26.6 degrees and a fraction of about 0.795; the centre stays at 0.5.
Rect Composer::ScreenRectToFov(Rect rect, float fovV, float fovH, float aspect)
{
    const Matrix4x4 inverse = Matrix4x4::Perspective(fovV, aspect, 0.0001f, 2.0f).get_inverse();
    Rect result = rect;
    // Edges are read from rect and written to result, so a converted edge never feeds the next
    // conversion.
    result.set_yMin(
        EdgeToFovFraction(inverse, Vector3{0.0f, 2.0f * rect.get_yMin() - 1.0f, 0.5f}, kLeftAxis, fovV));
    result.set_yMax(
        EdgeToFovFraction(inverse, Vector3{0.0f, 2.0f * rect.get_yMax() - 1.0f, 0.5f}, kLeftAxis, fovV));
    result.set_xMin(
        EdgeToFovFraction(inverse, Vector3{2.0f * rect.get_xMin() - 1.0f, 0.0f, 0.5f}, kUpAxis, fovH));
    result.set_xMax(
        EdgeToFovFraction(inverse, Vector3{2.0f * rect.get_xMax() - 1.0f, 0.0f, 0.5f}, kUpAxis, fovH));
    return result;
}

// Keeps the view from tipping over the pole when the target is nearly along or against the up
// vector, by moving the rectangle's vertical edges. Returns true when it changed the rectangle.
bool Composer::LimitPitch(Rect& rect, Vector3 dir, Vector3 up, float fov)
{
    const float angle = VectorHelpers::AngleBetween(dir, up);
    const float margin = kComposerPitchMarginDegrees + fov / 2.0f;
    if (angle < margin)
    {
        // The further the angle falls inside the margin, the lower the limit: 15 degrees short
        // with a field of 60 gives 1 - 15 / 60 = 0.75.
        const float limit = 1.0f - (margin - angle) / fov;
        if (rect.get_yMax() > limit)
        {
            // Both edges are capped, so a rectangle wholly beyond the limit collapses onto it and
            // never turns inside out.
            rect.set_yMin(Mathf::Min(rect.get_yMin(), limit));
            rect.set_yMax(Mathf::Min(rect.get_yMax(), limit));
            return true;
        }
    }
    if (angle > 180.0f - margin)
    {
        // The mirror case at the opposite pole: 15 degrees too far with a field of 60 raises the
        // lower edge to 0.25.
        const float limit = (angle - (180.0f - margin)) / fov;
        if (limit > rect.get_yMin())
        {
            rect.set_yMin(Mathf::Max(rect.get_yMin(), limit));
            rect.set_yMax(Mathf::Max(rect.get_yMax(), limit));
            return true;
        }
    }
    return false;
}

// Turns rig just enough to bring the tracked point to the rectangle's nearest edge, or part of the
// way when damped. The rectangle is a copy, so the pitch limit does not change the caller's. A
// negative deltaTime asks for the full correction.
void Composer::ClampRotationToRect(CameraState& state, Rect rect, Quaternion& rig, float fovH, float fovV,
                                   float deltaTime)
{
    const Vector3 dir = m_TrackedPoint - state.get_AdjustedPosition();
    Vector2 rot = VectorHelpers::GetPitchYawToTarget(rig, dir, state.UpVector);
    (void)LimitPitch(rect, dir, state.UpVector, fovV);

    // Pitch is rot.x, yaw rot.y: only the part beyond the rectangle's edges is corrected.
    const auto beyond = [](float angle, float low, float high)
    {
        if (angle < low)
            return angle - low;
        if (angle > high)
            return angle - high;
        return 0.0f;
    };
    // Fractions become degrees from forward: an upper edge of 0.75 with a field of 60 is 15
    // degrees. A pitch of 20 then needs a correction of 5, while one of 10 needs none.
    rot.x = beyond(rot.x, (rect.get_yMin() - 0.5f) * fovV, (rect.get_yMax() - 0.5f) * fovV);
    rot.y = beyond(rot.y, (rect.get_xMin() - 0.5f) * fovH, (rect.get_xMax() - 0.5f) * fovH);
    if (deltaTime >= 0.0f)
    {
        // Pitch moves the target vertically on the screen, so it takes the vertical damping, and
        // yaw the horizontal.
        rot.x = Damper::Damp(rot.x, m_VerticalDamping, deltaTime);
        rot.y = Damper::Damp(rot.y, m_HorizontalDamping, deltaTime);
    }
    rig = VectorHelpers::ApplyPitchYaw(rig, rot, state.UpVector);
}

void Composer::ApplyStage(CameraState& state, float deltaTime)
{
    if (deltaTime < 0.0f)
        Predictor().Clear();
    if (!get_IsValid() || !state.get_HasLookAtPoint())
        return;

    const Vector3 adjusted = state.get_AdjustedPosition();
    const float targetDistance = (m_TrackedPoint - adjusted).get_magnitude();
    // A target this close gives no dependable direction. The negated test also catches a NaN
    // distance.
    if (!(targetDistance >= kComposerMinTargetDistance))
    {
        // Holds the last aim, except on a reset frame, where the state's orientation is left as it
        // came. The remembered values stay untouched either way.
        if (deltaTime >= 0.0f)
            state.BaseOrientation = m_CameraOrientationPrevFrame;
        return;
    }

    const float aspect = state.Lens.get_Aspect();
    float fovV = 0.0f;
    float fovH = 0.0f;
    if (state.Lens.Orthographic)
    {
        const double size = state.Lens.OrthographicSize;
        // An orthographic view has no angle of its own, so the angle its height covers at the
        // target's distance is used: size 5 at distance 5 gives 90 degrees.
        fovV = static_cast<float>(2.0 * std::atan(size / targetDistance) * kRadiansToDegrees);
        fovH = static_cast<float>(2.0 * std::atan(aspect * size / targetDistance) * kRadiansToDegrees);
    }
    else
    {
        fovV = state.Lens.FieldOfView;
        const double halfV = static_cast<double>(fovV) * kDegreesToRadians / 2.0;
        // The aspect scales the tangent, not the angle. A vertical 60 degrees at 16:9 is about
        // 91.5 across, not 106.7.
        fovH = static_cast<float>(2.0 * std::atan(std::tan(halfV) * aspect) * kRadiansToDegrees);
    }

    Quaternion rig = state.BaseOrientation;
    const Rect deadFov = ScreenRectToFov(get_DeadZoneRect(), fovV, fovH, aspect);
    Rect bounds = deadFov;
    if (deltaTime < 0.0f)
    {
        const Vector2 centre = deadFov.get_center();
        // With no width or height, every deviation lies beyond the edges and the target is centred
        // exactly.
        bounds = MakeRect(centre.x, centre.y, 0.0f, 0.0f);
        ClampRotationToRect(state, bounds, rig, fovH, fovV, -1.0f);
    }
    else
    {
        // Rebuilds last frame's view from the remembered points, with this frame's up vector and
        // damping bypass. The corrections below then start from where the target was seen before,
        // not from the orientation the state arrived with.
        const Vector3 dir = m_LookAtPrevFrame - (m_CameraPosPrevFrame + state.DampingBypass);
        // No look rotation can be made from a zero direction, so the last forward axis is used
        // instead.
        if (VectorHelpers::AlmostZero(dir))
            rig = Quaternion::LookRotation(m_CameraOrientationPrevFrame * kForwardAxis, state.UpVector);
        else
            rig = VectorHelpers::ApplyPitchYaw(
                Quaternion::LookRotation(dir, state.UpVector),
                Vector2{-m_ScreenOffsetPrevFrame.x, -m_ScreenOffsetPrevFrame.y}, state.UpVector);
        // The soft zone is a hard limit: a target beyond it is brought to its edge at once.
        const Rect softFov = ScreenRectToFov(get_SoftGuideRect(), fovV, fovH, aspect);
        ClampRotationToRect(state, softFov, rig, fovH, fovV, -1.0f);
        // Runs after the soft zone limit, so damping applies only to what is left between the soft
        // and dead edges.
        ClampRotationToRect(state, bounds, rig, fovH, fovV, deltaTime);
    }

    m_CameraPosPrevFrame = adjusted;
    m_LookAtPrevFrame = m_TrackedPoint;
    m_CameraOrientationPrevFrame = Normalized(rig);
    // Measured from the values stored just above, so they have to be assigned first. The next
    // frame undoes this offset when it rebuilds the view.
    m_ScreenOffsetPrevFrame = VectorHelpers::GetPitchYawToTarget(
        m_CameraOrientationPrevFrame, m_LookAtPrevFrame - adjusted, state.UpVector);
    state.BaseOrientation = m_CameraOrientationPrevFrame;
}

#define SCRIPTING_MEMBERS_DEFINE Composer
#include "Managed/Vevazuraduz/Components/Composer.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::Composer, Vevazuraduz::kVevazuraduzNamespace, "Composer",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Components/Composer.members.inc"
}
