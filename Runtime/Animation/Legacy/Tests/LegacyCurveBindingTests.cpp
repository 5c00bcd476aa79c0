// Legacy curve binding and blending: layer weights, key hashes and the key set, the material
// attribute table, quaternion and additive blending, field writes, and the binder over a hierarchy
// (weighted positions, the short arc, additive weights, the 32-state limit, destroyed targets).
#include <gtest/gtest.h>
#include <xxhash.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/Animation/Legacy/LegacyCurveBinding.h"
#include "Runtime/Animation/Legacy/Tests/LegacyAnimationTest.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformBindings.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace
{
// One row of input for the weight tests: what a state's m_Layer and m_Weight become, and whether
// it counts. takesPart is not stored on the state; the test passes it to the weight function
// separately, as a mask bit or a flag.
struct StateSpec
{
    int32_t layer;
    float weight;
    bool takesPart;
};

// Builds the states in the order of the specs, which matters because the weight functions group by
// list order. The caller must keep the returned vector alive while it uses raw pointers taken from
// it.
std::vector<std::unique_ptr<AnimationState>> MakeStates(const std::vector<StateSpec>& specs)
{
    std::vector<std::unique_ptr<AnimationState>> states;
    for (const StateSpec& spec : specs)
    {
        states.push_back(std::make_unique<AnimationState>());
        states.back()->m_Layer = spec.layer;
        states.back()->m_Weight = spec.weight;
    }
    return states;
}

// Pins how weights are shared between layers. Higher layers stand first in the list; a group takes
// at most its own sum, and the last group fills whatever is left. In the quarter case layer 1
// takes 0.25 and layer 0 gets the remaining 0.75.
TEST(LegacyWeightsTest, LayerGroupsShareWhatHigherLayersLeave)
{
    struct Case
    {
        const char* name;
        std::vector<StateSpec> states;
        std::vector<float> expected;
    };
    // In the first case the sum is 0.5, so 0.3 becomes 0.6 and 0.2 becomes 0.4. A lone 0.3 grows
    // to 1 because no lower layer follows it. In the left-out group case the middle state hides
    // the step from layer 2 to layer 1, so the outer two share one group at 1 / 2 each. A total of
    // 0.00005 counts as nothing and gives zeros instead of a division by a tiny sum.
    const std::vector<Case> cases = {
        {"one layer", {{0, 0.3f, true}, {0, 0.2f, true}}, {0.6f, 0.4f}},
        {"full higher layer", {{1, 1.0f, true}, {0, 1.0f, true}}, {1.0f, 0.0f}},
        {"quarter higher layer", {{1, 0.25f, true}, {0, 1.0f, true}}, {0.25f, 0.75f}},
        {"single light state", {{0, 0.3f, true}}, {1.0f}},
        // The third state is on the layer of the state before it: it joins the layer-2 group.
        {"group follows the list", {{2, 1.0f, true}, {1, 1.0f, false}, {1, 1.0f, true}}, {0.5f, 0.0f, 0.5f}},
        {"left out", {{0, 0.5f, false}, {0, 0.5f, true}}, {0.0f, 1.0f}},
        {"nothing weighs", {{0, 0.00005f, true}, {0, 0.0f, true}}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto owned = MakeStates(c.states);
        std::vector<AnimationState*> states;
        // Bit i stands for the state at index i, so this form can describe at most 32 states; the
        // flag form below has no such limit.
        uint32_t mask = 0;
        for (size_t i = 0; i < owned.size(); ++i)
        {
            states.push_back(owned[i].get());
            if (c.states[i].takesPart)
                mask |= 1u << i;
        }
        // Starting at -1, a value no case expects, shows up an entry the function fails to write.
        // States that are left out must come back as 0, not untouched.
        std::vector<float> weights(states.size(), -1.0f);
        ComputeStateWeights(states.data(), states.size(), weights.data(), mask);
        for (size_t i = 0; i < weights.size(); ++i)
            EXPECT_NEAR(weights[i], c.expected[i], 1e-6f) << "state " << i;
    }
}

// The participants' weights sum to 300 × 0.5 = 150, so each gets 0.5 / 150 = 1 / 300, and the odd
// indexes get 0.
TEST(LegacyWeightsTest, ManyStatesUseTheFlagForm)
{
    // 600 states on one layer, every other taking part: equal shares of the half that does.
    std::vector<StateSpec> specs(600, StateSpec{0, 0.5f, true});
    auto owned = MakeStates(specs);
    std::vector<AnimationState*> states;
    // A plain bool array is used because std::vector<bool> packs its elements and cannot hand out
    // a pointer to bool.
    std::unique_ptr<bool[]> takesPart(new bool[600]);
    for (size_t i = 0; i < owned.size(); ++i)
    {
        states.push_back(owned[i].get());
        takesPart[i] = i % 2 == 0;
    }
    std::vector<float> weights(600, -1.0f);
    ComputeStateWeightsFor(states.data(), states.size(), takesPart.get(), weights.data());
    for (size_t i = 0; i < weights.size(); ++i)
        EXPECT_NEAR(weights[i], i % 2 == 0 ? 1.0f / 300.0f : 0.0f, 1e-6f) << i;
}

// Recomputes the hash by hand, so a change of seed, mixing or type shows here. It also pins that
// equality looks past the hash at the path, type, attribute and script instance.
TEST(CurveKeyTest, HashMixesPathTypeAndAttribute)
{
    const uint32_t transformID = static_cast<uint32_t>(Transform::GetClassRuntimeType()->persistentTypeID);
    const char* path = "Body/Arm";
    const char* attribute = "m_LocalPosition";
    // Both texts are hashed with the same seed and joined by XOR with the Transform's type ID. XOR
    // does not depend on order, so swapping path and attribute gives the same value; a hash match
    // alone therefore never proves that two keys are equal.
    const uint32_t expected = static_cast<uint32_t>(XXH32(path, std::strlen(path), 0x8f37154bu)) ^
                              transformID ^
                              static_cast<uint32_t>(XXH32(attribute, std::strlen(attribute), 0x8f37154bu));
    // Results 0 and 1 are raised to 2, so no key has a hash below 2. The test with two empty
    // strings holds the same floor.
    EXPECT_EQ(ComputeCurveKeyHash(path, attribute), expected < 2 ? 2u : expected);
    EXPECT_NE(ComputeCurveKeyHash(path, attribute), ComputeCurveKeyHash(attribute, path) + 1);
    EXPECT_GE(ComputeCurveKeyHash("", ""), 2u);

    CurveKey a{path, Transform::GetClassRuntimeType(), attribute, 0, ComputeCurveKeyHash(path, attribute)};
    CurveKey b = a;
    EXPECT_TRUE(CurveKeysEqual(a, b));
    // The stored hash stays as it was through these edits, so each inequality must come from the
    // field that changed.
    b.scriptInstanceID = 7;
    EXPECT_FALSE(CurveKeysEqual(a, b));
    b = a;
    b.type = GameObject::GetClassRuntimeType();
    EXPECT_FALSE(CurveKeysEqual(a, b));
    // Equal hashes with different texts are different keys.
    b = a;
    b.path = "Body/Leg";
    EXPECT_FALSE(CurveKeysEqual(a, b));
}

TEST(CurveKeyTest, SetNumbersKeysInOrderAndStaysHalfFull)
{
    // The keys carry bare character pointers into these strings. All the strings are made before
    // the first key, since growing the vector later could move them and leave the pointers
    // dangling.
    std::vector<std::string> paths;
    for (int i = 0; i < 1000; ++i)
        paths.push_back("Bone" + std::to_string(i));
    CurveKeySet set;
    for (size_t i = 0; i < paths.size(); ++i)
    {
        CurveKey key{paths[i].c_str(), Transform::GetClassRuntimeType(), "m_LocalScale", 0,
                     ComputeCurveKeyHash(paths[i].c_str(), "m_LocalScale")};
        // Insert returns the key's number in order of first insertion, counted from 0, and not the
        // slot it landed in. Growth of the table must leave these numbers unchanged.
        ASSERT_EQ(set.Insert(key), static_cast<int32_t>(i));
        // A key seen before keeps its index.
        ASSERT_EQ(set.Insert(key), static_cast<int32_t>(i));
        ASSERT_LE(set.size() * 2, set.GetSlotCount());
    }
    // A power of two has a single bit set, so masking it with itself minus one gives 0. With 1000
    // keys and at most half the slots filled, the table has at least 2048 slots here.
    EXPECT_EQ(set.GetSlotCount() & (set.GetSlotCount() - 1), 0u);
    size_t seen = 0;
    for (size_t s = 0; s < set.GetSlotCount(); ++s)
    {
        // GetSlot gives null for an empty slot; for a filled one it also sets the key's insertion
        // index, which leads back to the path it was made from. The count afterwards shows that no
        // key was lost or doubled while the table grew.
        int32_t index = -1;
        if (const CurveKey* key = set.GetSlot(s, index))
        {
            ++seen;
            EXPECT_STREQ(key->path, paths[static_cast<size_t>(index)].c_str());
        }
    }
    EXPECT_EQ(seen, paths.size());
    CurveKey missing{"Bone1000", Transform::GetClassRuntimeType(), "m_LocalScale", 0,
                     ComputeCurveKeyHash("Bone1000", "m_LocalScale")};
    EXPECT_EQ(set.Find(missing), -1);
}

// Checks how an attribute text splits into an optional material index in brackets, a property name
// and an optional component suffix. Without brackets the index is 0, and without a suffix the
// property is a single float.
TEST(MaterialAttributeTest, AttributesBindTheirMaterialPropertyAndComponent)
{
    struct Case
    {
        const char* attribute;
        bool bound;
        uint32_t materialIndex;
        const char* property;
        LegacyTargetKind kind;
        uint32_t component;
    };
    // Scale and offset share one vector of four: scale.x and scale.y are components 0 and 1,
    // offset.x and offset.y are 2 and 3. A suffix must be one known letter, so .rg and .q are
    // refused. Nine index digits fit into 32 bits, while 4294967297 is 2^32 + 1 and would wrap
    // round to 1.
    const Case cases[] = {
        {"[1]._Color.a", true, 1, "_Color", LegacyTargetKind::MaterialVector, 3},
        {"_MainTex.offset.y", true, 0, "_MainTex", LegacyTargetKind::MaterialScaleOffset, 3},
        {"_MainTex.offset.x", true, 0, "_MainTex", LegacyTargetKind::MaterialScaleOffset, 2},
        {"_MainTex.scale.x", true, 0, "_MainTex", LegacyTargetKind::MaterialScaleOffset, 0},
        {"_MainTex.scale.y", true, 0, "_MainTex", LegacyTargetKind::MaterialScaleOffset, 1},
        {"_Color.rg", false, 0, "", LegacyTargetKind::None, 0},
        {"_Color.r", true, 0, "_Color", LegacyTargetKind::MaterialVector, 0},
        {"_Color.g", true, 0, "_Color", LegacyTargetKind::MaterialVector, 1},
        {"_Color.b", true, 0, "_Color", LegacyTargetKind::MaterialVector, 2},
        {"_Vec.x", true, 0, "_Vec", LegacyTargetKind::MaterialVector, 0},
        {"_Vec.z", true, 0, "_Vec", LegacyTargetKind::MaterialVector, 2},
        {"_Vec.w", true, 0, "_Vec", LegacyTargetKind::MaterialVector, 3},
        {"_Glossiness", true, 0, "_Glossiness", LegacyTargetKind::MaterialFloat, 0},
        {"[3]._Glossiness", true, 3, "_Glossiness", LegacyTargetKind::MaterialFloat, 0},
        {"_Color.q", false, 0, "", LegacyTargetKind::None, 0},
        {"[2", false, 0, "", LegacyTargetKind::None, 0},
        {"[]._Color.a", false, 0, "", LegacyTargetKind::None, 0},
        {"[123456789]._Color.a", true, 123456789, "_Color", LegacyTargetKind::MaterialVector, 3},
        // Ten digits would overflow the index: refused.
        {"[4294967297]._Color.a", false, 0, "", LegacyTargetKind::None, 0},
        {"", false, 0, "", LegacyTargetKind::None, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        MaterialCurveAttribute out;
        // For refused texts only the return value is checked; what the parser leaves in out is not
        // part of the contract tested here.
        ASSERT_EQ(ParseMaterialCurveAttribute(c.attribute, out), c.bound);
        if (!c.bound)
            continue;
        EXPECT_EQ(out.materialIndex, c.materialIndex);
        EXPECT_EQ(out.propertyName, c.property);
        EXPECT_EQ(out.kind, c.kind);
        EXPECT_EQ(out.component, c.component);
    }
    // Kind, property name ID and component share one 32-bit word. 0x123456 needs 21 bits and
    // component 3 is the largest of a vector, so a field spilling into its neighbour would change
    // one of the three values read back.
    const uint32_t word = PackMaterialKindWord(LegacyTargetKind::MaterialVector, 0x123456, 3);
    LegacyCurveTarget target;
    target.kindWord = word;
    EXPECT_EQ(target.GetKind(), LegacyTargetKind::MaterialVector);
    EXPECT_EQ(target.GetPropertyNameID(), 0x123456);
    EXPECT_EQ(target.GetComponent(), 3u);
}

TEST(LegacyRotationTest, BlendTakesTheShortArcAndIdentityForNothing)
{
    const float s = std::sqrt(0.5f);
    const Quaternionf quarter(0.0f, s, 0.0f, s);
    const Quaternionf flipped(-0.0f, -s, -0.0f, -s); // the same rotation
    // The sum starts at all zeros, not at identity, because identity would weigh in as an extra
    // rotation.
    Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
    AccumulateQuaternion(sum, quarter, 0.5f);
    // The second quaternion points away from the sum, so its sign must be turned before it is
    // added: 0.5 × quarter + 0.5 × quarter = quarter. Added as it stands it would cancel the first
    // and leave a zero sum.
    AccumulateQuaternion(sum, flipped, 0.5f);
    const Quaternionf result = FinishQuaternionBlend(sum);
    EXPECT_NEAR(result.y, s, 1e-6f);
    EXPECT_NEAR(result.w, s, 1e-6f);

    // A sum this close to zero has no usable direction, and dividing by its length would only
    // magnify noise. The finish returns exact identity instead.
    const Quaternionf none = FinishQuaternionBlend(Quaternionf(0.000001f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(none.w, 1.0f);
    EXPECT_EQ(none.x, 0.0f);
}

// The delta runs from the reference to the value, scaled by the weight held to 0 to 1. Weight 2
// therefore gives the full quarter turn and not a half turn, and weight -1 gives no turn instead
// of a backward one.
TEST(LegacyRotationTest, AdditiveFactorIsClampedToZeroAndOne)
{
    const float s = std::sqrt(0.5f);
    const Quaternionf reference = Quaternionf::identity();
    const Quaternionf quarter(0.0f, s, 0.0f, s);
    struct Case
    {
        float weight;
        Quaternionf expected;
    };
    const Case cases[] = {
        {1.0f, quarter},
        {2.0f, quarter},
        {-1.0f, Quaternionf::identity()},
        {0.0f, Quaternionf::identity()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weight);
        const Quaternionf d = AdditiveRotationDelta(reference, quarter, c.weight);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(d[i], c.expected[i], 1e-6f) << i;
    }
    // Against a rotated first key only the difference is added.
    const Quaternionf d = AdditiveRotationDelta(quarter, quarter, 1.0f);
    EXPECT_NEAR(d.w, 1.0f, 1e-6f);
}

// A bool is set when the value's magnitude passes a small threshold, so -0.002 counts as true and
// 0.0005 as false. Integers and enums round to the nearest whole number: 2.5 gives 3, 2.49 gives 2
// and -0.6 gives -1, where plain truncation would give 2, 2 and 0.
TEST(WriteFloatTargetTest, FieldKindsStoreByTheirRules)
{
    struct Case
    {
        LegacyTargetKind kind;
        float value;
        int32_t expected;
    };
    const Case cases[] = {
        {LegacyTargetKind::Bool, 0.002f, 1},   {LegacyTargetKind::Bool, 0.0005f, 0},
        {LegacyTargetKind::Bool, -0.002f, 1},  {LegacyTargetKind::Int, 2.5f, 3},
        {LegacyTargetKind::Int, -0.6f, -1},    {LegacyTargetKind::Int, 2.49f, 2},
        {LegacyTargetKind::Discrete, 1.5f, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " " << c.value);
        // Neither 7 nor 99 is an expected result, so a write that never happens fails the
        // comparison. The bool field is one byte wide, the other kinds four.
        uint8_t flag = 7;
        int32_t number = 99;
        LegacyCurveTarget target;
        target.kindWord = static_cast<uint32_t>(c.kind);
        if (c.kind == LegacyTargetKind::Bool)
        {
            target.bound.valueType = BoundValueType::kBool;
            target.bound.targetPtr = &flag;
        }
        else
        {
            target.bound.valueType =
                c.kind == LegacyTargetKind::Int ? BoundValueType::kInt : BoundValueType::kEnum;
            target.bound.targetPtr = &number;
        }
        EXPECT_TRUE(WriteFloatTarget(target, c.value));
        EXPECT_EQ(c.kind == LegacyTargetKind::Bool ? flag : number, c.expected);
    }
    float stored = 0.0f;
    LegacyCurveTarget floatTarget;
    floatTarget.kindWord = static_cast<uint32_t>(LegacyTargetKind::Float);
    floatTarget.bound.valueType = BoundValueType::kFloat;
    floatTarget.bound.targetPtr = &stored;
    EXPECT_TRUE(WriteFloatTarget(floatTarget, 0.125f));
    EXPECT_EQ(stored, 0.125f);
    // A reference field without a handler is left alone.
    LegacyCurveTarget reference;
    // The call still returns true, so a true result does not prove that a value was stored.
    reference.kindWord = static_cast<uint32_t>(LegacyTargetKind::MaterialReference);
    EXPECT_TRUE(WriteFloatTarget(reference, 1.0f));
}

KeyframeVector3 Key(float time, const Vector3f& value)
{
    return KeyframeVector3(time, value);
}

// A constant curve of two keys at value.
template <class Curve, class Value>
Curve ConstantCurve(const Value& value)
{
    // Both keys hold the same value, so tests using this curve need not set the states' sample
    // time.
    Curve curve;
    curve.m_Curve.push_back(typename Curve::KeyframeType(0.0f, value));
    curve.m_Curve.push_back(typename Curve::KeyframeType(1.0f, value));
    return curve;
}

// Holds the states under test and a two-level hierarchy to bind them to. m_States owns the states,
// and m_Pointers lists the same states in the same order, in the array form the binder takes; the
// two must be filled and cleared together.
class LegacyCurveBinderTest : public legacytests::LegacyAnimationTest
{
protected:
    // A clip holding one position curve at the path, constant at value.
    AnimationClip* PositionClip(const char* path, const Vector3f& value)
    {
        AnimationClip* clip = NewClip();
        EXPECT_TRUE(clip->AddPositionCurve(ConstantCurve<AnimationCurveVector3>(value), path));
        return clip;
    }
    AnimationClip* RotationClip(const char* path, const Quaternionf& value)
    {
        AnimationClip* clip = NewClip();
        EXPECT_TRUE(clip->AddRotationCurve(ConstantCurve<AnimationCurveQuaternion>(value), path));
        return clip;
    }
    // Appends an enabled state; its place in m_Pointers is also its bit in a target's activeMask.
    // The returned reference survives later additions, because the vector holds pointers and its
    // growth does not move the states themselves.
    AnimationState& AddState(AnimationClip* clip, float weight, int32_t layer = 0)
    {
        m_States.push_back(std::make_unique<AnimationState>());
        AnimationState& state = *m_States.back();
        state.InitState("State", clip, 0.0, WrapMode::Loop, false);
        state.SetFlag(AnimationState::kEnabled, true);
        state.m_Weight = weight;
        state.m_Layer = layer;
        m_Pointers.push_back(&state);
        return state;
    }
    void TearDown() override
    {
        // The states go before the base tear-down destroys the tracked clips they were set up
        // with, so no state outlives its clip.
        m_Pointers.clear();
        m_States.clear();
        enginetests::ScriptedEngineTest::TearDown();
    }
    // Root with a child "Arm".
    void MakeHierarchy()
    {
        // Each call makes a fresh pair and points m_Root and m_Arm at it. Tests that loop over
        // cases call it again, so values written by one case do not reach the next.
        GameObject* root = NewGameObject("Root");
        GameObject* arm = NewGameObject("Arm");
        ASSERT_TRUE(root && arm);
        m_Root = TransformOf(*root);
        m_Arm = TransformOf(*arm);
        ASSERT_TRUE(TransformBindings::SetParent(*m_Arm, m_Root, false));
    }

    std::vector<std::unique_ptr<AnimationState>> m_States;
    std::vector<AnimationState*> m_Pointers;
    Transform* m_Root = nullptr;
    Transform* m_Arm = nullptr;
};

// Both enabled states share layer 0 with a sum of 0.5, so their shares are 0.6 and 0.4. The result
// is x = 0.6 × 1 and y = 0.4 × 2 = 0.8.
TEST_F(LegacyCurveBinderTest, TwoStatesBlendPositionsByTheirWeights)
{
    MakeHierarchy();
    AddState(PositionClip("Arm", Vector3f(1.0f, 0.0f, 0.0f)), 0.3f);
    AddState(PositionClip("Arm", Vector3f(0.0f, 2.0f, 0.0f)), 0.2f);
    // A curve on a path the hierarchy lacks stays unbound.
    AddState(PositionClip("Missing", Vector3f(5.0f, 5.0f, 5.0f)), 1.0f)
        .SetFlag(AnimationState::kEnabled, false);
    LegacyCurveBinder binder;
    binder.RebindCurves(m_Root, m_Pointers.data(), m_Pointers.size());
    // There is one target per distinct key, not per clip: the first two clips share the Arm
    // position. A disabled state's curves get a target too, and a path that is not found keeps its
    // entry with kind None, so indexes into the table stay aligned.
    ASSERT_EQ(binder.GetTargets().size(), 2u);
    EXPECT_EQ(binder.GetTargets()[0].GetKind(), LegacyTargetKind::LocalPosition);
    EXPECT_EQ(binder.GetTargets()[0].target, m_Arm);
    EXPECT_EQ(binder.GetTargets()[1].GetKind(), LegacyTargetKind::None);
    ASSERT_EQ(binder.GetAffectedRoots().size(), 1u);
    EXPECT_EQ(binder.GetAffectedRoots()[0], m_Arm);
    // Every state has one curve entry per target, including targets its own clip does not animate.
    for (AnimationState* state : m_Pointers)
        EXPECT_EQ(state->GetCurveCount(), 2u);
    // Each record keeps its key's hash.
    EXPECT_EQ(m_Pointers[0]->m_Clip->GetPositionCurves()[0].hash,
              ComputeCurveKeyHash("Arm", "m_LocalPosition"));

    EXPECT_TRUE(binder.ValidateTargets());
    binder.Blend(m_Pointers.data(), m_Pointers.size());
    EXPECT_EQ(binder.GetActiveCount(), 2u);
    // 3 is bits 0 and 1, the two enabled states that have a curve for this target.
    EXPECT_EQ(binder.GetTargets()[0].activeMask, 3u);
    const Vector3f position = m_Arm->GetLocalPosition();
    EXPECT_NEAR(position.x, 0.6f, 1e-5f);
    EXPECT_NEAR(position.y, 0.8f, 1e-5f);
    EXPECT_NEAR(position.z, 0.0f, 1e-5f);
}

// The empty path binds the root itself. Without the sign correction the two halves would cancel
// and the blend would fall back to identity, with y = 0 and w = 1.
TEST_F(LegacyCurveBinderTest, FlippedQuaternionsBlendOnTheShortArc)
{
    MakeHierarchy();
    const float s = std::sqrt(0.5f);
    AddState(RotationClip("", Quaternionf(0.0f, s, 0.0f, s)), 0.5f);
    AddState(RotationClip("", Quaternionf(0.0f, -s, 0.0f, -s)), 0.5f);
    LegacyCurveBinder binder;
    binder.RebindCurves(m_Root, m_Pointers.data(), m_Pointers.size());
    binder.Blend(m_Pointers.data(), m_Pointers.size());
    const Quaternionf q = m_Root->GetLocalRotation();
    // Magnitudes are compared because q and -q are the same rotation, and the test leaves open
    // which sign is written.
    EXPECT_NEAR(std::fabs(q.y), s, 1e-5f);
    EXPECT_NEAR(std::fabs(q.w), s, 1e-5f);
}

// An additive state takes no share from the normal blend: the base state keeps its full weight,
// and the difference between the sampled value and the curve's first key is added on top.
TEST_F(LegacyCurveBinderTest, AdditiveStatesAddTheirClampedDifference)
{
    struct Case
    {
        float weight;
        float expectedX;
    };
    // The difference is 2, so weight 0.5 gives 1 + 0.5 × 2 = 2. Weights 2 and 1 both give 3, and
    // -1 leaves the base at 1.
    const Case cases[] = {{2.0f, 3.0f}, {1.0f, 3.0f}, {0.5f, 2.0f}, {-1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weight);
        MakeHierarchy();
        m_Pointers.clear();
        m_States.clear();
        AddState(PositionClip("", Vector3f(1.0f, 0.0f, 0.0f)), 1.0f);
        AnimationClip* ramp = NewClip();
        AnimationCurveVector3 curve;
        curve.m_Curve.push_back(Key(0.0f, Vector3f(0.0f, 0.0f, 0.0f)));
        curve.m_Curve.push_back(Key(1.0f, Vector3f(2.0f, 0.0f, 0.0f)));
        ASSERT_TRUE(ramp->AddPositionCurve(curve, ""));
        AnimationState& additive = AddState(ramp, c.weight);
        additive.m_BlendMode = 1;
        // The curve is sampled at m_WrappedTime. It is set by hand because nothing in this test
        // advances the state, and at time 0 the ramp would add nothing.
        additive.m_WrappedTime = 1.0f;
        LegacyCurveBinder binder;
        binder.RebindCurves(m_Root, m_Pointers.data(), m_Pointers.size());
        binder.Blend(m_Pointers.data(), m_Pointers.size());
        // The blend writes x = 1; the additive state adds w × (2 − 0), w clamped to [0, 1].
        EXPECT_NEAR(m_Root->GetLocalPosition().x, c.expectedX, 1e-5f);
    }
}

TEST_F(LegacyCurveBinderTest, MoreThan32ActiveStatesTakeThePerTargetPath)
{
    struct Case
    {
        size_t active;
        size_t disabledAfter;
        bool fastPath;
    };
    // The fast path holds for up to 32 active states. It is also given up when 32 have been found
    // and more states follow, even disabled ones, hence false for 32 + 3. With 31 + 3 the list is
    // longer than 32 and still qualifies, since the disabled states use no place among the active.
    const Case cases[] = {{32, 0, true}, {33, 0, false}, {32, 3, false}, {31, 3, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.active << " + " << c.disabledAfter);
        MakeHierarchy();
        m_Pointers.clear();
        m_States.clear();
        AnimationClip* clip = PositionClip("", Vector3f(4.0f, 0.0f, 0.0f));
        AnimationClip* empty = NewClip();
        for (size_t i = 0; i < c.active; ++i)
            // The 33rd active state has no curves: it still counts.
            AddState(i == 32 ? empty : clip, 1.0f);
        for (size_t i = 0; i < c.disabledAfter; ++i)
            AddState(clip, 1.0f).SetFlag(AnimationState::kEnabled, false);
        LegacyCurveBinder binder;
        binder.RebindCurves(m_Root, m_Pointers.data(), m_Pointers.size());
        EXPECT_EQ(binder.UpdateActiveStates(m_Pointers.data(), m_Pointers.size()), c.fastPath);
        binder.Blend(m_Pointers.data(), m_Pointers.size());
        // Both paths must agree: 32 equal shares of 4 sum to 4. The 33rd state has no curve for
        // this target, so it must not dilute the result.
        EXPECT_NEAR(m_Root->GetLocalPosition().x, 4.0f, 1e-5f);
    }
}

// The binder keeps plain pointers to its targets, so ValidateTargets has to come before Blend once
// objects may have been destroyed. On a lost target it returns false and empties the whole table,
// and the caller must rebind.
TEST_F(LegacyCurveBinderTest, DestroyedTargetDiscardsTheTable)
{
    MakeHierarchy();
    AddState(PositionClip("Arm", Vector3f(1.0f, 0.0f, 0.0f)), 1.0f);
    LegacyCurveBinder binder;
    binder.RebindCurves(m_Root, m_Pointers.data(), m_Pointers.size());
    ASSERT_FALSE(binder.IsEmpty());
    EXPECT_TRUE(binder.ValidateTargets());
    DestroyObjectImmediately(&m_Arm->GetGameObject(), true);
    EXPECT_FALSE(binder.ValidateTargets());
    EXPECT_TRUE(binder.IsEmpty());
    // A rebinding over what is left binds nothing.
    binder.RebindCurves(m_Root, m_Pointers.data(), m_Pointers.size());
    // The clip still names the Arm, so its key keeps a table entry, now with nothing behind it.
    // Such an entry counts as valid, which keeps a missing object from forcing a rebind every
    // time.
    ASSERT_EQ(binder.GetTargets().size(), 1u);
    EXPECT_EQ(binder.GetTargets()[0].GetKind(), LegacyTargetKind::None);
    EXPECT_TRUE(binder.ValidateTargets());
}

// A float curve drives the object's active flag by the same rule as a bool field: the magnitude
// decides, not the sign.
TEST_F(LegacyCurveBinderTest, ActiveFlagFollowsTheThreshold)
{
    struct Case
    {
        float value;
        bool active;
    };
    const Case cases[] = {{0.002f, true}, {0.0005f, false}, {-0.002f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        MakeHierarchy();
        m_Pointers.clear();
        m_States.clear();
        AnimationClip* clip = NewClip();
        AnimationCurve curve;
        curve.m_Curve.push_back(Keyframe(0.0f, c.value));
        curve.m_Curve.push_back(Keyframe(1.0f, c.value));
        ASSERT_TRUE(clip->AddFloatCurve(curve, "Arm", GameObject::GetClassRuntimeType(), "m_IsActive",
                                        MonoScriptReference()));
        AddState(clip, 1.0f);
        LegacyCurveBinder binder;
        binder.RebindCurves(m_Root, m_Pointers.data(), m_Pointers.size());
        ASSERT_EQ(binder.GetTargets().size(), 1u);
        EXPECT_EQ(binder.GetTargets()[0].GetKind(), LegacyTargetKind::GameObjectActive);
        binder.Blend(m_Pointers.data(), m_Pointers.size());
        EXPECT_EQ(m_Arm->GetGameObject().IsSelfActive(), c.active);
    }
}
} // namespace

namespace
{
TEST_F(LegacyCurveBinderTest, MaterialCurvesWriteTheRenderersOwnMaterials)
{
    MakeHierarchy();
    core::string error(kMemString);
    auto* renderer = static_cast<Renderer*>(
        AddComponent(m_Arm->GetGameObject(), MeshRenderer::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(renderer, nullptr) << error.c_str();
    Material* shared[2] = {};
    for (Material*& material : shared)
    {
        material = static_cast<Material*>(ProduceObjectFromType(nullptr, Material::GetClassRuntimeType(), 0,
                                                                kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(material, nullptr);
        Track(material);
        material->AwakeFromLoad(kAwakeFromCode);
    }
    // The count is set first so that indexes 0 and 1 exist when the materials are assigned.
    ASSERT_TRUE(renderer->SetMaterialCount(2));
    renderer->SetMaterialAt(PPtr<Material>(shared[0]), 0);
    renderer->SetMaterialAt(PPtr<Material>(shared[1]), 1);

    struct Case
    {
        const char* attribute;
        float value;
    };
    // An attribute without an index goes to material 0, so the three curves aim at the second
    // material, the first, and one that does not exist.
    const Case cases[] = {{"[1]._Glossiness", 0.75f}, {"_Color.a", 0.5f}, {"[7]._Glossiness", 0.25f}};
    AnimationClip* clip = NewClip();
    for (const Case& c : cases)
        ASSERT_TRUE(clip->AddFloatCurve(ConstantCurve<AnimationCurve>(c.value), "Arm",
                                        Material::GetClassRuntimeType(), c.attribute, MonoScriptReference()));
    AddState(clip, 1.0f);
    LegacyCurveBinder binder;
    binder.RebindCurves(m_Root, m_Pointers.data(), m_Pointers.size());
    ASSERT_EQ(binder.GetTargets().size(), 3u);
    // The path names the game object, but the target is its renderer. The curve for index 7 binds
    // like the others, so the material index is checked when the value is written, not at binding.
    for (const LegacyCurveTarget& target : binder.GetTargets())
        EXPECT_EQ(target.target, renderer);
    binder.Blend(m_Pointers.data(), m_Pointers.size());
    Material* second = renderer->GetMaterialInstance(1);
    Material* first = renderer->GetMaterialInstance(0);
    ASSERT_TRUE(first && second);
    // The instances are the renderer's objects; the test destroys them with the rest.
    Track(first);
    Track(second);
    EXPECT_NE(second, shared[1]) << "the renderer's own instance is written, not the shared material";
    EXPECT_FLOAT_EQ(MaterialGetFloat(*second, FastPropertyNameFromString("_Glossiness")), 0.75f);
    EXPECT_FLOAT_EQ(MaterialGetColor(*first, FastPropertyNameFromString("_Color")).a, 0.5f);
    // Index 7 lies beyond the renderer's two materials: ignored, and no third material appears.
    EXPECT_EQ(renderer->GetMaterialCount(), 2);
}
} // namespace
