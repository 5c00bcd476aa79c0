/*
 * Turns described field values into settings of native components, in two passes.
 * SetComponentValues and SetRenderSettingsValues look each name up in a static table, check kind
 * and range through SetField and store plain values at once, while values that name other objects
 * are queued as pending records. Once the objects exist, ResolveComponentReferences and
 * ResolveRenderSettingsReferences find the named objects, check their class and assign them. The
 * tables are constant, so the state carried between the passes is the caller's list of records. A
 * refused value ends the work with false and a text saying where it stood.
 */
#include "Tools/PlayerDataBuilder/PlayerDataComponents.h"
#include "Tools/PlayerDataBuilder/DescriptionText.h"
#include "Tools/PlayerDataBuilder/PlayerDataParticles.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Director/PlayableDirector.h"
#include "Modules/Video/Public/VideoClip.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Modules/Physics/Public/BoxCollider.h"
#include "Modules/Physics/Public/CapsuleCollider.h"
#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/MeshCollider.h"
#include "Modules/Physics/Public/PhysicMaterial.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics/Public/SphereCollider.h"
#include "Modules/Physics/Public/WheelCollider.h"
#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/CompositeCollider2D.h"
#include "Modules/Physics2D/PolygonCollider2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Assets/Avatar.h"
#include "Runtime/Animation/Assets/RuntimeAnimatorController.h"
#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/Flare.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/Component/ReflectionProbe.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/MeshRendererServices.h"
#include "Runtime/Graphics/Renderers/LODGroup.h"
#include "Runtime/Graphics/Renderers/LineRenderer.h"
#include "Runtime/Graphics/Renderers/MeshFilter.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderers/SpriteRenderer.h"
#include "Runtime/Graphics/Renderers/TrailRenderer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"

namespace
{
// The managed wrap-mode values a curve takes: Default, Once (= Clamp), Loop, PingPong, ClampForever.
bool IsCurveWrapMode(const DescribedValue& value)
{
    // Membership is tested, not a range: 2 and 4 pass while 3 is refused. The kind and the
    // integral flag are checked first, so a string or a fraction such as 1.5 never reaches the
    // comparison.
    constexpr int64_t kModes[] = {0, 1, 2, 4, 8};
    return value.kind == DescribedValue::Kind::kNumber && value.integral &&
           std::find(std::begin(kModes), std::end(kModes), value.integer) != std::end(kModes);
}

// The wording returned is made to follow "not " in the messages, as in "takes a boolean, not an
// array".
const char* KindName(const DescribedValue& value)
{
    return DescribedKindName(value);
}

// Appends the keys to whatever the curve already holds and stops at the first bad one, leaving the
// keys before it in place. SetField therefore reads into a local curve and copies it over on
// success. Keys already present take part in the order test below.
bool ReadKeys(const DescribedValue& member, AnimationCurve& curve, std::string& problem)
{
    if (member.kind != DescribedValue::Kind::kArray)
    {
        problem = std::string("takes \"keys\" as an array of keys, not ") + KindName(member);
        return false;
    }
    for (size_t k = 0; k < member.elements.size(); ++k)
    {
        const DescribedValue& key = member.elements[k];
        const std::string which = "key " + std::to_string(k);
        float numbers[4] = {};
        if (key.kind != DescribedValue::Kind::kArray || key.elements.size() != 4)
        {
            problem = "takes " + which + " as [time, value, inTangent, outTangent]";
            return false;
        }
        for (size_t i = 0; i < 4; ++i)
        {
            const DescribedValue& number = key.elements[i];
            // The limit is tested on the double, before narrowing, because converting a double
            // beyond a float's range is undefined. A value of 1e39 is refused here and never
            // reaches the cast.
            if (number.kind != DescribedValue::Kind::kNumber || std::fabs(number.number) > FLT_MAX)
            {
                problem = "takes numbers within the range of a float in " + which;
                return false;
            }
            numbers[i] = static_cast<float>(number.number);
        }
        // Times must rise strictly, and they are compared as floats, the form in which they are
        // stored. The times 1.0 and 1.00000001 differ as doubles but become the same float, so the
        // second key is refused. Comparing the doubles would let two keys share one time.
        if (!curve.m_Curve.empty() && !(numbers[0] > curve.m_Curve.back().time))
        {
            problem = "takes keys in rising time; " + which + " is not after the one before";
            return false;
        }
        // The four numbers are time, value, slope arriving and slope leaving. [0, 1, 0, 2] is a
        // key at time 0 with value 1 that is reached flat and left with a slope of 2.
        Keyframe keyframe(numbers[0], numbers[1]);
        keyframe.inSlope = numbers[2];
        keyframe.outSlope = numbers[3];
        if (!curve.m_Curve.push_back(keyframe))
        {
            problem = "could not hold the keys (out of memory)";
            return false;
        }
    }
    return true;
}

// ---- stored fields of the native components ----

enum class StoredKind
{
    // The kind selects the branch of SetField and, with it, the accessor that must be present:
    // setBoolean here, setNumber for the next two, curve for kCurve. The kinds that name other
    // objects have no accessor, since their value becomes a pending record and is assigned by the
    // resolving pass.
    kBoolean,
    kFloat,
    kInteger,
    kCurve,
    kReference,   // a reference the builder cannot make yet: null only
    // The array must have exactly `count` numbers, whereas for the list kinds below `count` is an
    // upper limit.
    kNumbers,     // a fixed count of floats, given as an array of numbers
    // Paths are looked up through the find callback of the resolving pass, which spans the listed
    // objects. Names of kObject and kObjects are looked up in the component's own hierarchy
    // instead; the record's objectNames flag keeps the two apart.
    kPath,        // a listed object by its path, or null
    kPaths,       // an array of listed objects by path (null for an empty slot)
    kObject,      // an object of the same hierarchy by name, or null
    kObjects,     // an array of objects of the same hierarchy by name (null for an empty slot)
    kFloatList,   // an array of at most `count` floats
    kIntegerList, // an array of at most `count` whole numbers
    kText,        // a string
    // Handed to setList as one flat run of numbers, together with the count of points rather than
    // the count of numbers.
    kPoints,      // an array of at most `count` points [x, y, z]
    kPaths2D,     // an array of paths, each an array of points [x, y], at most `count` points in all
    kGradient,    // a gradient in the particle systems' form
    kAsset,       // a listed asset as {"asset": path}, or null
    kBindings,    // pairs [key, value] of references ({"asset": path}, {"object": name} or null)
    kExposed,     // an object of names, each a reference as for kBindings
    kLODs,        // a LOD group's levels, each naming renderers of the same hierarchy
};

// A stored field: its stored name, kind and range (numbers), and where its value lives.
struct StoredField
{
    // Compared exactly with the described name, including case and spaces, as in "near clip
    // plane".
    const char* name;
    StoredKind kind;
    // Both bounds are inclusive. The kinds without numbers leave them at 0 and SetField does not
    // read them there.
    double low;
    double high;
    // The accessors are plain function pointers filled from lambdas that capture nothing, so the
    // component has to come in as an argument. SetField calls the one that belongs to the kind
    // without testing it for null; an entry with the wrong kind would call through a null pointer.
    bool (*setBoolean)(Object&, bool);
    bool (*setNumber)(Object&, double);
    // Returns the address of the curve inside the component. SetField writes through it after the
    // described curve has been read in full.
    AnimationCurve* (*curve)(Object&);
    // kNumbers: the count, the names of the members in order (for messages) and the setter.
    int count = 0;
    // Used for wording alone: it tells the reader what the numbers mean, while `count` decides how
    // many are accepted. The two have to be kept in step by hand.
    const char* members = nullptr;
    // From `count` on the members have defaults, so a table entry may end after the curve
    // accessor. An entry that needs a later accessor must spell out all those before it, which is
    // where the runs of nullptr in the text, gradient and path entries come from.
    bool (*setNumbers)(Object&, const double*) = nullptr;
    // kFloatList, kIntegerList: the setter of the numbers given.
    bool (*setList)(Object&, const double*, size_t) = nullptr;
    // kText: the setter of the string given.
    bool (*setText)(Object&, const std::string&) = nullptr;
    // kGradient: where the gradient lives.
    Gradient* (*gradient)(Object&) = nullptr;
    // kPaths2D: the setter of the paths given.
    bool (*setPaths)(Object&, const std::vector<std::vector<Vector2f>>&) = nullptr;
};

// The most numbers a kNumbers field takes (a probe's 27 coefficients).
constexpr int kMaxStoredNumbers = 27;

// The most a stored float holds.
constexpr double kFloatLimit = FLT_MAX;

// Marks a bound that is open in practice. It lies just below FLT_MAX, about 3.4028e38, so a value
// accepted against it is still finite as a float. Range treats an upper bound at or above this one
// as no bound, and kFloatLimit falls under that as well.
constexpr double kNoLimit = 3.4e38;

// The cast is unchecked, so the caller must already know the class. For the table entries that
// knowledge comes from OwnFields and BaseFields, which hand out a table only after testing the
// component with Is.
template <class T>
T& As(Object& component)
{
    return static_cast<T&>(component);
}

// Entries that write through this reference go past the source's setters. Nothing adjusts such a
// value on its way in, so the range in the table is the check it gets.
AudioSourceStoredValues& Stored(Object& component)
{
    return As<AudioSource>(component).GetStoredValues();
}

// The body is pasted into a lambda whose parameters are named `c` (the object) and `v` (the
// value), and every body relies on those two names. The lambda returns true whatever the body
// does, so a field made this way can be refused only by SetField's own checks.
#define BOOLEAN_FIELD(name, body) \
    {name, StoredKind::kBoolean, 0, 0, [](Object& c, bool v) { body; return true; }, nullptr, nullptr}
// The value reaches the body as a double even for integer fields, and the body casts it. SetField
// checks the range first, so the bounds given here must fit the type the body casts to.
#define NUMBER_FIELD(name, kind, low, high, body) \
    {name, kind, low, high, nullptr, [](Object& c, double v) { body; return true; }, nullptr}
// The member name is pasted behind Stored(c), which ties this macro to the audio source. The
// lambda returns the curve's address and has nothing to check.
#define CURVE_FIELD(name, member) \
    {name, StoredKind::kCurve, 0, 0, nullptr, nullptr, [](Object& c) { return &Stored(c).member; }}
// An entry without any accessor. SetField accepts null for it and does nothing, so the member
// keeps the value it already has.
#define REFERENCE_FIELD(name) {name, StoredKind::kReference, 0, 0, nullptr, nullptr, nullptr}
// Here `v` points to `count` checked doubles. The preprocessor splits arguments at commas unless
// parentheses enclose them, and braces do not count: a braced initialiser in the body needs
// parentheses around it, as the light's shadow settings have.
#define NUMBERS_FIELD(name, count, members, low, high, body) \
    {name, StoredKind::kNumbers, low, high, nullptr, nullptr, nullptr, count, members, \
     [](Object& c, const double* v) { body; return true; }}
// Takes both signs up to the largest finite float. A double such as 1e39 is refused, since it
// could not be narrowed.
#define FLOAT_FIELD(name, body) NUMBER_FIELD(name, StoredKind::kFloat, -kFloatLimit, kFloatLimit, body)

// BaseFields hands this table to behaviours that are not renderers; renderers carry their enabled
// switch in a table of their own.
const StoredField kBehaviourFields[] = {
    BOOLEAN_FIELD("m_Enabled", As<Behaviour>(c).SetEnabled(v)),
};

// The rigid body's stored settings: mass within the body's own range, drags not negative, the
// interpolation, constraint and detection modes by number.
const StoredField kRigidbodyFields[] = {
    NUMBER_FIELD("m_Mass", StoredKind::kFloat, 1e-7, 1e9, As<Rigidbody>(c).SetMass(float(v))),
    NUMBER_FIELD("m_Drag", StoredKind::kFloat, 0.0, kNoLimit, As<Rigidbody>(c).SetDrag(float(v))),
    NUMBER_FIELD("m_AngularDrag", StoredKind::kFloat, 0.0, kNoLimit,
                 As<Rigidbody>(c).SetAngularDrag(float(v))),
    BOOLEAN_FIELD("m_UseGravity", As<Rigidbody>(c).SetUseGravity(v)),
    BOOLEAN_FIELD("m_IsKinematic", As<Rigidbody>(c).SetIsKinematic(v)),
    NUMBER_FIELD("m_Interpolate", StoredKind::kInteger, 0, 2, As<Rigidbody>(c).SetInterpolation(uint8_t(v))),
    NUMBER_FIELD("m_Constraints", StoredKind::kInteger, 0, 126, As<Rigidbody>(c).SetConstraints(uint32_t(v))),
    NUMBER_FIELD("m_CollisionDetection", StoredKind::kInteger, 0, 3,
                 As<Rigidbody>(c).SetCollisionDetectionMode(int32_t(v))),
};

// Every collider's fields before its own: no material (the builder writes none yet), the trigger
// switch and the enabled switch.
const StoredField kColliderFields[] = {
    // A listed physic material by its path (kPath), or null.
    {"m_Material", StoredKind::kPath, 0, 0, nullptr, nullptr, nullptr},
    BOOLEAN_FIELD("m_IsTrigger", As<Collider>(c).SetIsTriggerSlot(v)),
    BOOLEAN_FIELD("m_Enabled", As<Collider>(c).SetEnabled(v)),
};

// An extent of 0 is accepted on each axis and a negative one is refused, while the centre may lie
// on either side. One range covers all three numbers, so a single bad axis refuses the whole
// array.
const StoredField kBoxColliderFields[] = {
    NUMBERS_FIELD("m_Size", 3, "[x, y, z]", 0.0, kNoLimit,
                  As<BoxCollider>(c).SetSize(Vector3f(float(v[0]), float(v[1]), float(v[2])))),
    NUMBERS_FIELD("m_Center", 3, "[x, y, z]", -kNoLimit, kNoLimit,
                  As<BoxCollider>(c).SetCenter(Vector3f(float(v[0]), float(v[1]), float(v[2])))),
};

const StoredField kSphereColliderFields[] = {
    NUMBER_FIELD("m_Radius", StoredKind::kFloat, 0.0, kNoLimit, As<SphereCollider>(c).SetRadius(float(v))),
    NUMBERS_FIELD("m_Center", 3, "[x, y, z]", -kNoLimit, kNoLimit,
                  As<SphereCollider>(c).SetCenter(Vector3f(float(v[0]), float(v[1]), float(v[2])))),
};

// A wheel stores no material and no trigger switch: only the enabled switch comes before its own.
const StoredField kWheelColliderBaseFields[] = {
    BOOLEAN_FIELD("m_Enabled", As<Collider>(c).SetEnabled(v)),
};

// The wheel's fields through its setters (which clamp the target to [0, 1]); the spring is
// [spring, damper, targetPosition], a friction curve [extremum slip, extremum value, asymptote
// slip, asymptote value, stiffness].
const StoredField kWheelColliderFields[] = {
    NUMBERS_FIELD("m_Center", 3, "[x, y, z]", -kNoLimit, kNoLimit,
                  As<WheelCollider>(c).SetCenter(Vector3f(float(v[0]), float(v[1]), float(v[2])))),
    NUMBER_FIELD("m_Radius", StoredKind::kFloat, 0.0, kNoLimit, As<WheelCollider>(c).SetRadius(float(v))),
    NUMBERS_FIELD("m_SuspensionSpring", 3, "[spring, damper, targetPosition]", 0.0, kNoLimit,
                  As<WheelCollider>(c).SetSuspensionSpring(JointSpring{float(v[0]), float(v[1]), float(v[2])})),
    NUMBER_FIELD("m_SuspensionDistance", StoredKind::kFloat, 0.0, kNoLimit,
                 As<WheelCollider>(c).SetSuspensionDistance(float(v))),
    FLOAT_FIELD("m_ForceAppPointDistance", As<WheelCollider>(c).SetForceAppPointDistance(float(v))),
    NUMBER_FIELD("m_Mass", StoredKind::kFloat, 1e-5, kNoLimit, As<WheelCollider>(c).SetMass(float(v))),
    NUMBER_FIELD("m_WheelDampingRate", StoredKind::kFloat, 0.001, kNoLimit,
                 As<WheelCollider>(c).SetWheelDampingRate(float(v))),
    NUMBERS_FIELD("m_ForwardFriction", 5, "[extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness]",
                  0.0, kNoLimit,
                  As<WheelCollider>(c).SetForwardFriction(
                      WheelFrictionCurve{float(v[0]), float(v[1]), float(v[2]), float(v[3]), float(v[4])})),
    NUMBERS_FIELD("m_SidewaysFriction", 5, "[extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness]",
                  0.0, kNoLimit,
                  As<WheelCollider>(c).SetSidewaysFriction(
                      WheelFrictionCurve{float(v[0]), float(v[1]), float(v[2]), float(v[3]), float(v[4])})),
};

// The capsule's direction is the axis index: 0 x, 1 y, 2 z.
const StoredField kCapsuleColliderFields[] = {
    NUMBER_FIELD("m_Radius", StoredKind::kFloat, 0.0, kNoLimit, As<CapsuleCollider>(c).SetRadius(float(v))),
    NUMBER_FIELD("m_Height", StoredKind::kFloat, 0.0, kNoLimit, As<CapsuleCollider>(c).SetHeight(float(v))),
    NUMBER_FIELD("m_Direction", StoredKind::kInteger, 0, 2, As<CapsuleCollider>(c).SetDirection(int32_t(v))),
    NUMBERS_FIELD("m_Center", 3, "[x, y, z]", -kNoLimit, kNoLimit,
                  As<CapsuleCollider>(c).SetCenter(Vector3f(float(v[0]), float(v[1]), float(v[2])))),
};

// The mesh collider: convex or concave, the cooking option bits (0 to 15), the skin width (clamped by
// the collider) and the mesh as a listed mesh by its path.
const StoredField kMeshColliderFields[] = {
    BOOLEAN_FIELD("m_Convex", As<MeshCollider>(c).SetConvex(v)),
    NUMBER_FIELD("m_CookingOptions", StoredKind::kInteger, 0, 15,
                 As<MeshCollider>(c).SetCookingOptions(int32_t(v))),
    NUMBER_FIELD("m_SkinWidth", StoredKind::kFloat, 0.0, kNoLimit, As<MeshCollider>(c).SetSkinWidth(float(v))),
    {"m_Mesh", StoredKind::kPath, 0, 0, nullptr, nullptr, nullptr},
};

// The animator's stored form after the behaviour's: the avatar and the controller as listed assets,
// the two modes by number and the switches.
const StoredField kAnimatorFields[] = {
    {"m_Avatar", StoredKind::kAsset, 0, 0, nullptr, nullptr, nullptr},
    {"m_Controller", StoredKind::kAsset, 0, 0, nullptr, nullptr, nullptr},
    NUMBER_FIELD("m_CullingMode", StoredKind::kInteger, 0, 2,
                 As<Animator>(c).SetCullingMode(AnimatorCullingMode(int32_t(v)))),
    NUMBER_FIELD("m_UpdateMode", StoredKind::kInteger, 0, 2,
                 As<Animator>(c).SetUpdateMode(AnimatorUpdateMode(int32_t(v)))),
    BOOLEAN_FIELD("m_ApplyRootMotion", As<Animator>(c).SetApplyRootMotion(v)),
    BOOLEAN_FIELD("m_LinearVelocityBlending", As<Animator>(c).SetLinearVelocityBlending(v)),
    BOOLEAN_FIELD("m_HasTransformHierarchy", As<Animator>(c).SetHasTransformHierarchy(v)),
    BOOLEAN_FIELD("m_AllowConstantClipSamplingOptimization",
                  As<Animator>(c).SetAllowConstantClipSamplingOptimization(v)),
    BOOLEAN_FIELD("m_KeepAnimatorControllerStateOnDisable",
                  As<Animator>(c).SetKeepAnimatorControllerStateOnDisable(v)),
};

// An alpha outside 0 to 1 is an error in the description and is not clamped: 1.2 stops the build
// of the component with a message giving the range.
const StoredField kCanvasGroupFields[] = {
    NUMBER_FIELD("m_Alpha", StoredKind::kFloat, 0.0, 1.0, As<UI::CanvasGroup>(c).SetAlpha(float(v))),
    BOOLEAN_FIELD("m_Interactable", As<UI::CanvasGroup>(c).SetInteractable(v)),
    BOOLEAN_FIELD("m_BlocksRaycasts", As<UI::CanvasGroup>(c).SetBlocksRaycasts(v)),
    BOOLEAN_FIELD("m_IgnoreParentGroups", As<UI::CanvasGroup>(c).SetIgnoreParentGroupsForData(v)),
};

// The legacy animation component: its clips by path ("m_Animation" the default, "m_Animations" the
// list that gets states), the wrap mode, the two flags and the culling type.
const StoredField kAnimationFields[] = {
    {"m_Animation", StoredKind::kPath, 0, 0, nullptr, nullptr, nullptr},
    {"m_Animations", StoredKind::kPaths, 0, 0, nullptr, nullptr, nullptr},
    NUMBER_FIELD("m_WrapMode", StoredKind::kInteger, 0, 8, As<Animation>(c).SetWrapMode(int32_t(v))),
    BOOLEAN_FIELD("m_PlayAutomatically", As<Animation>(c).SetPlayAutomatically(v)),
    BOOLEAN_FIELD("m_AnimatePhysics", As<Animation>(c).SetAnimatePhysics(v)),
    NUMBER_FIELD("m_CullingType", StoredKind::kInteger, 0, 1, As<Animation>(c).SetCullingType(int32_t(v))),
};

// The director: its playable asset, play state, wrap and update modes, start time, the bindings of its
// graph's outputs and the exposed references by name.
const StoredField kPlayableDirectorFields[] = {
    {"m_PlayableAsset", StoredKind::kAsset, 0, 0, nullptr, nullptr, nullptr},
    NUMBER_FIELD("m_InitialState", StoredKind::kInteger, 0, 1,
                 As<PlayableDirector>(c).SetInitialState(DirectorPlayState(int32_t(v)))),
    NUMBER_FIELD("m_WrapMode", StoredKind::kInteger, 0, 2,
                 As<PlayableDirector>(c).SetWrapMode(DirectorWrapMode(int32_t(v)))),
    NUMBER_FIELD("m_DirectorUpdateMode", StoredKind::kInteger, 0, 3,
                 As<PlayableDirector>(c).SetUpdateMode(DirectorUpdateMode(int32_t(v)))),
    NUMBER_FIELD("m_InitialTime", StoredKind::kFloat, -1e15, 1e15, As<PlayableDirector>(c).SetInitialTime(v)),
    {"m_SceneBindings", StoredKind::kBindings, 0, 0, nullptr, nullptr, nullptr},
    {"m_ExposedReferences", StoredKind::kExposed, 0, 0, nullptr, nullptr, nullptr},
};

// Some entries use the source's setters and others write its stored values. MinDistance and
// MaxDistance are each held to 0 or more on their own; that the second exceeds the first can be
// judged only when all given values are in, so SetObjectValues does it at the end.
const StoredField kAudioSourceFields[] = {
    // A described mixer's group by "<mixer path>/<group name>", and a described audio clip by its
    // path; null (or left out) for none.
    {"OutputAudioMixerGroup", StoredKind::kPath, 0, 0, nullptr, nullptr, nullptr},
    {"m_audioClip", StoredKind::kPath, 0, 0, nullptr, nullptr, nullptr},
    BOOLEAN_FIELD("m_PlayOnAwake", Stored(c).playOnAwake = v),
    NUMBER_FIELD("m_Volume", StoredKind::kFloat, 0.0, 1.0, As<AudioSource>(c).SetVolume(float(v))),
    NUMBER_FIELD("m_Pitch", StoredKind::kFloat, -3.0, 3.0, Stored(c).pitch = float(v)),
    BOOLEAN_FIELD("Loop", As<AudioSource>(c).SetLoop(v)),
    BOOLEAN_FIELD("Mute", Stored(c).mute = v),
    BOOLEAN_FIELD("Spatialize", Stored(c).spatialize = v),
    BOOLEAN_FIELD("SpatializePostEffects", Stored(c).spatializePostEffects = v),
    NUMBER_FIELD("Priority", StoredKind::kInteger, 0, 256, Stored(c).priority = int32_t(v)),
    NUMBER_FIELD("DopplerLevel", StoredKind::kFloat, 0.0, 5.0, Stored(c).dopplerLevel = float(v)),
    NUMBER_FIELD("MinDistance", StoredKind::kFloat, 0.0, kNoLimit, Stored(c).minDistance = float(v)),
    NUMBER_FIELD("MaxDistance", StoredKind::kFloat, 0.0, kNoLimit, Stored(c).maxDistance = float(v)),
    NUMBER_FIELD("Pan2D", StoredKind::kFloat, -1.0, 1.0, Stored(c).pan2D = float(v)),
    NUMBER_FIELD("rolloffMode", StoredKind::kInteger, 0, 2, Stored(c).rolloffMode = int32_t(v)),
    BOOLEAN_FIELD("BypassEffects", Stored(c).bypassEffects = v),
    BOOLEAN_FIELD("BypassListenerEffects", Stored(c).bypassListenerEffects = v),
    BOOLEAN_FIELD("BypassReverbZones", Stored(c).bypassReverbZones = v),
    CURVE_FIELD("rolloffCustomCurve", rolloffCustomCurve),
    CURVE_FIELD("panLevelCustomCurve", panLevelCustomCurve),
    CURVE_FIELD("spreadCustomCurve", spreadCustomCurve),
    CURVE_FIELD("reverbZoneMixCustomCurve", reverbZoneMixCustomCurve),
};

// Shortens the table entries below. Like As it does not test the class, so it belongs in the video
// player's table and in code that has already tested.
VideoPlayer& Player(Object& component)
{
    return As<VideoPlayer>(component);
}

// The video player's settings: its clip by path, its camera and renderer by name in its own
// hierarchy, the modes by number, the opacity within 0..1 and the speed within -10..10.
const StoredField kVideoPlayerFields[] = {
    {"m_VideoClip", StoredKind::kPath, 0, 0, nullptr, nullptr, nullptr},
    NUMBER_FIELD("m_TargetCameraAlpha", StoredKind::kFloat, 0.0, 1.0,
                 Player(c).SetTargetCameraAlpha(float(v))),
    NUMBER_FIELD("m_TargetCamera3DLayout", StoredKind::kInteger, 0, 2,
                 Player(c).SetTargetCamera3DLayout(int32_t(v))),
    {"m_TargetCamera", StoredKind::kObject, 0, 0, nullptr, nullptr, nullptr},
    {"m_TargetTexture", StoredKind::kPath, 0, 0, nullptr, nullptr, nullptr},
    NUMBER_FIELD("m_TimeReference", StoredKind::kInteger, 0, 2,
                 Player(c).SetTimeReference(VideoTimeReference(int32_t(v)))),
    {"m_TargetMaterialRenderer", StoredKind::kObject, 0, 0, nullptr, nullptr, nullptr},
    {"m_TargetAudioSources", StoredKind::kObjects, 0, 0, nullptr, nullptr, nullptr},
    {"m_TargetMaterialProperty", StoredKind::kText, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
     nullptr,
     [](Object& c, const std::string& v)
     {
         // The text goes over as a C string, so anything behind an embedded zero character is
         // dropped.
         Player(c).SetTargetMaterialProperty(v.c_str());
         return true;
     }},
    NUMBER_FIELD("m_RenderMode", StoredKind::kInteger, 0, 4,
                 Player(c).SetRenderMode(VideoRenderMode(int32_t(v)))),
    NUMBER_FIELD("m_AspectRatio", StoredKind::kInteger, 0, 5,
                 Player(c).SetAspectRatio(VideoAspectRatio(int32_t(v)))),
    NUMBER_FIELD("m_DataSource", StoredKind::kInteger, 0, 1, Player(c).SetSource(VideoSource(int32_t(v)))),
    NUMBER_FIELD("m_PlaybackSpeed", StoredKind::kFloat, -10.0, 10.0, Player(c).SetPlaybackSpeed(float(v))),
    NUMBER_FIELD("m_AudioOutputMode", StoredKind::kInteger, 0, 3,
                 Player(c).SetAudioOutputMode(VideoAudioOutputMode(int32_t(v)))),
    {"m_Url", StoredKind::kText, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
     [](Object& c, const std::string& v)
     {
         Player(c).SetUrl(v.c_str());
         return true;
     }},
    NUMBER_FIELD("m_ControlledAudioTrackCount", StoredKind::kInteger, 0, kVideoMaxAudioTracks,
                 Player(c).SetControlledAudioTrackCount(uint16_t(v))),
    BOOLEAN_FIELD("m_PlayOnAwake", Player(c).SetPlayOnAwake(v)),
    BOOLEAN_FIELD("m_SkipOnDrop", Player(c).SetSkipOnDrop(v)),
    BOOLEAN_FIELD("m_Looping", Player(c).SetLooping(v)),
    BOOLEAN_FIELD("m_WaitForFirstFrame", Player(c).SetWaitForFirstFrame(v)),
    BOOLEAN_FIELD("m_FrameReadyEventEnabled", Player(c).SetFrameReadyEventEnabled(v)),
};

// The culling mask runs over all 32 bits, up to 4294967295. It travels as a double, which holds
// every 32-bit integer exactly, so no bit is lost before the cast to uint32_t. The two clip planes
// are unrestricted here and compared with each other in SetObjectValues. The target texture takes
// null and nothing else.
const StoredField kCameraFields[] = {
    NUMBER_FIELD("m_ClearFlags", StoredKind::kInteger, 1, 4, As<Camera>(c).SetClearFlags(CameraClearFlags(int(v)))),
    NUMBERS_FIELD("m_BackGroundColor", 4, "[r, g, b, a]", -kFloatLimit, kFloatLimit,
                  As<Camera>(c).SetBackgroundColor(ColorRGBAf(float(v[0]), float(v[1]), float(v[2]), float(v[3])))),
    NUMBER_FIELD("m_projectionMatrixMode", StoredKind::kInteger, 0, 2,
                 As<Camera>(c).SetProjectionModeForData(CameraProjectionMode(int(v)))),
    NUMBERS_FIELD("m_SensorSize", 2, "[x, y]", 0.1, kFloatLimit,
                  As<Camera>(c).SetSensorSize(Vector2f(float(v[0]), float(v[1])))),
    NUMBERS_FIELD("m_LensShift", 2, "[x, y]", -kFloatLimit, kFloatLimit,
                  As<Camera>(c).SetLensShift(Vector2f(float(v[0]), float(v[1])))),
    NUMBER_FIELD("m_FocalLength", StoredKind::kFloat, 0.0, kFloatLimit, As<Camera>(c).SetFocalLength(float(v))),
    NUMBERS_FIELD("m_NormalizedViewPortRect", 4, "[x, y, width, height]", -kFloatLimit, kFloatLimit,
                  CameraSetRect(As<Camera>(c), Rectf(float(v[0]), float(v[1]), float(v[2]), float(v[3])))),
    FLOAT_FIELD("near clip plane", As<Camera>(c).SetNear(float(v))),
    FLOAT_FIELD("far clip plane", As<Camera>(c).SetFar(float(v))),
    NUMBER_FIELD("field of view", StoredKind::kFloat, 1e-5, 179.0, As<Camera>(c).SetFovForData(float(v))),
    BOOLEAN_FIELD("orthographic", As<Camera>(c).SetOrthographicForData(v)),
    FLOAT_FIELD("orthographic size", As<Camera>(c).SetOrthographicSize(float(v))),
    FLOAT_FIELD("m_Depth", As<Camera>(c).SetDepth(float(v))),
    NUMBER_FIELD("m_CullingMask", StoredKind::kInteger, 0, 4294967295.0, As<Camera>(c).SetCullingMask(uint32_t(v))),
    NUMBER_FIELD("m_RenderingPath", StoredKind::kInteger, -1, 3, As<Camera>(c).SetRenderingPath(int32_t(v))),
    REFERENCE_FIELD("m_TargetTexture"),
    NUMBER_FIELD("m_TargetDisplay", StoredKind::kInteger, 0, 7, As<Camera>(c).SetTargetDisplayForData(int32_t(v))),
    NUMBER_FIELD("m_TargetEye", StoredKind::kInteger, 0, 3, As<Camera>(c).SetTargetEye(int32_t(v))),
    BOOLEAN_FIELD("m_HDR", As<Camera>(c).SetAllowHDR(v)),
    BOOLEAN_FIELD("m_AllowMSAA", As<Camera>(c).SetAllowMSAA(v)),
    BOOLEAN_FIELD("m_AllowDynamicResolution", As<Camera>(c).SetAllowDynamicResolution(v)),
    BOOLEAN_FIELD("m_ForceIntoRT", As<Camera>(c).SetForceIntoRT(v)),
    BOOLEAN_FIELD("m_OcclusionCulling", As<Camera>(c).SetUseOcclusionCulling(v)),
    FLOAT_FIELD("m_StereoConvergence", As<Camera>(c).SetStereoConvergence(float(v))),
    FLOAT_FIELD("m_StereoSeparation", As<Camera>(c).SetStereoSeparation(float(v))),
};

// Gives entries direct access to the light's data block for members they set without a Light
// setter.
SharedLightData& LightData(Object& component)
{
    return As<Light>(component).GetWritableLightData();
}

// The grouped numbers share one range and are converted one by one. Of the seven shadow numbers
// the first three are cut to integers and the other four kept as floats; of the five baking
// numbers four become integers and the last is true for anything but 0.
const StoredField kLightFields[] = {
    NUMBER_FIELD("m_Type", StoredKind::kInteger, 0, 3, As<Light>(c).SetType(LightType(int(v)))),
    NUMBERS_FIELD("m_Color", 4, "[r, g, b, a]", -kFloatLimit, kFloatLimit,
                  As<Light>(c).SetColor(ColorRGBAf(float(v[0]), float(v[1]), float(v[2]), float(v[3])))),
    NUMBER_FIELD("m_Intensity", StoredKind::kFloat, 0.0, kFloatLimit, As<Light>(c).SetIntensity(float(v))),
    NUMBER_FIELD("m_Range", StoredKind::kFloat, 0.0, kFloatLimit, As<Light>(c).SetRange(float(v))),
    NUMBER_FIELD("m_SpotAngle", StoredKind::kFloat, 1.0, 179.0, As<Light>(c).SetSpotAngle(float(v))),
    NUMBER_FIELD("m_CookieSize", StoredKind::kFloat, 0.0, kFloatLimit, As<Light>(c).SetCookieSize(float(v))),
    NUMBERS_FIELD("m_Shadows", 7, "[type, resolution, customResolution, strength, bias, normalBias, nearPlane]",
                  -kFloatLimit, kFloatLimit,
                  LightData(c).m_Shadows = (ShadowSettings{int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), float(v[3]),
                                                           float(v[4]), float(v[5]), float(v[6])})),
    REFERENCE_FIELD("m_Cookie"),
    BOOLEAN_FIELD("m_DrawHalo", As<Light>(c).SetDrawHalo(v)),
    NUMBERS_FIELD("m_BakingOutput", 5,
                  "[probeOcclusionLightIndex, occlusionMaskChannel, lightmapBakeType, mixedLightingMode, isBaked]",
                  -2147483648.0, 2147483647.0,
                  LightData(c).m_BakingOutput = (LightBakingOutput{int32_t(v[0]), int32_t(v[1]), int32_t(v[2]),
                                                                   int32_t(v[3]), v[4] != 0.0})),
    // A listed flare by its path (kPath; PATH_FIELD comes with the renderers below).
    {"m_Flare", StoredKind::kPath, 0, 0, nullptr, nullptr, nullptr},
    NUMBER_FIELD("m_RenderMode", StoredKind::kInteger, 0, 2, LightData(c).m_RenderMode = int32_t(v)),
    NUMBER_FIELD("m_CullingMask", StoredKind::kInteger, 0, 4294967295.0, As<Light>(c).SetCullingMask(uint32_t(v))),
    NUMBER_FIELD("m_Lightmapping", StoredKind::kInteger, 1, 4, LightData(c).m_Lightmapping = int32_t(v)),
    NUMBER_FIELD("m_LightShadowCasterMode", StoredKind::kInteger, 0, 2,
                 LightData(c).m_LightShadowCasterMode = int32_t(v)),
    NUMBERS_FIELD("m_AreaSize", 2, "[x, y]", 0.0, kFloatLimit,
                  LightData(c).m_AreaSize = Vector2f(float(v[0]), float(v[1]))),
    NUMBER_FIELD("m_BounceIntensity", StoredKind::kFloat, 0.0, kFloatLimit,
                 LightData(c).m_BounceIntensity = float(v)),
    NUMBER_FIELD("m_ColorTemperature", StoredKind::kFloat, 0.0, kFloatLimit,
                 As<Light>(c).SetColorTemperature(float(v))),
    BOOLEAN_FIELD("m_UseColorTemperature", LightData(c).m_UseColorTemperature = v),
};

// A probe's box sizes are kept as given: the probe code reads them through their absolute values.
const StoredField kReflectionProbeFields[] = {
    NUMBER_FIELD("m_Type", StoredKind::kInteger, 0, 1, As<ReflectionProbe>(c).m_Type = int32_t(v)),
    NUMBER_FIELD("m_Mode", StoredKind::kInteger, 0, 2, As<ReflectionProbe>(c).m_Mode = int32_t(v)),
    NUMBER_FIELD("m_RefreshMode", StoredKind::kInteger, 0, 2,
                 As<ReflectionProbe>(c).m_RefreshMode = int32_t(v)),
    NUMBER_FIELD("m_TimeSlicingMode", StoredKind::kInteger, 0, 2,
                 As<ReflectionProbe>(c).m_TimeSlicingMode = int32_t(v)),
    NUMBER_FIELD("m_Resolution", StoredKind::kInteger, 16, 2048,
                 As<ReflectionProbe>(c).m_Resolution = int32_t(v)),
    NUMBER_FIELD("m_UpdateFrequency", StoredKind::kInteger, 0, 2147483647.0,
                 As<ReflectionProbe>(c).m_UpdateFrequency = int32_t(v)),
    NUMBERS_FIELD("m_BoxSize", 3, "[x, y, z]", -kFloatLimit, kFloatLimit,
                  As<ReflectionProbe>(c).m_BoxSize = Vector3f(float(v[0]), float(v[1]), float(v[2]))),
    NUMBERS_FIELD("m_BoxOffset", 3, "[x, y, z]", -kFloatLimit, kFloatLimit,
                  As<ReflectionProbe>(c).m_BoxOffset = Vector3f(float(v[0]), float(v[1]), float(v[2]))),
    NUMBER_FIELD("m_NearClip", StoredKind::kFloat, 0.01, kFloatLimit,
                 As<ReflectionProbe>(c).m_NearClip = float(v)),
    NUMBER_FIELD("m_FarClip", StoredKind::kFloat, 0.0, kFloatLimit,
                 As<ReflectionProbe>(c).m_FarClip = float(v)),
    NUMBER_FIELD("m_ShadowDistance", StoredKind::kFloat, 0.0, kFloatLimit,
                 As<ReflectionProbe>(c).m_ShadowDistance = float(v)),
    NUMBER_FIELD("m_ClearFlags", StoredKind::kInteger, 1, 2,
                 As<ReflectionProbe>(c).m_ClearFlags = uint32_t(v)),
    NUMBERS_FIELD("m_BackGroundColor", 4, "[r, g, b, a]", -kFloatLimit, kFloatLimit,
                  As<ReflectionProbe>(c).m_BackGroundColor =
                      ColorRGBAf(float(v[0]), float(v[1]), float(v[2]), float(v[3]))),
    NUMBER_FIELD("m_CullingMask", StoredKind::kInteger, 0, 4294967295.0,
                 As<ReflectionProbe>(c).m_CullingMask = uint32_t(v)),
    NUMBER_FIELD("m_IntensityMultiplier", StoredKind::kFloat, 0.0, kFloatLimit,
                 As<ReflectionProbe>(c).m_IntensityMultiplier = float(v)),
    NUMBER_FIELD("m_BlendDistance", StoredKind::kFloat, 0.0, kFloatLimit,
                 As<ReflectionProbe>(c).m_BlendDistance = float(v)),
    BOOLEAN_FIELD("m_HDR", As<ReflectionProbe>(c).m_HDR = v),
    BOOLEAN_FIELD("m_BoxProjection", As<ReflectionProbe>(c).m_BoxProjection = v),
    BOOLEAN_FIELD("m_RenderDynamicObjects", As<ReflectionProbe>(c).m_RenderDynamicObjects = v),
    BOOLEAN_FIELD("m_UseOcclusionCulling", As<ReflectionProbe>(c).m_UseOcclusionCulling = v),
    NUMBER_FIELD("m_Importance", StoredKind::kInteger, -32768, 32767,
                 As<ReflectionProbe>(c).m_Importance = int16_t(v)),
    // Described cube maps by their path (kPath), or null.
    {"m_CustomBakedTexture", StoredKind::kPath, 0, 0, nullptr, nullptr, nullptr},
    {"m_BakedTexture", StoredKind::kPath, 0, 0, nullptr, nullptr, nullptr},
};

// Render settings run through the same tables and the same SetField as components, which is why
// the accessors take an Object and not a Component.
RenderSettings& Render(Object& object)
{
    return As<RenderSettings>(object);
}

// Reads exactly four doubles, so it suits fields declared with a count of 4. Nothing is clamped to
// 0 to 1: a fog colour with red at 2.5 keeps it.
ColorRGBAf ColorOf(const double* v)
{
    return ColorRGBAf(float(v[0]), float(v[1]), float(v[2]), float(v[3]));
}

// The member is pasted behind Render(c), so the macro works for the render settings table alone.
#define COLOR_FIELD(name, member) \
    NUMBERS_FIELD(name, 4, "r, g, b, a", -kFloatLimit, kFloatLimit, Render(c).member = ColorOf(v))

// The ambient probe's 27 numbers fill sh row by row: number 8 goes to sh[0][8], number 9 to
// sh[1][0] and number 10 to sh[1][1]. The skybox material and the sun are reference entries and
// take just null at this level; SetRenderSettingsValues takes a path or a name for them out of the
// list before the table is consulted.
const StoredField kRenderSettingsFields[] = {
    BOOLEAN_FIELD("m_Fog", Render(c).m_Fog = v),
    COLOR_FIELD("m_FogColor", m_FogColor),
    NUMBER_FIELD("m_FogMode", StoredKind::kInteger, 0, 3, Render(c).m_FogMode = int32_t(v)),
    NUMBER_FIELD("m_FogDensity", StoredKind::kFloat, 0.0, 1.0, Render(c).m_FogDensity = float(v)),
    FLOAT_FIELD("m_LinearFogStart", Render(c).m_LinearFogStart = float(v)),
    FLOAT_FIELD("m_LinearFogEnd", Render(c).m_LinearFogEnd = float(v)),
    COLOR_FIELD("m_AmbientSkyColor", m_AmbientSkyColor),
    COLOR_FIELD("m_AmbientEquatorColor", m_AmbientEquatorColor),
    COLOR_FIELD("m_AmbientGroundColor", m_AmbientGroundColor),
    NUMBER_FIELD("m_AmbientIntensity", StoredKind::kFloat, 0.0, kNoLimit, Render(c).m_AmbientIntensity = float(v)),
    NUMBER_FIELD("m_AmbientMode", StoredKind::kInteger, 0, 4, Render(c).m_AmbientMode = int32_t(v)),
    COLOR_FIELD("m_SubtractiveShadowColor", m_SubtractiveShadowColor),
    REFERENCE_FIELD("m_SkyboxMaterial"),
    NUMBER_FIELD("m_HaloStrength", StoredKind::kFloat, 0.0, 1.0, Render(c).m_HaloStrength = float(v)),
    NUMBER_FIELD("m_FlareStrength", StoredKind::kFloat, 0.0, kNoLimit, Render(c).m_FlareStrength = float(v)),
    NUMBER_FIELD("m_FlareFadeSpeed", StoredKind::kFloat, 0.0, kNoLimit, Render(c).m_FlareFadeSpeed = float(v)),
    REFERENCE_FIELD("m_HaloTexture"),
    REFERENCE_FIELD("m_SpotCookie"),
    NUMBER_FIELD("m_DefaultReflectionMode", StoredKind::kInteger, 0, 1, Render(c).m_DefaultReflectionMode = int32_t(v)),
    NUMBER_FIELD("m_DefaultReflectionResolution", StoredKind::kInteger, kMinReflectionResolution,
                 kMaxReflectionResolution, Render(c).m_DefaultReflectionResolution = int32_t(v)),
    NUMBER_FIELD("m_ReflectionBounces", StoredKind::kInteger, 1, 5, Render(c).m_ReflectionBounces = int32_t(v)),
    NUMBER_FIELD("m_ReflectionIntensity", StoredKind::kFloat, 0.0, kNoLimit,
                 Render(c).m_ReflectionIntensity = float(v)),
    REFERENCE_FIELD("m_CustomReflection"),
    NUMBERS_FIELD("m_AmbientProbe", 27, "sh[ 0] to sh[26] (red's nine, then green's, then blue's)", -kFloatLimit,
                  kFloatLimit,
                  for (size_t i = 0; i < 27; ++i) Render(c).m_AmbientProbe.sh[i / 9][i % 9] = float(v[i])),
    REFERENCE_FIELD("m_GeneratedSkyboxReflection"),
    REFERENCE_FIELD("m_Sun"),
    COLOR_FIELD("m_IndirectSpecularColor", m_IndirectSpecularColor),
    BOOLEAN_FIELD("m_UseRadianceAmbientProbe", Render(c).m_UseRadianceAmbientProbe = v),
};

// There is no setter because the assignment happens in ResolveComponentReferences, which decides
// by the component's class and the field's name. A renamed or added entry therefore needs a
// matching change there.
#define PATH_FIELD(name) {name, StoredKind::kPath, 0, 0, nullptr, nullptr, nullptr}
#define PATHS_FIELD(name) {name, StoredKind::kPaths, 0, 0, nullptr, nullptr, nullptr}

// The renderer's flag-word fields (Renderer.cpp gives the stored form).
void SetRendererFlag(Object& c, uint32_t shift, uint32_t width, uint32_t value)
{
    // `width` is an unshifted mask, not a number of bits. With shift 13, width 3 and value 2, bits
    // 13 and 14 (0x6000) are cleared and 0x4000 is set. Bits outside the mask keep their state, so
    // the order in which a description lists the flag fields does not matter. A value wider than
    // the mask is cut to it.
    uint32_t& flags = As<Renderer>(c).m_Flags;
    flags = (flags & ~(width << shift)) | ((value & width) << shift);
}

// Fields stored in whole members go through setters, those packed into the flag word through
// SetRendererFlag. The material list is queued, and its length becomes the renderer's material
// count on resolving; an empty array sets that count to 0.
const StoredField kRendererFields[] = {
    BOOLEAN_FIELD("m_Enabled", As<Renderer>(c).SetEnabled(v)),
    NUMBER_FIELD("m_CastShadows", StoredKind::kInteger, 0, 3, As<Renderer>(c).SetCastShadows(uint32_t(v))),
    BOOLEAN_FIELD("m_ReceiveShadows", SetRendererFlag(c, 8, 1, v ? 1u : 0u)),
    BOOLEAN_FIELD("m_DynamicOccludee", SetRendererFlag(c, 18, 1, v ? 1u : 0u)),
    NUMBER_FIELD("m_MotionVectors", StoredKind::kInteger, 0, 2,
                 SetRendererFlag(c, kRendererFlagsMotionVectorsShift, 3, uint32_t(v))),
    NUMBER_FIELD("m_LightProbeUsage", StoredKind::kInteger, 0, 4,
                 As<Renderer>(c).SetLightProbeUsage(uint32_t(v))),
    NUMBER_FIELD("m_ReflectionProbeUsage", StoredKind::kInteger, 0, 3,
                 SetRendererFlag(c, 13, 3, uint32_t(v))),
    NUMBER_FIELD("m_RenderingLayerMask", StoredKind::kInteger, 0, 4294967295.0,
                 As<Renderer>(c).m_RenderingLayerMask = uint32_t(v)),
    NUMBER_FIELD("m_SortingOrder", StoredKind::kInteger, -32768, 32767,
                 As<Renderer>(c).SetSortingOrder(int16_t(v))),
    // 65535: no lightmap.
    NUMBER_FIELD("m_LightmapIndex", StoredKind::kInteger, 0, 65535,
                 As<Renderer>(c).SetLightmapIndex(int32_t(v), 0)),
    NUMBERS_FIELD(
        "m_LightmapTilingOffset", 4, "[scale x, scale y, offset x, offset y]", -kFloatLimit, kFloatLimit,
        As<Renderer>(c).SetLightmapST(0, Vector4f(float(v[0]), float(v[1]), float(v[2]), float(v[3])))),
    PATHS_FIELD("m_Materials"),
};

// This mesh supplies extra vertex data and goes to SetAdditionalVertexStreams. The mesh that is
// drawn belongs to the mesh filter's "m_Mesh".
const StoredField kMeshRendererFields[] = {
    PATH_FIELD("m_AdditionalVertexStreams"),
};

const StoredField kMeshFilterFields[] = {
    PATH_FIELD("m_Mesh"),
};

// A LOD group's settings; "m_LODs" lists its levels, finest first, each naming the renderers of its
// hierarchy that draw it.
const StoredField kLODGroupFields[] = {
    NUMBERS_FIELD("m_LocalReferencePoint", 3, "[x, y, z]", -kNoLimit, kNoLimit,
                  As<LODGroup>(c).SetLocalReferencePoint(Vector3f(float(v[0]), float(v[1]), float(v[2])))),
    NUMBER_FIELD("m_Size", StoredKind::kFloat, 0.0, kNoLimit, As<LODGroup>(c).SetSize(float(v))),
    NUMBER_FIELD("m_FadeMode", StoredKind::kInteger, 0, 2,
                 As<LODGroup>(c).SetFadeMode(LODFadeMode(int32_t(v)))),
    BOOLEAN_FIELD("m_AnimateCrossFading", As<LODGroup>(c).SetAnimateCrossFading(v)),
    {"m_LODs", StoredKind::kLODs, 0, 0, nullptr, nullptr, nullptr},
};

// The most renderers one LOD of a described group names.
constexpr size_t kDescribedLODMaxRenderers = 64;

SpriteRenderer& Sprites(Object& component)
{
    return As<SpriteRenderer>(component);
}

// The 2D bodies' and boxes' stored values, written as they are (the components clamp them at awake).
Rigidbody2D& Body2D(Object& component)
{
    return As<Rigidbody2D>(component);
}

BoxCollider2D& Box2D(Object& component)
{
    return As<BoxCollider2D>(component);
}

// Bounds are enforced before the direct assignments: a mass of 0 is refused because the least is
// 0.0001, and a gravity scale may be negative.
const StoredField kRigidbody2DFields[] = {
    NUMBER_FIELD("m_BodyType", StoredKind::kInteger, 0, 2, Body2D(c).m_BodyType = int32_t(v)),
    BOOLEAN_FIELD("m_Simulated", Body2D(c).m_Simulated = v),
    BOOLEAN_FIELD("m_UseAutoMass", Body2D(c).m_UseAutoMass = v),
    NUMBER_FIELD("m_Mass", StoredKind::kFloat, 0.0001, 1000000.0, Body2D(c).m_Mass = float(v)),
    NUMBER_FIELD("m_LinearDrag", StoredKind::kFloat, 0.0, 1000000.0, Body2D(c).m_LinearDrag = float(v)),
    NUMBER_FIELD("m_AngularDrag", StoredKind::kFloat, 0.0, 1000000.0, Body2D(c).m_AngularDrag = float(v)),
    NUMBER_FIELD("m_GravityScale", StoredKind::kFloat, -1000000.0, 1000000.0, Body2D(c).m_GravityScale = float(v)),
    NUMBER_FIELD("m_Interpolate", StoredKind::kInteger, 0, 2, Body2D(c).m_Interpolate = int32_t(v)),
    NUMBER_FIELD("m_SleepingMode", StoredKind::kInteger, 0, 2, Body2D(c).m_SleepingMode = int32_t(v)),
    NUMBER_FIELD("m_CollisionDetection", StoredKind::kInteger, 0, 1, Body2D(c).m_CollisionDetection = int32_t(v)),
    NUMBER_FIELD("m_Constraints", StoredKind::kInteger, 0, 7, Body2D(c).m_Constraints = int32_t(v)),
};

// A size of 0 is accepted on either axis. The composite switch is just stored; whether the object
// has a composite to join is not looked at here.
const StoredField kBoxCollider2DFields[] = {
    NUMBERS_FIELD("m_Size", 2, "[x, y]", 0.0, kFloatLimit, Box2D(c).m_Size = Vector2f(float(v[0]), float(v[1]))),
    NUMBERS_FIELD("m_Offset", 2, "[x, y]", -kFloatLimit, kFloatLimit,
                  Box2D(c).m_Offset = Vector2f(float(v[0]), float(v[1]))),
    NUMBER_FIELD("m_EdgeRadius", StoredKind::kFloat, 0.0, kFloatLimit, Box2D(c).m_EdgeRadius = float(v)),
    NUMBER_FIELD("m_Density", StoredKind::kFloat, 0.0, 1000000.0, Box2D(c).m_Density = float(v)),
    BOOLEAN_FIELD("m_IsTrigger", Box2D(c).m_IsTrigger = v),
    BOOLEAN_FIELD("m_AutoTiling", Box2D(c).m_AutoTiling = v),
    BOOLEAN_FIELD("m_UsedByComposite", Box2D(c).m_UsedByComposite = v),
};

PolygonCollider2D& Polygon2DOf(Object& component)
{
    return As<PolygonCollider2D>(component);
}

// The polygon's paths are stored as given (non-finite points cannot be described).
const StoredField kPolygonCollider2DFields[] = {
    {"m_Points", StoredKind::kPaths2D, -1000000.0, 1000000.0, nullptr, nullptr, nullptr, 65536, nullptr, nullptr,
     nullptr, nullptr, nullptr,
     [](Object& c, const std::vector<std::vector<Vector2f>>& paths)
     {
         Polygon2D& points = Polygon2DOf(c).m_Points;
         // Dropping the count to 0 before raising it means that no earlier path is carried over
         // into the new set. Either change can fail, and then the field as a whole fails.
         if (!Polygon2DSetPathCount(points, 0) || !Polygon2DSetPathCount(points, paths.size()))
             return false;
         // Each path is copied as a half-open range of pointers. For an empty path both ends are
         // equal, which leaves that path without points.
         for (size_t i = 0; i < paths.size(); ++i)
             points.GetPath(i).assign(paths[i].data(), paths[i].data() + paths[i].size());
         return true;
     }},
    NUMBERS_FIELD("m_Offset", 2, "[x, y]", -kFloatLimit, kFloatLimit,
                  Polygon2DOf(c).m_Offset = Vector2f(float(v[0]), float(v[1]))),
    NUMBER_FIELD("m_Density", StoredKind::kFloat, 0.0, 1000000.0, Polygon2DOf(c).m_Density = float(v)),
    BOOLEAN_FIELD("m_IsTrigger", Polygon2DOf(c).m_IsTrigger = v),
    BOOLEAN_FIELD("m_UsedByComposite", Polygon2DOf(c).m_UsedByComposite = v),
};

CompositeCollider2D& Composite2DOf(Object& component)
{
    return As<CompositeCollider2D>(component);
}

// The composite's settings; its paths are merged from its contributors when the level loads.
const StoredField kCompositeCollider2DFields[] = {
    NUMBER_FIELD("m_GeometryType", StoredKind::kInteger, 0, 1, Composite2DOf(c).m_GeometryType = int32_t(v)),
    NUMBER_FIELD("m_GenerationType", StoredKind::kInteger, 0, 1, Composite2DOf(c).m_GenerationType = int32_t(v)),
    NUMBER_FIELD("m_VertexDistance", StoredKind::kFloat, 0.0005, 1000000.0,
                 Composite2DOf(c).m_VertexDistance = float(v)),
    NUMBER_FIELD("m_EdgeRadius", StoredKind::kFloat, 0.0, 1000000.0, Composite2DOf(c).m_EdgeRadius = float(v)),
    NUMBERS_FIELD("m_Offset", 2, "[x, y]", -kFloatLimit, kFloatLimit,
                  Composite2DOf(c).m_Offset = Vector2f(float(v[0]), float(v[1]))),
    NUMBER_FIELD("m_Density", StoredKind::kFloat, 0.0, 1000000.0, Composite2DOf(c).m_Density = float(v)),
    BOOLEAN_FIELD("m_IsTrigger", Composite2DOf(c).m_IsTrigger = v),
};

// The sprite is queued while the size is stored at once, so the sprite is assigned after the size.
// ResolveComponentReferences saves and restores the size around that assignment for this reason.
const StoredField kSpriteRendererFields[] = {
    PATH_FIELD("m_Sprite"),
    NUMBERS_FIELD("m_Color", 4, "[r, g, b, a]", -kFloatLimit, kFloatLimit,
                  Sprites(c).SetColor(ColorRGBAf(float(v[0]), float(v[1]), float(v[2]), float(v[3])))),
    BOOLEAN_FIELD("m_FlipX", Sprites(c).SetFlipX(v)),
    BOOLEAN_FIELD("m_FlipY", Sprites(c).SetFlipY(v)),
    NUMBER_FIELD("m_DrawMode", StoredKind::kInteger, 0, 2, Sprites(c).SetDrawMode(int32_t(v))),
    NUMBERS_FIELD("m_Size", 2, "[x, y]", 0.0, kFloatLimit, Sprites(c).SetSize(Vector2f(float(v[0]), float(v[1])))),
    NUMBER_FIELD("m_AdaptiveModeThreshold", StoredKind::kFloat, 0.0, 1.0,
                 Sprites(c).SetAdaptiveModeThreshold(float(v))),
    NUMBER_FIELD("m_SpriteTileMode", StoredKind::kInteger, 0, 1, Sprites(c).SetSpriteTileMode(int32_t(v))),
    NUMBER_FIELD("m_MaskInteraction", StoredKind::kInteger, 0, 2, Sprites(c).SetMaskInteraction(int32_t(v))),
    NUMBER_FIELD("m_SpriteSortPoint", StoredKind::kInteger, 0, 1, Sprites(c).SetSpriteSortPoint(int32_t(v))),
};

LineRenderer& Lines(Object& component)
{
    return As<LineRenderer>(component);
}

// The parameters of a line or trail renderer, made unique for writing.
LineParameters& StripParameters(Object& component)
{
    // Anything that is not a trail is taken to be a line without a further test. The shared fields
    // macro is used in these two tables alone, which keeps that true.
    if (component.Is<TrailRenderer>())
        return As<TrailRenderer>(component).GetWritableParameters();
    return Lines(component).GetWritableParameters();
}

// The most positions a described line takes.
constexpr int kDescriptionMaxLinePositions = 4096;

// The line parameters' fields, shared by lines and trails.
#define LINE_PARAMETER_FIELDS                                                                                \
    NUMBER_FIELD("widthMultiplier", StoredKind::kFloat, 0.0, kFloatLimit,                                    \
                 StripParameters(c).widthMultiplier = float(v)),                                             \
        {"widthCurve",                                                                                       \
         StoredKind::kCurve,                                                                                 \
         0,                                                                                                  \
         0,                                                                                                  \
         nullptr,                                                                                            \
         nullptr,                                                                                            \
         [](Object& c) { return &StripParameters(c).widthCurve; }},                                          \
        {"colorGradient",                                                                                    \
         StoredKind::kGradient,                                                                              \
         0,                                                                                                  \
         0,                                                                                                  \
         nullptr,                                                                                            \
         nullptr,                                                                                            \
         nullptr,                                                                                            \
         0,                                                                                                  \
         nullptr,                                                                                            \
         nullptr,                                                                                            \
         nullptr,                                                                                            \
         nullptr,                                                                                            \
         [](Object& c) { return &StripParameters(c).colorGradient; }},                                       \
        NUMBER_FIELD("numCornerVertices", StoredKind::kInteger, 0, kLineMaxCornerVertices,                   \
                     StripParameters(c).numCornerVertices = int32_t(v)),                                     \
        NUMBER_FIELD("numCapVertices", StoredKind::kInteger, 0, kLineMaxCapVertices,                         \
                     StripParameters(c).numCapVertices = int32_t(v)),                                        \
        NUMBER_FIELD("alignment", StoredKind::kInteger, 0, 1,                                                \
                     StripParameters(c).alignment = LineAlignment(int32_t(v))),                              \
        NUMBER_FIELD("textureMode", StoredKind::kInteger, 0, 3,                                              \
                     StripParameters(c).textureMode = LineTextureMode(int32_t(v))),                          \
        BOOLEAN_FIELD("generateLightingData", StripParameters(c).generateLightingData = v)

const StoredField kLineRendererFields[] = {
    {"m_Positions", StoredKind::kPoints, -kFloatLimit, kFloatLimit, nullptr, nullptr, nullptr,
     kDescriptionMaxLinePositions, nullptr, nullptr,
     [](Object& c, const double* v, size_t n)
     {
         // `n` counts points while `v` holds three times as many numbers: with n = 2 the second
         // point is v[3], v[4], v[5]. SetField has already checked that the points come in threes
         // and that there are no more than kDescriptionMaxLinePositions.
         std::vector<Vector3f> positions(n);
         for (size_t i = 0; i < n; ++i)
             positions[i] = Vector3f(float(v[3 * i]), float(v[3 * i + 1]), float(v[3 * i + 2]));
         Lines(c).SetPositionCount(int64_t(n));
         Lines(c).SetPositions(positions.data(), n);
         return true;
     }},
    BOOLEAN_FIELD("m_UseWorldSpace", Lines(c).SetUseWorldSpace(v)),
    BOOLEAN_FIELD("m_Loop", Lines(c).SetLoop(v)),
    LINE_PARAMETER_FIELDS,
};

TrailRenderer& Trails(Object& component)
{
    return As<TrailRenderer>(component);
}

// The shared entries at the end are the same text as in the line's table. They reach the trail's
// own parameters because StripParameters tests the component's class each time it is called.
const StoredField kTrailRendererFields[] = {
    NUMBER_FIELD("m_Time", StoredKind::kFloat, 0.0, kFloatLimit, Trails(c).SetTime(float(v))),
    NUMBER_FIELD("m_MinVertexDistance", StoredKind::kFloat, 0.0, kFloatLimit,
                 Trails(c).SetMinVertexDistance(float(v))),
    BOOLEAN_FIELD("m_Autodestruct", Trails(c).SetAutodestruct(v)),
    BOOLEAN_FIELD("m_Emitting", Trails(c).SetEmitting(v)),
    LINE_PARAMETER_FIELDS,
};
#undef LINE_PARAMETER_FIELDS

SkinnedMeshRenderer& Skinned(Object& component)
{
    return As<SkinnedMeshRenderer>(component);
}

// Centre and extent of the box share one range that allows negative numbers, which is right for
// the centre. SetObjectValues refuses negative extents afterwards. The mesh, the bones and the
// weights can be checked against each other only once the mesh is known, in CheckSkinnedRenderer.
const StoredField kSkinnedMeshRendererFields[] = {
    NUMBER_FIELD("m_Quality", StoredKind::kInteger, 0, 4, Skinned(c).SetQuality(int32_t(v))),
    BOOLEAN_FIELD("m_UpdateWhenOffscreen", Skinned(c).SetUpdateWhenOffscreen(v)),
    BOOLEAN_FIELD("m_SkinnedMotionVectors", Skinned(c).SetSkinnedMotionVectors(v)),
    PATH_FIELD("m_Mesh"),
    {"m_Bones", StoredKind::kObjects, 0, 0, nullptr, nullptr, nullptr},
    {"m_RootBone", StoredKind::kObject, 0, 0, nullptr, nullptr, nullptr},
    {"m_BlendShapeWeights", StoredKind::kFloatList, -kFloatLimit, kFloatLimit, nullptr, nullptr, nullptr,
     int(kDescriptionMaxBlendShapes), nullptr, nullptr,
     [](Object& c, const double* v, size_t n)
     {
         // The renderer takes floats, so the doubles are narrowed into a temporary list first. Its
         // answer is passed on, unlike in the setters the macros make, so the renderer itself can
         // refuse the weights.
         std::vector<float> weights(v, v + n);
         return Skinned(c).SetStoredBlendShapeWeights(weights.data(), weights.size());
     }},
    NUMBERS_FIELD("m_AABB", 6, "[centre x, y, z, extent x, y, z]", -kFloatLimit, kFloatLimit,
                  Skinned(c).SetLocalAABB(AABB(Vector3f(float(v[0]), float(v[1]), float(v[2])),
                                               Vector3f(float(v[3]), float(v[4]), float(v[5]))))),
};

ParticleSystemRenderer& Particles(Object& component)
{
    return As<ParticleSystemRenderer>(component);
}

// The four mesh slots are separate entries that differ in the last character of their name.
// ResolveParticleRendererMesh turns that name back into a slot from 0 to 3.
const StoredField kParticleSystemRendererFields[] = {
    NUMBER_FIELD("m_RenderMode", StoredKind::kInteger, 0, 5,
                 Particles(c).SetRenderMode(ParticleRenderMode(uint16_t(v)))),
    NUMBER_FIELD("m_SortMode", StoredKind::kInteger, 0, 3, Particles(c).SetSortMode(uint16_t(v))),
    NUMBER_FIELD("m_MinParticleSize", StoredKind::kFloat, 0.0, kNoLimit,
                 Particles(c).SetMinParticleSize(float(v))),
    NUMBER_FIELD("m_MaxParticleSize", StoredKind::kFloat, 0.0, kNoLimit,
                 Particles(c).SetMaxParticleSize(float(v))),
    FLOAT_FIELD("m_CameraVelocityScale", Particles(c).SetCameraVelocityScale(float(v))),
    FLOAT_FIELD("m_VelocityScale", Particles(c).SetVelocityScale(float(v))),
    FLOAT_FIELD("m_LengthScale", Particles(c).SetLengthScale(float(v))),
    FLOAT_FIELD("m_SortingFudge", Particles(c).SetSortingFudge(float(v))),
    NUMBER_FIELD("m_NormalDirection", StoredKind::kFloat, 0.0, 1.0,
                 Particles(c).SetNormalDirection(float(v))),
    NUMBER_FIELD("m_RenderAlignment", StoredKind::kInteger, 0, 4,
                 Particles(c).SetRenderAlignment(int32_t(v))),
    NUMBERS_FIELD("m_Pivot", 3, "[x, y, z]", -kFloatLimit, kFloatLimit,
                  Particles(c).SetPivot(Vector3f(float(v[0]), float(v[1]), float(v[2])))),
    BOOLEAN_FIELD("m_UseCustomVertexStreams", Particles(c).SetUseCustomVertexStreams(v)),
    BOOLEAN_FIELD("m_EnableGPUInstancing", Particles(c).SetEnableGPUInstancing(v)),
    BOOLEAN_FIELD("m_ApplyActiveColorSpace", Particles(c).SetApplyActiveColorSpace(v)),
    {"m_VertexStreams", StoredKind::kIntegerList, 0, kParticleVertexStreamEnd - 1, nullptr, nullptr, nullptr,
     kParticleVertexStreamCapacity - 1, nullptr, nullptr,
     [](Object& c, const double* v, size_t n)
     {
         // Each number has been checked to be whole and within the entry's range, so the
         // conversion to bytes drops no fraction.
         std::vector<uint8_t> streams(v, v + n);
         Particles(c).SetVertexStreams(streams.data(), int(streams.size()));
         return true;
     }},
    PATH_FIELD("m_Mesh"),
    PATH_FIELD("m_Mesh1"),
    PATH_FIELD("m_Mesh2"),
    PATH_FIELD("m_Mesh3"),
    NUMBER_FIELD("m_MaskInteraction", StoredKind::kInteger, 0, 2,
                 Particles(c).SetMaskInteraction(int32_t(v))),
};

#undef PATH_FIELD
#undef PATHS_FIELD

GUIText& Text(Object& component)
{
    return As<GUIText>(component);
}

// The line spacing and tab size a text is laid out with: finite, so that layout stays bounded.
constexpr double kTextMetricLimit = 1.0e6;

// The colour is held to 0 to 1 here, whereas cameras, lights and sprites accept any finite float
// for theirs. Font and material are both queued as paths, and ResolveTextReference tells them
// apart by the field's name.
const StoredField kGUITextFields[] = {
    {"m_Text", StoredKind::kText, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
     [](Object& c, const std::string& v)
     {
         // Built from pointer and length, so the text keeps its full size even with a zero
         // character inside.
         Text(c).SetText(core::string(v.c_str(), v.size()));
         return true;
     }},
    NUMBER_FIELD("m_Anchor", StoredKind::kInteger, 0, kTextAnchorCount - 1, Text(c).SetAnchor(int32_t(v))),
    NUMBER_FIELD("m_Alignment", StoredKind::kInteger, 0, kTextAlignmentCount - 1,
                 Text(c).SetAlignment(int32_t(v))),
    NUMBERS_FIELD("m_PixelOffset", 2, "[x, y]", -kFloatLimit, kFloatLimit,
                  Text(c).SetPixelOffset(Vector2f(float(v[0]), float(v[1])))),
    NUMBER_FIELD("m_LineSpacing", StoredKind::kFloat, -kTextMetricLimit, kTextMetricLimit,
                 Text(c).SetLineSpacing(float(v))),
    NUMBER_FIELD("m_TabSize", StoredKind::kFloat, 0.0, kTextMetricLimit, Text(c).SetTabSize(float(v))),
    {"m_Font", StoredKind::kPath, 0, 0, nullptr, nullptr, nullptr},
    {"m_Material", StoredKind::kPath, 0, 0, nullptr, nullptr, nullptr},
    NUMBER_FIELD("m_FontSize", StoredKind::kInteger, 0, 2147483647.0, Text(c).SetFontSize(int32_t(v))),
    NUMBER_FIELD("m_FontStyle", StoredKind::kInteger, 0, 3, Text(c).SetFontStyle(int32_t(v))),
    NUMBERS_FIELD("m_Color", 4, "[r, g, b, a]", 0.0, 1.0,
                  Text(c).SetColor(ColorRGBAf(float(v[0]), float(v[1]), float(v[2]), float(v[3])))),
    BOOLEAN_FIELD("m_PixelCorrect", Text(c).SetPixelCorrect(v)),
    BOOLEAN_FIELD("m_RichText", Text(c).SetRichText(v)),
};

// The sorting order is limited to the range of a signed 16-bit number although the setter takes a
// wider one. The camera is named by the object that carries it, and the lookup of its camera
// component waits for the resolving pass.
const StoredField kCanvasFields[] = {
    NUMBER_FIELD("m_RenderMode", StoredKind::kInteger, 0, 2,
                 As<UI::Canvas>(c).SetRenderMode(UI::RenderMode(int32_t(v)))),
    NUMBER_FIELD("m_SortingOrder", StoredKind::kInteger, -32768, 32767,
                 As<UI::Canvas>(c).SetSortingOrder(int32_t(v))),
    NUMBER_FIELD("m_PlaneDistance", StoredKind::kFloat, 0.0, kFloatLimit,
                 As<UI::Canvas>(c).SetPlaneDistance(float(v))),
    {"m_Camera", StoredKind::kObject, 0, 0, nullptr, nullptr, nullptr},
};

#undef COLOR_FIELD
#undef NUMBERS_FIELD
#undef FLOAT_FIELD
#undef BOOLEAN_FIELD
#undef NUMBER_FIELD
#undef CURVE_FIELD
#undef REFERENCE_FIELD

struct FieldTable
{
    // A half-open range: `end` points one past the last entry. Two null pointers make an empty
    // table, which FindIn and FieldNames walk without a special case.
    const StoredField* begin;
    const StoredField* end;
};

// The class's own stored fields (none for a class without a table).
FieldTable OwnFields(const Object& component)
{
    // The first match wins, so a class derived from another in this chain has to be tested before
    // its base. A new component needs a table above, a test here and, if it refers to other
    // objects, a branch in ResolveComponentReferences.
    if (component.Is<UI::CanvasGroup>())
        return {std::begin(kCanvasGroupFields), std::end(kCanvasGroupFields)};
    if (component.Is<Animator>())
        return {std::begin(kAnimatorFields), std::end(kAnimatorFields)};
    if (component.Is<UI::Canvas>())
        return {std::begin(kCanvasFields), std::end(kCanvasFields)};
    if (component.Is<GUIText>())
        return {std::begin(kGUITextFields), std::end(kGUITextFields)};
    if (component.Is<AudioSource>())
        return {std::begin(kAudioSourceFields), std::end(kAudioSourceFields)};
    if (component.Is<Animation>())
        return {std::begin(kAnimationFields), std::end(kAnimationFields)};
    if (component.Is<PlayableDirector>())
        return {std::begin(kPlayableDirectorFields), std::end(kPlayableDirectorFields)};
    if (component.Is<VideoPlayer>())
        return {std::begin(kVideoPlayerFields), std::end(kVideoPlayerFields)};
    if (component.Is<Camera>())
        return {std::begin(kCameraFields), std::end(kCameraFields)};
    if (component.Is<Light>())
        return {std::begin(kLightFields), std::end(kLightFields)};
    if (component.Is<ReflectionProbe>())
        return {std::begin(kReflectionProbeFields), std::end(kReflectionProbeFields)};
    if (component.Is<RenderSettings>())
        return {std::begin(kRenderSettingsFields), std::end(kRenderSettingsFields)};
    if (component.Is<MeshFilter>())
        return {std::begin(kMeshFilterFields), std::end(kMeshFilterFields)};
    if (component.Is<LODGroup>())
        return {std::begin(kLODGroupFields), std::end(kLODGroupFields)};
    if (component.Is<MeshRenderer>())
        return {std::begin(kMeshRendererFields), std::end(kMeshRendererFields)};
    if (component.Is<SkinnedMeshRenderer>())
        return {std::begin(kSkinnedMeshRendererFields), std::end(kSkinnedMeshRendererFields)};
    if (component.Is<SpriteRenderer>())
        return {std::begin(kSpriteRendererFields), std::end(kSpriteRendererFields)};
    if (component.Is<Rigidbody2D>())
        return {std::begin(kRigidbody2DFields), std::end(kRigidbody2DFields)};
    if (component.Is<BoxCollider2D>())
        return {std::begin(kBoxCollider2DFields), std::end(kBoxCollider2DFields)};
    if (component.Is<PolygonCollider2D>())
        return {std::begin(kPolygonCollider2DFields), std::end(kPolygonCollider2DFields)};
    if (component.Is<CompositeCollider2D>())
        return {std::begin(kCompositeCollider2DFields), std::end(kCompositeCollider2DFields)};
    if (component.Is<LineRenderer>())
        return {std::begin(kLineRendererFields), std::end(kLineRendererFields)};
    if (component.Is<TrailRenderer>())
        return {std::begin(kTrailRendererFields), std::end(kTrailRendererFields)};
    if (component.Is<ParticleSystemRenderer>())
        return {std::begin(kParticleSystemRendererFields), std::end(kParticleSystemRendererFields)};
    if (component.Is<Rigidbody>())
        return {std::begin(kRigidbodyFields), std::end(kRigidbodyFields)};
    if (component.Is<BoxCollider>())
        return {std::begin(kBoxColliderFields), std::end(kBoxColliderFields)};
    if (component.Is<SphereCollider>())
        return {std::begin(kSphereColliderFields), std::end(kSphereColliderFields)};
    if (component.Is<CapsuleCollider>())
        return {std::begin(kCapsuleColliderFields), std::end(kCapsuleColliderFields)};
    if (component.Is<MeshCollider>())
        return {std::begin(kMeshColliderFields), std::end(kMeshColliderFields)};
    if (component.Is<WheelCollider>())
        return {std::begin(kWheelColliderFields), std::end(kWheelColliderFields)};
    // An empty table is no error by itself. The component still takes the fields of its base
    // table, and any other name is reported as unknown with the list of those it does take.
    return {nullptr, nullptr};
}

// The fields every renderer kind stores before its own.
FieldTable BaseFields(const Object& component)
{
    if (component.Is<Renderer>())
        return {std::begin(kRendererFields), std::end(kRendererFields)};
    if (component.Is<Behaviour>())
        return {std::begin(kBehaviourFields), std::end(kBehaviourFields)};
    // A wheel is a collider too, so this test has to come before the general one below. In the
    // other order a wheel would be offered a material and a trigger switch that it does not store.
    if (component.Is<WheelCollider>())
        return {std::begin(kWheelColliderBaseFields), std::end(kWheelColliderBaseFields)};
    if (component.Is<Collider>())
        return {std::begin(kColliderFields), std::end(kColliderFields)};
    return {nullptr, nullptr};
}

// Returns a pointer into a constant table, valid for the life of the program, or null when the
// name is not there. The first entry with the name counts.
const StoredField* FindIn(FieldTable table, const std::string& name)
{
    for (const StoredField* field = table.begin; field != table.end; ++field)
        if (name == field->name)
            return field;
    return nullptr;
}

// Lists the base fields before the own ones, the order in which they are stored, separated by
// commas. It serves the message for an unknown field name, so "none" stands for a component whose
// two tables are both empty.
std::string FieldNames(const Object& component)
{
    std::string names;
    auto add = [&](FieldTable table) {
        for (const StoredField* field = table.begin; field != table.end; ++field)
            names += (names.empty() ? "" : ", ") + std::string(field->name);
    };
    add(BaseFields(component));
    add(OwnFields(component));
    return names.empty() ? "none" : names;
}

std::string Range(const StoredField& field)
{
    auto number = [](double value)
    {
        // Six decimals would print a bound as small as a body's least mass as 0.
        if (value != 0.0 && std::fabs(value) < 1e-6)
        {
            // For example, a rigid body's least mass of 1e-7 is printed as "1e-07".
            char small[32];
            std::snprintf(small, sizeof small, "%g", value);
            return std::string(small);
        }
        // to_string prints six decimals, and the trailing zeros go first, then a point left at the
        // end: "0.500000" becomes "0.5", and "100.000000" becomes "100." and then "100". The point
        // stops the trimming, so zeros of the whole part survive.
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.')
            text.pop_back();
        return text;
    };
    // The test for the full float range comes first, because such a field would also pass the
    // open-ended test below and then be described by its lower bound alone.
    if (field.low <= -kFloatLimit && field.high >= kFloatLimit)
        return "within the range of a float";
    if (field.high >= kNoLimit)
        return "at least " + number(field.low);
    // Both ends are inclusive: an audio volume reads "0 to 1", and both 0 and 1 are accepted.
    return number(field.low) + " to " + number(field.high);
}

// Checks the value against the field and sets it; the problem ("takes ...") when it does not suit.
bool SetField(Object& component, const StoredField& field, const DescribedValue& value,
              std::vector<PendingComponentReference>* references, const std::string& where, std::string& problem)
{
    // The branches check a value completely before they call a setter or queue a record. A value
    // refused by these checks leaves the member as it was, and `problem` holds the second half of
    // a sentence that SetObjectValues begins with the field's name.
    switch (field.kind)
    {
    case StoredKind::kBoolean:
        if (value.kind != DescribedValue::Kind::kBoolean)
        {
            problem = std::string("takes a boolean, not ") + KindName(value);
            return false;
        }
        return field.setBoolean(component, value.boolean);
    case StoredKind::kFloat:
    case StoredKind::kInteger:
        // Whole numbers suit both kinds, fractions just kFloat: 2 passes for a priority and for a
        // pitch, 2.5 for the pitch alone.
        if (value.kind != DescribedValue::Kind::kNumber || (field.kind == StoredKind::kInteger && !value.integral))
        {
            // A number gets here only if the field wants an integer and the value is not whole, so
            // "a fraction" is the right word for it. Other kinds are named as they are.
            problem = std::string("takes ") + (field.kind == StoredKind::kInteger ? "an integer" : "a number") +
                      ", not " + (value.kind == DescribedValue::Kind::kNumber ? "a fraction" : KindName(value));
            return false;
        }
        // Written as a negated "inside" test so that a NaN, for which every comparison is false,
        // is refused too. Testing for below low or above high would let it pass.
        if (!(value.number >= field.low && value.number <= field.high))
        {
            problem = "takes a number from " + Range(field);
            return false;
        }
        return field.setNumber(component, value.number);
    case StoredKind::kCurve:
    {
        if (value.kind != DescribedValue::Kind::kObject)
        {
            problem = std::string("takes an object {\"keys\": [[time, value, inTangent, outTangent], ...], "
                                  "\"preWrapMode\": m, \"postWrapMode\": m}, not ") +
                      KindName(value);
            return false;
        }
        // The curve is read into a local first, so an error in a later key does not leave the
        // component with half a curve.
        AnimationCurve curve;
        if (!ReadDescribedCurve(value, curve, problem))
            return false;
        AnimationCurve& target = *field.curve(component);
        // The described keys replace the old ones and are not merged with them. They were checked
        // to rise in time while they were read, so they can be copied in order.
        target.m_Curve.clear();
        for (const Keyframe& key : curve.m_Curve)
            target.m_Curve.push_back(key);
        // Both modes are copied even if the description leaves them out. The component then gets
        // the modes of a newly made curve and not the ones it had before.
        target.m_PreInfinity = curve.m_PreInfinity;
        target.m_PostInfinity = curve.m_PostInfinity;
        // The keys were changed behind the curve's back, so anything it has cached about the old
        // ones must be dropped before it is evaluated again.
        target.InvalidateCaches();
        return true;
    }
    case StoredKind::kNumbers:
    {
        // A fixed buffer sized for the largest field, the 27 numbers of the ambient probe. A table
        // entry with a greater count needs kMaxStoredNumbers raised with it.
        double numbers[kMaxStoredNumbers] = {};
        // The last condition guards the buffer above: an entry whose count exceeds it can never be
        // satisfied, so the loop below cannot write past the end.
        const bool shaped = value.kind == DescribedValue::Kind::kArray &&
                            value.elements.size() == static_cast<size_t>(field.count) &&
                            field.count <= kMaxStoredNumbers;
        // Runs for an array of the right length only. A bad element returns at once with the
        // message about numbers, while a wrong kind or length skips the loop and gets the message
        // about the shape, so the reader learns which of the two it was.
        for (int i = 0; shaped && i < field.count; ++i)
        {
            const DescribedValue& element = value.elements[i];
            if (element.kind != DescribedValue::Kind::kNumber ||
                !(element.number >= field.low && element.number <= field.high))
            {
                problem = std::string("takes ") + field.members + " as numbers from " + Range(field);
                return false;
            }
            numbers[i] = element.number;
        }
        if (!shaped)
        {
            problem = std::string("takes an array of ") + std::to_string(field.count) + " numbers " + field.members +
                      ", not " +
                      (value.kind == DescribedValue::Kind::kArray
                           ? "an array of " + std::to_string(value.elements.size())
                           : std::string(KindName(value)));
            return false;
        }
        return field.setNumbers(component, numbers);
    }
    case StoredKind::kFloatList:
    case StoredKind::kIntegerList:
    {
        // An upper limit for the list kinds. A shorter array passes, down to an empty one.
        const size_t most = size_t(field.count);
        const bool whole = field.kind == StoredKind::kIntegerList;
        bool shaped = value.kind == DescribedValue::Kind::kArray && value.elements.size() <= most;
        std::vector<double> numbers;
        for (size_t i = 0; shaped && i < value.elements.size(); ++i)
        {
            const DescribedValue& element = value.elements[i];
            // An element that fails is still pushed, but `shaped` then ends the loop and the list
            // is dropped unread.
            shaped = element.kind == DescribedValue::Kind::kNumber && element.number >= field.low &&
                     element.number <= field.high && (!whole || element.integral);
            numbers.push_back(element.number);
        }
        if (!shaped)
        {
            problem = "takes an array of at most " + std::to_string(most) +
                      (whole ? " whole numbers " : " numbers ") + Range(field);
            return false;
        }
        // For an empty array the setter gets a count of 0 along with a pointer it must not read
        // from.
        return field.setList(component, numbers.data(), numbers.size());
    }
    case StoredKind::kPoints:
    {
        const size_t most = size_t(field.count);
        bool shaped = value.kind == DescribedValue::Kind::kArray && value.elements.size() <= most;
        std::vector<double> numbers;
        for (size_t i = 0; shaped && i < value.elements.size(); ++i)
        {
            const DescribedValue& point = value.elements[i];
            // Each point must be an array of exactly three numbers; [1, 2] is refused and not
            // filled up with a zero. `shaped` is tested in both loop conditions, so the first bad
            // number ends the inner and the outer loop together.
            shaped = point.kind == DescribedValue::Kind::kArray && point.elements.size() == 3;
            for (size_t k = 0; shaped && k < 3; ++k)
            {
                const DescribedValue& element = point.elements[k];
                shaped = element.kind == DescribedValue::Kind::kNumber && element.number >= field.low &&
                         element.number <= field.high;
                numbers.push_back(element.number);
            }
        }
        if (!shaped)
        {
            problem = "takes an array of at most " + std::to_string(most) + " points [x, y, z], numbers " +
                      Range(field);
            return false;
        }
        // The list holds three numbers a point, so dividing by 3 gives the point count the setter
        // expects. Two points arrive as six numbers and a count of 2.
        return field.setList(component, numbers.data(), numbers.size() / 3);
    }
    case StoredKind::kPaths2D:
    {
        size_t points = 0;
        bool shaped = value.kind == DescribedValue::Kind::kArray;
        std::vector<std::vector<Vector2f>> paths;
        for (size_t i = 0; shaped && i < value.elements.size(); ++i)
        {
            const DescribedValue& path = value.elements[i];
            // The limit applies to all paths together, and it is tested before a path's points are
            // read. With a limit of 65536, a path of 40000 points followed by one of 30000 is
            // refused on the second, since that would make 70000.
            shaped = path.kind == DescribedValue::Kind::kArray && points + path.elements.size() <= size_t(field.count);
            // Added before its points are read, because the loop below appends to paths.back(). An
            // empty path stays in the list as a path without points.
            paths.emplace_back();
            for (size_t j = 0; shaped && j < path.elements.size(); ++j)
            {
                const DescribedValue& point = path.elements[j];
                shaped = point.kind == DescribedValue::Kind::kArray && point.elements.size() == 2;
                for (size_t k = 0; shaped && k < 2; ++k)
                    shaped = point.elements[k].kind == DescribedValue::Kind::kNumber &&
                             point.elements[k].number >= field.low && point.elements[k].number <= field.high;
                if (shaped)
                    paths.back().push_back(
                        Vector2f(float(point.elements[0].number), float(point.elements[1].number)));
            }
            // Carries the running total to the next path. The kind is asked again because a path
            // that is no array ends the loop only after this line.
            points += path.kind == DescribedValue::Kind::kArray ? path.elements.size() : 0;
        }
        if (!shaped)
        {
            problem = "takes an array of paths, each an array of points [x, y], at most " +
                      std::to_string(field.count) + " points in all, numbers " + Range(field);
            return false;
        }
        // An empty outer array is well shaped and leaves the collider without paths.
        return field.setPaths(component, paths);
    }
    case StoredKind::kGradient:
    {
        // Read into a local for the same reason as a curve: a gradient with an error in it must
        // not reach the component in part.
        Gradient gradient;
        if (!ReadDescribedGradient(value, gradient, field.name, problem))
            return false;
        *field.gradient(component) = gradient;
        return true;
    }
    case StoredKind::kText:
        if (value.kind != DescribedValue::Kind::kString)
        {
            problem = std::string("takes a string, not ") + KindName(value);
            return false;
        }
        return field.setText(component, value.text);
    case StoredKind::kReference:
        // Null is accepted and nothing is written, so the member keeps its present value. This
        // lets a description list the field without claiming to support it.
        if (value.kind != DescribedValue::Kind::kNull)
        {
            problem = "takes only null (the builder writes no objects of its class)";
            return false;
        }
        return true;
    case StoredKind::kAsset:
    {
        // Null returns before anything is queued. Hence a record for an asset field carries a path
        // that is not empty, and the animator and director branches of the resolving pass can call
        // find without testing for an empty one.
        if (value.kind == DescribedValue::Kind::kNull)
            return true;
        const DescribedValue* path =
            value.kind == DescribedValue::Kind::kObject ? value.Member("asset") : nullptr;
        // Exactly one member is allowed. An object with a second member next to "asset" is
        // refused, so a misspelt addition is reported and not silently ignored.
        if (path == nullptr || value.memberNames.size() != 1 || path->kind != DescribedValue::Kind::kString ||
            path->text.empty())
        {
            problem =
                std::string("takes a listed asset as {\"asset\": path} or null, not ") + KindName(value);
            return false;
        }
        if (references == nullptr)
        {
            problem = "takes only null here (no listed objects to refer to)";
            return false;
        }
        PendingComponentReference pending;
        // The cast from Object down to Component holds because the fields that get this far stand
        // in component tables. The render settings table has no kinds that queue a record.
        pending.component = static_cast<Component*>(&component);
        pending.field = field.name;
        pending.where = where;
        pending.paths.push_back(path->text);
        references->push_back(std::move(pending));
        return true;
    }
    case StoredKind::kBindings:
    case StoredKind::kExposed:
    {
        // For exposed references `names` runs parallel to `paths`, one name a path. For bindings
        // `names` stays empty and `paths` holds key and value in turn.
        PendingComponentReference pending;
        pending.component = static_cast<Component*>(&component);
        pending.field = field.name;
        pending.where = where;
        // Packs one reference into a single string with its type in front, which
        // ResolveDirectorReference takes apart again: {"asset": "timelines/intro"} becomes
        // "asset:timelines/intro" and {"object": "Hero"} becomes "object:Hero".
        const auto addReference = [&](const DescribedValue& reference)
        {
            if (reference.kind == DescribedValue::Kind::kNull)
            {
                // Null becomes an empty string. No other reference can produce one, because empty
                // names are refused below and the others carry a prefix.
                pending.paths.emplace_back();
                return true;
            }
            if (reference.kind != DescribedValue::Kind::kObject || reference.memberNames.empty() ||
                reference.memberNames.size() > 2 || reference.elements[0].kind != DescribedValue::Kind::kString ||
                reference.elements[0].text.empty())
                return false;
            const std::string& member = reference.memberNames[0];
            if (member != "asset" && member != "object")
                return false;
            // {"object": NAME, "script": CLASS}: that object's behaviour of the script class (the
            // class's full name), for a reference typed as the script.
            if (reference.memberNames.size() == 2)
            {
                // The order of the two members matters: "object" first, then "script". The class
                // name must contain no colon, because the packed form ends the class at the next
                // colon; the object's name comes last and may contain one.
                const DescribedValue& script = reference.elements[1];
                if (member != "object" || reference.memberNames[1] != "script" ||
                    script.kind != DescribedValue::Kind::kString || script.text.empty() ||
                    script.text.find(':') != std::string::npos)
                    return false;
                // {"object": "Gate:2", "script": "Game.Door"} becomes "script:Game.Door:Gate:2".
                pending.paths.push_back("script:" + script.text + ":" + reference.elements[0].text);
                return true;
            }
            pending.paths.push_back(member + ":" + reference.elements[0].text);
            return true;
        };
        bool shaped = true;
        if (field.kind == StoredKind::kBindings)
        {
            shaped = value.kind == DescribedValue::Kind::kArray;
            for (size_t i = 0; shaped && i < value.elements.size(); ++i)
            {
                // The key of a pair must be a real reference, while the value may be null. Each
                // pair adds exactly two entries to `paths`, which the resolving pass relies on
                // when it steps through them by two.
                const DescribedValue& pair = value.elements[i];
                shaped = pair.kind == DescribedValue::Kind::kArray && pair.elements.size() == 2 &&
                         pair.elements[0].kind != DescribedValue::Kind::kNull &&
                         addReference(pair.elements[0]) && addReference(pair.elements[1]);
            }
        }
        else
        {
            shaped = value.kind == DescribedValue::Kind::kObject;
            for (size_t i = 0; shaped && i < value.elements.size(); ++i)
            {
                // The name is pushed just before its reference, so the two lists stay the same
                // length for a well-formed value. If the reference is refused, the record is
                // dropped as a whole.
                pending.names.push_back(value.memberNames[i]);
                shaped = addReference(value.elements[i]);
            }
        }
        if (!shaped)
        {
            problem =
                field.kind == StoredKind::kBindings
                    ? "takes an array of [key, value] pairs, each a reference {\"asset\": path}, "
                      "{\"object\": name} or {\"object\": name, \"script\": class} (the value may be null)"
                    : "takes an object of names, each a reference {\"asset\": path}, {\"object\": name}, "
                      "{\"object\": name, \"script\": class} or null";
            return false;
        }
        if (references == nullptr)
        {
            problem = "takes no references here (no objects to refer to)";
            return false;
        }
        references->push_back(std::move(pending));
        return true;
    }
    case StoredKind::kLODs:
    {
        // The levels' heights and widths are set now; their renderers once every object exists.
        const std::string shape = "takes an array of at most " + std::to_string(kMaximumLODLevels) +
                                  " LODs, each {\"screenRelativeHeight\": h, \"fadeTransitionWidth\": w, "
                                  "\"renderers\": [names]} with 0 < h <= 1 below the previous LOD's, "
                                  "0 <= w <= 1 and at most " +
                                  std::to_string(kDescribedLODMaxRenderers) + " objects of its hierarchy by name";
        if (value.kind != DescribedValue::Kind::kArray || value.elements.size() > size_t(kMaximumLODLevels))
        {
            problem = shape;
            return false;
        }
        PendingComponentReference pending;
        pending.component = static_cast<Component*>(&component);
        pending.field = field.name;
        pending.where = where;
        // Sends the record to the part of the resolving pass that looks names up in the
        // component's hierarchy and not through the find callback.
        pending.objectNames = true;
        dynamic_array<LOD> lods(kMemRenderer);
        // The height every level is measured against. The first level may equal it, so a height of
        // 1 is allowed there; later levels must lie strictly below the one before. Heights of 0.6,
        // 0.3 and 0.1 pass, while 0.5 followed by 0.5 is refused.
        double previous = 1.0;
        for (size_t i = 0; i < value.elements.size(); ++i)
        {
            const DescribedValue& level = value.elements[i];
            bool shaped = level.kind == DescribedValue::Kind::kObject;
            // Unknown member names are refused, so a misspelt optional member is reported and does
            // not quietly fall back to its default.
            for (size_t m = 0; shaped && m < level.memberNames.size(); ++m)
                shaped = level.memberNames[m] == "screenRelativeHeight" ||
                         level.memberNames[m] == "fadeTransitionWidth" || level.memberNames[m] == "renderers";
            // The three lookups depend on `shaped`, since Member makes sense for an object alone.
            // The height is the one member a level must have; a missing width counts as 0 and
            // missing renderers as none.
            const DescribedValue* height = shaped ? level.Member("screenRelativeHeight") : nullptr;
            const DescribedValue* width = shaped ? level.Member("fadeTransitionWidth") : nullptr;
            const DescribedValue* renderers = shaped ? level.Member("renderers") : nullptr;
            shaped = height != nullptr && height->kind == DescribedValue::Kind::kNumber &&
                     height->number > 0.0 &&
                     (i == 0 ? height->number <= previous : height->number < previous) &&
                     (width == nullptr || (width->kind == DescribedValue::Kind::kNumber &&
                                           width->number >= 0.0 && width->number <= 1.0)) &&
                     (renderers == nullptr || (renderers->kind == DescribedValue::Kind::kArray &&
                                               renderers->elements.size() <= kDescribedLODMaxRenderers));
            for (size_t r = 0; shaped && renderers != nullptr && r < renderers->elements.size(); ++r)
            {
                const DescribedValue& name = renderers->elements[r];
                shaped = name.kind == DescribedValue::Kind::kString && !name.text.empty();
                if (shaped)
                {
                    // The level's index is kept as text beside each renderer's name. Level 0 with
                    // "Body" and "Head" and level 1 with "BodyLow" give the paths Body, Head,
                    // BodyLow and the names 0, 0, 1. The resolving pass uses the index to put each
                    // renderer back into its level.
                    pending.paths.push_back(name.text);
                    pending.names.push_back(std::to_string(i));
                }
            }
            if (!shaped)
            {
                // One sentence describes the whole shape, and the index at the end points to the
                // level that broke it, counted from 0.
                problem = shape + " (LOD " + std::to_string(i) + " is not)";
                return false;
            }
            LOD lod;
            lod.screenRelativeHeight = float(height->number);
            lod.fadeTransitionWidth = width != nullptr ? float(width->number) : 0.0f;
            lods.push_back(lod);
            // Kept as the double that was given, so the order is judged on the described numbers
            // and not on their narrowed floats.
            previous = height->number;
        }
        // Tested before the levels are stored, so the refusal leaves the group as it was. Levels
        // without any renderer need no list and still pass.
        if (!pending.paths.empty() && references == nullptr)
        {
            problem = "takes no renderers here (no objects to refer to)";
            return false;
        }
        // Stores heights and widths with empty renderer lists. The resolving pass reads these
        // levels back and adds to them, so they must be in the group by then.
        As<LODGroup>(component).SetLODs(lods);
        if (!pending.paths.empty())
            references->push_back(std::move(pending));
        return true;
    }
    case StoredKind::kPath:
    case StoredKind::kPaths:
    case StoredKind::kObject:
    case StoredKind::kObjects:
    {
        PendingComponentReference pending;
        // A bare pointer: the component has to stay alive and in place until the record is
        // resolved. The record does not own it.
        pending.component = static_cast<Component*>(&component);
        pending.field = field.name;
        pending.where = where;
        pending.objectNames = field.kind == StoredKind::kObject || field.kind == StoredKind::kObjects;
        // A single value always yields one entry in `paths`, empty for null, so the resolving pass
        // may read paths[0] for kPath and kObject fields. A list yields one entry an element and
        // may yield none.
        const bool list = field.kind == StoredKind::kPaths || field.kind == StoredKind::kObjects;
        // Materials fill the renderer's slots; bones one a bind pose of the mesh.
        const size_t most =
            field.kind == StoredKind::kObjects ? kDescriptionMaxBones : kRendererMaxMaterialSlots;
        // An empty string in the description is refused, which leaves the empty path free to mean
        // null. In a list it keeps the slot, so the elements after it do not move up.
        auto addPath = [&](const DescribedValue& element)
        {
            if (element.kind == DescribedValue::Kind::kNull)
            {
                pending.paths.emplace_back();
                return true;
            }
            if (element.kind != DescribedValue::Kind::kString || element.text.empty())
                return false;
            pending.paths.push_back(element.text);
            return true;
        };
        bool shaped = true;
        if (list)
        {
            // The length is checked before any element is read. The material slot limit also
            // serves the clip list of the animation component, since both are kPaths fields.
            shaped = value.kind == DescribedValue::Kind::kArray && value.elements.size() <= most;
            for (size_t i = 0; shaped && i < value.elements.size(); ++i)
                shaped = addPath(value.elements[i]);
        }
        else
            shaped = addPath(value);
        if (!shaped && pending.objectNames)
        {
            problem = list ? "takes an array of at most " + std::to_string(most) +
                                 " objects of its hierarchy by name (\"Hip\") or null"
                           : std::string("takes an object of its hierarchy by name (\"Hip\") or null, not ") +
                                 KindName(value);
            return false;
        }
        if (!shaped)
        {
            problem = list ? "takes an array of at most " + std::to_string(most) +
                                 " listed objects by path (\"materials/orange\") or null"
                           : std::string("takes a listed object by path (\"meshes/quad\") or null, not ") +
                                 KindName(value);
            return false;
        }
        if (references == nullptr)
        {
            problem = pending.objectNames ? "takes only null here (no objects to refer to)"
                                          : "takes only null here (no listed objects to refer to)";
            return false;
        }
        references->push_back(std::move(pending));
        return true;
    }
    }
    // Every kind has a case that returns, so control does not get here today. A kind added to the
    // enum without a case of its own would be refused here.
    return false;
}
} // namespace

// Returns string literals, so the caller has nothing to free and may keep the pointer. Numbers are
// told apart by the integral flag.
const char* DescribedKindName(const DescribedValue& value)
{
    switch (value.kind)
    {
        case DescribedValue::Kind::kNull:
            return "null";
        case DescribedValue::Kind::kBoolean:
            return "a boolean";
        case DescribedValue::Kind::kNumber:
            return value.integral ? "a whole number" : "a number";
        case DescribedValue::Kind::kString:
            return "a string";
        case DescribedValue::Kind::kArray:
            return "an array";
        case DescribedValue::Kind::kObject:
            return "an object";
    }
    return "a value";
}

// Adds to the curve it is given and clears nothing: keys already present stay, and a wrap mode the
// description leaves out keeps its value. Keys read before an error remain in the curve, so the
// result is meaningful only when this returns true.
bool ReadDescribedCurve(const DescribedValue& value, AnimationCurve& curve, std::string& problem)
{
    if (value.kind != DescribedValue::Kind::kObject)
    {
        problem = std::string("takes an object {\"keys\": [[time, value, inTangent, outTangent], "
                              "...], \"preWrapMode\": m, \"postWrapMode\": m} or null, not ") +
                  KindName(value);
        return false;
    }
    // memberNames and elements run in parallel: name m belongs to element m. The members may come
    // in any order, and an empty object is accepted and adds no keys.
    for (size_t m = 0; m < value.memberNames.size(); ++m)
    {
        const std::string& name = value.memberNames[m];
        const DescribedValue& member = value.elements[m];
        if (name == "preWrapMode" || name == "postWrapMode")
        {
            if (!IsCurveWrapMode(member))
            {
                problem = "takes a \"" + name +
                          "\" of 0 (Default), 1 (Clamp), 2 (Loop), 4 (PingPong) or 8 (ClampForever)";
                return false;
            }
            // The mode has already been checked to be one of 0, 1, 2, 4 and 8, so the narrowing to
            // 32 bits loses nothing.
            if (name == "preWrapMode")
                AnimationCurveSetPreWrapMode(curve, static_cast<int32_t>(member.integer));
            else
                AnimationCurveSetPostWrapMode(curve, static_cast<int32_t>(member.integer));
            continue;
        }
        if (name != "keys")
        {
            problem = "takes \"keys\", \"preWrapMode\" and \"postWrapMode\", not \"" + name + "\"";
            return false;
        }
        if (!ReadKeys(member, curve, problem))
            return false;
    }
    // ReadKeys appends to the key list directly, so cached data of the curve is dropped once all
    // members have been read.
    curve.InvalidateCaches();
    return true;
}

namespace
{
bool SetObjectValues(Object& component, const std::vector<DescribedScriptField>& values, const std::string& fieldsWhere,
                     std::string& error, std::vector<PendingComponentReference>* references = nullptr)
{
    // Looked up once, since the component's class does not change while its values are set.
    const FieldTable own = OwnFields(component);
    for (const DescribedScriptField& given : values)
    {
        const std::string fieldWhere = fieldsWhere + "." + given.name;
        // The class's own table is searched before the base table, so an own entry would win if
        // both had the same name.
        const StoredField* field = FindIn(own, given.name);
        if (field == nullptr)
            field = FindIn(BaseFields(component), given.name);
        if (field == nullptr)
        {
            // The message includes every name the component takes, so a misspelt field can be put
            // right without looking at the tables.
            error = fieldWhere + ": " + component.GetClassName() + " stores no field \"" + given.name +
                    "\" the builder sets (it takes: " + FieldNames(component) + ")";
            return false;
        }
        std::string problem;
        // Values are applied one by one in the order given. If one is refused, those before it
        // stay set; there is no rollback.
        if (!SetField(component, *field, given.value, references, fieldWhere, problem))
        {
            error = fieldWhere + ": the field \"" + given.name + "\" of " + component.GetClassName() + " " + problem;
            return false;
        }
    }
    // Values given one by one may leave the distances out of order: the stored form's rule decides.
    if (component.Is<AudioSource>())
    {
        // Reads the component and not the description, so the rule holds even if just one of the
        // two distances was given and the other is the source's own. With a minimum of 10 and a
        // maximum of 10 the source is refused, because the maximum must be greater.
        const AudioSourceStoredValues& stored = As<AudioSource>(component).GetStoredValues();
        if (!(stored.maxDistance > stored.minDistance))
        {
            error = fieldsWhere + ".MaxDistance: the field \"MaxDistance\" of AudioSource takes a number above "
                            "MinDistance";
            return false;
        }
    }
    if (component.Is<Camera>())
    {
        // Compares the planes as the camera holds them after all values are set. Raising the near
        // plane alone can therefore fail here against a far plane the description never mentioned.
        const Camera& camera = As<Camera>(component);
        if (!(camera.GetFar() > camera.GetNear()))
        {
            error = fieldsWhere + ".far clip plane: the field \"far clip plane\" of Camera takes a number above "
                            "\"near clip plane\"";
            return false;
        }
    }
    if (component.Is<ReflectionProbe>())
    {
        // The same rule as for the camera's planes: the far clip must be strictly greater, and a
        // value left out is compared as the probe has it.
        const ReflectionProbe& probe = As<ReflectionProbe>(component);
        if (!(probe.m_FarClip > probe.m_NearClip))
        {
            error = fieldsWhere +
                    ".m_FarClip: the field \"m_FarClip\" of ReflectionProbe takes a number above "
                    "m_NearClip";
            return false;
        }
    }
    if (component.Is<SkinnedMeshRenderer>())
    {
        // Tested axis by axis with negated comparisons, so a NaN extent would be refused as well.
        // The first three numbers of the box, its centre, may be negative.
        const AABB& box = As<SkinnedMeshRenderer>(component).GetStoredAABB();
        if (!(box.m_Extent.x >= 0.0f && box.m_Extent.y >= 0.0f && box.m_Extent.z >= 0.0f))
        {
            error = fieldsWhere +
                    ".m_AABB: the field \"m_AABB\" of SkinnedMeshRenderer takes extents of 0 or more";
            return false;
        }
    }
    if (component.Is<RenderSettings>())
    {
        // Start and end may be equal here, unlike the clip planes: a fog from 10 to 10 passes and
        // one from 10 to 9 does not.
        const RenderSettings& settings = As<RenderSettings>(component);
        if (settings.m_LinearFogEnd < settings.m_LinearFogStart)
        {
            error = fieldsWhere + ".m_LinearFogEnd: the field \"m_LinearFogEnd\" of RenderSettings takes a number "
                            "from \"m_LinearFogStart\" on";
            return false;
        }
        // A power of two has a single bit set, and subtracting 1 flips that bit and all below it,
        // so the two share none. 128 & 127 is 0 and passes; 100 & 99 is 96 and is refused.
        const int32_t resolution = settings.m_DefaultReflectionResolution;
        if ((resolution & (resolution - 1)) != 0)
        {
            error = fieldsWhere + ".m_DefaultReflectionResolution: the field \"m_DefaultReflectionResolution\" of "
                            "RenderSettings takes a power of two";
            return false;
        }
    }
    return true;
}
} // namespace

bool SetComponentValues(Component& component, const std::vector<DescribedScriptField>& values,
                        const std::string& where, std::string& error,
                        std::vector<PendingComponentReference>* references)
{
    // Adds ".fields" to the place, so a message reads "<where>.fields.m_Volume".
    // CheckSkinnedRenderer later cuts the last part off again to name a different field.
    return SetObjectValues(component, values, where + ".fields", error, references);
}

namespace
{
// The transforms of the objects a pending reference names within its hierarchy.
bool ResolveObjectNames(const PendingComponentReference& pending, std::vector<Transform*>& out,
                        std::string& error)
{
    // On success `out` has gained one entry for each path, in the same order, with null for an
    // empty one. Callers index the transforms and the paths with the same number and rely on this.
    for (const std::string& name : pending.paths)
    {
        if (name.empty())
        {
            out.push_back(nullptr);
            continue;
        }
        Transform* transform = nullptr;
        // Without a hierarchy map every name that is not empty fails below, so the map must have
        // been put into the record before the references are resolved.
        if (pending.hierarchy != nullptr)
            if (const auto found = pending.hierarchy->find(name); found != pending.hierarchy->end())
                transform = static_cast<Transform*>(
                    GameObjectQueryComponent(*found->second, Transform::GetClassRuntimeType()));
        if (transform == nullptr)
        {
            error = pending.where + ": \"" + name + "\" names no object of the component's own hierarchy";
            return false;
        }
        out.push_back(transform);
    }
    return true;
}

// What a skinned renderer's references must agree on once all are set: as many bones as the mesh
// has bind poses (fewer leave the renderer unskinned), at most one weight a blend shape.
bool CheckSkinnedRenderer(const PendingComponentReference& pending, std::string& error)
{
    SkinnedMeshRenderer& renderer = As<SkinnedMeshRenderer>(*pending.component);
    const Mesh* mesh = renderer.GetMesh();
    // Cuts the last field name off the place, because the fault found may lie in another field
    // than the one this record is for: "a.fields.m_Mesh" gives "a.fields", and ".m_Bones" is added
    // to it.
    const std::string at = pending.where.substr(0, pending.where.rfind('.'));
    const size_t bindposes = mesh != nullptr ? mesh->GetSharedData().bindPoses.size() : 0;
    const size_t bones = renderer.GetBones().size();
    // No bones at all is accepted, and so are more bones than bind poses. With 20 bind poses, 18
    // bones are refused and 25 pass. The mesh cannot be null inside this branch, since a missing
    // mesh counts as 0 bind poses and no bone count is below that.
    if (bones != 0 && bones < bindposes)
    {
        error = at + ".m_Bones: lists " + std::to_string(bones) + " bones, but the mesh \"" +
                std::string(mesh->GetName()) + "\" has " + std::to_string(bindposes) + " bind poses";
        return false;
    }
    const size_t channels = mesh != nullptr ? mesh->m_Shapes.channels.size() : 0;
    const size_t weights = renderer.GetBlendShapeWeights().size();
    // Fewer weights than blend shapes are accepted. Without a mesh the number of shapes is 0, so
    // any weight at all is refused.
    if (weights > channels)
    {
        error = at + ".m_BlendShapeWeights: gives " + std::to_string(weights) +
                " weights, but the mesh has " + std::to_string(channels) + " blend shapes";
        return false;
    }
    return true;
}
} // namespace

namespace
{
// A screen text's font ("m_Font") or material ("m_Material") by a listed path, or null.
bool ResolveTextReference(const PendingComponentReference& pending,
                          const std::function<Object*(const std::string& path)>& find, std::string& error)
{
    const bool wantsFont = pending.field == "m_Font";
    const std::string& path = pending.paths[0];
    Object* target = path.empty() ? nullptr : find(path);
    // The class is tested before the static_cast further down, which would otherwise turn any
    // listed object into a font or a material.
    const bool fits = target != nullptr && (wantsFont ? target->Is<Font>() : target->Is<Material>());
    if (!path.empty() && !fits)
    {
        error = pending.where + ": \"" + path + "\" names no " + (wantsFont ? "font" : "material") +
                " of the description (fonts and materials are named by their path)";
        return false;
    }
    // By now the target is either null, for an empty path, or of the class wanted. Null is passed
    // to the setter as well, so a described null is actively set.
    GUIText& text = As<GUIText>(*pending.component);
    if (wantsFont)
        text.SetFont(static_cast<Font*>(target));
    else
        text.SetMaterial(static_cast<Material*>(target));
    return true;
}
} // namespace

// The legacy animation component's default clip or clip list: described animation clips by path.
bool ResolveAnimationClips(const PendingComponentReference& pending,
                           const std::function<Object*(const std::string& path)>& find, std::string& error)
{
    std::vector<AnimationClip*> clips;
    for (const std::string& path : pending.paths)
    {
        Object* target = path.empty() ? nullptr : find(path);
        // An empty path is kept as a null clip, while a path that finds nothing or finds another
        // class is an error. All paths are checked before the component is changed.
        if (!path.empty() && (target == nullptr || !target->Is<AnimationClip>()))
        {
            error = pending.where + ": \"" + path +
                    "\" names no animation clip of the description (clips are " + "named by their path)";
            return false;
        }
        clips.push_back(static_cast<AnimationClip*>(target));
    }
    Animation& animation = As<Animation>(*pending.component);
    if (pending.field == "m_Animation")
    {
        animation.SetDefaultClip(clips.empty() ? nullptr : clips[0]);
        return true;
    }
    // The list is replaced, not extended, so resolving the same record twice gives the same list.
    // Null clips are stored too and keep their position.
    animation.GetClips().clear();
    for (AnimationClip* clip : clips)
        animation.GetClips().push_back(PPtr<AnimationClip>(clip));
    return true;
}

namespace
{
// One director reference ("asset:PATH", "object:NAME", "script:CLASS:NAME" or "" for null): its
// object, or false with the error.
bool ResolveDirectorReference(const PendingComponentReference& pending, const std::string& reference,
                              const std::function<Object*(const std::string& path)>& find, Object*& out,
                              std::string& error)
{
    out = nullptr;
    if (reference.empty())
        return true;
    // Splits at the first colon, so later ones belong to the name: "asset:a:b" is the asset "a:b".
    // SetField puts a prefix on every reference that is not empty, so the colon is there.
    const size_t colon = reference.find(':');
    const std::string kind = reference.substr(0, colon);
    std::string name = reference.substr(colon + 1);
    std::string script;
    if (kind == "script")
    {
        // "script:Game.Door:Gate:2" leaves "Game.Door:Gate:2" at this point, which splits into the
        // class "Game.Door" and the object "Gate:2". The class contains no colon, because SetField
        // refuses one.
        const size_t second = name.find(':');
        script = name.substr(0, second);
        name = second == std::string::npos ? std::string() : name.substr(second + 1);
    }
    // Assets come from the find callback. Both "object" and "script" look the name up in the
    // hierarchy, and a script reference then goes on to a component of the object found.
    if (kind == "asset")
        out = find(name);
    else if (pending.hierarchy != nullptr)
        if (const auto found = pending.hierarchy->find(name); found != pending.hierarchy->end())
            out = found->second;
    if (out != nullptr && kind == "script")
    {
        // The cast holds because a script reference was looked up in the hierarchy map, whose
        // values are game objects. `out` is reset so that it ends up null if no behaviour fits.
        GameObject& go = *static_cast<GameObject*>(out);
        out = nullptr;
        for (const ComponentPair& pair : go.GetComponentList())
            if (auto* behaviour = dynamic_cast<MonoBehaviour*>(pair.component);
                behaviour != nullptr && behaviour->GetScriptFullClassName() == script.c_str())
            {
                // The first behaviour of that class in the object's component order is taken. If
                // the object carries two of them, the later one cannot be named.
                out = behaviour;
                break;
            }
        if (out == nullptr)
        {
            error = pending.where + ": \"" + name + "\" has no behaviour of the script class \"" + script + "\"";
            return false;
        }
        return true;
    }
    if (out == nullptr)
    {
        error =
            pending.where + ": \"" + name + "\" names " +
            (kind == "asset" ? "no asset of the description" : "no object of the component's own hierarchy");
        return false;
    }
    return true;
}

// The director's playable asset, bindings (key, value pairs) and exposed references (by name).
bool ResolveDirectorReferences(const PendingComponentReference& pending,
                               const std::function<Object*(const std::string& path)>& find,
                               std::string& error)
{
    PlayableDirector& director = As<PlayableDirector>(*pending.component);
    if (pending.field == "m_PlayableAsset")
    {
        // There is no test for an empty path, because SetField queues nothing for a null asset.
        Object* asset = find(pending.paths[0]);
        if (asset == nullptr || !asset->Is<MonoBehaviour>())
        {
            error = pending.where + ": \"" + pending.paths[0] +
                    "\" names no playable asset of the description (assets are named by their path)";
            return false;
        }
        director.SetPlayableAsset(asset);
        return true;
    }
    // Everything is resolved before anything is set, so an unknown name among the references
    // leaves the director's bindings or exposed names untouched.
    std::vector<Object*> objects;
    for (const std::string& reference : pending.paths)
    {
        Object* object = nullptr;
        if (!ResolveDirectorReference(pending, reference, find, object, error))
            return false;
        objects.push_back(object);
    }
    if (pending.field == "m_SceneBindings")
    {
        // The objects alternate between key and value: with four entries, 0 is bound to 1 and 2 to
        // 3. A null value is passed on as given.
        for (size_t i = 0; i + 1 < objects.size(); i += 2)
            director.SetGenericBinding(objects[i], objects[i + 1]);
        return true;
    }
    // The names run parallel to the objects, as SetField recorded them. The bound on both lists
    // keeps the index inside the shorter one.
    for (size_t i = 0; i < objects.size() && i < pending.names.size(); ++i)
        director.SetReferenceValue(pending.names[i].c_str(), objects[i]);
    return true;
}

// A particle renderer's mesh slot ("m_Mesh", "m_Mesh1" to "m_Mesh3"): a listed mesh by its path or
// a built-in mesh by its resource name ("Cube.fbx"), or null.
bool ResolveParticleRendererMesh(const PendingComponentReference& pending,
                                 const std::function<Object*(const std::string& path)>& find, std::string& error)
{
    const std::string& field = pending.field;
    // Translates the field name into the slot number the renderer expects. -1 marks another name,
    // which the test below refuses along with a wrong target.
    const int slot = field == "m_Mesh" ? 0 : field == "m_Mesh1" ? 1 : field == "m_Mesh2" ? 2 : field == "m_Mesh3" ? 3 : -1;
    // In both cases this is a temporary string whose life the reference extends to the end of the
    // function, so it may be used in the message below.
    const std::string& path = pending.paths.empty() ? std::string() : pending.paths[0];
    Object* target = path.empty() ? nullptr : find(path);
    if (slot < 0 || (!path.empty() && (target == nullptr || !target->Is<Mesh>())))
    {
        error = pending.where + ": \"" + path +
                "\" names no mesh of the description (listed meshes by their path, built-in meshes by their "
                "resource name)";
        return false;
    }
    // An empty path arrives here as a null target and clears the slot.
    As<ParticleSystemRenderer>(*pending.component).SetMesh(slot, PPtr<Mesh>(static_cast<Mesh*>(target)));
    return true;
}

// A 3D collider's "m_Material": a described physic material by its path, or null (the project's
// default material).
bool ResolveColliderMaterial(const PendingComponentReference& pending,
                             const std::function<Object*(const std::string& path)>& find, std::string& error)
{
    Collider& collider = As<Collider>(*pending.component);
    Object* target = pending.paths[0].empty() ? nullptr : find(pending.paths[0]);
    if (!pending.paths[0].empty() && (target == nullptr || !target->Is<PhysicMaterial>()))
    {
        error = pending.where + ": \"" + pending.paths[0] +
                "\" names no physic material of the description (physic materials are named by their path)";
        return false;
    }
    // The collider itself is asked whether it can hold a material. A null target skips the
    // question, so null is accepted for each collider.
    if (target != nullptr && !collider.SupportsMaterialSlot())
    {
        error = pending.where + ": a " + collider.GetRuntimeType()->className + " takes no physic material";
        return false;
    }
    collider.SetMaterial(PPtr<PhysicMaterial>(static_cast<PhysicMaterial*>(target)));
    return true;
}

// An audio source's "m_audioClip" (a described audio clip by its path) or "OutputAudioMixerGroup" (a
// described mixer's group by "<mixer path>/<group name>"); null for none.
bool ResolveAudioSourceReference(const PendingComponentReference& pending,
                                 const std::function<Object*(const std::string& path)>& find,
                                 std::string& error)
{
    AudioSource& source = As<AudioSource>(*pending.component);
    // The two fields share the lookup and differ in the class wanted and in the place written: the
    // clip has a setter, the mixer group goes directly into the stored values.
    const bool clip = pending.field == "m_audioClip";
    Object* target = pending.paths[0].empty() ? nullptr : find(pending.paths[0]);
    if (!pending.paths[0].empty() &&
        (target == nullptr || (clip ? !target->Is<AudioClip>() : !target->Is<AudioMixerGroup>())))
    {
        error = pending.where + ": \"" + PrintableDescriptionText(pending.paths[0]) +
                (clip ? "\" names no audio clip of the description (audio clips are named by their path)"
                      : "\" names no audio mixer group of the description (a group is named \"<mixer "
                        "path>/<group name>\")");
        return false;
    }
    if (clip)
        source.SetAudioClip(static_cast<AudioClip*>(target));
    else
        source.GetStoredValues().outputAudioMixerGroup =
            PPtr<AudioMixerGroup>(static_cast<AudioMixerGroup*>(target));
    return true;
}
} // namespace

// Runs after all objects exist and takes the records in order. The first branch that fits the
// component's class and field handles a record and continues with the next, so a branch for one
// field must stand before the general branch of the same class. An error returns at once, and
// references assigned before it stay assigned.
bool ResolveComponentReferences(const std::vector<PendingComponentReference>& references,
                                const std::function<Object*(const std::string& path)>& find, std::string& error)
{
    for (const PendingComponentReference& pending : references)
    {
        Component& component = *pending.component;
        // Records that name objects are handled completely in this block, where each path ends in
        // `continue` or an error. What follows deals with paths of listed objects.
        if (pending.objectNames)
        {
            std::vector<Transform*> transforms;
            if (!ResolveObjectNames(pending, transforms, error))
                return false;
            // Must come before the general video player branch, which reads the first transform
            // alone and would treat the list as a renderer.
            if (component.Is<VideoPlayer>() && pending.field == "m_TargetAudioSources")
            {
                // Each track's audio source: the named object's audio source (an empty slot none).
                VideoPlayer& player = As<VideoPlayer>(component);
                // SetField limits lists of object names by the number of bones, which is the wrong
                // measure here, so the track limit is applied separately. It also keeps the cast
                // to uint16_t below within what a player may have.
                if (transforms.size() > kVideoMaxAudioTracks)
                {
                    error = pending.where + ": a video player has at most " +
                            std::to_string(kVideoMaxAudioTracks) + " audio tracks";
                    return false;
                }
                // The count is raised if needed and never lowered. A described count of 4 with two
                // sources stays 4; a count of 0 with two sources becomes 2.
                if (transforms.size() > size_t(player.GetControlledAudioTrackCount()))
                    player.SetControlledAudioTrackCount(uint16_t(transforms.size()));
                for (size_t track = 0; track < transforms.size(); ++track)
                {
                    // Stays null for an empty slot, which is then passed on and clears that track.
                    // A named object without an audio source is an error, so a slot cannot be
                    // emptied by mistake.
                    AudioSource* source = nullptr;
                    if (transforms[track] != nullptr)
                    {
                        source = static_cast<AudioSource*>(GameObjectQueryComponent(
                            transforms[track]->GetGameObject(), AudioSource::GetClassRuntimeType()));
                        if (source == nullptr)
                        {
                            error = pending.where + ": \"" + pending.paths[track] + "\" has no audio source";
                            return false;
                        }
                    }
                    player.SetTargetAudioSource(int(track), source);
                }
                continue;
            }
            if (component.Is<VideoPlayer>())
            {
                // The target camera or renderer: the named object's component of that kind.
                const bool camera = pending.field == "m_TargetCamera";
                // One lookup serves both remaining object fields of the player; the type record
                // decides which component is wanted. Asking for the Renderer type also fits the
                // field that takes a renderer of whatever kind.
                const RuntimeTypeRecord* type =
                    camera ? Camera::GetClassRuntimeType() : Renderer::GetClassRuntimeType();
                Component* target =
                    transforms[0] != nullptr ? GameObjectQueryComponent(transforms[0]->GetGameObject(), type) : nullptr;
                // Tells a described null, which clears the target, from a named object that lacks
                // the component, which is an error.
                if (transforms[0] != nullptr && target == nullptr)
                {
                    error = pending.where + ": \"" + pending.paths[0] + "\" has no " + (camera ? "camera" : "renderer");
                    return false;
                }
                if (camera)
                    As<VideoPlayer>(component).SetTargetCamera(static_cast<Camera*>(target));
                else
                    As<VideoPlayer>(component).SetTargetMaterialRenderer(static_cast<Renderer*>(target));
                continue;
            }
            if (component.Is<LODGroup>())
            {
                // Each level's renderers: the named objects' renderers, in the order given.
                LODGroup& group = As<LODGroup>(component);
                // Works on a copy of the levels that SetField stored and writes it back once all
                // renderers are found. If a name fails halfway, the group keeps the levels without
                // renderers.
                dynamic_array<LOD> lods = group.GetLODs();
                for (size_t r = 0; r < transforms.size(); ++r)
                {
                    // The transform needs no null test here: SetField refuses empty names in a
                    // level, and ResolveObjectNames returns null for empty names only.
                    Component* renderer = GameObjectQueryComponent(transforms[r]->GetGameObject(),
                                                                   Renderer::GetClassRuntimeType());
                    // Undoes the to_string from SetField: "1" puts the renderer into the second
                    // level. The index is compared with the number of levels below, because the
                    // group's levels may have been set again since.
                    const size_t level = size_t(std::strtoul(pending.names[r].c_str(), nullptr, 10));
                    if (renderer == nullptr || level >= lods.size())
                    {
                        error = pending.where + ": \"" + pending.paths[r] + "\" has no renderer";
                        return false;
                    }
                    LODRenderer entry;
                    entry.renderer = PPtr<Renderer>(static_cast<Renderer*>(renderer));
                    lods[level].renderers.push_back(entry);
                }
                group.SetLODs(lods);
                continue;
            }
            if (component.Is<UI::Canvas>())
            {
                // The canvas's camera: the named object's camera (null stays null).
                Camera* camera = nullptr;
                // Null in the description skips the lookup and clears the canvas's camera, while
                // an object without a camera is reported.
                if (transforms[0] != nullptr)
                {
                    camera = static_cast<Camera*>(GameObjectQueryComponent(transforms[0]->GetGameObject(),
                                                                           Camera::GetClassRuntimeType()));
                    if (camera == nullptr)
                    {
                        error = pending.where + ": \"" + pending.paths[0] + "\" has no camera";
                        return false;
                    }
                }
                As<UI::Canvas>(component).SetWorldCamera(camera);
                continue;
            }
            // What is left are the bones and the root bone of a skinned renderer. The cast does
            // not test that, so another class with fields naming objects needs its own branch
            // above this line.
            SkinnedMeshRenderer& renderer = As<SkinnedMeshRenderer>(component);
            if (pending.field == "m_RootBone")
                renderer.SetRootBone(transforms[0]);
            else
            {
                // Bones keep the order of the description, with null entries in their places,
                // since skinning matches a bone to a bind pose by index.
                std::vector<PPtr<Transform>> bones;
                for (Transform* bone : transforms)
                    bones.emplace_back(bone);
                renderer.SetBones(bones.data(), bones.size());
                // SetBones reports no failure here, so the stored count is compared with the one
                // given.
                if (renderer.GetBones().size() != bones.size())
                {
                    error = pending.where + ": the bones could not be stored";
                    return false;
                }
            }
            continue;
        }
        if (component.Is<GUIText>())
        {
            if (!ResolveTextReference(pending, find, error))
                return false;
            continue;
        }
        // The references of particle systems are resolved in the code that also reads their
        // modules, so this branch just passes the record on.
        if (component.Is<ParticleSystem>())
        {
            if (!ResolveParticleAssets(pending, find, error))
                return false;
            continue;
        }
        if (component.Is<Animation>())
        {
            if (!ResolveAnimationClips(pending, find, error))
                return false;
            continue;
        }
        if (component.Is<PlayableDirector>())
        {
            if (!ResolveDirectorReferences(pending, find, error))
                return false;
            continue;
        }
        // Tested before the general video player branch below, which takes any other path to be a
        // clip. In the other order a render texture would be refused for not being a video clip.
        if (component.Is<VideoPlayer>() && pending.field == "m_TargetTexture")
        {
            Object* target = pending.paths[0].empty() ? nullptr : find(pending.paths[0]);
            if (!pending.paths[0].empty() && (target == nullptr || !target->Is<RenderTexture>()))
            {
                error = pending.where + ": \"" + pending.paths[0] +
                        "\" names no render texture of the description (render textures are named by their path)";
                return false;
            }
            As<VideoPlayer>(component).SetTargetTexture(static_cast<RenderTexture*>(target));
            continue;
        }
        // By this point the clip is the one path field of the player still open. An empty path
        // gives a null clip, which is set like any other.
        if (component.Is<VideoPlayer>())
        {
            Object* clip = pending.paths[0].empty() ? nullptr : find(pending.paths[0]);
            if (!pending.paths[0].empty() && (clip == nullptr || !clip->Is<VideoClip>()))
            {
                error = pending.where + ": \"" + pending.paths[0] +
                        "\" names no video clip of the description (clips are named by their path)";
                return false;
            }
            As<VideoPlayer>(component).SetClip(static_cast<VideoClip*>(clip));
            continue;
        }
        // The avatar is tested first because the branch after it takes every other animator field
        // to be the controller.
        if (component.Is<Animator>() && pending.field == "m_Avatar")
        {
            // The path cannot be empty, since a null asset is never queued. A null result
            // therefore means that the path names nothing.
            Object* target = find(pending.paths[0]);
            if (target == nullptr || !target->Is<Avatar>())
            {
                error = pending.where + ": \"" + pending.paths[0] +
                        "\" names no avatar of the description (avatars are named by their path)";
                return false;
            }
            As<Animator>(component).SetStoredAvatar(static_cast<Avatar*>(target));
            continue;
        }
        if (component.Is<Animator>())
        {
            Object* target = find(pending.paths[0]);
            if (target == nullptr || !target->Is<RuntimeAnimatorController>())
            {
                error = pending.where + ": \"" + pending.paths[0] +
                        "\" names no animator controller of the description (controllers are named by their "
                        "path)";
                return false;
            }
            As<Animator>(component).SetRuntimeAnimatorController(
                static_cast<RuntimeAnimatorController*>(target));
            continue;
        }
        if (component.Is<ReflectionProbe>())
        {
            Object* target = pending.paths[0].empty() ? nullptr : find(pending.paths[0]);
            if (!pending.paths[0].empty() && (target == nullptr || !target->Is<Cubemap>()))
            {
                error = pending.where + ": \"" + pending.paths[0] +
                        "\" names no cube map of the description (a texture of kind \"Cube\" by its path)";
                return false;
            }
            // Two fields share this branch and differ just in the member written. The target was
            // checked to be a cube map above and is stored as its base class, a texture.
            ReflectionProbe& probe = As<ReflectionProbe>(component);
            (pending.field == "m_BakedTexture" ? probe.m_BakedTexture : probe.m_CustomBakedTexture) =
                PPtr<Texture>(static_cast<Texture*>(target));
            continue;
        }
        // Compares the first six characters, which covers all four mesh slots at once.
        // "m_Materials" differs from the prefix in the fifth character and goes on to the general
        // code below, like the materials of other renderers.
        if (component.Is<ParticleSystemRenderer>() && pending.field.compare(0, 6, "m_Mesh") == 0)
        {
            if (!ResolveParticleRendererMesh(pending, find, error))
                return false;
            continue;
        }
        if (component.Is<AudioSource>())
        {
            if (!ResolveAudioSourceReference(pending, find, error))
                return false;
            continue;
        }
        // Limited to the material, so the "m_Mesh" of a mesh collider passes on to the general
        // code below.
        if (component.Is<Collider>() && pending.field == "m_Material")
        {
            if (!ResolveColliderMaterial(pending, find, error))
                return false;
            continue;
        }
        const bool wantsFlare = pending.field == "m_Flare";
        const bool wantsSprite = pending.field == "m_Sprite";
        // Whatever is neither flare, sprite nor material is taken to be a mesh. That covers
        // "m_Mesh" and "m_AdditionalVertexStreams"; a new path field of another class would be
        // refused as a missing mesh until it has a case here.
        const bool wantsMesh = !wantsFlare && !wantsSprite && pending.field != "m_Materials";
        const char* const wanted = wantsFlare ? "flare" : wantsSprite ? "sprite" : wantsMesh ? "mesh" : "material";
        std::vector<Object*> targets;
        for (const std::string& path : pending.paths)
        {
            // Null both for an empty path and for one that finds nothing. The test below looks at
            // the path to tell them apart, so a described null passes and a wrong path is
            // reported.
            Object* target = path.empty() ? nullptr : find(path);
            const bool fits = target != nullptr && (wantsFlare    ? target->Is<Flare>()
                                                    : wantsSprite ? target->Is<Sprite>()
                                                    : wantsMesh   ? target->Is<Mesh>()
                                                                  : target->Is<Material>());
            if (!path.empty() && !fits)
            {
                error = pending.where + ": \"" + path + "\" names no " + wanted +
                        " of the description (meshes, materials, flares and sprites are named by their path)";
                return false;
            }
            // Nulls are kept, so each target stays at the index of its path. For materials that
            // index is the slot: with ["a", null, "b"] the third slot gets "b" and the second
            // stays empty.
            targets.push_back(target);
        }
        if (wantsFlare)
            As<Light>(component).SetFlare(static_cast<Flare*>(targets[0]));
        else if (wantsSprite)
        {
            // The described size is stored, not the one assigning a first sprite gives.
            SpriteRenderer& renderer = As<SpriteRenderer>(component);
            // SetField has stored the described size by now. It is read before the sprite is set
            // and written back after, so the order of these three statements matters.
            const Vector2f size = renderer.GetSize();
            renderer.SetSprite(PPtr<Sprite>(static_cast<Sprite*>(targets[0])));
            renderer.SetSize(size);
        }
        else if (pending.field == "m_Mesh" && component.Is<SkinnedMeshRenderer>())
            As<SkinnedMeshRenderer>(component).SetSharedMesh(PPtr<Mesh>(static_cast<Mesh*>(targets[0])));
        else if (pending.field == "m_Mesh" && component.Is<MeshCollider>())
            As<MeshCollider>(component).SetSharedMesh(PPtr<Mesh>(static_cast<Mesh*>(targets[0])));
        else if (pending.field == "m_Mesh")
            As<MeshFilter>(component).SetSharedMesh(PPtr<Mesh>(static_cast<Mesh*>(targets[0])));
        else if (pending.field == "m_AdditionalVertexStreams")
            As<MeshRenderer>(component).SetAdditionalVertexStreams(PPtr<Mesh>(static_cast<Mesh*>(targets[0])));
        else
        {
            // The count is set before the slots are filled, so every index written below exists. A
            // shorter list than before thus also removes the surplus slots.
            Renderer& renderer = As<Renderer>(component);
            renderer.SetMaterialCount(int32_t(targets.size()));
            for (size_t i = 0; i < targets.size(); ++i)
                renderer.SetMaterialAt(PPtr<Material>(static_cast<Material*>(targets[i])), int32_t(i));
        }
    }
    // Checked once every reference is set: a renderer's mesh, bones and weights in any order.
    std::vector<const Component*> checked;
    // A second walk, because a renderer's mesh, bones and root bone come in separate records whose
    // order follows the description. Checking during the first walk could compare new bones with a
    // mesh not yet assigned.
    for (const PendingComponentReference& pending : references)
    {
        // Several records may belong to one renderer, so each renderer is checked at its first
        // record and skipped at the others.
        if (!pending.component->Is<SkinnedMeshRenderer>() ||
            std::find(checked.begin(), checked.end(), pending.component) != checked.end())
            continue;
        checked.push_back(pending.component);
        if (!CheckSkinnedRenderer(pending, error))
            return false;
    }
    return true;
}

bool SetRenderSettingsValues(RenderSettings& settings, const std::vector<DescribedScriptField>& values,
                             const std::string& where, std::string& error,
                             PendingRenderSettingsReferences* references)
{
    // The values themselves are the described object: their names follow `where` directly. The sky
    // and the sun given by path and name wait for their objects.
    std::vector<DescribedScriptField> stored;
    // Splits the values: a string for the skybox material or the sun goes into the caller's
    // record, everything else goes on to the table. A null for either field is no string and
    // passes through the table, which accepts it.
    for (const DescribedScriptField& value : values)
    {
        const bool named = value.value.kind == DescribedValue::Kind::kString &&
                           (value.name == "m_SkyboxMaterial" || value.name == "m_Sun");
        // Without a record to write to, a named sky or sun stays among the plain values. The
        // table's reference entry then refuses it with a message that it takes null alone.
        if (!named || references == nullptr)
        {
            stored.push_back(value);
            continue;
        }
        // An empty text has to be refused here, because in the record an empty string means that
        // nothing was named, and the resolving pass would skip it without a word.
        if (value.value.text.empty())
        {
            error = where + "." + value.name + ": the field \"" + value.name +
                    "\" of RenderSettings takes null or a non-empty " +
                    (value.name == "m_Sun" ? "object name" : "material path");
            return false;
        }
        (value.name == "m_Sun" ? references->sun : references->skyboxMaterial) = value.value.text;
    }
    if (references != nullptr)
    {
        // Filled in even if neither name was given. The settings pointer marks the record as used,
        // so the settings must stay alive until it is resolved.
        references->settings = &settings;
        references->where = where;
    }
    // No reference list is passed on. The render settings table has no kinds that would queue a
    // record, so none is needed.
    return SetObjectValues(settings, stored, where, error);
}

bool ResolveRenderSettingsReferences(const std::vector<PendingRenderSettingsReferences>& references,
                                     const std::function<Object*(const std::string& path)>& find,
                                     std::string& error)
{
    for (const PendingRenderSettingsReferences& pending : references)
    {
        // A record that SetRenderSettingsValues never filled has no settings to write to and is
        // skipped.
        if (pending.settings == nullptr)
            continue;
        if (!pending.skyboxMaterial.empty())
        {
            // The material is found and its class checked before the member is written, so a wrong
            // path leaves the skybox as it was.
            Object* material = find(pending.skyboxMaterial);
            if (material == nullptr || !material->Is<Material>())
            {
                error = pending.where + ".m_SkyboxMaterial: \"" + pending.skyboxMaterial +
                        "\" names no material of the description";
                return false;
            }
            pending.settings->m_SkyboxMaterial = PPtr<Material>(static_cast<Material*>(material));
        }
        if (!pending.sun.empty())
        {
            // Without a hierarchy this is a default-made iterator that must not be compared or
            // followed. The test of the same pointer in the next statement comes first and keeps
            // it from being touched.
            const auto object = pending.hierarchy != nullptr
                                    ? pending.hierarchy->find(pending.sun)
                                    : std::map<std::string, GameObject*>::const_iterator();
            // Null covers three cases at once: no hierarchy, no object of that name, and an object
            // without a light. They share one message, which names the object and asks for a
            // light.
            Component* light = pending.hierarchy != nullptr && object != pending.hierarchy->end()
                                   ? GameObjectQueryComponent(*object->second, Light::GetClassRuntimeType())
                                   : nullptr;
            if (light == nullptr)
            {
                error = pending.where + ".m_Sun: \"" + pending.sun +
                        "\" names no object of the scene with a light";
                return false;
            }
            // The sun is stored through the instance identifier of the light component, not of the
            // object that was named.
            pending.settings->m_Sun.SetInstanceID(light->GetInstanceID());
        }
    }
    return true;
}
