#pragma once
// The tree-wind runtime: each wind object turns a wind direction and strength into the 16 shader
// vectors the vegetation shaders read (the "_ST_Wind..." properties), with smoothed changes of
// direction and strength, random gusts and oscillators whose speeds follow the strength. The
// manager keeps the global winds and the local (per-tree) winds and advances the flagged ones once
// a frame from a player-loop hook. No vegetation registers a wind on this host and there are no
// wind zones, so the manager runs over empty lists and the global wind is zero.
//
// The parameter block's curves and scalars are the vegetation's own; they are named here by the
// letters of their place in the block. A curve is 10 samples over the strength 0 to 1.
//
// Threads: main thread (player loop). The gust generator is shared by every wind; its state is
// made once under a thread-safe guard.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class LockedMemoryPool;

inline constexpr int kSpeedTreeWindCurveSamples = 10;
inline constexpr int kSpeedTreeWindOscillatorCount = 10;
inline constexpr int kSpeedTreeWindTableSize = 16;
inline constexpr int kSpeedTreeWindOptionCount = 28;
// Option bytes that scale table entries 6.y and 6.z by the anchor scale.
inline constexpr int kSpeedTreeWindOptionScaleBranchY = 3;
inline constexpr int kSpeedTreeWindOptionScaleBranchZ = 9;

struct SpeedTreeWindCurve
{
    float samples[kSpeedTreeWindCurveSamples] = {};
};
// The curve at strength c: i = int(9c) blends samples i and i + 1 by 9c - i; past the ends the end
// sample alone.
float SpeedTreeWindCurveAt(const SpeedTreeWindCurve& curve, float c);

// The parameter block, in its stored order.
struct SpeedTreeWindParams
{
    float strengthResponse = 0.0f;
    float directionResponse = 0.0f;
    float anchorLift = 0.0f;
    float anchorDistance = 0.0f;
    SpeedTreeWindCurve oscillators[kSpeedTreeWindOscillatorCount];
    float S0 = 0.0f, S1 = 0.0f;
    SpeedTreeWindCurve A, B, C, D, E;
    float S2 = 0.0f, S3 = 0.0f, S4 = 0.0f;
    SpeedTreeWindCurve F, G, H;
    float S5 = 0.0f, S6 = 0.0f, S7 = 0.0f;
    SpeedTreeWindCurve I, J, K, L, M;
    float S8 = 0.0f;
    float unused0[4] = {};
    float S9 = 0.0f;
    SpeedTreeWindCurve N, P, Q, R, T;
    float S10 = 0.0f;
    float unused1[4] = {};
    float S11 = 0.0f;
    SpeedTreeWindCurve U;
    float S12 = 0.0f, S13 = 0.0f;
    float unused2[4] = {};
    float globalMotionScale = 0.0f;
    float unused3[5] = {};
    float gustFrequency = 0.0f;
    float gustStrengthMin = 0.0f;
    float gustStrengthMax = 0.0f;
    float gustDurationMin = 0.0f;
    float gustDurationMax = 0.0f;
    float gustRiseScalar = 0.0f;
    float gustFallScalar = 0.0f;
    float anchorOffset[3] = {};
    float anchorScale = 0.0f;
    uint8_t options[kSpeedTreeWindOptionCount] = {};
};

struct SpeedTreeWind
{
    SpeedTreeWindParams params;

    float strength = 0.0f;
    Vector3f direction{0.0f, 0.0f, 0.0f};
    double lastTime = -1.0; // -1: never advanced
    bool gustsEnabled = true;
    float targetStrength = 0.0f;
    double strengthStart = 0.0, strengthEnd = 0.0;
    float strengthFrom = 0.0f;
    float gustStrength = 0.0f;
    double gustTarget = 0.0;
    double gustStart = 0.0, gustStartStrength = 0.0;
    double gustRiseEnd = 0.0, gustHoldEnd = 0.0, gustFallEnd = 0.0;
    Vector3f targetDirection{0.0f, 0.0f, 0.0f};
    Vector3f midDirection{0.0f, 0.0f, 0.0f};
    double directionStart = 0.0, directionEnd = 0.0;
    Vector3f directionFrom{0.0f, 0.0f, 0.0f};
    float globalMotion[2] = {};
    float oscillatorIncrements[kSpeedTreeWindOscillatorCount] = {};
    float oscillatorPhases[kSpeedTreeWindOscillatorCount] = {};
    float table[kSpeedTreeWindTableSize][4] = {};
};

// Starts the smoothed changes towards the direction and the strength (each only when it differs
// from its target).
void SpeedTreeWindSetParams(SpeedTreeWind& wind, const Vector3f& direction, float strength);
// Moves the wind to `time` (seconds) and rewrites its table; a wind not enabled gets the neutral
// table.
void SpeedTreeWindAdvance(SpeedTreeWind& wind, bool enabled, double time);
// Records the time as the last advance without advancing.
inline void SpeedTreeWindSetTime(SpeedTreeWind& wind, double time)
{
    wind.lastTime = time;
}
// The gust step of an advance (gusts enabled): may start a gust, then follows the current one.
void SpeedTreeWindUpdateGust(SpeedTreeWind& wind, double time, double dt);

// The shared gust generator (xorshift128): the next uniform value in [0, 1).
float SpeedTreeGustRandomValue();
// Puts the generator back to its first state (the runtime's creation does too).
void ResetSpeedTreeGustRandom();

struct SpeedTreeLocalWind
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    SpeedTreeWind wind;
    bool needsUpdate = false;
};
// The local-wind pool's element size: the vegetation's record size, or ours when larger.
inline constexpr size_t kSpeedTreeLocalWindElementSize = sizeof(SpeedTreeLocalWind) > 1888
                                                             ? sizeof(SpeedTreeLocalWind)
                                                             : 1888;
inline constexpr size_t kSpeedTreeLocalWindBlockSize = 37760;

// Where the winds come from: the global wind vector and the wind at a local record. Null: no wind
// zones (zero).
struct SpeedTreeWindSource
{
    Vector3f (*globalWind)() = nullptr;
    Vector3f (*localWind)(const SpeedTreeLocalWind& record) = nullptr;
};

class SpeedTreeWindManager
{
public:
    struct GlobalWind
    {
        SpeedTreeWind* wind;
        bool needsUpdate;
    };

    SpeedTreeWindManager();

    // Not owned: the vegetation that registers a wind keeps it.
    void AddGlobalWind(SpeedTreeWind* wind);
    void AddLocalWind(SpeedTreeLocalWind* record);
    // The vegetation's wind leaves the lists (nothing when it is not listed).
    void RemoveGlobalWind(const SpeedTreeWind* wind);
    void RemoveLocalWind(const SpeedTreeLocalWind* record);
    void FlagGlobalWind(size_t index);
    void SetWindSource(const SpeedTreeWindSource& source) { m_Source = source; }

    // The per-frame step: flagged winds take the wind of their place and advance (their flags are
    // cleared); the others only follow the clock.
    void UpdateWinds(float time);

    const dynamic_array<GlobalWind>& GetGlobalWinds() const { return m_GlobalWinds; }
    const dynamic_array<SpeedTreeLocalWind*>& GetLocalWinds() const { return m_LocalWinds; }
    float GetLastUpdateTime() const { return m_LastUpdateTime; }

private:
    dynamic_array<GlobalWind> m_GlobalWinds;
    dynamic_array<SpeedTreeLocalWind*> m_LocalWinds;
    Vector3f m_CachedGlobalWind{0.0f, 0.0f, 0.0f};
    float m_CachedWindTime = -1.0f;
    float m_LastUpdateTime = 0.0f;
    SpeedTreeWindSource m_Source;
};

// The wind zones' answers, for every manager whose own source leaves a function null (the wind-zone
// sampling installs them at static initialisation; null until then, as without zones).
void SetSpeedTreeWindZoneSource(const SpeedTreeWindSource& source);
const SpeedTreeWindSource& GetSpeedTreeWindZoneSource();

// The runtime, made by the terrain start-up statics: the local-wind pool, the manager, the hashes
// of the two wind-off property sets and the per-frame hook. Null outside its lifetime.
void CreateSpeedTreeWindRuntime();
void DestroySpeedTreeWindRuntime();
SpeedTreeWindManager* GetSpeedTreeWindManager();
LockedMemoryPool* GetSpeedTreeLocalWindPool();
// The hashes of the full and the reduced wind-off property sets (0 outside the runtime).
uint32_t GetSpeedTreeWindOffHash();
uint32_t GetSpeedTreeWindOffReducedHash();
// The per-frame hook: UpdateWinds with the time manager's current time.
void SpeedTreeWindFrameHook();
