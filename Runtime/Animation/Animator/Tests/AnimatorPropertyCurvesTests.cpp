// The property curves an animator plays: a float curve on a renderer's sorting order, an
// object-reference curve swapping its material and a curve on a game object's active state are bound by
// path below the animator, written by the write step, restored by a rebind that writes the defaults, and
// dropped (never written) once their target is destroyed.
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/Animation/Animator/AnimatorFrameUpdate.h"
#include "Runtime/Animation/Animator/Tests/AnimatorTestSupport.h"
#include "Runtime/Animation/Vovoraz/MuscleClipGeneration.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Transform/Transform.h"

using namespace animatortests;

namespace
{
class AnimatorPropertyCurvesTest : public AnimatorTest
{
protected:
    // "Cube" with the child "Top" holding a mesh renderer with one material, and "Lamp" below "Top".
    Animator* CubeWithRenderer(RuntimeAnimatorController* controller)
    {
        Animator* animator = NewAnimator("Cube", controller);
        GameObject* top = NewGameObject("Top");
        m_Objects.push_back(top->GetInstanceID());
        TransformSetParent(*static_cast<Transform*>(GameObjectGetTransform(*top)),
                           static_cast<Transform*>(GameObjectGetTransform(animator->GetGameObject())),
                           TransformSetParentMode::kLocalPositionStays);
        m_Lamp = NewGameObject("Lamp");
        m_Objects.push_back(m_Lamp->GetInstanceID());
        TransformSetParent(*static_cast<Transform*>(GameObjectGetTransform(*m_Lamp)),
                           static_cast<Transform*>(GameObjectGetTransform(*top)),
                           TransformSetParentMode::kLocalPositionStays);
        m_Renderer = static_cast<Renderer*>(AddComponent(*top, MeshRenderer::GetClassRuntimeType(), nullptr, nullptr));
        EXPECT_NE(m_Renderer, nullptr);
        m_Renderer->SetMaterialCount(1);
        m_Renderer->SetMaterialAt(PPtr<Material>(m_First), 0);
        m_Renderer->SetSortingOrder(1);
        animator->Rebind(false);
        return animator;
    }
    // Sorting order 0 at 0 s to 10 at 1 s (linear), the material swapped to the second at 0.5 s, the
    // lamp switched off from 0.5 s on.
    AnimationClip* PropertyClip()
    {
        auto* clip = Make<AnimationClip>();
        AnimationCurve sorting;
        Keyframe first(0.0f, 0.0f), last(1.0f, 10.0f);
        first.inSlope = first.outSlope = last.inSlope = last.outSlope = 10.0f;
        sorting.m_Curve.push_back(first);
        sorting.m_Curve.push_back(last);
        EXPECT_TRUE(clip->AddFloatCurve(sorting, "Top", MeshRenderer::GetClassRuntimeType(), "m_SortingOrder",
                                        MonoScriptReference()));
        AnimationCurve active;
        Keyframe on(0.0f, 1.0f), off(0.5f, 0.0f), stay(1.0f, 0.0f);
        on.outSlope = off.inSlope = std::numeric_limits<float>::infinity();
        active.m_Curve.push_back(on);
        active.m_Curve.push_back(off);
        active.m_Curve.push_back(stay);
        EXPECT_TRUE(clip->AddFloatCurve(active, "Top/Lamp", GameObject::GetClassRuntimeType(), "m_IsActive",
                                        MonoScriptReference()));
        PPtrCurve swap;
        swap.path = "Top";
        swap.attribute = "m_Materials.Array.data[0]";
        swap.classID = MeshRenderer::GetClassRuntimeType();
        swap.curve.push_back(PPtrKeyframe{0.0f, PPtr<Object>(m_First)});
        swap.curve.push_back(PPtrKeyframe{0.5f, PPtr<Object>(m_Second)});
        EXPECT_TRUE(clip->AddPPtrCurve(swap));
        vovoraz::EnsureMuscleClip(*clip);
        EXPECT_TRUE(clip->HasMuscleClip());
        return clip;
    }
    void Frame(Animator& animator, float delta)
    {
        for (AnimatorControllerPlayable* playable : animator.GetControllerPlayables())
            playable->UpdateStateMachines(delta);
        PlayableOutput* output = animator.GetOwnOutput();
        UpdateAnimators(&output, 1, true, true, false);
    }
    void SetUp() override
    {
        AnimatorTest::SetUp();
        m_First = Make<Material>();
        m_Second = Make<Material>();
    }

    Material* m_First = nullptr;
    Material* m_Second = nullptr;
    Renderer* m_Renderer = nullptr;
    GameObject* m_Lamp = nullptr;
};

TEST_F(AnimatorPropertyCurvesTest, FloatActiveAndObjectCurvesAreWrittenAndRestored)
{
    Animator* animator = CubeWithRenderer(NewController(PropertyClip()));
    ASSERT_TRUE(animator->IsInitialized());
    ASSERT_EQ(animator->GetWrittenProperties().size(), 3u);
    ASSERT_TRUE(m_Lamp->IsSelfActive());

    Frame(*animator, 0.25f);
    // The sorting order is a discrete property: its curve's value is taken as an int, truncated.
    EXPECT_EQ(m_Renderer->GetSortingOrder(), 2);
    EXPECT_EQ(m_Renderer->GetMaterial(0).GetInstanceID(), m_First->GetInstanceID());
    EXPECT_TRUE(m_Lamp->IsSelfActive());

    Frame(*animator, 0.5f);
    EXPECT_EQ(m_Renderer->GetSortingOrder(), 7);
    EXPECT_EQ(m_Renderer->GetMaterial(0).GetInstanceID(), m_Second->GetInstanceID())
        << "the key's object, not its index in the clip's table";
    EXPECT_FALSE(m_Lamp->IsSelfActive());

    // The defaults are the scene's values when the animator bound them.
    animator->Rebind(true);
    EXPECT_EQ(m_Renderer->GetSortingOrder(), 1);
    EXPECT_EQ(m_Renderer->GetMaterial(0).GetInstanceID(), m_First->GetInstanceID());
    EXPECT_TRUE(m_Lamp->IsSelfActive());
}

TEST_F(AnimatorPropertyCurvesTest, ADestroyedTargetIsNoLongerWritten)
{
    Animator* animator = CubeWithRenderer(NewController(PropertyClip()));
    ASSERT_EQ(animator->GetWrittenProperties().size(), 3u);
    DestroyObjectImmediately(m_Renderer, true);
    m_Renderer = nullptr;
    size_t cleared = 0;
    for (const AnimatorWrittenProperty& written : animator->GetWrittenProperties())
        cleared += written.m_Binding.targetObject == nullptr ? 1 : 0;
    EXPECT_EQ(cleared, 2u) << "the sorting order and the material slot";
    // The write step reaches only the lamp.
    Frame(*animator, 0.75f);
    EXPECT_FALSE(m_Lamp->IsSelfActive());
}

TEST_F(AnimatorPropertyCurvesTest, ACurveWithoutItsPropertyIsLeftOut)
{
    // The clip names a child that does not exist and a renderer on a game object that has none.
    auto* clip = Make<AnimationClip>();
    AnimationCurve curve;
    curve.m_Curve.push_back(Keyframe(0.0f, 1.0f));
    curve.m_Curve.push_back(Keyframe(1.0f, 2.0f));
    ASSERT_TRUE(clip->AddFloatCurve(curve, "Nowhere", MeshRenderer::GetClassRuntimeType(), "m_SortingOrder",
                                    MonoScriptReference()));
    ASSERT_TRUE(clip->AddFloatCurve(curve, "Top/Lamp", MeshRenderer::GetClassRuntimeType(), "m_SortingOrder",
                                    MonoScriptReference()));
    vovoraz::EnsureMuscleClip(*clip);
    Animator* animator = CubeWithRenderer(NewController(clip));
    ASSERT_TRUE(animator->IsInitialized());
    EXPECT_TRUE(animator->GetWrittenProperties().empty());
    Frame(*animator, 0.5f);
    EXPECT_EQ(m_Renderer->GetSortingOrder(), 1);
}
} // namespace
