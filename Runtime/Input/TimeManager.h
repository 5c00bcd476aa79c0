#pragma once
// TimeManager: the global game manager (context slot 7) that owns the player's clocks: the scaled
// per-frame time and its delta, the fixed-step time that drives the fixed-update phase, unscaled and
// real time, and the frame counters. Four project settings come from the stored form ("Fixed
// Timestep", "Maximum Allowed Timestep", "m_TimeScale", "Maximum Particle Timestep"); there are no
// setters.
//
// Each frame the player loop calls Update once, then StepFixedTime repeatedly as the loop condition
// of the fixed-update phase. Between a true answer of StepFixedTime and the next false one the
// active record is the fixed record (deltaTime is the fixed step); otherwise it is the per-frame
// record. Game time is re-anchored to the clock every frame, so a clamped or nominal step never
// catches up later and, at time scale 1, game time follows real time without rounding drift.
//
// The clock is the engine clock (EngineClock.h, GetSecondsSinceFirstCall); tests install a
// VirtualClock. Stored settings are outside input: both reads and CheckConsistency replace
// non-finite values by their defaults and clamp the others into range, so a manager never holds a
// value that could stall or hang the loop.
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"

inline constexpr int32_t kTimeManagerClassID = 5;

// Defaults of the stored settings.
inline constexpr float kDefaultFixedTimeStep = 0.02f;
inline constexpr float kDefaultMaximumAllowedTimeStep = 1.0f / 3.0f; // 0.33333334
inline constexpr float kDefaultTimeScale = 1.0f;
inline constexpr float kDefaultMaximumParticleTimeStep = 0.03f;

// Limits applied to the stored settings.
inline constexpr float kMinimumFixedTimeStep = 0.0001f;
inline constexpr float kMaximumFixedTimeStep = 10.0f;
inline constexpr float kMaximumTimeScale = 100.0f;

// The game-time step of the first advancing frame after a reset, a scene load or a pause change
// (multiplied by the time scale).
inline constexpr float kNominalFrameDelta = 0.02f;
// Frames shorter than this advance by it (times the scale); deltas not above it have inverse 1.
inline constexpr float kMinimumFrameDelta = 1e-5f;

// The values the managed getters read, per clock.
struct TimeRecord
{
    double time = 0.0;         // game time of the current frame (or fixed step), seconds
    double lastTime = 0.0;     // game time of the previous one
    double unscaledTime = 0.0; // real seconds since the last reset, ignoring the time scale
    float deltaTime = 0.0f;    // time - lastTime; in the fixed record, the fixed step setting
    float unscaledDeltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;  // exponentially smoothed delta time
    float smoothingWeight = 0.0f;  // 0 restarts the smoothing
    float inverseDeltaTime = 0.0f; // 1 / deltaTime, or 1 when deltaTime is not above 1e-5
};

class TimeManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(TimeManager)
public:
    // Default settings, then ResetTime(IsPlaying()).
    TimeManager(MemLabelId label, ObjectCreationMode mode);
    ~TimeManager() override;

    // Registers the class (class ID 5). False when the registry refuses it.
    static bool RegisterTimeManagerClass(const char* moduleName = "Core");

    // Fixed record: smooth delta = fixed step, inverse delta = 1 / fixed step.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Non-finite settings take their defaults and the time scale is clamped to [0, 100] (each
    // logged as a warning); the fixed step is clamped to [1e-4, 10] and the maximum allowed and
    // maximum particle steps are raised to at least the fixed step (silently: older data stores 0).
    void CheckConsistency() override;
    // The four settings back to their defaults (the clocks are left alone).
    void Reset() override;

    // ---- Per frame ----

    // The per-frame update: counts the frame, moves unscaled time, then (unless a reset or scene
    // load asked to skip this frame) advances game time by the clamped real interval times the scale.
    virtual void Update();
    // Takes one fixed step when one is due (or the first after a reset is pending) and makes the
    // fixed record active: true. Otherwise makes the per-frame record active again: false.
    bool StepFixedTime();
    // True when the first fixed step is pending or fixed time + fixed step <= per-frame time.
    // Changes nothing.
    bool IsFixedStepDue() const;

    // ---- Clock control ----

    // Restarts every clock at 0 from the current clock reading, then runs the global time-reset
    // callbacks. playing: the per-frame record starts with a delta of 0.02 (inverse 50) instead of 0.
    void ResetTime(bool playing);
    // A loaded scene was integrated: timeSinceLevelLoad restarts at 0; the next Update does not
    // advance game time and the one after advances by the nominal 0.02 x scale.
    void DidLoadScene();
    // The next advancing Update moves game time by 0.02 x scale whatever real time has passed
    // (pause changes).
    void RestartDeltaTime();

    // ---- Getters (the managed Time class narrows the f64 time points to f32) ----

    // `time`: the active record's game time.
    double GetCurTime() const { return m_ActiveTime.time; }
    // `timeSinceLevelLoad`: active time + scene-load offset.
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.time + m_LevelLoadOffset; }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    double GetUnscaledTime() const { return m_ActiveTime.unscaledTime; }
    float GetUnscaledDeltaTime() const { return m_ActiveTime.unscaledDeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    float GetInverseDeltaTime() const { return m_ActiveTime.inverseDeltaTime; }
    // `fixedDeltaTime`: the fixed step setting.
    float GetFixedDeltaTime() const { return m_FixedTime.deltaTime; }
    // `maximumDeltaTime`: the "Maximum Allowed Timestep" setting.
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    // `maximumParticleDeltaTime`.
    float GetMaximumParticleDeltaTime() const { return m_MaximumParticleTimestep; }
    float GetTimeScale() const { return m_TimeScale; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetRenderedFrameCount() const { return m_RenderedFrameCount; }
    // Clock reading - the reading at the last reset.
    double GetRealtimeSinceStartup() const;

    // Game time of the fixed-step clock and of the per-frame clock (delayed calls pick their base).
    double GetFixedTime() const { return m_FixedTime.time; }
    double GetDynamicTime() const { return m_DynamicTime.time; }
    // True while the fixed record is the active one.
    bool IsUsingFixedTimeStep() const { return m_InFixedStep; }

    const TimeRecord& GetActiveTimeRecord() const { return m_ActiveTime; }
    const TimeRecord& GetFixedTimeRecord() const { return m_FixedTime; }
    const TimeRecord& GetDynamicTimeRecord() const { return m_DynamicTime; }

private:
    void ApplyDefaultSettings();
    // The whole of CheckConsistency; the reads run it on what they stored.
    void ApplySettingLimits();

    TimeRecord m_FixedTime;   // its deltaTime is the "Fixed Timestep" setting
    TimeRecord m_DynamicTime; // the per-frame clock
    TimeRecord m_ActiveTime;  // copy of one of the two
    bool m_SkipNextAdvance = false;
    bool m_FirstFrame = false;
    bool m_FirstFixedStep = false;
    int32_t m_FrameCount = 0;
    int32_t m_RenderedFrameCount = 0;
    double m_ZeroTimeReference = 0.0; // clock reading at which game time would be 0 at real speed
    double m_StartupReference = 0.0;  // clock reading at the last reset
    double m_LevelLoadOffset = 0.0;   // minus the game time at the last scene load
    bool m_InFixedStep = false;
    float m_TimeScale = kDefaultTimeScale;
    float m_MaximumTimestep = kDefaultMaximumAllowedTimeStep;
    float m_MaximumParticleTimestep = kDefaultMaximumParticleTimeStep;
};

// The manager in context slot 7. Only for code that runs where the manager is known to exist (it
// asserts otherwise); code that may run without it uses GetTimeManagerPtr.
TimeManager& GetTimeManager();
// The manager in context slot 7, or null when the slot is empty or holds another class.
TimeManager* GetTimeManagerPtr();
