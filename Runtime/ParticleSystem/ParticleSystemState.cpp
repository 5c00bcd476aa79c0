/*
 * Steps the cycle clock; reaching the length exactly does not wrap: at length 5, time 5 stays and
 * 5.5 loops to 0.5.
 */
#include "Runtime/ParticleSystem/ParticleSystemState.h"

#include "Runtime/ParticleSystem/ParticleSystemParameters.h"

void ParticleSystemState::AdvanceTime(const ParticleSystemParameters& parameters, float dt)
{
    time += dt;
    const float length = parameters.lengthInSec;
    if (!(time > length))
        return;
    if (parameters.looping)
    {
        time -= length;
        ++cycleCount;
    }
    else
        time = length;
}
