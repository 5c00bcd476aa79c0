// OrbitalTransposer, OrbitalHeading, HeadingDefinition, HeadingFilter and HeadingUpdater (see
// OrbitalTransposer.h).

#include "Managed/Vevazuraduz/Components/OrbitalTransposer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Components/PanTiltAim.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Managed/Vevazuraduz/Utilities/VectorHelpers.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
namespace
{
const Vector3 kUpAxis{0.0f, 1.0f, 0.0f};
const Vector3 kForwardAxis{0.0f, 0.0f, 1.0f};
const Vector3 kZero{0.0f, 0.0f, 0.0f};
// Weights and weight sums at or below this count as nothing.
constexpr float kFilterWeightEpsilon = 0.0001f;
// The rigid body class lives in the physics module, which programs without physics do not carry:
// it is looked up by name, and a Velocity heading without it falls back to PositionDelta.
constexpr const char* kRigidBodyImage = "RazezAraruz.PhysicsModule.dll";

// Compares squared length with a squared threshold, which saves the root.
bool AlmostZero(Vector3 v)
{
    return v.get_sqrMagnitude() < kTransposerZeroSquared;
}
scripting::ClassRecord* RigidBodyClass()
{
    scripting::ImageRecord* image = scripting::ImageFind(kRigidBodyImage);
    return image != nullptr ? scripting::ClassFromName(image, "RazezAraruz", "Rigidbody") : nullptr;
}
// Null when there is no physics module, no target or no live body on it. ReadVelocity accepts that
// null and reports failure.
RazezAraruz::Component* FindRigidBody(RazezAraruz::Transform* target)
{
    scripting::ClassRecord* klass = RigidBodyClass();
    if (klass == nullptr || target == nullptr)
        return nullptr;
    RazezAraruz::Component* body = target->GetComponent(RazezAraruz::Component::SystemTypeOf(klass));
    return RazezAraruz::Object::IsAlive(body) ? body : nullptr;
}
// The body's velocity; false when it cannot be read (the heading then uses the position change).
bool ReadVelocity(RazezAraruz::Component* body, Vector3& velocity)
{
    scripting::ClassRecord* klass = RigidBodyClass();
    if (klass == nullptr || !RazezAraruz::Object::IsAlive(body))
        return false;
    // The getter is called by name through the runtime, as the class isn't known at compile time.
    // An exception it throws is caught in failure and turned into a false result, and velocity is
    // written only on success.
    scripting::MethodRecord* getter = scripting::ClassGetMethodFromName(klass, "get_velocity", 0);
    if (getter == nullptr)
        return false;
    scripting::Exception* failure = nullptr;
    scripting::Object* boxed = scripting::RuntimeInvoke(getter, body, nullptr, 0, &failure);
    if (failure != nullptr || boxed == nullptr)
        return false;
    velocity = *static_cast<const Vector3*>(scripting::ObjectUnbox(boxed));
    return true;
}
std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}
} // namespace

// Two attributes on one stored field (the member rows take one function each).
scripting::FieldRecord& LegacyField(scripting::FieldRecord& field, const char* formerName)
{
    scripting::AddAttribute<RazezAraruz::HideInInspector>(field);
    return scripting::AddAttribute<RazezAraruz::FormerlySerializedAsAttribute>(field, formerName);
}
scripting::FieldRecord& DefinitionField(scripting::FieldRecord& field, const char* formerName)
{
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        field, "How 'forward' is defined.  The camera will be placed by default behind the target.  PositionDelta "
               "will consider 'forward' to be the direction in which the target is moving.");
    return scripting::AddAttribute<RazezAraruz::FormerlySerializedAsAttribute>(field, formerName);
}
scripting::FieldRecord& FilterStrengthField(scripting::FieldRecord& field, float low, float high)
{
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        field, "Size of the velocity sampling window for target heading filter.  This filters out irregularities "
               "in the target's movement.  Used only if deriving heading from target's movement (PositionDelta or "
               "Velocity)");
    return scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(field, low, high);
}
scripting::FieldRecord& BiasField(scripting::FieldRecord& field, const char* formerName)
{
    scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(
        field, "Where the camera is placed when the X-axis value is zero.  This is a rotation in degrees around the "
               "Y axis.  When this value is 0, the camera will be placed behind the target.  Nonzero offsets will "
               "rotate the zero position around the target.");
    scripting::AddAttribute<RazezAraruz::FieldRangeAttribute>(field, -180.0f, 180.0f);
    return scripting::AddAttribute<RazezAraruz::FormerlySerializedAsAttribute>(field, formerName);
}

void OrbitalHeading::Construct(HeadingDefinition definition, std::int32_t filterStrength, float bias)
{
    m_Definition = definition;
    m_VelocityFilterStrength = filterStrength;
    m_Bias = bias;
}

// --- HeadingFilter ---

void HeadingFilter::Construct(std::int32_t size)
{
    // A negative size becomes zero, which is a working mode: Add then passes each velocity
    // straight through.
    size = std::max(size, 0);
    mLastGoodHeading = kZero;
    mHistory = scripting::ArrayNew(scripting::ManagedClassOf<HeadingFilterItem>::Get(), size, nullptr);
    // A weight halves every size / 5 seconds; a filter without history never decays anything.
    mDecayExponent = size > 0 ? -0.6931472f / (static_cast<float>(size) / 5.0f) : 0.0f;
    ClearHistory();
}
std::int32_t HeadingFilter::get_FilterSize()
{
    return mHistory != nullptr ? static_cast<std::int32_t>(scripting::ArrayLength(mHistory)) : 0;
}
float HeadingFilter::get_DecayExponent()
{
    return mDecayExponent;
}
float HeadingFilter::Decay(float time)
{
    // For a size of 20 the exponent is -0.693 / 4, so 4 seconds leave 0.5 of a weight and 8
    // seconds leave 0.25.
    return std::exp(mDecayExponent * time);
}
// mLastGoodHeading is kept on purpose, so a target that stops keeps its last heading. mWeightTime
// needs no reset, because the decay it drives multiplies a sum of zero.
void HeadingFilter::ClearHistory()
{
    mTop = mBottom = mCount = 0;
    mWeightSum = 0.0f;
    mHeadingSum = kZero;
}
// The history is a ring: mTop is the next slot to write, mBottom the oldest item, and mCount tells
// a full ring from an empty one. The weight is the speed, so fast motion counts for more than
// drift.
void HeadingFilter::Add(Vector3 velocity)
{
    const std::int32_t size = get_FilterSize();
    if (size == 0)
    {
        mLastGoodHeading = velocity;
        return;
    }
    const float weight = velocity.get_magnitude();
    if (!(weight > kFilterWeightEpsilon))
        return;
    const float now = RazezAraruz::Time::get_time();
    // In a full ring mTop and mBottom are the same slot, so the oldest item must be taken out of
    // the sums before it is overwritten. RemoveOldest may also clear the ring and set mTop to
    // zero, so mTop is read only afterwards.
    if (mCount == size)
        RemoveOldest();
    ++mCount;
    scripting::ArrayData<HeadingFilterItem>(mHistory)[mTop] = HeadingFilterItem{velocity, weight, now};
    if (++mTop == size)
        mTop = 0;
    // The weight sum is brought forward to now before the new weight joins it. The heading sum is
    // not, so FadeHistory has to run first in the same frame, as GetTargetHeading does; the decay
    // here is then 1.
    mWeightSum = mWeightSum * Decay(now - mWeightTime) + weight;
    mWeightTime = now;
    mHeadingSum = mHeadingSum + velocity;
}
void HeadingFilter::RemoveOldest()
{
    if (mCount <= 0)
        return;
    const float now = RazezAraruz::Time::get_time();
    const HeadingFilterItem item = scripting::ArrayData<HeadingFilterItem>(mHistory)[mBottom];
    if (++mBottom == get_FilterSize())
        mBottom = 0;
    --mCount;
    // The item has faded inside the sums since it was added, so only its faded share is removed.
    // With a size of 20, a weight of 8 added 4 seconds ago takes away 4.
    const float decay = Decay(now - item.time);
    mWeightSum -= item.weight * decay;
    mHeadingSum = mHeadingSum - item.velocity * decay;
    // Rounding can leave a tiny or negative sum after the subtraction. Clearing resets the
    // counters and both sums together, so no later average divides by it.
    if (mWeightSum <= kFilterWeightEpsilon || mCount == 0)
        ClearHistory();
}
// Both sums shrink by the same factor, so their ratio, the average heading, doesn't change; old
// samples merely weigh less against the next one added.
void HeadingFilter::FadeHistory()
{
    const float now = RazezAraruz::Time::get_time();
    const float decay = Decay(now - mWeightTime);
    mWeightSum *= decay;
    mWeightTime = now;
    if (mWeightSum < kFilterWeightEpsilon)
        ClearHistory();
    else
        mHeadingSum = mHeadingSum * decay;
}
// The average replaces the last good heading only once the ring is full, or when there is no
// heading yet, so a few samples after a pause can't swing it. Opposite motions cancel: velocities
// of 3 and -3 along z sum to zero over a weight of 6, and the earlier heading stands. A filter of
// size zero has no weight sum and returns the last velocity added, not normalized.
Vector3 HeadingFilter::get_StableHeading()
{
    if (mWeightSum > kFilterWeightEpsilon && (mCount == get_FilterSize() || AlmostZero(mLastGoodHeading)))
    {
        const Vector3 h = mHeadingSum / mWeightSum;
        if (!AlmostZero(h))
            mLastGoodHeading = Vector3::Normalize(h);
    }
    return mLastGoodHeading;
}

// Arguments go by address, value types included, and the result comes back boxed. A callback that
// throws or returns nothing counts as a heading of 0.
float HeadingUpdater::Invoke(OrbitalTransposer* owner, float deltaTime, Vector3 up)
{
    void* arguments[] = {owner, &deltaTime, &up};
    scripting::Exception* failure = nullptr;
    scripting::Object* result = scripting::DelegateInvoke(this, arguments, 3, &failure);
    if (failure != nullptr || result == nullptr)
        return 0.0f;
    return *static_cast<const float*>(scripting::ObjectUnbox(result));
}

// --- OrbitalTransposer ---

OrbitalTransposerStatics* OrbitalTransposer::Statics()
{
    return scripting::StaticsOf<OrbitalTransposer, OrbitalTransposerStatics>();
}
// The body of the shared default delegate. It has no bound object, so the component arrives as an
// argument.
float OrbitalTransposer::DefaultHeadingUpdate(OrbitalTransposer* owner, float deltaTime, Vector3 up)
{
    return owner != nullptr ? owner->UpdateHeading(deltaTime, up, owner->m_XAxis) : 0.0f;
}

void OrbitalTransposer::Construct()
{
    Transposer::Construct();
    m_Heading.Construct(HeadingDefinition::TargetForward, 4, 0.0f);
    m_RecenterToTargetHeading.Construct(true, 1.0f, 2.0f);
    m_XAxis.Construct(-180.0f, 180.0f, true, false, 300.0f, 2.0f, 1.0f, scripting::StringNew(kPanTiltHorizontalAxis),
                      true);
    m_LegacyRadius = kLegacyUnset;
    m_LegacyHeightOffset = kLegacyUnset;
    m_LegacyHeadingBias = kLegacyUnset;
    m_HeadingDrivenByOwner = false;
    mHeadingPrevFrame = Quaternion::get_identity();
    // One delegate is made on first use and shared by every component through the class statics.
    // It is found by name and parameter count, so renaming DefaultHeadingUpdate or changing its
    // parameters must be matched here.
    OrbitalTransposerStatics* statics = Statics();
    if (statics->s_DefaultHeadingUpdater == nullptr)
        statics->s_DefaultHeadingUpdater = static_cast<HeadingUpdater*>(scripting::DelegateNew(
            HeadingUpdater::ManagedClass(), nullptr,
            scripting::ClassGetMethodFromName(OrbitalTransposer::ManagedClass(), "DefaultHeadingUpdate", 3), nullptr));
    m_HeadingUpdater = statics->s_DefaultHeadingUpdater;
}

void OrbitalTransposer::OnValidate()
{
    // Runs first so that the values it converts go through the validation below.
    UpgradeLegacy();
    m_XAxis.Validate();
    m_RecenterToTargetHeading.Validate();
    Transposer::OnValidate();
}
// Converts only when all three old values are set. A radius of 10 and a height of 2 become the
// offset (0, 2, -10), behind and above the target.
void OrbitalTransposer::UpgradeLegacy()
{
    if (m_LegacyRadius == kLegacyUnset || m_LegacyHeightOffset == kLegacyUnset || m_LegacyHeadingBias == kLegacyUnset)
        return;
    m_OffsetFromTarget = Vector3{0.0f, m_LegacyHeightOffset, -m_LegacyRadius};
    m_Heading.m_Bias = m_LegacyHeadingBias;
    // Marking the old values as unset makes the conversion happen once; otherwise each validation
    // would divide the axis speed and times by ten again.
    m_LegacyRadius = m_LegacyHeightOffset = m_LegacyHeadingBias = kLegacyUnset;
    m_XAxis.m_MaxSpeed /= 10.0f;
    m_XAxis.m_AccelTime /= 10.0f;
    m_XAxis.m_DecelTime /= 10.0f;
    std::int32_t definition = 0;
    std::int32_t strength = 0;
    if (m_RecenterToTargetHeading.TakeLegacyValues(definition, strength))
    {
        // A stored definition this code does not know keeps the current one.
        if (definition >= 0 && definition <= static_cast<std::int32_t>(HeadingDefinition::WorldForward))
            m_Heading.m_Definition = static_cast<HeadingDefinition>(definition);
        // Stored as found; GetTargetHeading limits the strength when it uses it.
        m_Heading.m_VelocityFilterStrength = strength;
    }
}

// Returns the orbit angle in degrees from the given axis. Input counts only for a live camera
// outside a reset frame.
float OrbitalTransposer::UpdateHeading(float deltaTime, Vector3 up, InputAxisState& axis)
{
    bool takeInput = deltaTime >= 0.0f;
    if (takeInput)
    {
        VirtualCameraBase* owner = get_VirtualCamera();
        takeInput = owner != nullptr && VirtualCameraRegistry::get_Instance()->IsLive(owner->AsInterface());
    }
    if (!takeInput)
    {
        // Input and speed are cleared so that leftover motion doesn't carry on when the camera
        // becomes live.
        axis.m_InputAxisValue = 0.0f;
        axis.m_CurrentSpeed = 0.0f;
        m_RecenterToTargetHeading.CancelRecentering();
    }
    else if (axis.Update(deltaTime))
        m_RecenterToTargetHeading.CancelRecentering();

    const Quaternion targetOrientation = GetOffsetFrameRotation(up);
    const float targetHeading = GetTargetHeading(axis.m_Value, targetOrientation);
    // In this mode the axis holds one frame's turn rather than a standing angle. A value of 5 is
    // returned once and the axis starts again from 0, so recentring, which needs a standing angle,
    // is skipped.
    if (m_OffsetSpace == OffsetSpace::FollowWorldUp)
    {
        const float turn = axis.m_Value;
        axis.m_Value = 0.0f;
        return turn;
    }
    m_RecenterToTargetHeading.DoRecentering(axis.m_Value, deltaTime, targetHeading);
    // Read after recentring, so the result includes any change that step made to the axis.
    return axis.m_Value;
}

// The angle, about the frame's up axis, from the frame's forward to the target's heading. Where no
// heading can be found it returns current, which leaves recentring nothing to move towards.
float OrbitalTransposer::GetTargetHeading(float current, Quaternion targetOrientation)
{
    if (m_OffsetSpace == OffsetSpace::FollowWorldUp)
        return 0.0f;
    RazezAraruz::Transform* target = get_FollowTarget();
    if (target == nullptr)
        return current;
    HeadingDefinition definition = m_Heading.m_Definition;
    Vector3 velocity = kZero;
    if (definition == HeadingDefinition::Velocity && !ReadVelocity(mTargetRigidBody, velocity))
        definition = HeadingDefinition::PositionDelta;
    switch (definition)
    {
        case HeadingDefinition::PositionDelta:
            // Relies on ApplyStage storing the new target position only after the heading has been
            // updated; stored earlier, the difference would be zero.
            velocity = get_FollowTargetPosition() - mLastTargetPosition;
            break;
        case HeadingDefinition::Velocity:
            break;
        case HeadingDefinition::TargetForward:
            velocity = get_FollowTargetRotation() * kForwardAxis;
            break;
        case HeadingDefinition::WorldForward:
        default:
            return 0.0f;
    }
    const std::int32_t strength = std::clamp(m_Heading.m_VelocityFilterStrength, 0, kMaxVelocityFilterStrength);
    // Five slots per unit of strength, and the filter halves its weights every size / 5 seconds,
    // so a strength of 4 gives 20 samples and a half-life of 4 seconds.
    const std::int32_t size = strength * 5;
    // A change of strength replaces the filter, which drops its samples and its last good heading.
    if (mHeadingTracker == nullptr || mHeadingTracker->get_FilterSize() != size)
    {
        mHeadingTracker = static_cast<HeadingFilter*>(scripting::ObjectNew(HeadingFilter::ManagedClass()));
        if (mHeadingTracker == nullptr)
            return current;
        mHeadingTracker->Construct(size);
    }
    // Faded even on frames that add nothing, so the samples of a standing target age away.
    mHeadingTracker->FadeHistory();
    const Vector3 up = targetOrientation * kUpAxis;
    // Motion along the up axis says nothing about yaw and would skew the angle, so only the part
    // in the frame's horizontal plane is kept.
    velocity = VectorHelpers::ProjectOntoPlane(velocity, up);
    if (!AlmostZero(velocity))
        mHeadingTracker->Add(velocity);
    const Vector3 heading = mHeadingTracker->get_StableHeading();
    if (AlmostZero(heading))
        return current;
    return VectorHelpers::SignedAngle(targetOrientation * kForwardAxis, heading, up);
}

// The heading is updated first and the follow position damped after it, since the damping needs
// this frame's turned offset. The previous-frame fields are written last, once DampingBypass has
// used them.
void OrbitalTransposer::ApplyStage(CameraState& state, float deltaTime)
{
    RefreshHistory(state, deltaTime);
    RazezAraruz::Transform* target = get_FollowTarget();
    // A new target gets its body looked up once here rather than each frame. Its position becomes
    // the starting point, so the first position change is zero and not the gap between the two
    // targets, and the old target's heading samples are dropped.
    if (target != mOrbitPreviousTarget)
    {
        mOrbitPreviousTarget = target;
        mTargetRigidBody = FindRigidBody(target);
        mLastTargetPosition = target != nullptr ? target->get_position() : kZero;
        mHeadingTracker = nullptr;
    }
    // Owners only ever replace the updater; a missing one reads this component's own axis.
    float heading = m_HeadingUpdater != nullptr ? m_HeadingUpdater->Invoke(this, deltaTime, state.UpVector)
                                                : UpdateHeading(deltaTime, state.UpVector, m_XAxis);
    // Checked only after the heading update, so the axis and its recentring are still handled
    // while the component is invalid.
    if (!get_IsValid())
        return;
    mLastTargetPosition = get_FollowTargetPosition();
    const bool worldUp = m_OffsetSpace == OffsetSpace::FollowWorldUp;
    // With FollowWorldUp the heading is a turn for this frame alone, so adding the bias would turn
    // the camera by it again every frame.
    if (!worldUp)
        heading += m_Heading.m_Bias;
    const Quaternion orbit = Quaternion::AngleAxis(heading, kUpAxis);
    const Vector3 rawOffset = GetEffectiveOffset();
    const Vector3 offset = orbit * rawOffset;
    Quaternion frame = Quaternion::get_identity();
    // Fills in frame, the damped rotation of the offset's axes, which the up vector and the final
    // position below depend on.
    const Vector3 position = DampTargetMotion(deltaTime, state.UpVector, offset, frame);
    state.UpVector = frame * kUpAxis;
    // The part of the camera's move that comes from orbiting, reported so that the aim can follow
    // it without lag. Turning an offset of (0, 0, -10) by 90 degrees gives (-10, 0, 0), a change
    // of (-10, 0, 10) before frame is applied.
    if (deltaTime >= 0.0f)
        state.DampingBypass = frame * (offset - mHeadingPrevFrame * mOffsetPrevFrame);
    // The right-hand rotation acts first: the offset is turned round the orbit and then into the
    // target's frame.
    state.BasePosition = position + (frame * orbit) * rawOffset;
    // A one-frame turn isn't carried over, so in that mode the next frame compares with the
    // unturned offset.
    mHeadingPrevFrame = worldUp ? Quaternion::get_identity() : orbit;
    mOffsetPrevFrame = rawOffset;
}

// Moving the stored position by the same amount keeps a PositionDelta heading from reading the
// warp as motion.
void OrbitalTransposer::OnTargetWarped(RazezAraruz::Transform* target, Vector3 positionDelta)
{
    Transposer::OnTargetWarped(target, positionDelta);
    if (target != nullptr && target == get_FollowTarget())
        mLastTargetPosition = mLastTargetPosition + positionDelta;
}

// Clearing the previous target makes the next ApplyStage that has a target take the new-target
// path, which rebuilds the body, the position and the filter.
void OrbitalTransposer::ResetTargetHistory()
{
    mOrbitPreviousTarget = nullptr;
    mLastTargetPosition = kZero;
}
RazezAraruz::Transform* OrbitalTransposer::get_PreviousTarget()
{
    return mOrbitPreviousTarget;
}
// ApplyStage compares this with the current target; setting them equal skips the new-target setup.
void OrbitalTransposer::set_PreviousTarget(RazezAraruz::Transform* target)
{
    mOrbitPreviousTarget = target;
}

// Each name is put in front of the path so far with a separator before it, so the result also
// starts with a separator.
scripting::String* OrbitalTransposer::GetFullName(RazezAraruz::GameObject* object)
{
    if (object == nullptr)
        return scripting::StringNew("");
    std::string path;
    // Walk up to the root, then join from the root down.
    for (RazezAraruz::Transform* at = object->get_transform(); at != nullptr; at = at->get_parent())
        path.insert(0, kHierarchyPathSeparator + Utf8(at->get_gameObject()->get_name()));
    return scripting::StringNew(path.c_str());
}

#define SCRIPTING_MEMBERS_DEFINE OrbitalHeading
#include "Managed/Vevazuraduz/Components/OrbitalHeading.members.inc"
#define SCRIPTING_MEMBERS_DEFINE HeadingFilter
#include "Managed/Vevazuraduz/Components/HeadingFilter.members.inc"
#define SCRIPTING_MEMBERS_DEFINE HeadingUpdater
#include "Managed/Vevazuraduz/Components/HeadingUpdater.members.inc"
#define SCRIPTING_MEMBERS_DEFINE OrbitalTransposer
#include "Managed/Vevazuraduz/Components/OrbitalTransposer.members.inc"

namespace
{
void DescribeOrbitalHeading(scripting::ClassBuilder<OrbitalHeading>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Components/OrbitalHeading.members.inc"
}
} // namespace
} // namespace Vevazuraduz

// UpgradeLegacy casts stored integers to this type and checks them against WorldForward as the
// highest, so the numbers must stay as they are and a new value needs that check updated.
SCRIPTING_VALUE_TYPE(Vevazuraduz::HeadingDefinition, Vevazuraduz::kVevazuraduzNamespace, "HeadingDefinition",
                     Vevazuraduz::kVevazuraduzFileName)
{
    builder.Value("PositionDelta", 0);
    builder.Value("Velocity", 1);
    builder.Value("TargetForward", 2);
    builder.Value("WorldForward", 3);
}
// The heading record, nested in the orbital transposer's class (stored inside it and inside the
// free-look, so the serializer steps in).
scripting::ClassRecord* scripting::ManagedClassOf<Vevazuraduz::OrbitalHeading>::Get()
{
    using Heading = Vevazuraduz::OrbitalHeading;
    // A function-local static, so the class is registered once, on the first call, and later calls
    // return the same record.
    static scripting::ClassRecord* const record = []
    {
        scripting::detail::ClassShell shell;
        shell.name = "OrbitalHeading";
        shell.declaringType = Vevazuraduz::OrbitalTransposer::ManagedClass();
        shell.kind = scripting::ClassKind::kValueType;
        shell.parent = scripting::ValueTypeClass();
        shell.elementType = scripting::ElementType::kValueType;
        shell.flags = scripting::kTypeNestedPublic | scripting::kTypeSealed | scripting::kTypeSequentialLayout |
                      scripting::kTypeSerializable;
        // A boxed value carries the object header before its data, while an array element is the
        // bare struct, hence two sizes.
        shell.instanceSize = scripting::kBoxedDataOffset + sizeof(Heading);
        shell.elementSize = sizeof(Heading);
        shell.describe =
            &scripting::ClassBuilder<Heading>::template DescribeThunk<&Vevazuraduz::DescribeOrbitalHeading>;
        return scripting::detail::RegisterClassShell(shell);
    }();
    return record;
}
// Calls Get during static initialisation, so the class is registered even if no other code asks
// for it.
[[maybe_unused]] static scripting::ClassRecord* const s_OrbitalHeadingRegistrar =
    scripting::ManagedClassOf<Vevazuraduz::OrbitalHeading>::Get();
SCRIPTING_VALUE_TYPE(Vevazuraduz::HeadingFilterItem, Vevazuraduz::kVevazuraduzNamespace, "HeadingFilterItem",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // HeadingFilter reads array elements directly as native structs, so the fields must keep their
    // declared order.
    builder.Flags(scripting::kTypeSequentialLayout);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Components/HeadingFilterItem.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::OrbitalTransposer, Vevazuraduz::kVevazuraduzNamespace, "OrbitalTransposer",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Components/OrbitalTransposer.members.inc"
}
// GetTargetHeading creates this class through ObjectNew and must then call Construct itself, which
// allocates the history.
SCRIPTING_NESTED_CLASS(Vevazuraduz::HeadingFilter, Vevazuraduz::OrbitalTransposer, "HeadingFilter")
{
    using Vevazuraduz::HeadingFilter;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Components/HeadingFilter.members.inc"
}
SCRIPTING_NESTED_CLASS(Vevazuraduz::HeadingUpdater, Vevazuraduz::OrbitalTransposer, "HeadingUpdater")
{
    using Vevazuraduz::HeadingUpdater;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Components/HeadingUpdater.members.inc"
}
