#pragma once
// AnimationLayerMixerPlayable: layers blended over one another in port order, each with its weight, an
// optional skeleton mask (which generic values it may write), a body mask (which human parts) and an
// additive flag. One entry per input port: every layer operation first resizes the entries to the input
// count; entries dropped by a smaller count free their skeleton masks at once. A single non-additive layer
// is evaluated straight into the output; otherwise each layer is evaluated into an output of its own and
// blended over the result of the layers below.
//
// Ownership: the node owns its skeleton mask copies and its per-layer outputs and masks (node
// allocator). Threads: main thread for the structure; an evaluation on one thread at a time.

#include "Runtime/Animation/Director/AnimationPlayable.h"

struct LayerMixerLayer
{
    vovoraz::SkeletonMask* m_SkeletonMask = nullptr; // owned copy, or null
    vovoraz::HumanPoseMask m_BodyMask = AnimationPlayableEvaluationInput::FullBodyMask();
    float m_Weight = 0.0f;
    bool m_Reserved = false;
    bool m_Additive = false;
};

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    AnimationLayerMixerPlayable() : AnimationPlayable(AnimationPlayableKind::kLayerMixer) {}
    static constexpr bool IsKind(AnimationPlayableKind kind)
    {
        return kind == AnimationPlayableKind::kLayerMixer;
    }
    ~AnimationLayerMixerPlayable() override;

    ScriptingClassPtr GetScriptClass() const override;
    bool SetInputCount(int32_t count) override;
    void SetInputWeight(int32_t index, float weight) override;
    bool SetInputConnection(Playable* input, int32_t index, int32_t sourcePort) override;
    void OnDestroy() override;
    void EvaluateRootMotion(const AnimatorBindingConstant& constant,
                            const AnimationPlayableEvaluationInput& input,
                            vovoraz::AnimationNodeOutput& output) override;
    void Evaluate(const AnimatorBindingConstant& constant, const AnimationPlayableEvaluationInput& input,
                  vovoraz::AnimationNodeOutput& output) override;
    void CollectAnimationEvents(float weight, dynamic_array<AnimationClipEventRecord>& ranges) override;
    void DoAllocateMemory(const AnimatorBindingConstant& constant) override;
    void DeallocateMemory() override;

    // Frees every layer's skeleton mask (the destruction clean-up).
    void ReleaseLayers();
    // Null for an index at or past the layer count.
    LayerMixerLayer* GetLayer(int32_t index);
    const LayerMixerLayer* GetLayer(int32_t index) const;
    int32_t GetLayerCount() const { return static_cast<int32_t>(m_Layers.size()); }

    void SetLayerWeight(int32_t layer, float weight);
    void SetLayerAdditive(int32_t layer, bool additive);
    // Replaces the layer's masks: the old skeleton mask is freed, a copy of the given one kept (none for
    // null), and the node's bindings marked dirty.
    void SetLayerMask(int32_t layer, const vovoraz::HumanPoseMask& bodyMask,
                      const vovoraz::SkeletonMask* skeletonMask);
    bool GetLayerRootMotion(int32_t layer) const;

private:
    // Resizes the entries to the input count; marks the node dirty when the count changed.
    void SyncLayers();
    void Blend(const AnimatorBindingConstant& constant, const AnimationPlayableEvaluationInput& input,
               vovoraz::AnimationNodeOutput& output, bool rootPass);
    void EvaluateSingle(const AnimatorBindingConstant& constant,
                        const AnimationPlayableEvaluationInput& input, vovoraz::AnimationNodeOutput& output,
                        bool rootPass);

    dynamic_array<LayerMixerLayer> m_Layers{kMemAnimation};
    dynamic_array<vovoraz::AnimationNodeOutput*> m_LayerOutputs{kMemAnimation};
    dynamic_array<vovoraz::ValueArrayMask*> m_LayerMasks{kMemAnimation};
    dynamic_array<uint8_t> m_LayerRootMotion{kMemAnimation};
    // What the layers below the one blending left, kept with the node's memory for the values it was
    // made for (a blend for other values makes its own).
    vovoraz::ValueArray* m_Below = nullptr;
    const vovoraz::ValueArrayConstant* m_BelowValues = nullptr;
};

// Null when memory runs out.
AnimationLayerMixerPlayable* CreateAnimationLayerMixerPlayable(PlayableGraph& graph, int32_t inputCount);
