/*
 * Turns counts of samples per channel into counts of interleaved values, hands the copy to the
 * clip's own GetData or SetData, and reduces the detailed result to true for kDone alone.
 */
#include "Modules/Audio/Public/AudioClipData.h"

#include "Modules/Audio/Public/AudioClip.h"

namespace
{
size_t ValueCount(const AudioClip& clip, uint32_t samplesPerChannel)
{
    // Both factors are widened before multiplying: 1000 samples per channel of a 2-channel clip
    // make 2000 values.
    const int32_t channels = clip.GetChannelCount();
    return channels > 0 ? size_t(samplesPerChannel) * size_t(channels) : 0;
}
} // namespace

bool GetClipData(const AudioClip& clip, float* buffer, uint32_t samplesPerChannel, int32_t offsetSamples)
{
    if (buffer == nullptr || clip.GetChannelCount() < 1)
        return false;
    return clip.GetData(buffer, ValueCount(clip, samplesPerChannel), offsetSamples) ==
           AudioClipDataResult::kDone;
}

bool SetClipData(AudioClip& clip, const float* buffer, uint32_t samplesPerChannel, int32_t offsetSamples)
{
    if (buffer == nullptr || clip.GetChannelCount() < 1)
        return false;
    return clip.SetData(buffer, ValueCount(clip, samplesPerChannel), offsetSamples) ==
           AudioClipDataResult::kDone;
}
