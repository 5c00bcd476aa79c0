#pragma once
// AnimationPlayableOutput: connects a branch of a playable graph to an animator. While the output has
// both a source playable and a target it is in the target's list of bound outputs; every change of
// source, port or target detaches it first and attaches it again after. The animator's prepare and
// write steps run as the output's process functions: in the fixed-update stages (0 and 1) for an
// animator in the physics update mode, in the late-update animation stages (3 and 4) otherwise.
//
// The animator reaches these outputs through a seam (AnimatorOutputSeam) that the animator component
// fills when it starts; until then attaching, detaching and the process steps do nothing, and every
// output counts as in the normal update mode.
//
// Threads: main thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Director/Core/PlayableOutput.h"

class Animator;
class AnimationPlayableOutput;

// The animator's update mode as the output reads it.
enum class AnimatorUpdateMode : int32_t
{
    kNormal = 0,
    kAnimatePhysics = 1,
    kUnscaledTime = 2,
};

struct AnimatorOutputSeam
{
    void (*addOutput)(Animator& animator, AnimationPlayableOutput& output) = nullptr;
    void (*removeOutput)(Animator& animator, AnimationPlayableOutput& output) = nullptr;
    AnimatorUpdateMode (*updateMode)(const Animator& animator) = nullptr;
    // Hands the animator the output's source playable and port.
    void (*sourceChanged)(Animator& animator, AnimationPlayableOutput& output) = nullptr;
    // The animator's prepare and write steps over a batch of outputs.
    PlayableOutputProcessFunction prepare = nullptr;
    PlayableOutputProcessFunction write = nullptr;
    // The animator of a managed object (null for none or another class) and the managed object of an
    // animator, for the scripting calls.
    Animator* (*animatorFromManaged)(ScriptingObjectPtr object) = nullptr;
    ScriptingObjectPtr (*managedFromAnimator)(Animator& animator) = nullptr;
};

// Installs the seam (null: the one that answers nothing). The seam must outlive its use.
void SetAnimatorOutputSeam(const AnimatorOutputSeam* seam);
const AnimatorOutputSeam& GetAnimatorOutputSeam();

class AnimationPlayableOutput : public PlayableOutput
{
public:
    using PlayableOutput::PlayableOutput;

    ScriptingClassPtr GetScriptClass() const override;
    PlayableOutputKind GetOutputKind() const override { return PlayableOutputKind::kAnimation; }
    void RegisterStageCallbacks(PlayableProcessEntryList& list) override;
    bool SetSourcePlayable(Playable* playable) override;
    void SetSourceOutputPort(int32_t port) override;
    void OnReferenceDestroyed(void* object) override;
    void NotifySourceChanged() override;
    // Detaches, then the output's own clean-up.
    void OnDestroy() override;

    void SetTarget(Animator* animator);
    Animator* GetTarget() const { return m_Target; }
    // Whether the output is in its target's list.
    bool IsAttached() const { return m_Attached; }

    // The process functions registered for every animation output; they hand the batch to the seam.
    static void Prepare(PlayableOutput* const* outputs, size_t count);
    static void Write(PlayableOutput* const* outputs, size_t count);

private:
    void Attach();
    void Detach();

    Animator* m_Target = nullptr;
    bool m_Attached = false;
};

// An animation output in the graph, named by the CRC-32 of name; null when memory runs out.
AnimationPlayableOutput* CreateAnimationOutput(PlayableGraph& graph, const char* name);
