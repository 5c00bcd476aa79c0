// VevazuraduzTargetGroup and its Target record (see VevazuraduzTargetGroup.h).

#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroup.h"

#include <algorithm>
#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "Managed/Vevazuraduz/Utilities/VectorHelpers.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace Vevazuraduz
{
namespace
{
using RazezAraruz::BoundingSphere;
using RazezAraruz::Bounds;
using RazezAraruz::Matrix4x4;
using RazezAraruz::Transform;
using RazezAraruz::Vector2;
using Target = VevazuraduzTargetGroup::Target;

// VectorHelpers::GetPitchYawToTarget for an unturned observer under world up (the angular bounds'
// case), taking the same steps with the rotations by the identity, the projection of the forward and
// the normalising of the forward left out: each of those returns its input unchanged (up to the sign
// of a zero, which no later step reads), so the pitch and yaw are the general helper's to the bit.
Vector2 PitchYawFromUnturned(Vector3 direction)
{
    // A direction this short has no usable angle, so it reads as straight ahead.
    if (direction.get_sqrMagnitude() < kAlmostZeroSquared)
        return Vector2{0.0f, 0.0f};
    constexpr Vector3 kUp{0.0f, 1.0f, 0.0f};
    float yaw = 0.0f;
    const Vector3 flat{direction.x, 0.0f, direction.z};
    // A target straight above or below leaves nothing on the horizontal plane. Yaw then stays 0
    // and pitch alone carries the angle.
    if (flat.get_sqrMagnitude() >= kAlmostZeroSquared)
    {
        // From the forward, whose normalising gives it back exactly and is left out.
        constexpr Vector3 kAhead{0.0f, 0.0f, 1.0f};
        const Vector3 b = Vector3::Normalize(flat);
        // Twice the arctangent of difference over sum gives the angle between two unit vectors,
        // and it stays accurate near 0 and 180 degrees, where an arccosine loses digits. For b =
        // (1, 0, 0) both lengths are the square root of 2, so the arctangent is 45 degrees and yaw
        // is 90.
        yaw = 2.0f * std::atan2((kAhead - b).get_magnitude(), (kAhead + b).get_magnitude()) *
              RazezAraruz::Mathf::Rad2Deg;
        // The cross product of the forward with flat is (0, x, 0), so the sign comes from
        // direction.x: a target on the negative x side gets a negative yaw.
        if (Vector3::Dot(kUp, Vector3::Cross(kAhead, flat)) < 0.0f)
            yaw = -yaw;
    }
    // Pitch is measured from the forward already turned by yaw, around the equally turned right
    // axis, so it holds only the elevation that yaw leaves over.
    const Quaternion q = RazezAraruz::math::AngleAxis(yaw, kUp);
    const float pitch =
        VectorHelpers::SignedAngle(q * Vector3{0.0f, 0.0f, 1.0f}, direction, q * Vector3{1.0f, 0.0f, 0.0f});
    return Vector2{pitch, yaw};
}

// The looser of the two member tests: weight plays no part, so the bounding box and the average
// rotation also visit live members of weight 0.
bool HasTarget(const Target& member)
{
    return member.target != nullptr && RazezAraruz::Object::IsAlive(member.target);
}
// The stricter test, used for the weighted centre and for emptiness. Both must use the same one,
// so that a group that is not empty has at least one member to average.
bool Contributes(const Target& member)
{
    return HasTarget(member) && member.weight > kGroupWeightEpsilon;
}
BoundingSphere Sphere(Vector3 center, float radius)
{
    BoundingSphere sphere{};
    sphere.position = center;
    sphere.radius = radius;
    return sphere;
}
// A box of no size, used as the seed that EncapsulateCube grows. The seed point therefore always
// lies inside the finished box.
Bounds Box(Vector3 center)
{
    Bounds box{};
    box.Construct(center, Vector3{0.0f, 0.0f, 0.0f});
    return box;
}
// Enlarges the box to hold the cube of edge 2 × radius around center.
void EncapsulateCube(Bounds& box, Vector3 center, float radius)
{
    Bounds cube{};
    cube.Construct(center, Vector3{2.0f * radius, 2.0f * radius, 2.0f * radius});
    box.Encapsulate(cube);
}
} // namespace

// A null array counts as empty. Members() returns null in the same case, so loops bounded by this
// count never touch that pointer.
std::size_t VevazuraduzTargetGroup::MemberCount() const
{
    return m_Members != nullptr ? scripting::ArrayLength(m_Members) : 0u;
}
const VevazuraduzTargetGroup::Target* VevazuraduzTargetGroup::Members() const
{
    return m_Members != nullptr ? scripting::ArrayData<Target>(m_Members) : nullptr;
}

void VevazuraduzTargetGroup::Construct()
{
    m_PositionRule = GroupPositionRule::GroupCenter;
    m_RotationRule = GroupRotationRule::Manual;
    m_UpdateTiming = GroupUpdateTiming::LateUpdate;
    m_Members = scripting::ArrayNew(scripting::ManagedClassOf<Target>::Get(), 0, nullptr);
    m_BoundingBox = Box(Vector3{0.0f, 0.0f, 0.0f});
}

Bounds VevazuraduzTargetGroup::GetBoundingBox()
{
    return m_BoundingBox;
}
// The radius is half the box's diagonal, so the sphere reaches the corners: a box of 2 by 4 by 4
// has half sizes 1, 2 and 2 and gives radius 3.
BoundingSphere VevazuraduzTargetGroup::GetBoundingSphere()
{
    const Bounds box = m_BoundingBox;
    return Sphere(box.get_center(), ((box.get_max() - box.get_min()) / 2.0f).get_magnitude());
}
// A group whose members are all missing, dead or without weight is as empty as one with no
// members.
bool VevazuraduzTargetGroup::IsEmptyGroup()
{
    const Target* members = Members();
    for (std::size_t i = 0; i < MemberCount(); ++i)
        if (Contributes(members[i]))
            return false;
    return true;
}
// An index out of range yields the whole group's sphere. Otherwise the member's position is read
// now, while the centre and mean weight are those stored by the last RefreshGroupTransform.
BoundingSphere VevazuraduzTargetGroup::GetMemberSphere(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= MemberCount())
        return GetBoundingSphere();
    return ComputeMemberSphere(Members()[index], m_WeightedCenter, m_MeanWeight);
}
Bounds VevazuraduzTargetGroup::GetViewBoundingBox(Matrix4x4 observer)
{
    // The observer matrix takes observer space to world space, so its inverse brings the world
    // positions into the observer's view.
    const Matrix4x4 inverse = observer.get_inverse();
    Bounds box = Box(inverse.MultiplyPoint3x4(m_WeightedCenter));
    const auto count = static_cast<std::int32_t>(MemberCount());
    for (std::int32_t i = 0; i < count; ++i)
    {
        const BoundingSphere sphere = GetMemberSphere(i);
        // Only the position is transformed. The radius stays in world units, so the box fits an
        // observer matrix without scale.
        EncapsulateCube(box, inverse.MultiplyPoint3x4(sphere.position), sphere.radius);
    }
    return box;
}
// Angles are in degrees, with pitch in x and yaw in y; zRange holds the nearest and farthest
// depth. All three stay zero for a group with no members. A member without a live target still
// takes part, as a point at the stored centre.
void VevazuraduzTargetGroup::GetViewAngularBounds(Matrix4x4 observer, Vector2& minAngles, Vector2& maxAngles,
                                                  Vector2& zRange)
{
    const Matrix4x4 inverse = observer.get_inverse();
    minAngles = Vector2{0.0f, 0.0f};
    maxAngles = Vector2{0.0f, 0.0f};
    zRange = Vector2{0.0f, 0.0f};
    const auto count = static_cast<std::int32_t>(MemberCount());
    for (std::int32_t i = 0; i < count; ++i)
    {
        const BoundingSphere sphere = GetMemberSphere(i);
        const Vector3 p = inverse.MultiplyPoint3x4(sphere.position);
        const float d = p.get_magnitude();
        const float r = sphere.radius;
        Vector2 a{0.0f, 0.0f};
        // A point-like member, or one at the observer's own position, adds no angular width.
        if (r > kGroupWeightEpsilon && d > kGroupWeightEpsilon)
        {
            // Half the angular width of the sphere: radius 1 at distance 1 widens the range by 45
            // degrees to each side.
            const float angle = std::atan2(r, d) * 57.29578f;
            a = Vector2{angle, angle};
        }
        const Vector2 q = PitchYawFromUnturned(p);
        const Vector2 low{q.x - a.x, q.y - a.y};
        const Vector2 high{q.x + a.x, q.y + a.y};
        // The first member replaces the zeros set above instead of merging with them. Otherwise a
        // lone member spanning yaw 20 to 30 would report 0 to 30.
        if (i == 0)
        {
            minAngles = low;
            maxAngles = high;
            zRange = Vector2{p.z - r, p.z + r};
            continue;
        }
        minAngles = Vector2{std::min(minAngles.x, low.x), std::min(minAngles.y, low.y)};
        maxAngles = Vector2{std::max(maxAngles.x, high.x), std::max(maxAngles.y, high.y)};
        zRange = Vector2{std::min(zRange.x, p.z - r), std::max(zRange.y, p.z + r)};
    }
}

// For an empty group the stored centre, mean weight and box, and the transform itself, keep their
// last values. Otherwise the order matters: the box is built from the new centre and mean weight,
// and the position may be taken from the box.
void VevazuraduzTargetGroup::RefreshGroupTransform()
{
    if (IsEmptyGroup())
        return;
    ComputeWeightedCenter(m_WeightedCenter, m_MeanWeight);
    m_BoundingBox = ComputeBoundingBox(m_WeightedCenter, m_MeanWeight);
    Transform* transform = get_transform();
    if (m_PositionRule == GroupPositionRule::GroupAverage)
        transform->set_position(m_WeightedCenter);
    else
        transform->set_position(m_BoundingBox.get_center());
    // Under the Manual rule the rotation is left untouched.
    if (m_RotationRule == GroupRotationRule::GroupAverage)
        transform->set_rotation(ComputeAverageRotation());
}
// Weights 1 and 3 at x = 0 and x = 4 give a centre at x = 12 / 4 = 3 and a mean weight of 2.
// Members that don't contribute are left out of the count, so they don't lower the mean.
void VevazuraduzTargetGroup::ComputeWeightedCenter(Vector3& center, float& meanWeight)
{
    float sum = 0.0f;
    int count = 0;
    Vector3 weighted{0.0f, 0.0f, 0.0f};
    const Target* members = Members();
    for (std::size_t i = 0; i < MemberCount(); ++i)
    {
        if (!Contributes(members[i]))
            continue;
        sum += members[i].weight;
        ++count;
        weighted = weighted + members[i].target->get_position() * members[i].weight;
    }
    // A sum above the threshold means at least one member was counted, so count is not zero in the
    // division below.
    if (sum > kGroupWeightEpsilon)
    {
        center = weighted / sum;
        meanWeight = sum / static_cast<float>(count);
        return;
    }
    // With nothing to average, the group's own position stands in, and the zero mean weight tells
    // ComputeBoundingBox to return a bare point.
    center = get_transform()->get_position();
    meanWeight = 0.0f;
}
// A member lighter than the mean is drawn toward the centre and shrunk by the same factor. With
// mean 2, weight 1 gives 0.5: a member at x = 4 with radius 2 and the centre at x = 0 becomes a
// sphere at x = 2 with radius 1. At or above the mean it keeps its full place and size, so a
// rising weight brings a member in gradually.
BoundingSphere VevazuraduzTargetGroup::ComputeMemberSphere(Target member, Vector3 center, float meanWeight)
{
    if (!HasTarget(member))
        return Sphere(center, 0.0f);
    // A negative weight counts as 0, which keeps the factor below within 0 to 1.
    const float w = std::max(0.0f, member.weight);
    const float s = (meanWeight > kGroupWeightEpsilon && w < meanWeight) ? w / meanWeight : 1.0f;
    return Sphere(Vector3::Lerp(center, member.target->get_position(), s), member.radius * s);
}
Bounds VevazuraduzTargetGroup::ComputeBoundingBox(Vector3 center, float meanWeight)
{
    Bounds box = Box(center);
    if (meanWeight <= kGroupWeightEpsilon)
        return box;
    const Target* members = Members();
    for (std::size_t i = 0; i < MemberCount(); ++i)
    {
        // A missing target is skipped. A live one of weight 0 passes, but its sphere shrinks to
        // the centre, which the box already holds.
        if (!HasTarget(members[i]))
            continue;
        const BoundingSphere sphere = ComputeMemberSphere(members[i], center, meanWeight);
        EncapsulateCube(box, sphere.position, sphere.radius);
    }
    return box;
}
Quaternion VevazuraduzTargetGroup::ComputeAverageRotation()
{
    // The running sum starts at the identity, which counts like one unturned member of weight 1.
    // The weighted sum is not of unit length, so it is normalised before it is used as a rotation.
    Quaternion sum{0.0f, 0.0f, 0.0f, 1.0f};
    const Target* members = Members();
    for (std::size_t i = 0; i < MemberCount(); ++i)
    {
        if (!HasTarget(members[i]))
            continue;
        const Quaternion q = members[i].target->get_rotation();
        const float w = members[i].weight;
        sum = Quaternion{sum.x + w * q.x, sum.y + w * q.y, sum.z + w * q.z, sum.w + w * q.w};
    }
    return NormalizedRotation(sum);
}
Quaternion VevazuraduzTargetGroup::NormalizedRotation(Quaternion q)
{
    const RazezAraruz::Vector4 v = RazezAraruz::Vector4::Normalize(RazezAraruz::Vector4{q.x, q.y, q.z, q.w});
    return Quaternion{v.x, v.y, v.z, v.w};
}

void VevazuraduzTargetGroup::FixedUpdate()
{
    if (m_UpdateTiming == GroupUpdateTiming::FixedUpdate)
        RefreshGroupTransform();
}
void VevazuraduzTargetGroup::Update()
{
    // Outside play mode the group refreshes here whatever timing is chosen, so it follows its
    // targets while a scene is being edited.
    if (!RazezAraruz::Application::get_isPlaying() || m_UpdateTiming == GroupUpdateTiming::Update)
        RefreshGroupTransform();
}
void VevazuraduzTargetGroup::LateUpdate()
{
    // LateUpdate comes after every Update of the frame, so targets moved in Update are read at
    // their new positions.
    if (m_UpdateTiming == GroupUpdateTiming::LateUpdate)
        RefreshGroupTransform();
}
// Raises negative weights and radii to 0 directly in the array's storage.
void VevazuraduzTargetGroup::OnValidate()
{
    if (m_Members == nullptr)
        return;
    Target* members = scripting::ArrayData<Target>(m_Members);
    for (std::size_t i = 0; i < MemberCount(); ++i)
    {
        members[i].weight = std::max(members[i].weight, 0.0f);
        members[i].radius = std::max(members[i].radius, 0.0f);
    }
}

#define SCRIPTING_MEMBERS_DEFINE VevazuraduzTargetGroup
#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroup.members.inc"
#define SCRIPTING_MEMBERS_DEFINE VevazuraduzTargetGroupTarget
#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroupTarget.members.inc"

namespace
{
// Fills in the record's members; the class shell below reaches it through DescribeThunk.
void DescribeTarget(scripting::ClassBuilder<VevazuraduzTargetGroupTarget>& builder)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroupTarget.members.inc"
}
} // namespace
} // namespace Vevazuraduz

// The member record, nested in the group's class (stored inside it, so the serializer steps in).
scripting::ClassRecord* scripting::ManagedClassOf<Vevazuraduz::VevazuraduzTargetGroupTarget>::Get()
{
    using Target = Vevazuraduz::VevazuraduzTargetGroupTarget;
    // The static local runs the registration once, on the first call, and later calls return the
    // same record.
    static scripting::ClassRecord* const record = []
    {
        scripting::detail::ClassShell shell;
        shell.name = "Target";
        shell.declaringType = Vevazuraduz::VevazuraduzTargetGroup::ManagedClass();
        shell.kind = scripting::ClassKind::kValueType;
        shell.parent = scripting::ValueTypeClass();
        shell.elementType = scripting::ElementType::kValueType;
        shell.flags = scripting::kTypeNestedPublic | scripting::kTypeSealed |
                      scripting::kTypeSequentialLayout | scripting::kTypeSerializable;
        // A boxed instance has a header before its data, while an array element is the bare
        // struct. elementSize must equal sizeof(Target), because Members() indexes the array as
        // plain Target values.
        shell.instanceSize = scripting::kBoxedDataOffset + sizeof(Target);
        shell.elementSize = sizeof(Target);
        shell.describe =
            &scripting::ClassBuilder<Target>::template DescribeThunk<&Vevazuraduz::DescribeTarget>;
        return scripting::detail::RegisterClassShell(shell);
    }();
    return record;
}
// Calling Get() in a static initialiser registers the record at load time, even if nothing else
// asks for it. The variable itself is not read.
[[maybe_unused]] static scripting::ClassRecord* const s_TargetRegistrar =
    scripting::ManagedClassOf<Vevazuraduz::VevazuraduzTargetGroupTarget>::Get();

// The numbers in this and the next two tables must agree with the C++ enumerators, since the
// fields hold the number and not the name.
SCRIPTING_VALUE_TYPE(Vevazuraduz::GroupPositionRule, Vevazuraduz::kVevazuraduzNamespace, "GroupPositionRule",
                     Vevazuraduz::kVevazuraduzFileName)
{
    builder.Value("GroupCenter", 0);
    builder.Value("GroupAverage", 1);
}
SCRIPTING_VALUE_TYPE(Vevazuraduz::GroupRotationRule, Vevazuraduz::kVevazuraduzNamespace, "GroupRotationRule",
                     Vevazuraduz::kVevazuraduzFileName)
{
    builder.Value("Manual", 0);
    builder.Value("GroupAverage", 1);
}
SCRIPTING_VALUE_TYPE(Vevazuraduz::GroupUpdateTiming, Vevazuraduz::kVevazuraduzNamespace, "GroupUpdateTiming",
                     Vevazuraduz::kVevazuraduzFileName)
{
    builder.Value("Update", 0);
    builder.Value("FixedUpdate", 1);
    builder.Value("LateUpdate", 2);
}

SCRIPTING_CLASS(Vevazuraduz::VevazuraduzTargetGroup, Vevazuraduz::kVevazuraduzNamespace,
                "VevazuraduzTargetGroup", Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::VevazuraduzTargetGroup;
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("Vevazuraduz/VevazuraduzTargetGroup");
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Pipeline/VevazuraduzTargetGroup.members.inc"
}
