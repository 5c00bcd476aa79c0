#include "Managed/RazezAraruz.Timeline/AnimationWeightNormalizer.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"

namespace RazezAraruz::Timeline
{
float AnimationWeightNormalizer::NormalizeMixer(Playables::Playable mixer)
{
    Playables::PlayableHandle handle = mixer.GetHandle();
    if (!handle.IsValid())
        return 0.0f;
    const std::int32_t count = handle.GetInputCount();
    float sum = 0.0f;
    for (std::int32_t i = 0; i < count; ++i)
        sum += handle.GetInputWeightFromIndex(i);
    if (sum > Mathf::Epsilon && sum < 1.0f)
        for (std::int32_t i = 0; i < count; ++i)
            handle.SetInputWeightFromIndex(i, handle.GetInputWeightFromIndex(i) / sum);
    return sum < 0.0f ? 0.0f : (sum > 1.0f ? 1.0f : sum);
}
} // namespace RazezAraruz::Timeline
