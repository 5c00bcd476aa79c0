/*
 * Keeps an output registered with its target animator while it has both a source and a target, and
 * forwards the process steps to the animator's code. All contact goes through the function table
 * behind g_Seam, whose entries may be null and are checked before each call. The setters share one
 * pattern: detach, change, attach again.
 */
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"

#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

namespace
{
const AnimatorOutputSeam g_SilentSeam{};
const AnimatorOutputSeam* g_Seam = &g_SilentSeam;
} // namespace

void SetAnimatorOutputSeam(const AnimatorOutputSeam* seam)
{
    // g_Seam is never null, since null selects the silent table, so the getter can dereference it
    // unchecked. Installing a table does not attach outputs that could not attach before; that
    // waits for their next Attach.
    g_Seam = seam != nullptr ? seam : &g_SilentSeam;
}

const AnimatorOutputSeam& GetAnimatorOutputSeam()
{
    return *g_Seam;
}

ScriptingClassPtr AnimationPlayableOutput::GetScriptClass() const
{
    return GetAnimationScriptingClasses().animationPlayableOutput;
}

void AnimationPlayableOutput::RegisterStageCallbacks(PlayableProcessEntryList& list)
{
    const AnimatorOutputSeam& seam = GetAnimatorOutputSeam();
    // An output with no target, or a seam with no updateMode, falls to the normal animation
    // stages.
    const bool physics = m_Target != nullptr && seam.updateMode != nullptr &&
                         seam.updateMode(*m_Target) == AnimatorUpdateMode::kAnimatePhysics;
    if (physics)
    {
        list.Add(&AnimationPlayableOutput::Prepare, DirectorStage::kFixedUpdate);
        list.Add(&AnimationPlayableOutput::Write, DirectorStage::kFixedUpdatePostPhysics);
    }
    else
    {
        list.Add(&AnimationPlayableOutput::Prepare, DirectorStage::kAnimationBegin);
        list.Add(&AnimationPlayableOutput::Write, DirectorStage::kAnimationEnd);
    }
}

bool AnimationPlayableOutput::SetSourcePlayable(Playable* playable)
{
    // Detached first, so that removeOutput still sees the output with its old source.
    Detach();
    const bool changed = PlayableOutput::SetSourcePlayable(playable);
    Attach();
    return changed;
}

void AnimationPlayableOutput::SetSourceOutputPort(int32_t port)
{
    Detach();
    PlayableOutput::SetSourceOutputPort(port);
    Attach();
}

void AnimationPlayableOutput::SetTarget(Animator* animator)
{
    Detach();
    m_Target = animator;
    Attach();
}

void AnimationPlayableOutput::OnReferenceDestroyed(void* object)
{
    if (object == nullptr || object != static_cast<void*>(m_Target))
        return;
    // The target is cleared only after Detach, which passes it to removeOutput; the Attach that
    // follows finds no target and returns.
    Detach();
    m_Target = nullptr;
    Attach();
}

void AnimationPlayableOutput::NotifySourceChanged()
{
    const AnimatorOutputSeam& seam = GetAnimatorOutputSeam();
    if (m_Target != nullptr && seam.sourceChanged != nullptr)
        seam.sourceChanged(*m_Target, *this);
}

void AnimationPlayableOutput::OnDestroy()
{
    Detach();
    PlayableOutput::OnDestroy();
}

void AnimationPlayableOutput::Attach()
{
    if (m_Attached || m_Target == nullptr || GetSourcePlayableRaw() == nullptr)
        return;
    const AnimatorOutputSeam& seam = GetAnimatorOutputSeam();
    // Without addOutput the output stays marked as unattached, so a later Attach can still
    // succeed.
    if (seam.addOutput == nullptr)
        return;
    seam.addOutput(*m_Target, *this);
    m_Attached = true;
}

void AnimationPlayableOutput::Detach()
{
    if (!m_Attached)
        return;
    // Lowered before the callback, so a Detach made from inside removeOutput returns at once.
    m_Attached = false;
    const AnimatorOutputSeam& seam = GetAnimatorOutputSeam();
    if (m_Target != nullptr && seam.removeOutput != nullptr)
        seam.removeOutput(*m_Target, *this);
}

void AnimationPlayableOutput::Prepare(PlayableOutput* const* outputs, size_t count)
{
    if (const PlayableOutputProcessFunction prepare = GetAnimatorOutputSeam().prepare)
        prepare(outputs, count);
}

void AnimationPlayableOutput::Write(PlayableOutput* const* outputs, size_t count)
{
    if (const PlayableOutputProcessFunction write = GetAnimatorOutputSeam().write)
        write(outputs, count);
}

AnimationPlayableOutput* CreateAnimationOutput(PlayableGraph& graph, const char* name)
{
    AnimationPlayableOutput* output = graph.CreateOutputOf<AnimationPlayableOutput>();
    if (output != nullptr)
        output->SetNameId(PlayableOutputNameId(name));
    return output;
}
