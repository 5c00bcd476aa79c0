/*
 * Keeps two clocks for the player, a per-frame one and a fixed-step one, and publishes one of them
 * by value as the active record. Update measures the interval since the last frame, limits and
 * scales it, and advances the per-frame clock. StepFixedTime then moves the fixed clock towards
 * the per-frame time one step at a time, switching the active record to the fixed one and back
 * when no step is left. ResetTime and DidLoadScene arm flags that the following Update consumes.
 * The stored settings pass through ApplySettingLimits, which keeps the later divisions and
 * comparisons valid.
 */
#include "Runtime/Input/TimeManager.h"

#include <cmath>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

IMPLEMENT_OBJECT_CLASS(TimeManager, kTimeManagerClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(TimeManager)

namespace
{
constexpr int16_t kTimeManagerVersion = 1;
// Real-time frames: the per-frame step follows the clock exactly when the scale is this close to 1.
constexpr float kRealTimeScaleTolerance = 1e-6f;
// Smoothing of smoothDeltaTime: each frame the weight decays by one factor and gains the other.
constexpr float kSmoothingDecay = 0.8f;
constexpr float kSmoothingGain = 0.2f;

// A non-finite stored value takes its default (logged). True when the value was kept.
bool KeepFinite(float& value, float fallback, const char* name, int32_t instanceID)
{
    if (std::isfinite(value))
        return true;
    LogStringWithMode(kLogModeWarning, __LINE__, instanceID,
                      "TimeManager: stored %s is not a finite number; using %g", name, double(fallback));
    value = fallback;
    return false;
}

// Clamps value to [low, high]; warns when it was outside and warn is set.
void Clamp(float& value, float low, float high, const char* name, bool warn, int32_t instanceID)
{
    // Needs a finite value: NaN fails both comparisons and would come out unchanged, so callers
    // run KeepFinite first.
    const float clamped = value < low ? low : (value > high ? high : value);
    if (clamped == value)
        return;
    if (warn)
        LogStringWithMode(kLogModeWarning, __LINE__, instanceID,
                          "TimeManager: stored %s %g is outside [%g, %g]; clamped to %g", name, double(value),
                          double(low), double(high), double(clamped));
    value = clamped;
}
} // namespace

TimeManager::TimeManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // Must come before ResetTime, which divides by the fixed step.
    ApplyDefaultSettings();
    ResetTime(IsPlaying());
}

TimeManager::~TimeManager() = default;

bool TimeManager::RegisterTimeManagerClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

void TimeManager::ApplyDefaultSettings()
{
    m_FixedTime.deltaTime = kDefaultFixedTimeStep;
    m_MaximumTimestep = kDefaultMaximumAllowedTimeStep;
    m_TimeScale = kDefaultTimeScale;
    m_MaximumParticleTimestep = kDefaultMaximumParticleTimeStep;
}

void TimeManager::Reset()
{
    Super::Reset();
    ApplyDefaultSettings();
}

void TimeManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Both values derive from the fixed step, which a read may just have changed. The limits keep
    // it at 0.0001 or more, so the division is finite; a step of 0.02 gives 50.
    m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
    m_FixedTime.inverseDeltaTime = 1.0f / m_FixedTime.deltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    ApplySettingLimits();
}

void TimeManager::ApplySettingLimits()
{
    const int32_t id = GetInstanceID();
    float& fixedStep = m_FixedTime.deltaTime;
    // The fixed step is settled first because both maximum steps below are compared with it.
    KeepFinite(fixedStep, kDefaultFixedTimeStep, "Fixed Timestep", id);
    // Out-of-range fixed steps (0 in older data) are silently brought into range.
    Clamp(fixedStep, kMinimumFixedTimeStep, kMaximumFixedTimeStep, "Fixed Timestep", false, id);
    // A replaced scale is already in range, so only a kept one is clamped: -2 becomes 0 and 250
    // becomes 100. With no negative scale, game time cannot run backwards.
    if (KeepFinite(m_TimeScale, kDefaultTimeScale, "m_TimeScale", id))
        Clamp(m_TimeScale, 0.0f, kMaximumTimeScale, "m_TimeScale", true, id);
    KeepFinite(m_MaximumTimestep, kDefaultMaximumAllowedTimeStep, "Maximum Allowed Timestep", id);
    // With a fixed step of 0.5 and a stored maximum of 0.33, the maximum becomes 0.5, so a frame
    // cut to the maximum at scale 1 still covers a whole fixed step.
    if (m_MaximumTimestep < fixedStep)
        m_MaximumTimestep = fixedStep;
    KeepFinite(m_MaximumParticleTimestep, kDefaultMaximumParticleTimeStep, "Maximum Particle Timestep", id);
    if (m_MaximumParticleTimestep < fixedStep)
        m_MaximumParticleTimestep = fixedStep;
}

template <class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTimeManagerVersion);
    // No references: the remap pass has nothing to visit.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // Of the clock records only the fixed step is stored; times and counters are not. All four
        // values are read before the limits run, since the limits compare them with each other.
        transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep");
        transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
        transfer.Transfer(m_TimeScale, "m_TimeScale");
        transfer.Transfer(m_MaximumParticleTimestep, "Maximum Particle Timestep");
        // Stored values are outside input: never keep one that the clocks cannot work with.
        if constexpr (TransferFunction::IsReading())
            ApplySettingLimits();
    }
}

// ---- Clock control ----

void TimeManager::ResetTime(bool playing)
{
    m_DynamicTime.time = 0.0;
    m_DynamicTime.lastTime = 0.0;
    m_DynamicTime.unscaledTime = 0.0;
    m_DynamicTime.deltaTime = playing ? kNominalFrameDelta : 0.0f;
    if (playing)
        m_DynamicTime.unscaledDeltaTime = kNominalFrameDelta;
    m_DynamicTime.inverseDeltaTime = playing ? 1.0f / kNominalFrameDelta : 0.0f;
    m_DynamicTime.smoothDeltaTime = 0.0f;
    m_DynamicTime.smoothingWeight = 0.0f;

    m_FixedTime.time = 0.0;
    m_FixedTime.lastTime = 0.0;
    m_FixedTime.unscaledTime = 0.0;
    m_FixedTime.unscaledDeltaTime = m_FixedTime.deltaTime;
    m_FixedTime.inverseDeltaTime = 1.0f / m_FixedTime.deltaTime;

    // The active record is a copy, so it is taken only after the per-frame record has been filled
    // in.
    m_ActiveTime = m_DynamicTime;
    m_InFixedStep = false;
    m_SkipNextAdvance = true;
    m_FirstFrame = true;
    m_FirstFixedStep = true;
    m_FrameCount = 0;
    m_RenderedFrameCount = 0;

    // One reading serves both references, so game time and real time start from the same instant.
    const double now = GetSecondsSinceFirstCall();
    m_ZeroTimeReference = now;
    m_StartupReference = now;
    m_LevelLoadOffset = 0.0;

    // Runs last so that a callback querying this manager sees the finished reset.
    CallbackArrayInvokeAll(GlobalCallbacksGet()[kGlobalCallbackTimeReset]);
}

void TimeManager::DidLoadScene()
{
    // After a load at game time 12.5 the offset is -12.5, so a later time of 14 reads as 1.5 since
    // the load.
    m_LevelLoadOffset = -m_DynamicTime.time;
    m_SkipNextAdvance = true;
    m_FirstFrame = true;
}

void TimeManager::RestartDeltaTime()
{
    // Unlike DidLoadScene, this does not skip a frame; it only makes the next advancing Update
    // ignore the measured interval and restart the smoothing.
    m_FirstFrame = true;
}

double TimeManager::GetRealtimeSinceStartup() const
{
    // Reads the clock on each call, so it moves within a frame, while unscaledTime stays put
    // between updates.
    return GetSecondsSinceFirstCall() - m_StartupReference;
}

// ---- Per frame ----

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderedFrameCount;

    const double now = GetSecondsSinceFirstCall();
    const double real = now - m_StartupReference;
    // Uses the previous unscaledTime, so it must precede the assignment below. The interval is not
    // limited: a 2 second stall shows as 2 here.
    m_DynamicTime.unscaledDeltaTime = static_cast<float>(real - m_DynamicTime.unscaledTime);
    m_DynamicTime.unscaledTime = real;

    // Unscaled time has already moved at this point. The zero reference stays old, which does no
    // harm because m_FirstFrame is set along with this flag and the nominal step does not read it.
    if (m_SkipNextAdvance)
    {
        m_SkipNextAdvance = false;
        return;
    }

    const double current = m_DynamicTime.time;
    const bool firstFrame = m_FirstFrame;
    double next;
    if (firstFrame)
        next = current + double(kNominalFrameDelta * m_TimeScale);
    else
    {
        // The reference was set to now - next last time, so this is the real time since that
        // update. With game time 5 at clock 12 the reference is 7; at clock 12.1 the result is
        // 0.1.
        const double elapsed = (now - m_ZeroTimeReference) - current;
        // The limit applies before scaling: with a maximum of 1/3 and a scale of 2, a 0.5 second
        // stall advances game time by about 0.667.
        if (elapsed > double(m_MaximumTimestep))
            next = current + double(m_MaximumTimestep * m_TimeScale);
        else if (elapsed < double(kMinimumFrameDelta))
            next = current + double(kMinimumFrameDelta * m_TimeScale);
        else if (std::fabs(m_TimeScale - 1.0f) <= kRealTimeScaleTolerance)
            next = now - m_ZeroTimeReference;
        else
            next = current + double(static_cast<float>(elapsed) * m_TimeScale);
    }

    const float delta = static_cast<float>(next - current);
    m_DynamicTime.lastTime = current;
    m_DynamicTime.time = next;
    m_DynamicTime.deltaTime = delta;
    // At scale 0 the delta is 0, and the fallback of 1 avoids dividing by it.
    m_DynamicTime.inverseDeltaTime = delta > kMinimumFrameDelta ? 1.0f / delta : 1.0f;

    // From weight 0 the new weight is 0.2 and the share 1, so the smoothed value equals delta. The
    // next weights are 0.36 and 0.488, with shares of about 0.56 and 0.41; the share settles
    // towards 0.2.
    const float weight = m_DynamicTime.smoothingWeight * kSmoothingDecay + kSmoothingGain;
    const float share = kSmoothingGain / weight;
    m_DynamicTime.smoothDeltaTime = delta * share + m_DynamicTime.smoothDeltaTime * (1.0f - share);
    m_DynamicTime.smoothingWeight = weight;

    m_ActiveTime = m_DynamicTime;
    // Game time continues from `next` at real speed: a clamped or nominal step never catches up.
    m_ZeroTimeReference = now - next;

    if (firstFrame)
    {
        m_FirstFrame = false;
        // Drops the nominal step from the average, so the next frame's smoothed value starts from
        // a measured delta.
        m_DynamicTime.smoothingWeight = 0.0f;
    }
}

bool TimeManager::IsFixedStepDue() const
{
    return m_FirstFixedStep || m_FixedTime.time + double(m_FixedTime.deltaTime) <= m_DynamicTime.time;
}

bool TimeManager::StepFixedTime()
{
    // With per-frame time 0.05, fixed time 0 and a step of 0.02, calls step to 0.02 and 0.04, then
    // answer false because 0.06 is too far. The remaining 0.01 counts towards the next frame.
    const double next = m_FixedTime.time + double(m_FixedTime.deltaTime);
    // A step too small to move the fixed clock at its magnitude would be due forever: no step.
    const bool due = m_FirstFixedStep || (next <= m_DynamicTime.time && next > m_FixedTime.time);
    if (!due)
    {
        m_ActiveTime = m_DynamicTime;
        m_InFixedStep = false;
        return false;
    }
    m_FixedTime.lastTime = m_FixedTime.time;
    // The first step after a reset runs at fixed time 0 without advancing the clock.
    if (!m_FirstFixedStep)
        m_FixedTime.time = next;

    // Maps the fixed time back to real time: per-frame time 1, unscaled time 3, scale 0.5 and
    // fixed time 0.98 give 3 - 0.02 / 0.5 = 2.96. At scale 0 there is no such mapping, so the
    // previous values stay.
    if (m_TimeScale != 0.0f)
    {
        const double unscaled =
            m_DynamicTime.unscaledTime + (m_FixedTime.time - m_DynamicTime.time) / double(m_TimeScale);
        m_FixedTime.unscaledDeltaTime = static_cast<float>(unscaled - m_FixedTime.unscaledTime);
        m_FixedTime.unscaledTime = unscaled;
    }

    m_ActiveTime = m_FixedTime;
    m_InFixedStep = true;
    m_FirstFixedStep = false;
    return true;
}

// ---- Context slot 7 ----

TimeManager* GetTimeManagerPtr()
{
    Object* manager = GetManagerPtrFromContext(kManagerTimeManager);
    return manager != nullptr && manager->Is<TimeManager>() ? static_cast<TimeManager*>(manager) : nullptr;
}

TimeManager& GetTimeManager()
{
    TimeManager* manager = GetTimeManagerPtr();
    AssertMsg(manager != nullptr, "GetTimeManager: no TimeManager in context slot 7");
    return *manager;
}
