#include "Modules/Audio/Public/AudioClip.h"

#include <algorithm>

AudioClipDataResult AudioClip::CreateUserSound(int32_t lengthSamples, int32_t channels, int32_t frequency,
                                               bool stream)
{
    if (lengthSamples <= 0 || channels <= 0 || frequency <= 0 ||
        int64_t(lengthSamples) * int64_t(channels) > kMaxAudioClipSampleValues)
        return AudioClipDataResult::kBadLength;
    m_Data.assign(size_t(lengthSamples) * size_t(channels), 0.0f);
    m_Samples = lengthSamples;
    m_Channels = channels;
    m_Frequency = frequency;
    m_Stream = stream;
    return AudioClipDataResult::kDone;
}

AudioClipDataResult AudioClip::FirstValue(int32_t offsetSamples, size_t& first) const
{
    if (m_Data.empty())
        return AudioClipDataResult::kNoSampleData;
    if (offsetSamples < 0 || offsetSamples >= m_Samples)
        return AudioClipDataResult::kBadOffset;
    first = size_t(offsetSamples) * size_t(m_Channels);
    return AudioClipDataResult::kDone;
}

size_t AudioClip::WholeFrames(size_t count) const
{
    return count - count % size_t(m_Channels);
}

AudioClipDataResult AudioClip::GetData(float* out, size_t count, int32_t offsetSamples) const
{
    size_t first = 0;
    const AudioClipDataResult result = FirstValue(offsetSamples, first);
    if (result == AudioClipDataResult::kDone)
        std::copy_n(m_Data.begin() + ptrdiff_t(first), std::min(WholeFrames(count), m_Data.size() - first),
                    out);
    return result;
}

AudioClipDataResult AudioClip::SetData(const float* values, size_t count, int32_t offsetSamples)
{
    size_t first = 0;
    const AudioClipDataResult result = FirstValue(offsetSamples, first);
    if (result == AudioClipDataResult::kDone)
        std::copy_n(values, std::min(WholeFrames(count), m_Data.size() - first),
                    m_Data.begin() + ptrdiff_t(first));
    return result;
}
