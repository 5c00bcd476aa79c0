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
Transform& TransformOf(GameObject& gameObject)
{
    return *static_cast<Transform*>(GameObjectGetTransform(gameObject));
}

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
    vovoraz_test::TestSkeleton skeleton{{-1, 0, 0}, {Hash(""), Hash("Child"), Hash("Other")}};
    std::vector<vovoraz::NodeBindingIndices> nodes{{0, 0, 0}, {1, 1, -1}, {2, 2, 1}};
    std::vector<AnimatorBindingTableEntry> first{{{Hash("Child"), 11, 0, 0, 0}},
                                                 {{Hash("Child"), 12, 0, 0, 0}}};
    std::vector<AnimatorBindingTableEntry> second{{{Hash("Other"), 21, 0, 0, 0}}};
    std::vector<AnimatorBindingTableEntry> third{{{Hash("Other"), 31, 0, 0, 0}},
                                                 {{Hash("Child"), 32, 0, 0, 0}}};
    AnimatorBindingTables tables;

    Avatar()
    {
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
        ClearBindingCache(cache);
        BindingTest::TearDown();
    }
    AnimatorBindingCache cache;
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
            EXPECT_EQ(capture.Count(cases[i].warning), 1u) << cases[i].warning;
    }
    EXPECT_EQ(capture.entries().size(), 2u) << "one warning per unresolved binding a resolution";
    ResolveBindings(cache, avatar.tables);
    EXPECT_EQ(capture.entries().size(), 4u);

    // Without a valid avatar every transform binding warns of it.
    capture.Clear();
    AnimatorBindingTables invalid = avatar.tables;
    invalid.m_Skeleton = nullptr;
    ResolveBindings(cache, invalid);
    EXPECT_EQ(capture.Count("because the avatar is invalid. Please assign a valid Avatar or create one with "
                            "AvatarBuilder."),
              cases.size());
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
    EXPECT_TRUE(capture.entries().empty()) << "property bindings resolve silently";
}

TEST_F(AnimatorBindingCacheTest, DestroyedTransformsAndTargetsAreEmptiedInPlace)
{
    Transform& childTransform = TransformOf(*child);
    AddBoundTransform(cache, TransformOf(*root));
    AddBoundTransform(cache, childTransform);
    AddBoundTransform(cache, childTransform); // one callback for both entries
    ASSERT_EQ(cache.m_Transforms.size(), 3u);
    EXPECT_NE(cache.m_Transforms[1].m_Access.hierarchy, nullptr);

    AnimatorBoundProperty property;
    property.m_Binding[0] = 3;
    property.m_Binding[1] = 5;
    property.m_Target = probe;
    property.m_Component = probe;
    property.m_ValuePending = true;
    AddBoundProperty(cache, property);
    property.m_Target = &TransformOf(*root);
    AddBoundProperty(cache, property); // another target, the same component
    const size_t nodes = GetObjectEventNodeCount();

    DestroyObjectImmediately(child); // the child game object, its transform and the probe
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
    EXPECT_EQ(gone.m_Binding[0], 0u);
    EXPECT_EQ(gone.m_Binding[1], 0u);
    EXPECT_FALSE(gone.m_ValuePending);
    const AnimatorBoundProperty& kept = cache.m_Properties[1];
    EXPECT_EQ(kept.m_Target, &TransformOf(*root));
    EXPECT_EQ(kept.m_Component, nullptr) << "the destroyed component is dropped from every entry";
    EXPECT_EQ(kept.m_Binding[1], 5u);
    EXPECT_LT(GetObjectEventNodeCount(), nodes) << "the destroyed objects' callbacks went with them";

    RefreshTransformAccess(cache);
    EXPECT_EQ(cache.m_Transforms[1].m_Transform, nullptr);
    EXPECT_NE(cache.m_Transforms[0].m_Access.hierarchy, nullptr);
    WriteBoundTransformChanges(cache);

    const size_t before = GetObjectEventNodeCount();
    ClearBindingCache(cache);
    EXPECT_EQ(GetObjectEventNodeCount(), before - 2) << "the root's transform and target callbacks";
}

TEST_F(AnimatorBindingCacheTest, DefaultValuesClipIsHiddenAndMadeOnce)
{
    EXPECT_EQ(GetDefaultValuesClip(cache), nullptr) << "nothing bound, no clip";
    AnimatorBoundProperty property;
    property.m_Target = probe;
    AddBoundProperty(cache, property);
    EXPECT_TRUE(cache.m_DefaultClipDirty);
    AnimationClip* clip = GetDefaultValuesClip(cache);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetHideFlags(), kDefaultValuesClipHideFlags);
    EXPECT_FALSE(cache.m_DefaultClipDirty);
    cache.m_DefaultClipDirty = true;
    EXPECT_EQ(GetDefaultValuesClip(cache), clip);
    const int32_t id = clip->GetInstanceID();
    ClearBindingCache(cache);
    EXPECT_EQ(cache.m_DefaultClip, nullptr);
    EXPECT_EQ(InstanceIDToObjectLocked(id, InstanceIDLockMode::kLocked), nullptr)
        << "the clip is destroyed with the cache's data";
}
} // namespace
