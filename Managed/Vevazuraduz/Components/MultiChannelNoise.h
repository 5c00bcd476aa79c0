#pragma once
// Vevazuraduz.MultiChannelNoise: the noise stage. It adds the shake of a NoiseSettings profile to
// the state: the position layers' sum, turned into the camera's own axes by the orientation before
// this stage, to the position adjustment, and the orientation layers' sum (Euler degrees) to the
// orientation adjustment, both scaled by m_AmplitudeGain; m_FrequencyGain scales how fast the noise
// time runs. Valid when enabled with a profile; a reset frame (deltaTime < 0) changes nothing and
// does not advance the noise time.
//
// The per-axis offsets into the noise are stored with the component: the first valid step
// initialises the noise time and draws offsets (Random.Range(−1000, 1000) each) only when they are
// all zero, so stored offsets repeat a shake from run to run; ReSeed draws new ones. Requires a
// PipelineHost on its object.
//
// Threads: main thread.

#include "Managed/Vevazuraduz/Pipeline/PipelineComponent.h"
#include "Managed/Vevazuraduz/Signals/NoiseSettings.h"

namespace Vevazuraduz
{
inline constexpr float kNoiseOffsetRange = 1000.0f;

struct MultiChannelNoise : PipelineComponent
{
    SCRIPTING_OBJECT(MultiChannelNoise, PipelineComponent)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Components/MultiChannelNoise.members.inc"

    float NoiseTime() const
    {
        return mNoiseTime;
    }
};
} // namespace Vevazuraduz
