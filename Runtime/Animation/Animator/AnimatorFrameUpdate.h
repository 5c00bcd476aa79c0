#pragma once
// The animators' frame update: every animation output's prepare and write callbacks (and the
// immediate update of an animator that becomes visible) come here with the batch of outputs of the
// stage. The outputs that target one animator make one job; the prepare step sets the step's delta,
// fires the animation events the sources passed, sends the enter, exit and update messages of the
// state machines, then "OnAnimatorMove" and the move messages; the write step evaluates each job's
// sources (blended by output weight when there are several) on the job system, one job per
// animator, then writes the bound transforms and properties, refusing rebinds meanwhile.
//
// Threads: main thread; the evaluation jobs run on workers and are waited for before the writes.

#include <cstddef>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Director/Core/PlayableOutput.h"

class Animator;

// "OnAnimatorMove": sent to the animator's game object in every prepare step, after the events.
extern MessageIdentifier kAnimatorMoveMessage;

void UpdateAnimators(PlayableOutput* const* outputs, size_t count, bool prepare, bool write, bool force);
void AnimatorPrepareStage(PlayableOutput* const* outputs, size_t count);
void AnimatorWriteStage(PlayableOutput* const* outputs, size_t count);
// The visibility callback's update of one animator: its bound outputs, the write step, forced.
void UpdateAnimatorImmediately(Animator& animator, bool prepare);
