#pragma once
// The animators' frame update: every animation output's prepare and write callbacks (and the
// immediate update of an animator that becomes visible) come here with the batch of outputs of the
// stage. The outputs that target one animator make one job; the prepare step sets the step's delta,
// computes root motion (a job an animator), fires the animation events the sources passed, sends the
// enter, exit and update messages of the state machines, then "OnAnimatorMove" and the move messages.
// The write step evaluates each job's sources (blended by output weight when there are several) into
// the animator's kept frame outputs on the job system, one job per animator; runs the humanoid
// retarget and IK batches with "OnAnimatorIK" per layer with an IK pass; writes the bound transforms
// (or, without a transform hierarchy, the skeleton pose and the exposed transforms) in one job per
// transform hierarchy, so no two jobs write one hierarchy; then the properties, refusing rebinds
// meanwhile. A script handler that destroys an animator at once leaves it out of the rest.
//
// Threads: main thread; every batch of jobs is waited for before the next step. The outermost
// update keeps its working lists from frame to frame: a steady frame allocates nothing.

#include <cstddef>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Director/Core/PlayableOutput.h"

class Animator;

// "OnAnimatorMove": sent to the animator's game object in every prepare step, after the events.
extern MessageIdentifier kAnimatorMoveMessage;

// Whether the animator's bindings take root motion for the given apply-root-motion setting: only when
// it is set, with a bound avatar root and a motion output the bindings compute (generic root motion, or
// a human avatar). False for an animator that is not initialized.
bool AnimatorBindingsAcceptRootMotion(Animator& animator, bool applyRootMotion);

void UpdateAnimators(PlayableOutput* const* outputs, size_t count, bool prepare, bool write, bool force);
void AnimatorPrepareStage(PlayableOutput* const* outputs, size_t count);
void AnimatorWriteStage(PlayableOutput* const* outputs, size_t count);
// The visibility callback's update of one animator: its bound outputs, the write step, forced.
void UpdateAnimatorImmediately(Animator& animator, bool prepare);
