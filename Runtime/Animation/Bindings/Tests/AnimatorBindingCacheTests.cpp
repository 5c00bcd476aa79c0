// The animator binding cache: transform bindings resolved through the avatar skeleton (position, the two
// rotation attributes, scale) with the three warnings, property bindings looked up in the table of their
// custom type, bound transforms and targets emptied in place when destroyed, and the hidden
// default-values clip made once.

#include "Runtime/Animation/Bindings/AnimatorBindingCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Bindings/Tests/BindingTestSupport.h"
#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectEvents.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/LogCapture.h"

using namespace bindingtests;

namespace
{
// The result is dereferenced without a check, so the game object must have a transform.
Transform& TransformOf(GameObject& gameObject)
{
    return *static_cast<Transform*>(GameObjectGetTransform(gameObject));
}

// Fills in both the path's hash and its text: the avatar's nodes and tables are keyed by the hash,
// while the text is what the warnings quote.
AnimatorBindingEntry Entry(const char* path, int32_t attribute, const RuntimeTypeRecord* boundClass,
                           int32_t customType = 0, const char* property = "m_Value")
{
    AnimatorBindingEntry entry;
    entry.m_PathHash = Hash(path);
    entry.m_Attribute = attribute;
    entry.m_BoundClass = boundClass;
    entry.m_Path = path;
    entry.m_PropertyName = property;
    entry.m_CustomType = customType;
    entry.m_ValueIndex = 77; // stale: resolution starts again from -1
    return entry;
}

// A skeleton of the root and two children, each node with value indices of its own.
struct Avatar
{
    // Node 0 is the root (parent -1) and nodes 1 and 2 are its children, so "Child" resolves to
    // node 1 and "Other" to node 2.
    vovoraz_test::TestSkeleton skeleton{{-1, 0, 0}, {Hash(""), Hash("Child"), Hash("Other")}};
    // One row per node with its value indices, the last being the scale's; -1 means that the node
    // has no such value. "Child" therefore has position and rotation at 1 but no scale, while
    // "Other" has its scale at 1.
    std::vector<vovoraz::NodeBindingIndices> nodes{{0, 0, 0}, {1, 1, -1}, {2, 2, 1}};
    // An entry's place in its table is the value index expected from a lookup: ("Child", 12) is
    // the second entry here and resolves to 1. Attribute numbers differ between the tables, so a
    // hit in the wrong table cannot look right.
    std::vector<AnimatorBindingTableEntry> first{{{Hash("Child"), 11, 0, 0, 0}},
                                                 {{Hash("Child"), 12, 0, 0, 0}}};
    std::vector<AnimatorBindingTableEntry> second{{{Hash("Other"), 21, 0, 0, 0}}};
    std::vector<AnimatorBindingTableEntry> third{{{Hash("Other"), 31, 0, 0, 0}},
                                                 {{Hash("Child"), 32, 0, 0, 0}}};
    AnimatorBindingTables tables;

    Avatar()
    {
        // The tables hold plain pointers into this object's skeleton and vectors. The Avatar must
        // outlive each resolution that uses them, and the vectors must not grow after this point.
        tables.m_Skeleton = &skeleton.Get();
        tables.m_NodeBindings = nodes.data();
        tables.m_NodeBindingCount = uint32_t(nodes.size());
        tables.m_Tables[0] = first.data();
        tables.m_TableCounts[0] = uint32_t(first.size());
        tables.m_Tables[1] = second.data();
        tables.m_TableCounts[1] = uint32_t(second.size());
        tables.m_Tables[2] = third.data();
        tables.m_TableCounts[2] = uint32_t(third.size());
    }
};

class AnimatorBindingCacheTest : public BindingTest
{
protected:
    void TearDown() override
    {
        // Runs before the base tear-down, so that the cache gives up its object callbacks and its
        // default-values clip first.
        ClearBindingCache(cache);
        BindingTest::TearDown();
    }
    AnimatorBindingCache cache;

    // A value property of the probe on the child, bound through the property binder.
    AnimatorBoundProperty ValueProperty(const char* attribute)
    {
        AnimatorBoundProperty property;
        // The result is not looked at here; tests that depend on the binding check its valueType,
        // where kNone would mean that nothing was bound.
        BindValue(*GetGenericBindingRegistry(), PropertyBinding(kProbeClassID, attribute), *child,
                  property.m_Binding);
        property.m_Kind = AnimatorPropertyKind::kValue;
        property.m_Target = probe;
        property.m_Component = probe;
        property.m_Path = "Child";
        property.m_Attribute = attribute;
        return property;
    }
};

TEST_F(AnimatorBindingCacheTest, TransformBindingsResolveThroughTheAvatarSkeleton)
{
    Avatar avatar;
    const RuntimeTypeRecord* transform = Transform::GetClassRuntimeType();
    struct Case
    {
        const char* path;
        int32_t attribute;
        int32_t value;
        int32_t node;
        const char* warning; // null: none
    };
    // Finding the node and finding the value are separate steps. "Child" with attribute 3 finds
    // node 1 but no scale index there, which stays silent; "Other" with attribute 7 finds node 2
    // but no such attribute, which warns; an unknown path leaves both indices at -1 and gives the
    // other warning.
    const std::vector<Case> cases = {
        {"Child", 1, 1, 1, nullptr},
        {"Child", 2, 1, 1, nullptr},
        {"Child", 4, 1, 1, nullptr}, // an Euler rotation resolves to the rotation value
        {"Child", 3, -1, 1, nullptr},
        {"Other", 3, 1, 2, nullptr},
        {"Other", 7, -1, 2, "Could not resolve 'Other' for property m_Value"},
        {"Elsewhere/Far", 1, -1, -1,
         "Could not resolve 'Elsewhere/Far' because it is not a child Transform in the Animator hierarchy."},
    };
    for (const Case& c : cases)
        cache.m_Bindings.push_back(Entry(c.path, c.attribute, transform));
    LogCapture capture;
    ResolveBindings(cache, avatar.tables);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_EQ(cache.m_Bindings[i].m_ValueIndex, cases[i].value) << i;
        EXPECT_EQ(cache.m_Bindings[i].m_NodeIndex, cases[i].node) << i;
        if (cases[i].warning != nullptr)
        {
            EXPECT_EQ(capture.Count(cases[i].warning), 1u) << cases[i].warning;
        }
    }
    EXPECT_EQ(capture.entries().size(), 2u) << "one warning per unresolved binding a resolution";
    // A second resolution repeats both warnings, giving 2 + 2 = 4, so nothing is remembered from
    // one pass to the next.
    ResolveBindings(cache, avatar.tables);
    EXPECT_EQ(capture.entries().size(), 4u);

    // Without a valid avatar every transform binding warns of it.
    capture.Clear();
    // The copy shares the avatar's arrays and loses only the skeleton, so the missing skeleton
    // alone must make the avatar invalid.
    AnimatorBindingTables invalid = avatar.tables;
    invalid.m_Skeleton = nullptr;
    ResolveBindings(cache, invalid);
    EXPECT_EQ(capture.Count("because the avatar is invalid. Please assign a valid Avatar or create one with "
                            "AvatarBuilder."),
              cases.size());
    // Entries that had resolved to 1 must fall back to -1 too; an old index would otherwise point
    // into values that no longer apply.
    for (const AnimatorBindingEntry& entry : cache.m_Bindings)
        EXPECT_EQ(entry.m_ValueIndex, -1);
}

TEST_F(AnimatorBindingCacheTest, PropertyBindingsLookInTheTableOfTheirCustomType)
{
    Avatar avatar;
    const RuntimeTypeRecord* probe = AnimatedProbe::GetClassRuntimeType();
    struct Case
    {
        const char* path;
        int32_t attribute;
        int32_t customType;
        int32_t value;
    };
    // Types 5, 6, 7 and 10 search the first table, 11 the second and 9 the third. Types 4, 8 and
    // 12 find nothing although ("Child", 11) is in the first table. The last two rows fail within
    // a searched table: ("Other", 21) exists only in the second, and no entry has attribute 13.
    const std::vector<Case> cases = {
        {"Child", 12, 5, 1},  {"Child", 11, 6, 0},   {"Child", 12, 7, 1},  {"Child", 11, 10, 0},
        {"Other", 21, 11, 0}, {"Child", 32, 9, 1},   {"Other", 31, 9, 0},  {"Child", 11, 8, -1},
        {"Child", 11, 4, -1}, {"Child", 11, 12, -1}, {"Other", 21, 5, -1}, {"Child", 13, 5, -1},
    };
    for (const Case& c : cases)
        cache.m_Bindings.push_back(Entry(c.path, c.attribute, probe, c.customType));
    LogCapture capture;
    ResolveBindings(cache, avatar.tables);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cache.m_Bindings[i].m_ValueIndex, cases[i].value) << "case " << i;
    // Five of the twelve rows stay unresolved, and unlike transform bindings they give no warning.
    EXPECT_TRUE(capture.entries().empty()) << "property bindings resolve silently";
}

TEST_F(AnimatorBindingCacheTest, DestroyedTransformsAndTargetsAreEmptiedInPlace)
{
    Transform& childTransform = TransformOf(*child);
    AddBoundTransform(cache, TransformOf(*root));
    AddBoundTransform(cache, childTransform);
    AddBoundTransform(cache, childTransform); // one callback for both entries
    ASSERT_EQ(cache.m_Transforms.size(), 3u);
    // Adding a transform already fills in its access, without a refresh.
    EXPECT_NE(cache.m_Transforms[1].m_Access.hierarchy, nullptr);

    AnimatorBoundProperty property = ValueProperty("m_Intensity");
    ASSERT_EQ(property.m_Binding.valueType, BoundValueType::kFloat);
    property.m_Target = probe;
    property.m_Component = probe;
    // Set so that the check below can tell clearing the flag from never having set it.
    property.m_ValuePending = true;
    AddBoundProperty(cache, property);
    // The second entry differs only in its target. Its component is still the probe, so destroying
    // the probe must reach this entry through the component alone.
    property.m_Target = &TransformOf(*root);
    AddBoundProperty(cache, property); // another target, the same component
    const size_t nodes = GetObjectEventNodeCount();

    DestroyObjectImmediately(child); // the child game object, its transform and the probe
    // The entries are emptied but not erased, so the indices of the others stay valid: entry 0 is
    // still the root, and 1 and 2 are the two entries of the child.
    EXPECT_EQ(cache.m_Transforms.size(), 3u);
    EXPECT_EQ(cache.m_Transforms[0].m_Transform, &TransformOf(*root));
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ(cache.m_Transforms[i].m_Transform, nullptr);
        EXPECT_EQ(cache.m_Transforms[i].m_Access.hierarchy, nullptr);
    }
    const AnimatorBoundProperty& gone = cache.m_Properties[0];
    EXPECT_EQ(gone.m_Target, nullptr);
    EXPECT_EQ(gone.m_Component, nullptr);
    EXPECT_EQ(gone.m_Binding.targetPtr, nullptr);
    EXPECT_EQ(gone.m_Binding.valueType, BoundValueType::kNone);
    EXPECT_EQ(gone.m_Kind, AnimatorPropertyKind::kNone);
    EXPECT_FALSE(gone.m_ValuePending);
    // Losing the component alone does not reset an entry: its target, the root's transform, is
    // alive, so the value type stays as it was. Only a lost target clears the kind and the
    // binding, as in entry 0.
    const AnimatorBoundProperty& kept = cache.m_Properties[1];
    EXPECT_EQ(kept.m_Target, &TransformOf(*root));
    EXPECT_EQ(kept.m_Component, nullptr) << "the destroyed component is dropped from every entry";
    EXPECT_EQ(kept.m_Binding.valueType, BoundValueType::kFloat);
    EXPECT_LT(GetObjectEventNodeCount(), nodes) << "the destroyed objects' callbacks went with them";

    // Refreshing and writing both have to step over the emptied entries: there is no transform to
    // ask for an access, and no hierarchy to write to.
    RefreshTransformAccess(cache);
    EXPECT_EQ(cache.m_Transforms[1].m_Transform, nullptr);
    EXPECT_NE(cache.m_Transforms[0].m_Access.hierarchy, nullptr);
    WriteBoundTransformChanges(cache);

    // Counted again because the child's callbacks are already gone. Only those of the root are
    // left for the clearing to remove.
    const size_t before = GetObjectEventNodeCount();
    ClearBindingCache(cache);
    EXPECT_EQ(GetObjectEventNodeCount(), before - 2) << "the root's transform and target callbacks";
}

TEST_F(AnimatorBindingCacheTest, KeptAccessesFollowTransformsThatTakeAnotherSlot)
{
    GameObject* other = NewGameObject("Other");
    GameObject* second = NewGameObject("Second");
    ASSERT_NE(other, nullptr);
    ASSERT_NE(second, nullptr);
    Transform& rootTransform = TransformOf(*root);
    Transform& childTransform = TransformOf(*child);
    Transform& secondTransform = TransformOf(*second);
    // A second child under the root gives the cache an entry that is never moved by itself, so the
    // checks also cover nodes whose neighbours come and go.
    ASSERT_TRUE(
        TransformSetParent(secondTransform, &rootTransform, TransformSetParentMode::kLocalPositionStays));
    AddBoundTransform(cache, rootTransform);
    AddBoundTransform(cache, childTransform);
    AddBoundTransform(cache, secondTransform);
    // Makes the accesses current before the first move, so that each later refresh has only one
    // move to catch up with.
    RefreshTransformAccess(cache);

    struct Move
    {
        const char* what;
        Transform* moved;
        // A plain function pointer, which only lambdas without captures convert to; that is why
        // the transforms are handed in as arguments.
        void (*run)(Transform& moved, Transform& root, Transform& other);
    };
    // The order matters, as each move starts where the one before ended. The child goes from the
    // root to the other object, then stands alone, then returns to the root, so that the last move
    // takes the root along with both children.
    const Move moves[] = {
        {"the child under another root", &childTransform,
         [](Transform& t, Transform&, Transform& o)
         { TransformSetParent(t, &o, TransformSetParentMode::kLocalPositionStays); }},
        {"the child a root of its own", &childTransform,
         [](Transform& t, Transform&, Transform&)
         { TransformSetParent(t, nullptr, TransformSetParentMode::kLocalPositionStays); }},
        {"the child back under the root", &childTransform,
         [](Transform& t, Transform& r, Transform&)
         { TransformSetParent(t, &r, TransformSetParentMode::kLocalPositionStays); }},
        {"the root with both children under another root", &rootTransform,
         [](Transform& t, Transform&, Transform& o)
         { TransformSetParent(t, &o, TransformSetParentMode::kLocalPositionStays); }},
    };
    for (const Move& move : moves)
    {
        const TransformAccess before = TransformGetTransformAccess(*move.moved);
        move.run(*move.moved, rootTransform, TransformOf(*other));
        // Guards the test itself: if the move had left the access as it was, the checks after the
        // refresh would pass even if the refresh did nothing.
        ASSERT_NE(TransformGetTransformAccess(*move.moved), before)
            << move.what << ": the slot did not change";
        RefreshTransformAccess(cache);
        // Every entry is compared, not just the moved one, because a move may also give the nodes
        // around it other slots.
        for (size_t i = 0; i < cache.m_Transforms.size(); ++i)
        {
            const AnimatorBoundTransform& bound = cache.m_Transforms[i];
            EXPECT_EQ(bound.m_Access, TransformGetTransformAccess(*bound.m_Transform))
                << move.what << ", entry " << i;
        }
        // Nothing moved since: the accesses stay as they are.
        RefreshTransformAccess(cache);
        EXPECT_EQ(cache.m_Transforms[1].m_Access, TransformGetTransformAccess(childTransform)) << move.what;
    }
}

TEST_F(AnimatorBindingCacheTest, DefaultValuesClipIsHiddenAndMadeOnce)
{
    EXPECT_EQ(GetDefaultValuesClip(cache), nullptr) << "nothing bound, no clip";
    // A property with nothing but a target is enough for a clip to be made; adding it is what
    // marks the clip as out of date.
    AnimatorBoundProperty property;
    property.m_Target = probe;
    AddBoundProperty(cache, property);
    EXPECT_TRUE(cache.m_DefaultClipDirty);
    AnimationClip* clip = GetDefaultValuesClip(cache);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetHideFlags(), kDefaultValuesClipHideFlags);
    EXPECT_FALSE(cache.m_DefaultClipDirty);
    // Forces a rebuild, which must refill the existing clip instead of making another, so that
    // pointers to it stay good.
    cache.m_DefaultClipDirty = true;
    EXPECT_EQ(GetDefaultValuesClip(cache), clip);
    // The id is taken while the clip is alive. After the clearing the pointer may no longer be
    // followed, but the id can still be looked up to show that the object is gone.
    const int32_t id = clip->GetInstanceID();
    ClearBindingCache(cache);
    EXPECT_EQ(cache.m_DefaultClip, nullptr);
    EXPECT_EQ(InstanceIDToObjectLocked(id, InstanceIDLockMode::kLocked), nullptr)
        << "the clip is destroyed with the cache's data";
}
TEST_F(AnimatorBindingCacheTest, PendingValuesAreWrittenByKindAndCurrentOnesRead)
{
    struct Case
    {
        const char* attribute;
        float start; // written first, so that the value then written changes what is stored
        float value;
        float readBack; // what the property holds afterwards, read as a float
    };
    // A bool is decided by magnitude against a small threshold: 0.0005 counts as false, while
    // -0.002 counts as true despite its sign. An integer is rounded with halves going up, as
    // floor(v + 0.5) does: 2.5 gives floor(3.0) = 3, and -2.5 gives floor(-2.0) = -2.
    const std::vector<Case> cases = {
        {"m_Intensity", 0.0f, 2.5f, 2.5f},  {"m_Enabled", 1.0f, 0.0005f, 0.0f},
        {"m_Visible", 0.0f, -0.002f, 1.0f}, {"m_Count", 0.0f, 2.5f, 3.0f},
        {"m_Count", 0.0f, -2.5f, -2.0f},    {"m_Enabled", 0.0f, -0.002f, 1.0f},
    };
    for (const Case& c : cases)
    {
        // Each case starts from an empty cache, so that the property under test is always entry 0.
        ClearBindingCache(cache);
        cache = AnimatorBindingCache();
        AddBoundProperty(cache, ValueProperty(c.attribute));
        ASSERT_NE(cache.m_Properties[0].m_Binding.valueType, BoundValueType::kNone) << c.attribute;
        cache.m_Properties[0].m_Value = c.start;
        cache.m_Properties[0].m_ValuePending = true;
        WriteBoundValues(cache);
        // The write before this one used up the pending flag, so the new value alone must not
        // reach the property. The read then puts the stored start value back over it.
        cache.m_Properties[0].m_Value = c.value;
        WriteBoundValues(cache);
        ReadBoundValues(cache, AnimatorPropertyKind::kValue);
        EXPECT_EQ(cache.m_Properties[0].m_Value, c.start)
            << c.attribute << ": nothing was pending, so nothing was written";

        // Forgets the wake-ups caused by writing the start value, so that the count below belongs
        // to the measured write.
        probe->awakeModes.clear();
        cache.m_Properties[0].m_Value = c.value;
        cache.m_Properties[0].m_ValuePending = true;
        WriteBoundValues(cache);
        EXPECT_FALSE(cache.m_Properties[0].m_ValuePending);
        // A value that no case expects, so the number found afterwards must have come from the
        // property and not from what was left in the cache.
        cache.m_Properties[0].m_Value = -100.0f;
        ReadBoundValues(cache, AnimatorPropertyKind::kValue);
        EXPECT_EQ(cache.m_Properties[0].m_Value, c.readBack) << c.attribute << " " << c.value;
        ASSERT_EQ(probe->awakeModes.size(), 1u) << c.attribute << ": a changed value wakes its target";
        EXPECT_EQ(probe->awakeModes[0], kAwakeFromAnimation);

        // The comparison has to be made on the converted value: a count given 2.5 holds 3, and a
        // second 2.5 must still count as unchanged, or the target would be woken at every write.
        cache.m_Properties[0].m_Value = c.value;
        cache.m_Properties[0].m_ValuePending = true;
        WriteBoundValues(cache);
        EXPECT_EQ(probe->awakeModes.size(), 1u) << c.attribute << ": the same value again changes nothing";
    }
}

TEST_F(AnimatorBindingCacheTest, ReadingTakesTheValueKindsFromTheGivenKindUp)
{
    // A value property of kind 5, one of a later value kind (6), and the root's position (kind 2),
    // whose cached float is not a value of the transform and is never read.
    probe->m_Intensity = 0.75f;
    probe->m_Count = 7;
    // A number above kValue without a name here, which shows that kinds are compared by order and
    // not just for equality with kValue.
    const auto laterKind = static_cast<AnimatorPropertyKind>(6);
    AddBoundProperty(cache, ValueProperty("m_Intensity"));
    AnimatorBoundProperty later = ValueProperty("m_Count");
    later.m_Kind = laterKind;
    AddBoundProperty(cache, later);
    AnimatorBoundProperty position = ValueProperty("m_Intensity");
    position.m_Kind = AnimatorPropertyKind::kVector;
    AddBoundProperty(cache, position);
    struct Case
    {
        AnimatorPropertyKind kind;
        float expected[3];
    };
    // -1 marks an entry that was not read. The given kind is a lower bound, so 6 skips the entry
    // of kind 5 and 7 skips them all. The bound never falls below kValue: asking from kNone reads
    // the same two entries and still leaves out the vector one.
    const Case cases[] = {
        {AnimatorPropertyKind::kValue, {0.75f, 7.0f, -1.0f}},
        {laterKind, {-1.0f, 7.0f, -1.0f}},
        {AnimatorPropertyKind::kNone, {0.75f, 7.0f, -1.0f}},
        {static_cast<AnimatorPropertyKind>(7), {-1.0f, -1.0f, -1.0f}},
    };
    for (const Case& c : cases)
    {
        for (AnimatorBoundProperty& property : cache.m_Properties)
            property.m_Value = -1.0f;
        ReadBoundValues(cache, c.kind);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(cache.m_Properties[i].m_Value, c.expected[i]) << int(c.kind) << " entry " << i;
    }

    // A later value kind is written like kind 5 and joins the default-values clip as a float curve.
    cache.m_Properties[1].m_Value = 3.0f;
    cache.m_Properties[1].m_ValuePending = true;
    WriteBoundValues(cache);
    EXPECT_EQ(probe->m_Count, 3);
    AnimationClip* clip = GetDefaultValuesClip(cache);
    ASSERT_NE(clip, nullptr);
    // Three properties are bound but only two become float curves, because the vector entry is not
    // a float value.
    EXPECT_EQ(clip->GetFloatCurves().size(), 2u);
}

TEST_F(AnimatorBindingCacheTest, ValuesOfADestroyedTargetAreNeitherWrittenNorRead)
{
    // The doomed probe sits on an object of its own, so that destroying it leaves the fixture's
    // probe as a live target to compare with.
    GameObject* other = NewGameObject("Other");
    ASSERT_NE(other, nullptr);
    auto* doomed =
        static_cast<AnimatedProbe*>(AddComponentByType(*other, AnimatedProbe::GetClassRuntimeType()));
    ASSERT_NE(doomed, nullptr);
    AnimatorBoundProperty property;
    ASSERT_TRUE(BindValue(*GetGenericBindingRegistry(), PropertyBinding(kProbeClassID, "m_Intensity"), *other,
                          property.m_Binding));
    property.m_Kind = AnimatorPropertyKind::kValue;
    property.m_Target = doomed;
    property.m_Component = doomed;
    AddBoundProperty(cache, property);
    AddBoundProperty(cache, ValueProperty("m_Intensity"));
    DestroyObjectImmediately(other);
    // The emptied entry is marked pending on purpose: the write must pass over it because it has
    // no binding left, not because nothing was waiting.
    for (AnimatorBoundProperty& bound : cache.m_Properties)
    {
        bound.m_Value = 4.0f;
        bound.m_ValuePending = true;
    }
    WriteBoundValues(cache); // would write into freed memory through the first entry
    EXPECT_EQ(probe->m_Intensity, 4.0f);
    probe->m_Intensity = 6.0f;
    ReadBoundValues(cache, AnimatorPropertyKind::kValue);
    // Still the 4 set by the loop, so the dead entry was not read, while the live one took the
    // probe's new 6.
    EXPECT_EQ(cache.m_Properties[0].m_Value, 4.0f);
    EXPECT_EQ(cache.m_Properties[1].m_Value, 6.0f);
}

TEST_F(AnimatorBindingCacheTest, DefaultValuesClipHoldsTheCurrentValueOfEveryLiveProperty)
{
    Transform& rootTransform = TransformOf(*root);
    rootTransform.SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    rootTransform.SetLocalRotation(Quaternionf(0.0f, 0.6f, 0.0f, 0.8f));
    probe->m_Intensity = 0.75f;
    probe->m_Count = 7;

    AddBoundProperty(cache, ValueProperty("m_Intensity"));
    AddBoundProperty(cache, ValueProperty("m_Count"));
    // Both kinds are bound to the same transform without a value binding, so the clip has to take
    // these values from the target itself.
    for (AnimatorPropertyKind kind : {AnimatorPropertyKind::kVector, AnimatorPropertyKind::kQuaternion})
    {
        AnimatorBoundProperty transform;
        transform.m_Kind = kind;
        transform.m_Target = &rootTransform;
        transform.m_Path = "";
        AddBoundProperty(cache, transform);
    }
    // This entry still has a working binding and a live target; its kind alone must keep it out of
    // the clip, leaving two float curves from three value bindings.
    AnimatorBoundProperty cleared = ValueProperty("m_Enabled");
    cleared.m_Kind = AnimatorPropertyKind::kNone; // its target died
    AddBoundProperty(cache, cleared);

    // No cached m_Value was set in this test, so the expected numbers can only come from reading
    // the objects while the clip is built.
    AnimationClip* clip = GetDefaultValuesClip(cache);
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->GetFloatCurves().size(), 2u);
    const struct
    {
        const char* attribute;
        float value;
    } floats[] = {{"m_Intensity", 0.75f}, {"m_Count", 7.0f}};
    // The curves follow the order of the bound properties. Each one holds a single key at time 0,
    // which makes it a constant.
    for (size_t i = 0; i < 2; ++i)
    {
        const FloatCurve& curve = clip->GetFloatCurves()[i];
        EXPECT_EQ(curve.path, "Child");
        EXPECT_EQ(curve.attribute, floats[i].attribute);
        EXPECT_EQ(curve.classID, AnimatedProbe::GetClassRuntimeType());
        ASSERT_EQ(curve.curve.GetKeyCount(), 1u);
        EXPECT_EQ(curve.curve.m_Curve[0].time, 0.0f);
        EXPECT_EQ(curve.curve.m_Curve[0].value, floats[i].value);
    }
    ASSERT_EQ(clip->GetPositionCurves().size(), 1u);
    ASSERT_EQ(clip->GetPositionCurves()[0].curve.GetKeyCount(), 1u);
    const Vector3f position = clip->GetPositionCurves()[0].curve.m_Curve[0].value;
    EXPECT_FLOAT_EQ(position.y, 2.0f);
    EXPECT_FLOAT_EQ(position.z, 3.0f);
    ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
    ASSERT_EQ(clip->GetRotationCurves()[0].curve.GetKeyCount(), 1u);
    // Compared with a tolerance, as the rotation may pick up small rounding errors on its way
    // through the transform.
    EXPECT_NEAR(clip->GetRotationCurves()[0].curve.m_Curve[0].value.y, 0.6f, 1e-5f);
    EXPECT_TRUE(clip->GetScaleCurves().empty());

    // Rebuilt, not appended to, when the bindings change.
    probe->m_Intensity = 0.25f;
    // The probe now holds 0.25, yet the clip keeps 0.75: it is a snapshot, renewed only when it is
    // marked out of date and not when a value changes.
    EXPECT_EQ(GetDefaultValuesClip(cache)->GetFloatCurves()[0].curve.m_Curve[0].value, 0.75f)
        << "kept while nothing changed";
    cache.m_Properties[2].m_Kind = AnimatorPropertyKind::kNone;
    cache.m_Properties[3].m_Kind = AnimatorPropertyKind::kNone;
    // Set by hand because the kinds were changed directly in the entries, which does not mark the
    // clip.
    cache.m_DefaultClipDirty = true;
    ASSERT_EQ(GetDefaultValuesClip(cache), clip);
    // Appending would give 2 + 2 = 4 curves here and leave the old position and rotation curves in
    // place, so the rebuild has to empty the clip first.
    ASSERT_EQ(clip->GetFloatCurves().size(), 2u);
    EXPECT_EQ(clip->GetFloatCurves()[0].curve.m_Curve[0].value, 0.25f);
    EXPECT_TRUE(clip->GetPositionCurves().empty());
    EXPECT_TRUE(clip->GetRotationCurves().empty());
}
} // namespace
