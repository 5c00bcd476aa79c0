#pragma once
// SampleClip and AudioClip: the sound assets an audio source plays. So far a clip is a named asset an
// audio source refers to; its sample data, format and loading come with the sound kit.
//
// Threads: main thread, like every object.

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"

inline constexpr int32_t kSampleClipClassID = 271;
inline constexpr int32_t kAudioClipClassID = 83;

class SampleClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(SampleClip, NamedObject)
public:
    SampleClip(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

class AudioClip final : public SampleClip
{
    DECLARE_OBJECT_CLASS(AudioClip, SampleClip)
public:
    AudioClip(MemLabelId label, ObjectCreationMode mode) : SampleClip(label, mode) {}
};
