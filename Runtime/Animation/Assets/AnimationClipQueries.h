#pragma once
// Small questions the playables ask of a clip and its sampled constant.
//
// Threads: any, while the clip is not being changed.

class AnimationClip;
namespace vovoraz
{
struct ClipMuscleConstant;
}

// The sampled constant's stop time minus its start time; 0 without a constant.
float AnimationClipGetLength(const vovoraz::ClipMuscleConstant* constant);
// Whether clip (possibly null) holds a sampled constant.
bool AnimationClipHasMuscleClip(const AnimationClip* clip);
// Whether the clip's event list holds any event.
bool AnimationClipHasEvents(AnimationClip& clip);
