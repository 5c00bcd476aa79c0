#pragma once
// SampleClip and AudioClip: the sound assets an audio source plays. A clip made at run time
// (CreateUserSound, the scripting layer's AudioClip.Create) holds its samples in memory: `samples`
// frames of `channels` interleaved floats at `frequency` Hz, zero at first, read and written with
// GetData and SetData. A clip loaded from data has no samples yet (they come with the sound kit).
//
// Threads: main thread, like every object.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Modules/Audio/Limits/AudioClipLimits.h"

inline constexpr int32_t kSampleClipClassID = 271;
inline constexpr int32_t kAudioClipClassID = 83;

class SampleClip : public NamedObject
{
    DECLARE_OBJECT_CLASS(SampleClip, NamedObject)
public:
    SampleClip(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

// Why a sample operation was refused.
enum class AudioClipDataResult
{
    kDone,
    kBadLength,    // a length, channel count or frequency that is not positive, or too many values
    kBadOffset,    // an offset outside the clip's frames
    kNoSampleData, // the clip holds no samples in memory
};

class AudioClip final : public SampleClip
{
    DECLARE_OBJECT_CLASS(AudioClip, SampleClip)
public:
    AudioClip(MemLabelId label, ObjectCreationMode mode) : SampleClip(label, mode) {}

    // Gives the clip a zeroed buffer of lengthSamples frames; nothing changes unless the result is
    // kDone. `stream` is recorded (a clip in memory plays the same either way).
    AudioClipDataResult CreateUserSound(int32_t lengthSamples, int32_t channels, int32_t frequency,
                                        bool stream);

    // Frames, channels and rate: 0 for a clip without samples in memory.
    int32_t GetSampleCount() const { return m_Samples; }
    int32_t GetChannelCount() const { return m_Channels; }
    int32_t GetFrequency() const { return m_Frequency; }
    bool IsStreamed() const { return m_Stream; }
    // Seconds: frames over rate (0 without samples).
    float GetLengthSeconds() const
    {
        return m_Frequency > 0 ? float(double(m_Samples) / double(m_Frequency)) : 0.0f;
    }

    // Copies the whole frames among `count` interleaved values (count / channels frames) from
    // (GetData) or into (SetData) the clip from frame `offsetSamples` on, stopping at the clip's end
    // (values past it stay as they were).
    AudioClipDataResult GetData(float* out, size_t count, int32_t offsetSamples) const;
    AudioClipDataResult SetData(const float* values, size_t count, int32_t offsetSamples);

    // Whether the clip plays as a 3D sound in the stored form of older sources (true unless set; the
    // clip's own stored fields come with the sound kit).
    bool IsLegacy3D() const { return m_Legacy3D; }
    void SetLegacy3D(bool legacy3D) { m_Legacy3D = legacy3D; }

private:
    // The index of the first value at a frame offset, or why there is none.
    AudioClipDataResult FirstValue(int32_t offsetSamples, size_t& first) const;
    // `count` values cut down to whole frames (only with samples in memory).
    size_t WholeFrames(size_t count) const;

    std::vector<float> m_Data;
    int32_t m_Samples = 0;
    int32_t m_Channels = 0;
    int32_t m_Frequency = 0;
    bool m_Stream = false;
    bool m_Legacy3D = true;
};
