#pragma once
// The nodes that rewrite root motion and the pose node: AnimationOffsetPlayable moves and turns the
// motion transform of everything below it; AnimationMotionXToDeltaPlayable turns the absolute motion
// transform below it into the step's delta (its first frame leaves the motion as computed); and
// AnimationPosePlayable replays a pose it captured on request (a controller's interrupted transition).
//
// Threads: main thread for the structure; an evaluation on one thread at a time.

#include "Runtime/Animation/Director/AnimationPlayable.h"

class AnimationOffsetPlayable : public AnimationPlayable
{
public:
    AnimationOffsetPlayable();
    static constexpr bool IsKind(AnimationPlayableKind kind)
    {
        return kind == AnimationPlayableKind::kOffset;
    }

    ScriptingClassPtr GetScriptClass() const override;
    void EvaluateRootMotion(const AnimatorBindingConstant& constant,
                            const AnimationPlayableEvaluationInput& input,
                            vovoraz::AnimationNodeOutput& output) override;

    void SetOffsetPosition(const vovoraz::float4& position) { m_Position = position; }
    vovoraz::float4 GetOffsetPosition() const { return m_Position; }
    void SetOffsetRotation(const vovoraz::float4& rotation) { m_Rotation = rotation; }
    // The stored rotation normalised; (0, 0, 0, 1) for one of (almost) no length.
    vovoraz::float4 GetOffsetRotation() const;

private:
    vovoraz::float4 m_Position{};
    vovoraz::float4 m_Rotation{0.0f, 0.0f, 0.0f, 1.0f};
};

class AnimationMotionXToDeltaPlayable : public AnimationPlayable
{
public:
    AnimationMotionXToDeltaPlayable() : AnimationPlayable(AnimationPlayableKind::kMotionXToDelta) {}
    static constexpr bool IsKind(AnimationPlayableKind kind)
    {
        return kind == AnimationPlayableKind::kMotionXToDelta;
    }
    ScriptingClassPtr GetScriptClass() const override;
    void EvaluateRootMotion(const AnimatorBindingConstant& constant,
                            const AnimationPlayableEvaluationInput& input,
                            vovoraz::AnimationNodeOutput& output) override;
    bool ContainsMotionXToDelta() const override { return true; }

private:
    vovoraz::xform m_PreviousMotionX{};
    bool m_PreviousMotionValid = false;
};

class AnimationPosePlayable : public AnimationPlayable
{
public:
    AnimationPosePlayable() : AnimationPlayable(AnimationPlayableKind::kPose) {}
    static constexpr bool IsKind(AnimationPlayableKind kind) { return kind == AnimationPlayableKind::kPose; }
    ~AnimationPosePlayable() override;

    void EvaluateRootMotion(const AnimatorBindingConstant& constant,
                            const AnimationPlayableEvaluationInput& input,
                            vovoraz::AnimationNodeOutput& output) override;
    void Evaluate(const AnimatorBindingConstant& constant, const AnimationPlayableEvaluationInput& input,
                  vovoraz::AnimationNodeOutput& output) override;
    void CapturePose(const AnimatorBindingConstant& constant, vovoraz::AnimationNodeOutput& output) override;
    void DoAllocateMemory(const AnimatorBindingConstant& constant) override;
    void DeallocateMemory() override;

    void SetCaptureRequested(bool requested) { m_CaptureRequested = requested; }
    bool GetCaptureRequested() const { return m_CaptureRequested; }
    void SetApplyFootIK(bool value) { m_ApplyFootIK = value; }
    bool GetApplyFootIK() const { return m_ApplyFootIK; }
    const vovoraz::AnimationNodeOutput* GetPose() const { return m_Pose; }

private:
    vovoraz::AnimationNodeOutput* m_Pose = nullptr;
    bool m_CaptureRequested = false;
    bool m_ApplyFootIK = false;
    bool m_RootMotion = false;
};

// Null when memory runs out.
AnimationOffsetPlayable* CreateAnimationOffsetPlayable(PlayableGraph& graph, const vovoraz::float4& position,
                                                       const vovoraz::float4& rotation);
AnimationMotionXToDeltaPlayable* CreateAnimationMotionXToDeltaPlayable(PlayableGraph& graph);
