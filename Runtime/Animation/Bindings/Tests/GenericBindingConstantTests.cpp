/*
 * Builds small animation sets in memory, binds them to a four-object hierarchy and checks what the
 * resulting constant holds and writes back. A typical test fills a TestSet, calls Finish to lay
 * out the value description, creates a GenericBindingConstant from the result, edits the output's
 * value arrays and applies them to transforms or properties. Values are found by a running index
 * per kind, so the order in which bindings are added decides which slot belongs to which binding.
 * The fixture holds one constant at a time and releases what is left in TearDown. Avatar tests
 * take defaults or human nodes from a FixtureAvatar built with the same allocator.
 */
#include "Runtime/Animation/Bindings/GenericBindingConstant.h"
#include "Runtime/Utilities/Crc32.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Bindings/Tests/BindingTestSupport.h"
#include "Runtime/Animation/Vovoraz/AvatarConstant.h"
#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"

using namespace bindingtests;
using vovoraz::ValueConstant;

namespace
{

// The result is dereferenced unchecked, so the object passed in must have a transform.
Transform& TransformOf(GameObject& gameObject)
{
    return *static_cast<Transform*>(GameObjectGetTransform(gameObject));
}

// An animation set built by the test: transform bindings with their constants, generic bindings and the
// value description, positions, rotations and scales counted in binding order after the floats and ints.
struct TestSet
{
    std::vector<AnimationSetTransformBinding> transforms;
    std::vector<float> constants;
    std::vector<GenericBinding> floats;
    std::vector<GenericBinding> ints;
    std::vector<GenericBinding> objects;
    std::vector<ValueConstant> entries;
    vovoraz::ValueArrayConstant description;
    AnimatorAnimationSet set;

    // Adds one binding, its path hashed as the transform map hashes paths. Constants are stored
    // flat without a per-binding offset, so values must be added in binding order and with the
    // width of their type: four floats for a quaternion, three for position, Euler angles or
    // scale. Animated bindings pass none.
    void Transform(const char* path, TransformBindType type, std::vector<float> constant = {})
    {
        transforms.push_back({Hash(path), type});
        constants.insert(constants.end(), constant.begin(), constant.end());
    }

    // Rebuilds the description and points the set at this object's own vectors. The returned set
    // owns nothing: the TestSet must outlive its use, and Finish has to run again after a vector
    // is replaced or grown, since the stored pointers and counts would be stale. Bindings from
    // firstConstantIndex on are constant; an index equal to the binding count means there are
    // none.
    AnimatorAnimationSet& Finish(uint32_t firstConstantIndex)
    {
        // Without this a second call on the same TestSet would append a second copy of the
        // entries.
        entries.clear();
        for (size_t i = 0; i < floats.size(); ++i)
            entries.push_back(ValueConstant{floats[i].attribute, vovoraz::kFloatParameterType, uint32_t(i)});
        // Integer and object bindings share one run of integer slots, objects last: two integers
        // and one object take slots 0, 1 and 2.
        for (size_t i = 0; i < ints.size() + objects.size(); ++i)
            entries.push_back(ValueConstant{0, vovoraz::kIntParameterType, uint32_t(i)});
        // One counter per kind: position, rotation, position, scale get the slots 0, 0, 1, 0.
        uint32_t counters[3] = {0, 0, 0};
        for (const AnimationSetTransformBinding& t : transforms)
        {
            // The last branch takes both quaternion and Euler bindings, so an Euler binding
            // occupies a slot among the quaternions.
            const int kind = t.bindType == TransformBindType::kPosition ? 0
                             : t.bindType == TransformBindType::kScale  ? 2
                                                                        : 1;
            const uint32_t type = kind == 0   ? vovoraz::kPositionValueType
                                  : kind == 1 ? vovoraz::kQuaternionValueType
                                              : vovoraz::kScaleValueType;
            entries.push_back(ValueConstant{t.pathHash, type, counters[kind]++});
        }
        description.m_Count = uint32_t(entries.size());
        // data() on an empty vector may or may not be null, so the empty description is given null
        // explicitly.
        description.m_ValueArray.Set(entries.empty() ? nullptr : entries.data());
        set.transformBindingCount = uint32_t(transforms.size());
        set.transformBindings = transforms.data();
        set.firstConstantIndex = firstConstantIndex;
        set.constantValues = constants.data();
        set.floatBindingCount = uint32_t(floats.size());
        set.floatBindings = floats.data();
        set.intBindingCount = uint32_t(ints.size());
        set.intBindings = ints.data();
        set.objectBindingCount = uint32_t(objects.size());
        set.objectBindings = objects.data();
        set.values = &description;
        return set;
    }
};

// Root with children "Child" (the fixture's, with its probe) and "B" (with a probe of its own); "Child"
// has a child "C".
class GenericBindingConstantTest : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        other = NewGameObject("B");
        grandChild = NewGameObject("C");
        // The order of attachment fixes the order of siblings: "Child" comes before "B". "C" is
        // attached last but still precedes "B" in the map, because the walk finishes a subtree
        // before going to the next sibling.
        ASSERT_TRUE(TransformSetParent(TransformOf(*child), &TransformOf(*root),
                                       TransformSetParentMode::kLocalPositionStays));
        ASSERT_TRUE(TransformSetParent(TransformOf(*other), &TransformOf(*root),
                                       TransformSetParentMode::kLocalPositionStays));
        ASSERT_TRUE(TransformSetParent(TransformOf(*grandChild), &TransformOf(*child),
                                       TransformSetParentMode::kLocalPositionStays));
        otherProbe =
            static_cast<AnimatedProbe*>(AddComponentByType(*other, AnimatedProbe::GetClassRuntimeType()));
        ASSERT_NE(otherProbe, nullptr);
        otherProbe->awakeModes.clear();
        // These differ from a new transform's values, so defaults read from the scene can be told
        // from zeros and the identity. The rotation already has unit length (0.36 + 0.64 = 1),
        // about 73.7 degrees around z.
        TransformOf(*child).SetLocalPosition(Vector3f(1, 2, 3));
        TransformOf(*child).SetLocalRotation(Quaternionf(0, 0, 0.6f, 0.8f));
        TransformOf(*child).SetLocalScale(Vector3f(2, 2, 2));
    }
    void TearDown() override
    {
        // A fatal assertion leaves a test body early, so the release belongs here. It comes before
        // the base teardown because the constant has callbacks registered on the fixture's
        // objects.
        DestroyGenericBindingConstant(constant, allocator);
        constant = nullptr;
        BindingTest::TearDown();
    }

    GameObject* other = nullptr;
    GameObject* grandChild = nullptr;
    AnimatedProbe* otherProbe = nullptr;
    // Its `live` record lets a test check that a destroyed constant gave back its memory.
    vovoraz_test::RecordingAllocator allocator;
    GenericBindingConstant* constant = nullptr;
};

TEST_F(GenericBindingConstantTest, PathsHashFromTheRootParentBeforeChildren)
{
    dynamic_array<TransformBindingEntry> map(kMemTempAlloc);
    GenerateTransformBindingMap(TransformOf(*root), kCrc32InitialValue, map, nullptr, false);
    ASSERT_EQ(map.size(), 4u);
    // The root contributes an empty path, so its children's paths start with their own names and
    // no leading separator.
    const char* paths[] = {"", "Child", "Child/C", "B"};
    Transform* transforms[] = {&TransformOf(*root), &TransformOf(*child), &TransformOf(*grandChild),
                               &TransformOf(*other)};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(map[i].pathHash, Hash(paths[i])) << paths[i];
        EXPECT_EQ(map[i].transform, transforms[i]) << paths[i];
    }
    // CRC-32 over no bytes is 0, so a binding with path hash 0 addresses the root itself.
    EXPECT_EQ(Hash(""), 0u);
}

TEST_F(GenericBindingConstantTest, TrimmingDropsConstantBindingsThatMatchTheTransforms)
{
    // One animated binding, then constants equal to the child's current rotation and scale.
    TestSet data;
    data.Transform("Child", TransformBindType::kPosition);
    data.Transform("Child", TransformBindType::kRotation, {0, 0, 0.6f, 0.8f});
    data.Transform("Child", TransformBindType::kScale, {2, 2, 2});
    // Index 1 makes the position animated and the other two constant. An animated binding cannot
    // be trimmed, so the count can fall from 3 to 1 but no further.
    const AnimatorAnimationSet& set = data.Finish(1);

    constant = CreateGenericBindingConstant(set, TransformOf(*root), nullptr, true, allocator);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->transformBindingCount, 1u);
    EXPECT_TRUE(constant->allConstantsDefault);
    // The trimmed bindings' values left the description.
    EXPECT_EQ(constant->output->constant->m_Count, 1u);
    // The rotation's slot went with its binding, leaving the position as the one described value.
    EXPECT_EQ(constant->output->values->m_QuaternionCount, 0u);
    DestroyGenericBindingConstant(constant, allocator);

    // Without trimming everything stays.
    constant = CreateGenericBindingConstant(set, TransformOf(*root), nullptr, false, allocator);
    ASSERT_NE(constant, nullptr);
    // The same set still yields three bindings, so trimming works on the constant's copy of the
    // counts and leaves the set as it was.
    EXPECT_EQ(constant->transformBindingCount, 3u);
    EXPECT_FALSE(constant->allConstantsDefault);
    DestroyGenericBindingConstant(constant, allocator);

    // A rotation constant that differs keeps the bindings up to it; Euler constants compare in degrees.
    data.constants = {0, 0, 0.5f, 0.8660254f, 2, 2, 2};
    // Finish runs again because `constants` was replaced. The new rotation is 60 degrees around z
    // against the child's 73.7, so binding 1 must stay. The scale after it still matches and goes,
    // which gives 2: trimming cuts the tail of the list and stops at the last binding that
    // differs.
    constant = CreateGenericBindingConstant(data.Finish(1), TransformOf(*root), nullptr, true, allocator);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->transformBindingCount, 2u);
    EXPECT_FALSE(constant->allConstantsDefault);
}

TEST_F(GenericBindingConstantTest, EulerConstantsCompareInDegrees)
{
    Vector3f euler;
    // The conversion yields radians; multiplying by 57.295776 (180 / pi) turns them into the
    // degrees an Euler constant is given in.
    QuaternionToEuler(euler, Quaternionf(0, 0, 0.6f, 0.8f), kOrderZXY);
    TestSet data;
    data.Transform("Child", TransformBindType::kEuler,
                   {euler.x * 57.295776f, euler.y * 57.295776f, euler.z * 57.295776f});
    constant = CreateGenericBindingConstant(data.Finish(0), TransformOf(*root), nullptr, true, allocator);
    ASSERT_NE(constant, nullptr);
    // With Finish(0) the single binding is constant, so a match empties the list completely.
    EXPECT_EQ(constant->transformBindingCount, 0u);
    EXPECT_TRUE(constant->allConstantsDefault);
    DestroyGenericBindingConstant(constant, allocator);

    // A hundredth of a degree on z already counts as a difference, which bounds the tolerance of
    // the comparison from above.
    data.constants[2] += 0.01f;
    constant = CreateGenericBindingConstant(data.Finish(0), TransformOf(*root), nullptr, true, allocator);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->transformBindingCount, 1u);
}

TEST_F(GenericBindingConstantTest, AnEulerBindingOnTheRootCountsAsARotation)
{
    TestSet data;
    data.Transform("Child", TransformBindType::kRotation);
    data.Transform("Child", TransformBindType::kPosition);
    data.Transform("", TransformBindType::kEuler);
    data.Transform("", TransformBindType::kScale);
    constant = CreateGenericBindingConstant(data.Finish(4), TransformOf(*root), nullptr, false, allocator);
    ASSERT_NE(constant, nullptr);
    // Root indices count within a kind, not over the whole binding list. The Euler binding is
    // third in the list but second among rotations, after "Child", hence 1; the scale is the first
    // of its kind, hence 0; -1 says that the root has no position binding.
    EXPECT_EQ(constant->rootRotationIndex, 1);
    EXPECT_EQ(constant->rootPositionIndex, -1);
    EXPECT_EQ(constant->rootScaleIndex, 0);
    EXPECT_TRUE(HasRootTransformValues(*constant, false));
    EXPECT_TRUE(HasRootTransformValues(*constant, true)); // the scale binding
    // The root's default rotation was read as a quaternion.
    EXPECT_TRUE(
        vovoraz_test::Near4(constant->output->values->m_QuaternionValues[1], vovoraz::float4{0, 0, 0, 1}));

    // The root's channels are applied by the root operation, not by the transform writes.
    constant->output->values->m_QuaternionValues[1] = vovoraz::float4{0, 0, 2, 0}; // normalised on the way
    constant->output->values->m_ScaleValues[0] = vovoraz::float3{3, 3, 3, 0};
    WriteTransformValues(*constant, *constant->output->values, TransformOf(*root));
    // Checked between the two calls: the slot already holds 3, so a scale still at 1 shows that
    // the transform write passed the root over.
    EXPECT_EQ(TransformOf(*root).GetLocalScale().x, 1.0f);
    ApplyRootTransformValues(*constant, *constant->output->values, TransformOf(*root), false);
    // The slot held (0, 0, 2, 0); scaled to unit length, its z becomes 1.
    EXPECT_NEAR(TransformOf(*root).GetLocalRotation().z, 1.0f, 1e-6f);
    EXPECT_EQ(TransformOf(*root).GetLocalScale().x, 3.0f);
}

TEST_F(GenericBindingConstantTest, TransformWritesTakeTheNextValueOfTheirKindAndSkipDestroyedTransforms)
{
    TestSet data;
    data.Transform("B", TransformBindType::kPosition);
    data.Transform("Child", TransformBindType::kPosition);
    data.Transform("Child", TransformBindType::kRotation);
    data.Transform("Missing", TransformBindType::kScale);
    data.Transform("Child", TransformBindType::kScale);
    // The slots by kind: positions "B" 0 and "Child" 1, rotation "Child" 0, scales "Missing" 0 and
    // "Child" 1.
    constant = CreateGenericBindingConstant(data.Finish(5), TransformOf(*root), nullptr, false, allocator);
    ASSERT_NE(constant, nullptr);
    // A path that matches nothing keeps its record, with a null transform. Dropping the record
    // would shift the later scales by one slot.
    EXPECT_EQ(constant->transformBindings[3].transform, nullptr);
    vovoraz::ValueArray& values = *constant->output->values;
    // Defaults were read from the transforms.
    EXPECT_TRUE(vovoraz_test::Near3(values.m_PositionValues[1], {1, 2, 3, 0}));
    EXPECT_TRUE(vovoraz_test::Near4(values.m_QuaternionValues[0], {0, 0, 0.6f, 0.8f}));
    EXPECT_TRUE(vovoraz_test::Near3(values.m_ScaleValues[1], {2, 2, 2, 0}));

    values.m_PositionValues[0] = {5, 6, 7, 0};
    values.m_PositionValues[1] = {-1, -2, -3, 0};
    values.m_QuaternionValues[0] = {0, 2, 0, 0};
    // This slot belongs to "Missing". The 9s must go nowhere, while "Child" takes 0.5 from slot 1;
    // a write that failed to count the missing binding would give it 9.
    values.m_ScaleValues[0] = {9, 9, 9, 0};
    values.m_ScaleValues[1] = {0.5f, 0.5f, 0.5f, 0};
    WriteTransformValues(*constant, values, TransformOf(*root));
    EXPECT_EQ(TransformOf(*other).GetLocalPosition().x, 5.0f);
    EXPECT_EQ(TransformOf(*child).GetLocalPosition().y, -2.0f);
    EXPECT_NEAR(TransformOf(*child).GetLocalRotation().y, 1.0f, 1e-6f);
    EXPECT_EQ(TransformOf(*child).GetLocalScale().z, 0.5f);

    // The destroyed transform's record is cleared; writes go on for the others.
    Transform* otherTransform = &TransformOf(*other);
    DestroyObjectImmediately(other);
    // The fixture's pointer would otherwise refer to a destroyed object.
    other = nullptr;
    EXPECT_EQ(constant->transformBindings[0].transform, nullptr);
    (void)otherTransform;
    // The skipped "B" binding still uses up position slot 0, so "Child" goes on reading slot 1 and
    // receives 4.
    values.m_PositionValues[1] = {4, 4, 4, 0};
    WriteTransformValues(*constant, values, TransformOf(*root));
    EXPECT_EQ(TransformOf(*child).GetLocalPosition().x, 4.0f);
}

TEST_F(GenericBindingConstantTest, ChangedPropertiesNotifyEachObjectOncePerRun)
{
    TestSet data;
    GenericBinding a1 = PropertyBinding(kProbeClassID, "m_Intensity", Hash("Child"));
    GenericBinding a2 = PropertyBinding(kProbeClassID, "m_Color.r", Hash("Child"));
    GenericBinding b = PropertyBinding(kProbeClassID, "m_Intensity", Hash("B"));
    // The two bindings of "Child" are neighbours and form one run; "B" starts the next. Slots 0, 1
    // and 2 follow this order.
    data.floats = {a1, a2, b};
    constant = CreateGenericBindingConstant(data.Finish(0), TransformOf(*root), nullptr, false, allocator);
    ASSERT_NE(constant, nullptr);
    vovoraz::ValueArray& values = *constant->output->values;
    // The values start out as the probe's own field values, read when the constant was made.
    EXPECT_EQ(values.m_FloatValues[0], 1.0f); // the defaults
    EXPECT_EQ(values.m_FloatValues[1], 0.1f);

    probe->awakeModes.clear();
    values.m_FloatValues[0] = 2.0f;
    values.m_FloatValues[1] = 0.7f;
    values.m_FloatValues[2] = 3.0f;
    ApplyFloatValues(*constant, values);
    EXPECT_EQ(probe->m_Intensity, 2.0f);
    EXPECT_EQ(probe->m_Color.r, 0.7f);
    EXPECT_EQ(otherProbe->m_Intensity, 3.0f);
    // Two fields of the probe changed, but the wake comes once for the run rather than once per
    // field.
    ASSERT_EQ(probe->awakeModes.size(), 1u);
    EXPECT_EQ(probe->awakeModes[0], kAwakeFromAnimation);
    EXPECT_EQ(otherProbe->awakeModes.size(), 1u);

    // Nothing changed: nobody hears of it. Only the second property changed: A once.
    ApplyFloatValues(*constant, values);
    EXPECT_EQ(probe->awakeModes.size(), 1u);
    // Slots 0 and 2 still equal what the objects hold, so only slot 1 is a change: the first probe
    // goes from one wake to two and the other stays at one.
    values.m_FloatValues[1] = 0.8f;
    ApplyFloatValues(*constant, values);
    EXPECT_EQ(probe->awakeModes.size(), 2u);
    EXPECT_EQ(otherProbe->awakeModes.size(), 1u);
}

TEST_F(GenericBindingConstantTest, ARunBrokenByAnotherObjectNotifiesAgain)
{
    TestSet data;
    // "Child", "B", "Child": the same object appears in two separate runs. Keeping an object's
    // bindings next to each other is therefore what holds its wakes down to one.
    data.floats = {PropertyBinding(kProbeClassID, "m_Intensity", Hash("Child")),
                   PropertyBinding(kProbeClassID, "m_Intensity", Hash("B")),
                   PropertyBinding(kProbeClassID, "m_Color.r", Hash("Child"))};
    constant = CreateGenericBindingConstant(data.Finish(0), TransformOf(*root), nullptr, false, allocator);
    ASSERT_NE(constant, nullptr);
    probe->awakeModes.clear();
    constant->output->values->m_FloatValues[0] = 5.0f;
    constant->output->values->m_FloatValues[1] = 5.0f;
    constant->output->values->m_FloatValues[2] = 5.0f;
    ApplyFloatValues(*constant, *constant->output->values);
    EXPECT_EQ(probe->awakeModes.size(), 2u);
    // This record was last cleared in SetUp, so a count of one also shows that creating the
    // constant did not wake the probe.
    EXPECT_EQ(otherProbe->awakeModes.size(), 1u);
}

TEST_F(GenericBindingConstantTest, BooleansAndIntegersGoThroughTheFloatSetter)
{
    TestSet data;
    data.floats = {PropertyBinding(kProbeClassID, "m_Enabled", Hash("Child"))};
    data.ints = {PropertyBinding(kProbeClassID, "m_Count", Hash("B"))};
    constant = CreateGenericBindingConstant(data.Finish(0), TransformOf(*root), nullptr, false, allocator);
    ASSERT_NE(constant, nullptr);
    vovoraz::ValueArray& values = *constant->output->values;
    // Set after binding, so that the next apply has a true value to turn off.
    probe->m_Enabled = true;
    // A boolean is decided by magnitude with a small dead zone: 0.0005 is not zero but counts as
    // false, while -0.002 below counts as true in spite of its sign.
    values.m_FloatValues[0] = 0.0005f;
    ApplyFloatValues(*constant, values);
    EXPECT_FALSE(probe->m_Enabled);
    values.m_FloatValues[0] = -0.002f;
    ApplyFloatValues(*constant, values);
    EXPECT_TRUE(probe->m_Enabled);

    otherProbe->awakeModes.clear();
    // Integers have an array of their own, so this is slot 0 even though a float binding also has
    // slot 0.
    values.m_IntValues[0] = -12;
    ApplyIntValues(*constant, values);
    EXPECT_EQ(otherProbe->m_Count, -12);
    EXPECT_EQ(otherProbe->awakeModes.size(), 1u);
}

TEST_F(GenericBindingConstantTest, ADestroyedTargetIsClearedAndSkipped)
{
    TestSet data;
    data.floats = {PropertyBinding(kProbeClassID, "m_Intensity", Hash("B")),
                   PropertyBinding(kProbeClassID, "m_Intensity", Hash("Child"))};
    constant = CreateGenericBindingConstant(data.Finish(0), TransformOf(*root), nullptr, false, allocator);
    ASSERT_NE(constant, nullptr);
    DestroyObjectImmediately(other);
    other = nullptr;
    EXPECT_EQ(constant->floatBindings[0].targetObject, nullptr);
    // The cleared target's slot is still counted: 8 is dropped and "Child" gets 9 from slot 1, not
    // 8.
    constant->output->values->m_FloatValues[0] = 8.0f;
    constant->output->values->m_FloatValues[1] = 9.0f;
    ApplyFloatValues(*constant, *constant->output->values);
    EXPECT_EQ(probe->m_Intensity, 9.0f);
}

TEST_F(GenericBindingConstantTest, DestroyingTheConstantRemovesItsCallbacks)
{
    TestSet data;
    data.Transform("Child", TransformBindType::kPosition);
    data.floats = {PropertyBinding(kProbeClassID, "m_Intensity", Hash("Child"))};
    // Taken as a baseline, because the engine may already hold nodes that have nothing to do with
    // this constant.
    const size_t before = GetObjectEventNodeCount();
    constant = CreateGenericBindingConstant(data.Finish(1), TransformOf(*root), nullptr, false, allocator);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(GetObjectEventNodeCount(), before + 2); // the transform and the probe, once each
    DestroyGenericBindingConstant(constant, allocator);
    // TearDown destroys whatever this pointer holds, so it must not keep the released constant.
    constant = nullptr;
    EXPECT_EQ(GetObjectEventNodeCount(), before);
    EXPECT_TRUE(allocator.live.empty());
}

// Runs the walk on a thread with a small stack, which a walk recursing once per level would overflow.
void CollectOnASmallStack(Transform& top, dynamic_array<TransformBindingEntry>& map)
{
    // A thread function takes a single pointer, so both arguments travel in one struct. It lives
    // on this stack frame, which stays valid because the thread is joined before the function
    // returns.
    struct Work
    {
        Transform* top;
        dynamic_array<TransformBindingEntry>* map;
    } work{&top, &map};
    pthread_attr_t attributes;
    // A fatal assertion here leaves only this helper, not the calling test; the caller's check of
    // the map's size then stops the test.
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    // Spread over 100,000 levels, 256 KiB is less than three bytes per level, far too little for a
    // call frame each.
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* data) -> void*
                  {
                      Work& w = *static_cast<Work*>(data);
                      GenerateTransformBindingMap(*w.top, kCrc32InitialValue, *w.map, nullptr, false);
                      return nullptr;
                  },
                  &work),
              0);
    // Joining also makes the entries written by the thread visible to the caller.
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attributes);
}

// An avatar over the fixture's hierarchy: nodes the root, "Child", "Child/C" and "B", with a default pose
// of its own; with `human`, a human skeleton naming "Child/C" (so its avatar node is the humanoid
// evaluation's).
struct FixtureAvatar
{
    vovoraz_test::TestSkeleton skeleton{{-1, 0, 1, 0}, {Hash(""), Hash("Child"), Hash("Child/C"), Hash("B")}};
    // Members are initialised in the order of their declaration, so a skeleton has to stand before
    // the pose built on it.
    vovoraz_test::TestPose pose{skeleton.Get()};
    vovoraz_test::TestSkeleton humanSkeleton{std::initializer_list<int32_t>{-1},
                                             std::initializer_list<uint32_t>{Hash("Child/C")}};
    vovoraz_test::TestPose reference{humanSkeleton.Get()};
    vovoraz::HumanConstant human;
    vovoraz::AvatarConstant* avatar = nullptr;
    // Kept for the destructor, since the avatar must go back to the allocator it came from; that
    // allocator has to outlive this object.
    vovoraz::memory::RuntimeBaseAllocator* allocator = nullptr;

    FixtureAvatar(vovoraz::memory::RuntimeBaseAllocator& a, bool withHuman) : allocator(&a)
    {
        for (uint32_t i = 0; i < 4; ++i)
        {
            // Node numbers are worked into the values so that a mix-up shows: node 1 has position
            // (1, 10, 0) and scale (2, 1, 1), node 3 has (3, 10, 0) and (4, 1, 1).
            pose[i].t = vovoraz::float3{float(i), 10.0f, 0.0f, 0.0f};
            pose[i].s = vovoraz::float3{1.0f + float(i), 1.0f, 1.0f, 0.0f};
        }
        pose[3].q = vovoraz::float4{0.0f, 0.0f, 0.6f, 0.8f};
        // The human part is filled in either way but reaches the avatar only when `withHuman` is
        // set.
        human.m_HumanSkeleton.Set(&humanSkeleton.Get());
        human.m_ReferencePose.Set(&reference.Get());
        avatar = vovoraz::CreateAvatarConstant(skeleton.Get(), pose.Get(), withHuman ? &human : nullptr, a);
    }
    ~FixtureAvatar() { vovoraz::DestroyAvatarConstant(avatar, *allocator); }
};

TEST_F(GenericBindingConstantTest, BindingsOnHumanNodesAreLeftToTheHumanoidEvaluation)
{
    FixtureAvatar fixture(allocator, true);
    ASSERT_NE(fixture.avatar, nullptr);
    TestSet data;
    data.Transform("Child/C", TransformBindType::kRotation); // a human node
    data.Transform("B", TransformBindType::kRotation);
    data.Transform("B", TransformBindType::kPosition);
    data.Transform("Child", TransformBindType::kScale);
    data.Transform("B/Missing", TransformBindType::kPosition);
    constant =
        CreateGenericBindingConstant(data.Finish(5), TransformOf(*root), fixture.avatar, false, allocator);
    ASSERT_NE(constant, nullptr);
    // Bindings that will not be written keep their records too, so the slot numbers still agree
    // with the value description.
    ASSERT_EQ(constant->transformBindingCount, 5u);
    // "Child/C" does exist in the scene; the transform is null because the human skeleton names
    // that node.
    EXPECT_EQ(constant->transformBindings[0].transform, nullptr);
    EXPECT_EQ(constant->transformBindings[1].transform, &TransformOf(*other));
    EXPECT_EQ(constant->transformBindings[3].transform, &TransformOf(*child));
    EXPECT_EQ(constant->exposedScaleFlags, nullptr);

    // The per-node table: each kind's running index, rotations counted across the human node too.
    ASSERT_NE(constant->output, nullptr);
    ASSERT_EQ(constant->output->nodeCount, 4u);
    const struct
    {
        // Node 2 ("Child/C") stays at -1 although it has a rotation binding, and that binding
        // still takes rotation slot 0, so "B" at node 3 gets 1. "B/Missing" takes position slot 1
        // but has no node to record it on.
        int32_t position, rotation, scale;
    } expected[4] = {{-1, -1, -1}, {-1, -1, 0}, {-1, -1, -1}, {0, 1, -1}};
    for (uint32_t n = 0; n < 4; ++n)
    {
        SCOPED_TRACE(n);
        EXPECT_EQ(constant->output->nodeBindings[n].m_PositionIndex, expected[n].position);
        EXPECT_EQ(constant->output->nodeBindings[n].m_RotationIndex, expected[n].rotation);
        EXPECT_EQ(constant->output->nodeBindings[n].m_ScaleIndex, expected[n].scale);
    }
    // Defaults from the scene, not from the avatar's pose.
    EXPECT_TRUE(vovoraz_test::Near3(constant->output->values->m_ScaleValues[0], {2, 2, 2, 0}));
}

TEST_F(GenericBindingConstantTest, TheAvatarsDefaultPoseDecidesTrimmingInTheAvatarMode)
{
    FixtureAvatar fixture(allocator, false);
    ASSERT_NE(fixture.avatar, nullptr);
    // Node 3 ("B") has position (3, 10, 0) and rotation (0, 0, 0.6, 0.8) in the avatar's pose.
    vovoraz::float4 q{0.0f, 0.0f, 0.6f, 0.8f};
    Vector3f euler;
    QuaternionToEuler(euler, Quaternionf(q.x, q.y, q.z, q.w), kOrderZXY);
    const float degrees = 57.295776f;
    struct Case
    {
        TransformBindType type;
        std::vector<float> constant;
        // The number of leading bindings to keep: 1 leaves just the animated one, 2 means that the
        // constant on "B" differs from the pose.
        uint32_t result;
    } cases[] = {
        {TransformBindType::kPosition, {3, 10, 0}, 1},
        {TransformBindType::kPosition, {3, 10.001f, 0}, 2},
        {TransformBindType::kRotation, {0, 0, 0.6f, 0.8f}, 1},
        {TransformBindType::kEuler, {euler.x * degrees, euler.y * degrees, euler.z * degrees}, 1},
        {TransformBindType::kEuler, {euler.x, euler.y, euler.z}, 2}, // radians are not degrees
        {TransformBindType::kScale, {4, 1, 1}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        TestSet data;
        data.Transform("Child", TransformBindType::kPosition);
        data.Transform("B", c.type, c.constant);
        // Index 1 makes the "Child" position animated, so the result cannot drop below 1 whatever
        // the case's constant is.
        const AnimatorAnimationSet& set = data.Finish(1);
        // No scene bindings are passed. "B" sits at the origin in the scene, so the match with (3,
        // 10, 0) can only come from the avatar's pose.
        EXPECT_EQ(FindLastNonDefaultBinding(set, nullptr, fixture.avatar, GenericBindingMode::kAvatar),
                  c.result);
    }
    // A binding whose path is no node is skipped.
    TestSet data;
    // The 9s equal no default, yet the result is 0: without a node there is nothing to compare
    // with, and the binding does not hold the tail in place.
    data.Transform("Nowhere", TransformBindType::kPosition, {9, 9, 9});
    EXPECT_EQ(FindLastNonDefaultBinding(data.Finish(0), nullptr, fixture.avatar, GenericBindingMode::kAvatar),
              0u);
}

TEST_F(GenericBindingConstantTest, TheOptimisedFormBindsThroughTheSkeletonAndFlagsScaledExposedTransforms)
{
    for (const bool withHuman : {false, true})
    {
        SCOPED_TRACE(withHuman);
        FixtureAvatar fixture(allocator, withHuman);
        ASSERT_NE(fixture.avatar, nullptr);
        TestSet data;
        data.floats.push_back(PropertyBinding(kProbeClassID, "m_Intensity", Hash("B")));
        data.floats.push_back(PropertyBinding(kProbeClassID, "m_Intensity", Hash("Nowhere")));
        data.Transform("B", TransformBindType::kRotation);
        data.Transform("Child", TransformBindType::kScale);
        data.Transform("B", TransformBindType::kPosition, {3, 10, 0}); // the pose's: trimmed
        // Set before creation, because that is when the property's default is read.
        otherProbe->m_Intensity = 7.0f;
        // The exposed transforms: "Child/C" below the scaled "Child", "B" beside it, one without a node.
        ExposedTransform exposed[3] = {
            {&TransformOf(*grandChild), 2, 2}, {&TransformOf(*other), 3, 3}, {&TransformOf(*child), -1, -1}};
        // Just the exposed part is filled in, and it points at a local array that has to last
        // through the creation call.
        AvatarTransformBindings avatarBindings;
        avatarBindings.exposedCount = 3;
        avatarBindings.exposedTransforms = exposed;
        // Index 2 leaves the position on "B" as the one constant binding. It equals node 3's pose
        // and is trimmed, so one rotation and one scale remain described.
        constant = CreateOptimizedGenericBindingConstant(data.Finish(2), TransformOf(*root), *fixture.avatar,
                                                         avatarBindings, true, allocator);
        ASSERT_NE(constant, nullptr);
        // This form keeps no transform records and no root indices; its values are tied to
        // skeleton nodes through the output's table.
        EXPECT_EQ(constant->transformBindingCount, 0u);
        EXPECT_EQ(constant->rootPositionIndex, -1);
        EXPECT_EQ(constant->rootRotationIndex, -1);
        EXPECT_EQ(constant->rootScaleIndex, -1);
        EXPECT_TRUE(constant->allConstantsDefault); // the one constant binding equals the pose
        EXPECT_EQ(constant->floatBindings[0].targetObject, otherProbe);
        EXPECT_EQ(constant->floatBindings[1].targetObject, nullptr);

        ASSERT_EQ(constant->exposedScaleFlagCount, 3u);
        // "Child/C" inherits "Child"'s scale binding unless the human skeleton drives it.
        EXPECT_EQ(constant->exposedScaleFlags[0], withHuman ? 0 : 1);
        // "B" is beside the scaled node, not below it. The last entry is "Child" itself, but its
        // node of -1 gives the skeleton nothing to look up, so it stays unflagged.
        EXPECT_EQ(constant->exposedScaleFlags[1], 0);
        EXPECT_EQ(constant->exposedScaleFlags[2], 0);

        // Defaults from the avatar's pose through the per-node table, and the property's own value.
        const vovoraz::ValueArray& values = *constant->output->values;
        ASSERT_EQ(values.m_QuaternionCount, 1u);
        ASSERT_EQ(values.m_ScaleCount, 1u);
        EXPECT_EQ(values.m_PositionCount, 0u) << "the trimmed binding's value is not described";
        EXPECT_TRUE(vovoraz_test::Near4(values.m_QuaternionValues[0], {0, 0, 0.6f, 0.8f}));
        // The pose's scale for node 1 is (1 + 1, 1, 1). The scene's "Child" has (2, 2, 2), so the
        // y and z lanes tell the two sources apart.
        EXPECT_TRUE(vovoraz_test::Near3(values.m_ScaleValues[0], {2, 1, 1, 0}));
        EXPECT_EQ(values.m_FloatValues[0], 7.0f);
        DestroyGenericBindingConstant(constant, allocator);
        // Cleared for the next round and for TearDown, which would otherwise be handed the
        // released constant.
        constant = nullptr;
    }
}

TEST_F(GenericBindingConstantTest, TheRootTakesTheEvaluationsRootMotionAndItsBoundScale)
{
    TestSet data;
    data.Transform("", TransformBindType::kScale);
    data.Transform("Child", TransformBindType::kPosition);
    constant = CreateGenericBindingConstant(data.Finish(2), TransformOf(*root), nullptr, false, allocator);
    ASSERT_NE(constant, nullptr);
    ASSERT_EQ(constant->rootScaleIndex, 0);
    vovoraz::ValueArray& values = *constant->output->values;
    // The root's scale comes from the bound slot, while its position and rotation come from
    // `motion`.
    values.m_ScaleValues[0] = {2, 3, 4, 0};
    vovoraz::xform motion;
    motion.t = {1, -1, 5, 0};
    motion.q = {0, 0, 0, 2}; // normalised on the way
    // Cleared first, so that a mark found on the child afterwards can only come from the root
    // write.
    TransformSetHasChanged(TransformOf(*child).GetAccess(), false);
    WriteRootTransformValuesToHierarchy(*constant, values, motion, TransformOf(*root).GetAccess());
    EXPECT_EQ(TransformOf(*root).GetLocalPosition(), Vector3f(1, -1, 5));
    EXPECT_NEAR(TransformOf(*root).GetLocalRotation().w, 1.0f, 1e-6f);
    EXPECT_EQ(TransformOf(*root).GetLocalScale(), Vector3f(2, 3, 4));
    EXPECT_TRUE(TransformGetHasChanged(TransformOf(*child).GetAccess())) << "descendants are marked";
    // The child's binding is no root binding: the root operation leaves it.
    EXPECT_EQ(TransformOf(*child).GetLocalPosition(), Vector3f(1, 2, 3));

    // Unchanged values mark nothing.
    TransformSetHasChanged(TransformOf(*root).GetAccess(), false);
    // The first write set these flags, so they are cleared before the repeat. The motion still
    // carries w = 2; finding no change means that the comparison uses the normalised rotation.
    TransformSetHasChanged(TransformOf(*child).GetAccess(), false);
    WriteRootTransformValuesToHierarchy(*constant, values, motion, TransformOf(*root).GetAccess());
    EXPECT_FALSE(TransformGetHasChanged(TransformOf(*root).GetAccess()));
    EXPECT_FALSE(TransformGetHasChanged(TransformOf(*child).GetAccess()));
}

// Hierarchies 100,000 deep and 100,000 wide bind on a 256 KiB stack: the walk keeps its own stack. The
// links are made directly (re-parenting one by one would walk the chain each time) and undone before
// the objects go.
TEST_F(GenericBindingConstantTest, DeepAndWideHierarchiesBindWithoutRecursion)
{
    constexpr size_t kCount = 100000;
    for (bool deep : {true, false})
    {
        SCOPED_TRACE(deep ? "deep" : "wide");
        GameObject* top = NewGameObject("Top");
        ASSERT_NE(top, nullptr);
        std::vector<Transform*> nodes{&TransformOf(*top)};
        nodes.reserve(kCount + 1);
        for (size_t i = 0; i < kCount; ++i)
        {
            GameObject* link = NewGameObject("L");
            ASSERT_NE(link, nullptr);
            // Deep hangs each object below the previous one, a single chain; wide hangs them side
            // by side below the top.
            Transform* parent = deep ? nodes.back() : nodes.front();
            Transform* node = &TransformOf(*link);
            node->SetParentInternal(parent);
            // A link has two sides, the child's parent pointer and the parent's child list; the
            // walk goes down through the lists.
            parent->GetChildrenInternal().push_back(node);
            nodes.push_back(node);
        }
        dynamic_array<TransformBindingEntry> map(kMemTempAlloc);
        CollectOnASmallStack(TransformOf(*top), map);
        ASSERT_EQ(map.size(), kCount + 1);
        EXPECT_EQ(map[0].transform, nodes.front());
        // Entry 2 tells the shapes apart: two levels down the chain its path is "L/L", while in
        // the wide case it is the second child, with the same path "L" as the first.
        EXPECT_EQ(map[2].pathHash, Hash(deep ? "L/L" : "L"));
        EXPECT_EQ(map.back().transform, nodes.back());
        for (Transform* node : nodes)
        {
            // Both sides of the link are cut, leaving separate objects, so destroying them later
            // has no chain or long child list to follow.
            node->SetParentInternal(nullptr);
            node->GetChildrenInternal().clear();
        }
    }
}

} // namespace
