/*
 * Advances a particle system to a requested time within one call and leaves it paused there. A
 * restart reseeds the modules, clears and plays the system, lets ComputeSimulationWindow choose a
 * start time and emission carry, and then runs UpdateImmediate over that window. Without a restart
 * the system moves on by t from where it stands. Uncull builds on the second form: it replays the
 * time missed while culled, then puts the system back into play with its saved stop state.
 */
#include "Runtime/ParticleSystem/ParticleSystemSimulate.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemProcedural.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemTransforms.h"

namespace
{
constexpr const char* kPrewarmPrecisionError = "Precision issue while prewarming particle system - "
                                               "'Duration' or 'Start Lifetime' is likely a too large value.";
// The most fixed steps a simulation window's emission dry run may take.
constexpr double kMaxDryRunSteps = 10000000.0;

void LeaveUpdateList(ParticleSystem& system)
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->Remove(system);
}

// path: the systems from the start down to this one; a chain that leads back into one of them is
// not followed again.
float MaxSubEmitterLifetimeAt(const ParticleSystem& system, float base,
                              dynamic_array<const ParticleSystem*>& path)
{
    // Stays 0 when there is no child, whatever base is, so callers combine it with the system's
    // own lifetime. With base 0, a child of 2 seconds and a grandchild of 3, the child gives 2 and
    // the recursion 2 + 3 = 5.
    float result = 0.0f;
    const SubModule& sub = system.GetModules().sub;
    for (const SubEmitterData& data : sub.subEmitters)
    {
        const ParticleSystem* child = data.emitter;
        if (child == nullptr || std::find(path.begin(), path.end(), child) != path.end())
            continue;
        const float v = base + MinMaxCurveValueRange(child->GetModules().initial.startLifetime).high;
        result = std::max(result, v);
        // If the path cannot grow, the child's own lifetime still counts but its descendants are
        // left out.
        if (!path.push_back(child))
            continue;
        result = std::max(result, MaxSubEmitterLifetimeAt(*child, v, path));
        path.pop_back();
    }
    return result;
}

uint32_t UpdateFlags(ParticleSimulateFlags flags)
{
    return HasFlag(flags, ParticleSimulateFlags::kFixedTimeStep) ? kParticleUpdateFixedStep : 0u;
}

// Paused at the reached time, off the update list.
void EndSimulate(ParticleSystem& system)
{
    ParticleSystemState& s = system.GetState();
    s.playState = kParticlePlayStatePaused;
    // Cleared so that a later ParticleSystemPlayWithoutEmission does not reseed the modules and
    // break off the random sequence reached here.
    s.needsRestart = false;
    LeaveUpdateList(system);
}
} // namespace

float MaxSubEmitterLifetime(const ParticleSystem& system, float base)
{
    dynamic_array<const ParticleSystem*> path(kMemTempAlloc);
    path.push_back(&system);
    return MaxSubEmitterLifetimeAt(system, base, path);
}

bool ComputeSimulationWindow(ParticleSystem& system, float& window, float t)
{
    const ParticleSystemParameters& p = system.GetParameters();
    ParticleSystemState& s = system.GetState();
    const ParticleModuleSet& modules = system.GetModules();
    // The early exits below leave window at 0 and the state untouched; the precision exits further
    // down come after s.time has been written.
    const float d = ParticleFrameTimeFromTimeManager().fixedDeltaTime;
    const float lifetime = MinMaxCurveValueRange(modules.initial.startLifetime).high;
    const float length = p.lengthInSec;
    window = 0.0f;
    if (!p.looping && t > lifetime + length)
        return false;
    // Written as negated comparisons so that NaN is refused too. Both values are divisors below,
    // and d is also the step that ends the dry run.
    if (!(d > 0.0f) || !(length > 0.0f))
        return false;

    const float w = modules.sub.enabled ? std::max(lifetime, MaxSubEmitterLifetime(system, 0.0f)) : lifetime;
    // The part of t beyond whole fixed steps goes into the window. With t = 1.1, d = 0.25 and a
    // lifetime of 0.5, phase is 0.1, the start 0.5 and the window 0.6.
    const float phase = std::fmod(t, d);
    float m = t - w - phase;
    window = w + phase;
    if (!p.prewarm)
    {
        // Without prewarm nothing exists before time zero: t = 1 with a lifetime of 3 gives a
        // start of -2, cut to 0, and a window of 3, cut to 1.
        m = std::max(m, 0.0f);
        window = std::min(window, t);
    }
    // At speed 2 a window of 3 becomes 1.5; the floor keeps a speed of zero from dividing by zero.
    window /= std::max(p.simulationSpeed, 0.001f);

    const float sign = m < 0.0f ? -1.0f : 1.0f;
    const float span = std::fabs(m);
    // A prewarm start before zero is moved into the cycle by whole lengths: -3 with length 5
    // becomes 2.
    if (m < 0.0f)
        m += length * std::ceil(-m / length);
    s.time = std::fmod(m, length);

    // A dry run of the emission up to the window's start, for the carry it leaves.
    EmissionState dry;
    dry.carry = 0.0f;
    dry.interval = 0.0f;
    RandomSeed(dry.random, p.randomSeed);
    const EmissionModule& emission = modules.emission;
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    const float start = m;
    // Spans this long in fixed steps meet the vanishing step long before their end in float, and
    // would cost tens of millions of dry-run steps getting there: refuse them at once.
    if (double(span) / double(d) > kMaxDryRunSteps)
    {
        ErrorStringObject(system.GetInstanceID(), "%s", kPrewarmPrecisionError);
        return false;
    }
    // The tolerance keeps rounding at the end of the span from adding one more step.
    while (m + 0.0001f < start + span)
    {
        // Without this test the loop would never end: near 1048576 floats lie 0.125 apart, so
        // adding 0.02 changes nothing.
        if (d + m == m)
        {
            ErrorStringObject(system.GetInstanceID(), "%s", kPrewarmPrecisionError);
            return false;
        }
        // The emitter counts as standing still, and the particle count is thrown away; what
        // matters is the carry left in dry.
        EmissionModuleEmitOverDistance(dry, emission, zero, std::fmod(m, length), d, length);
        uint32_t continuous = 0;
        EmissionModuleEmit(dry, continuous, emission, std::fmod(m, length), std::fmod(m + d, length), length);
        m += d;
    }
    // For a start before zero the carry is mirrored: a dry run ending at 0.3 makes the window
    // begin at 0.7, plus the small bias.
    s.emissionState.carry = (sign > 0.0f ? dry.carry : 1.0f - dry.carry) + 0.0001f;
    return true;
}

void ParticleSystem::Simulate(float t, ParticleSimulateFlags flags)
{
    ParticleSystem& system = *this;
    // Refused before any state is touched, since NaN or infinity would spread through fmod into
    // the cycle time.
    if (!std::isfinite(t))
    {
        ErrorStringObject(system.GetInstanceID(), "A particle system cannot simulate a non-finite time (%g)",
                          double(t));
        return;
    }
    ParticleSystemSyncJobs(system, false);
    ParticleSystemParameters& p = system.GetParameters();
    ParticleSystemState& s = system.GetState();
    const ParticleFrameTime time = ParticleFrameTimeFromTimeManager();
    const uint32_t stepFlags = UpdateFlags(flags);

    if (HasFlag(flags, ParticleSimulateFlags::kRestart))
    {
        InitialModuleResetSeedForPlay(system.GetModules().initial, p.randomSeed);
        ForceModuleSeedRandom(system.GetModules().force, p.randomSeed);
        CollisionModuleResetSeed(system.GetModules().collision, p);
        LightsModuleResetSeed(system.GetModules().lights, p.randomSeed);
        system.GetModules().shape.ResetSeed(p.randomSeed);
        system.Stop(kParticleStopEmittingAndClear);
        system.Play(false);
        // A looping system with a nonzero t runs the window for time 0 first and then all of t;
        // otherwise the window alone covers t.
        const bool whole = t == 0.0f || !p.looping;
        float first = 0.0f;
        if (whole)
        {
            first = t;
            if (s.time == 0.0f)
            {
                // The start delay is paid out of t first: a delay of 2 with t = 5 leaves 3 to
                // simulate, with t = 1 it leaves a delay of 1 and nothing to simulate. A negative
                // t consumes none.
                const float consumed = std::clamp(s.startDelayRemaining, 0.0f, std::max(first, 0.0f));
                s.startDelayRemaining -= consumed;
                first -= consumed;
            }
        }
        float window = 0.0f;
        if (!ComputeSimulationWindow(system, window, first))
        {
            system.Stop(kParticleStopEmittingAndClear);
        }
        else
        {
            uint32_t windowFlags = stepFlags;
            // Particles changed by script, as EmitParticle and EmitWithParameters record, rule out
            // the procedural path. The advance by t below gets the plain step flags.
            if (s.proceduralCapable && !s.ParticleStateChangedByScript)
                windowFlags |= kParticleUpdateProcedural;
            UpdateImmediate(system, window, windowFlags, 0, time);
            if (!whole)
                UpdateImmediate(system, t, stepFlags, 0, time);
            EndSimulate(system);
        }
    }
    else
    {
        s.playState = kParticlePlayStatePlaying;
        UpdateImmediate(system, t, stepFlags, 0, time);
        EndSimulate(system);
    }

    const SubModule& sub = system.GetModules().sub;
    if (!sub.enabled)
        return;
    for (const SubEmitterData& data : sub.subEmitters)
    {
        ParticleSystem* child = data.emitter;
        if (child == nullptr || child == &system)
            continue;
        // A child's particles live in its own storage, so its bounds and renderer flag need their
        // own refresh. This covers direct children.
        UpdateBounds(*child, child->GetParticles(), child->GetState());
        child->GetState().rendererNeedsRefresh = true;
    }
}

void ParticleSystem::Uncull()
{
    ParticleSystem& system = *this;
    ParticleSystemState& s = system.GetState();
    if (!s.culled)
        return;
    s.culled = false;
    const ParticleFrameTime time = ParticleFrameTimeFromTimeManager();
    if (!system.IsPlaying() || !time.playerRunning)
        return;
    const double now = time.now;
    if (!system.IsAliveAt(now))
    {
        system.Stop(kParticleStopEmittingAndClear);
        return;
    }
    const ParticleSystemParameters& p = system.GetParameters();
    // Whole cycles are dropped for a looping system: 23 seconds at length 5 replay as 3.
    const auto wrap = [&](double value)
    { return float(p.looping && p.lengthInSec > 0.0f ? std::fmod(value, double(p.lengthInSec)) : value); };
    const double elapsed = now - s.cullTime;
    // Saved because EndSimulate clears needsRestart and the branch below overwrites stopEmitting.
    const bool savedStopEmitting = s.stopEmitting;
    const bool savedNeedsRestart = s.needsRestart;
    const double savedStopTime = s.stopTime;
    if (s.cullTime < s.stopTime)
    {
        // Stopping began while culled: emit up to the stop, then run out without emission.
        const double untilStop = s.stopTime - s.cullTime;
        s.stopEmitting = false;
        system.Simulate(wrap(untilStop), ParticleSimulateFlags::kFixedTimeStep);
        s.stopEmitting = true;
        system.Simulate(wrap(elapsed - untilStop), ParticleSimulateFlags::kFixedTimeStep);
    }
    else if (elapsed > 0.0)
    {
        system.Simulate(wrap(elapsed), ParticleSimulateFlags::kFixedTimeStep);
    }
    // Simulate leaves the system paused and off the update list, so it has to be played again,
    // here as a continuation; the saved values go back after Play so that it cannot overwrite
    // them.
    s.needsRestart = false;
    system.Play(true);
    s.needsRestart = savedNeedsRestart;
    s.stopEmitting = savedStopEmitting;
    s.stopTime = savedStopTime;
}
