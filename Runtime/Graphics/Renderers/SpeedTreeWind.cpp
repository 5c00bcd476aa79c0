/*
 * Turns wind vectors into the 15-row table of numbers in SpeedTreeWind, with easing, random gusts
 * and running oscillator phases. A frame hook passes the current time to the manager's
 * UpdateWinds, which for a flagged wind sets new targets through TakeWind and
 * SpeedTreeWindSetParams and then calls SpeedTreeWindAdvance to move towards them and fill the
 * table. Targets come before the advance because a transition is timed from lastTime, which the
 * advance overwrites. The winds share one gust generator, so the order in which they are advanced
 * decides which random values each gets. The manager, the pool and the two hashes exist between
 * CreateSpeedTreeWindRuntime and DestroySpeedTreeWindRuntime; outside that span their getters
 * return null or 0.
 */
#include "Runtime/Graphics/Renderers/SpeedTreeWind.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Renderers/TerrainHooks.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoop.h"

namespace
{
// ---- the gust generator ----

struct GustRandom
{
    uint32_t s[4];
};
std::once_flag g_GustOnce;
GustRandom g_Gust;

// At least one word must be non-zero: shifts and exclusive-ors of an all-zero state would yield
// zero for ever.
void SeedGust()
{
    // The words x(k + 1) = x(k) * 1812433253 + 1 gives from seed 0.
    g_Gust.s[0] = 0;
    g_Gust.s[1] = 1;
    g_Gust.s[2] = 1812433254u;
    g_Gust.s[3] = 1900727103u;
}

// A 128-bit xorshift step: the oldest word is mixed with the newest, and the others move down one
// place. call_once covers the seeding only; the words are plain globals, so draws must not overlap
// between threads.
uint32_t NextGust()
{
    std::call_once(g_GustOnce, &SeedGust);
    uint32_t t = g_Gust.s[0] ^ (g_Gust.s[0] << 11);
    g_Gust.s[0] = g_Gust.s[1];
    g_Gust.s[1] = g_Gust.s[2];
    g_Gust.s[2] = g_Gust.s[3];
    g_Gust.s[3] = g_Gust.s[3] ^ (g_Gust.s[3] >> 19) ^ t ^ (t >> 8);
    return g_Gust.s[3];
}

// a * r + b * (1 - r) with a fresh r.
float Lerp(float a, float b)
{
    const float r = SpeedTreeGustRandomValue();
    return a * r + b * (1.0f - r);
}

float Sigmoid(double p)
{
    return float(1.0 / (1.0 + std::exp(-(12.0 * p - 6.0))));
}

Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

void Set(float (&vector)[4], float x, float y, float z, float w)
{
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
    vector[3] = w;
}

// The table of a disabled wind: direction +x at strength 0, with 1 in a few factor slots.
// Components not written here keep their earlier values.
void SetNeutralTable(SpeedTreeWind& wind)
{
    float(*t)[4] = wind.table;
    Set(t[0], 1.0f, 0.0f, 0.0f, 0.0f);
    Set(t[1], 0.0f, 0.0f, 1.0f, 1.0f);
    for (int v : {2, 3, 9, 12})
        Set(t[v], 0.0f, 0.0f, 0.0f, 0.0f);
    for (int v : {4, 7})
        t[v][0] = t[v][1] = 0.0f;
    for (int v : {5, 6, 10, 13})
        t[v][0] = t[v][1] = t[v][2] = 0.0f;
    for (int v : {8, 11})
    {
        t[v][0] = t[v][1] = 0.0f;
        t[v][2] = 1.0f;
    }
    Set(t[14], 0.0f, 0.0f, 0.0f, 1.0f);
}

// 10 s / o, or 0 when o is below the float epsilon.
float Ratio(float s, float o)
{
    return o < 1.1920929e-07f ? 0.0f : 10.0f * s / o;
}

// Fraction of the way from start to end at `time`; a change that starts and ends at once is done.
double Progress(double time, double start, double end)
{
    // Besides finishing an instant change, this avoids 0 / 0. Otherwise start 2, end 6 and time 3
    // give 0.25, and times outside the span clamp to 0 or 1.
    if (end == start)
        return 1.0;
    return std::clamp((time - start) / (end - start), 0.0, 1.0);
}

// ---- the runtime ----

SpeedTreeWindManager* g_Manager = nullptr;
LockedMemoryPool* g_LocalWindPool = nullptr;
uint32_t g_WindOffHash = 0;
uint32_t g_WindOffReducedHash = 0;
// True only while the frame callback was installed by this code, so that teardown does not clear a
// slot that belongs to someone else.
bool g_HookInstalled = false;

const char* const kWindOffVectors[] = {
    "_ST_WindVector",      "_ST_WindGlobal",       "_ST_WindBranch",           "_ST_WindBranchTwitch",
    "_ST_WindBranchWhip",  "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
    "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble",  "_ST_WindLeaf1Twitch",      "_ST_WindLeaf2Ripple",
    "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch",  "_ST_WindFrondRipple"};
const char* const kWindOffReducedVectors[] = {"_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranchAdherences"};

// Hashes a temporary sheet that holds _WindEnabled = 0 and a zero for each listed vector. The hash
// is updated after the last value is set, so a change to either name list changes what is hashed.
template <size_t N>
uint32_t WindOffHash(const char* const (&vectors)[N])
{
    ShaderPropertySheet sheet(kMemTerrain);
    sheet.SetFloat(FastPropertyNameFromString("_WindEnabled"), 0.0f);
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (const char* name : vectors)
        sheet.SetVector(FastPropertyNameFromString(name), zero);
    sheet.UpdateHash();
    return sheet.GetHash();
}
} // namespace

float SpeedTreeGustRandomValue()
{
    // The low 23 bits are scaled by 1 / 8388607, so both 0 and 1 can be returned.
    return float(NextGust() & 0x7FFFFFu) * 1.1920930376163597e-07f;
}

void ResetSpeedTreeGustRandom()
{
    // Using up the once flag first keeps a later first draw from running the seeding again.
    std::call_once(g_GustOnce, &SeedGust);
    SeedGust();
}

// Linear interpolation over ten samples spaced evenly from c = 0 to c = 1. For c = 0.5 the scaled
// position is 4.5, which gives the mean of samples 4 and 5.
float SpeedTreeWindCurveAt(const SpeedTreeWindCurve& curve, float c)
{
    const float scaled = 9.0f * c;
    const int i = int(scaled);
    // From c = 1 upwards the last sample is returned, which keeps the i + 1 below within the ten
    // samples.
    if (i > 8)
        return curve.samples[9];
    if (i < 0 || !(scaled == scaled))
        return curve.samples[0];
    const float f = scaled - float(i);
    return curve.samples[i] * (1.0f - f) + curve.samples[i + 1] * f;
}

// Starts a transition only for a target that differs from the current one, so repeating the same
// wind every frame does not restart the easing. Direction and strength run on separate clocks, and
// each starts from the value reached so far, so a change in mid-transition does not jump.
void SpeedTreeWindSetParams(SpeedTreeWind& wind, const Vector3f& direction, float strength)
{
    const SpeedTreeWindParams& p = wind.params;
    if (!(direction == wind.targetDirection))
    {
        // t is 0 for the same direction and 1 for the opposite one. With a directionResponse of 4,
        // a right angle gives t = 0.5 and a turn of 4 * 0.75 = 3 seconds.
        const float t = (1.0f - Dot(wind.direction, direction)) * 0.5f;
        wind.directionStart = wind.lastTime;
        wind.directionEnd = wind.lastTime + double(p.directionResponse) * (0.5 + 0.5 * double(t));
        wind.directionFrom = wind.direction;
        // Exactly opposite directions average to zero. The blend then keeps the old heading for
        // the first half and takes the new one in the second.
        wind.midDirection = NormalizeOrZero((wind.direction + direction) * 0.5f);
        wind.targetDirection = direction;
    }
    if (strength != wind.targetStrength)
    {
        wind.strengthStart = wind.lastTime;
        wind.strengthEnd = wind.lastTime + double(p.strengthResponse) *
                                               (0.5 + 0.5 * double(std::fabs(strength - wind.strength)));
        wind.strengthFrom = wind.strength;
        wind.targetStrength = strength;
    }
}

// Runs a gust through rise, hold and fall, whose end times are all fixed when the gust starts. It
// reads wind.strength as the previous advance left it.
void SpeedTreeWindUpdateGust(SpeedTreeWind& wind, double time, double dt)
{
    const SpeedTreeWindParams& p = wind.params;
    // A new gust may start once the fall is over or during the hold, but not during the rise or
    // the fall.
    const bool mayStart = time > wind.gustFallEnd || (wind.gustRiseEnd < time && time < wind.gustHoldEnd);
    if (mayStart)
    {
        const double r = SpeedTreeGustRandomValue();
        // With dt = 0, as on a first advance, both sides are 0 and no gust starts. Otherwise a
        // gustFrequency of 5 needs 1 - r below 0.05.
        if ((1.0 - r) * dt < 0.01 * double(p.gustFrequency) * dt)
        {
            wind.gustStart = time;
            wind.gustStartStrength = wind.gustStrength;
            float target = Lerp(p.gustStrengthMin, p.gustStrengthMax);
            // A gust never lifts the combined strength above 1.
            target = std::min(target, 1.0f - wind.strength);
            wind.gustTarget = target;
            // With a strengthResponse of 2, a target of 0.6 and a strength of 0.2, rise is 2 * 0.7
            // = 1.4. The rise then lasts 1.4 to 2.8 seconds and the fall 2.8 to 4.2, each before
            // its scalar.
            const float rise = p.strengthResponse * (0.5f + 0.5f * std::fabs(target - wind.strength));
            const float scalar = target > wind.gustStrength ? p.gustRiseScalar : p.gustFallScalar;
            wind.gustRiseEnd = time + double(scalar * Lerp(rise, 2.0f * rise));
            wind.gustHoldEnd = wind.gustRiseEnd + double(Lerp(p.gustDurationMin, p.gustDurationMax));
            wind.gustFallEnd = wind.gustHoldEnd + double(p.gustFallScalar * Lerp(2.0f * rise, 3.0f * rise));
        }
    }
    // During the hold neither branch below runs, so the strength stays where the last update left
    // it.
    float gust = wind.gustStrength;
    if (time < wind.gustRiseEnd)
    {
        // A rise of no length is complete.
        const double length = wind.gustRiseEnd - wind.gustStart;
        const double q = length > 0.0 ? (time - wind.gustStart) / length : 1.0;
        const double s = Sigmoid(q);
        gust = float(wind.gustTarget * s + wind.gustStartStrength * (1.0 - s));
    }
    else if (time > wind.gustHoldEnd && wind.gustFallEnd > 0.0 && wind.gustFallEnd > wind.gustHoldEnd)
    {
        // The fall averages a straight line with the S-curve. After gustFallEnd q goes on growing
        // past 1, the result turns negative, and the clamp below holds the gust at 0.
        const double q = (time - wind.gustHoldEnd) / (wind.gustFallEnd - wind.gustHoldEnd);
        gust = float(wind.gustTarget * (1.0 - (q + Sigmoid(q)) * 0.5));
    }
    wind.gustStrength = std::clamp(gust, 0.0f, 1.0f);
}

void SpeedTreeWindAdvance(SpeedTreeWind& wind, bool enabled, double time)
{
    // A lastTime of -1 marks a wind that has not been advanced yet; its first step has no length
    // instead of spanning the whole clock.
    const double dt = wind.lastTime == -1.0 ? 0.0 : time - wind.lastTime;
    wind.lastTime = time;
    if (!enabled)
    {
        // lastTime has already moved on, so a wind that is enabled again does not receive the
        // disabled period as one large dt.
        SetNeutralTable(wind);
        return;
    }
    if (wind.gustsEnabled)
        SpeedTreeWindUpdateGust(wind, time, dt);

    // Direction: through the midpoint, eased in and out.
    const float pd = float(Progress(time, wind.directionStart, wind.directionEnd));
    // The mean of linear and smoothstep easing: pd = 0.25 gives (0.25 + 0.15625) / 2, about 0.203,
    // which is about 0.406 of the way to the midpoint.
    const float w = (pd + pd * pd * (3.0f - 2.0f * pd)) * 0.5f;
    Vector3f blended =
        w < 0.5f ? wind.directionFrom + (wind.midDirection - wind.directionFrom) * (2.0f * w)
                 : wind.midDirection + (wind.targetDirection - wind.midDirection) * (2.0f * w - 1.0f);
    wind.direction = NormalizeOrZero(blended);

    // Strength: a change whose start and end times are equal is complete at once, as for direction.
    const float q = float(Progress(time, wind.strengthStart, wind.strengthEnd));
    const float h = q * q * (3.0f - 2.0f * q);
    wind.strength = wind.targetStrength * h + wind.strengthFrom * (1.0f - h);

    const SpeedTreeWindParams& p = wind.params;
    // Clamping the sum keeps the curve lookups below within the sampled range.
    const float c = std::clamp(wind.strength + wind.gustStrength, 0.0f, 1.0f);
    wind.globalMotion[0] += float(dt) * p.globalMotionScale * c * wind.direction.x;
    wind.globalMotion[1] += float(dt) * p.globalMotionScale * c * wind.direction.y;
    for (int k = 0; k < kSpeedTreeWindOscillatorCount; ++k)
    {
        // The phase is accumulated from steps rather than computed as time times rate, so a change
        // in strength alters the speed of an oscillator without making its phase jump.
        wind.oscillatorIncrements[k] = float(dt) * SpeedTreeWindCurveAt(p.oscillators[k], c);
        wind.oscillatorPhases[k] += wind.oscillatorIncrements[k];
    }
    const float* phi = wind.oscillatorPhases;
    auto at = [c](const SpeedTreeWindCurve& curve) { return SpeedTreeWindCurveAt(curve, c); };
    float(*t)[4] = wind.table;
    const Vector3f& d = wind.direction;
    Set(t[0], d.x, d.y, d.z, c);
    Set(t[1], phi[0], at(p.A), p.S0 == 0.0f ? 1.0f : 1.0f / p.S0, p.S1);
    Set(t[2], phi[1], at(p.C), phi[2], at(p.F));
    Set(t[3], p.S3, p.S4, p.S6, p.S7);
    t[4][0] = at(p.E);
    t[4][1] = at(p.H);
    // The lift is added before normalizing, so it tilts the direction along y without changing the
    // reach. With no offset, direction (1, 0, 0), lift 1 and a distance times scale of 6, the
    // anchor is about (4.24, 4.24, 0).
    const Vector3f anchor =
        Vector3f(p.anchorOffset[0], p.anchorOffset[1], p.anchorOffset[2]) +
        NormalizeOrZero(Vector3f(d.x, d.y + p.anchorLift, d.z)) * (p.anchorDistance * p.anchorScale);
    // The row stores a unit vector and its length; an anchor at the origin is stored as zeros to
    // avoid dividing by zero.
    const float anchorLength = Magnitude(anchor);
    if (anchorLength > 0.0f)
        Set(t[5], anchor.x / anchorLength, anchor.y / anchorLength, anchor.z / anchorLength, anchorLength);
    else
        Set(t[5], 0.0f, 0.0f, 0.0f, 0.0f);
    t[6][0] = at(p.B);
    t[6][1] = at(p.D) * (p.options[kSpeedTreeWindOptionScaleBranchY] != 0 ? p.anchorScale : 1.0f);
    t[6][2] = at(p.G) * (p.options[kSpeedTreeWindOptionScaleBranchZ] != 0 ? p.anchorScale : 1.0f);
    t[7][0] = p.S2;
    t[7][1] = p.S5;
    t[8][0] = phi[3];
    t[8][1] = at(p.I);
    t[8][2] = p.S9;
    Set(t[9], phi[4], at(p.J), at(p.K), at(p.L));
    t[10][0] = at(p.M);
    // Uses the rate of oscillator 5, whose phase goes into the next component; row 13 pairs
    // oscillator 8 in the same way.
    t[10][1] = Ratio(p.S8, at(p.oscillators[5]));
    t[10][2] = phi[5];
    t[11][0] = phi[6];
    t[11][1] = at(p.N);
    t[11][2] = p.S11;
    Set(t[12], phi[7], at(p.P), at(p.Q), at(p.R));
    t[13][0] = at(p.T);
    t[13][1] = Ratio(p.S10, at(p.oscillators[8]));
    t[13][2] = phi[8];
    Set(t[14], phi[9], at(p.U), p.S12, p.S13);
}

// ---- the manager ----

namespace
{
// The parameters a wind takes from a wind vector: its direction and length, or (keeping the
// direction) no strength when there is no wind.
void TakeWind(SpeedTreeWind& wind, const Vector3f& v)
{
    // The threshold avoids normalizing a vector with almost no length. Handing back
    // targetDirection makes the direction test in SpeedTreeWindSetParams see no change, so only
    // the strength eases to 0.
    const float length = Magnitude(v);
    if (length > 1e-6f)
        SpeedTreeWindSetParams(wind, v / length, length);
    else
        SpeedTreeWindSetParams(wind, wind.targetDirection, 0.0f);
}
} // namespace

SpeedTreeWindManager::SpeedTreeWindManager() : m_GlobalWinds(kMemTerrain), m_LocalWinds(kMemTerrain) {}

// Stores the bare pointer, which UpdateWinds dereferences, so the wind must be removed before it
// is destroyed. Null is ignored, duplicates are not detected, and a new entry is not advanced
// until it is flagged.
void SpeedTreeWindManager::AddGlobalWind(SpeedTreeWind* wind)
{
    if (wind != nullptr)
        m_GlobalWinds.push_back(GlobalWind{wind, false});
}

void SpeedTreeWindManager::AddLocalWind(SpeedTreeLocalWind* record)
{
    if (record != nullptr)
        m_LocalWinds.push_back(record);
}

// Drops the first match only and does not delete the wind. Later entries move down one place, so
// indices kept for FlagGlobalWind change.
void SpeedTreeWindManager::RemoveGlobalWind(const SpeedTreeWind* wind)
{
    for (size_t i = 0; i < m_GlobalWinds.size(); ++i)
        if (m_GlobalWinds[i].wind == wind)
        {
            m_GlobalWinds.erase(m_GlobalWinds.begin() + i);
            return;
        }
}

void SpeedTreeWindManager::RemoveLocalWind(const SpeedTreeLocalWind* record)
{
    for (size_t i = 0; i < m_LocalWinds.size(); ++i)
        if (m_LocalWinds[i] == record)
        {
            m_LocalWinds.erase(m_LocalWinds.begin() + i);
            return;
        }
}

// The request lasts for one UpdateWinds call, which clears it; an index out of range is ignored.
void SpeedTreeWindManager::FlagGlobalWind(size_t index)
{
    if (index < m_GlobalWinds.size())
        m_GlobalWinds[index].needsUpdate = true;
}

namespace
{
// Kept apart from the manager, so it survives the runtime being destroyed and created again.
SpeedTreeWindSource g_ZoneSource;
} // namespace

void SetSpeedTreeWindZoneSource(const SpeedTreeWindSource& source)
{
    g_ZoneSource = source;
}

const SpeedTreeWindSource& GetSpeedTreeWindZoneSource()
{
    return g_ZoneSource;
}

void SpeedTreeWindManager::UpdateWinds(float time)
{
    // Each callback falls back on its own: a manager source that sets only globalWind still takes
    // localWind from the zone source.
    const auto globalWind = m_Source.globalWind != nullptr ? m_Source.globalWind : g_ZoneSource.globalWind;
    const auto localWind = m_Source.localWind != nullptr ? m_Source.localWind : g_ZoneSource.localWind;
    // m_LastUpdateTime still holds the time of the previous call here. With calls at times 1, 2, 2
    // and 2, the third reads the global wind again and the fourth reuses the cached vector.
    if (m_LastUpdateTime != m_CachedWindTime)
    {
        m_CachedGlobalWind = globalWind != nullptr ? globalWind() : Vector3f(0.0f, 0.0f, 0.0f);
        m_CachedWindTime = m_LastUpdateTime;
    }
    for (GlobalWind& global : m_GlobalWinds)
    {
        if (!global.needsUpdate)
        {
            // An unflagged wind is only handed the time; its targets and table are not recomputed
            // in this loop.
            SpeedTreeWindSetTime(*global.wind, time);
            continue;
        }
        TakeWind(*global.wind, m_CachedGlobalWind);
        SpeedTreeWindAdvance(*global.wind, true, time);
        global.needsUpdate = false;
    }
    for (SpeedTreeLocalWind* local : m_LocalWinds)
    {
        if (!local->needsUpdate)
        {
            SpeedTreeWindSetTime(local->wind, time);
            continue;
        }
        // The local wind is queried for each flagged record and not cached. Without a callback the
        // zero vector lets the strength ease out.
        TakeWind(local->wind, localWind != nullptr ? localWind(*local) : Vector3f(0.0f, 0.0f, 0.0f));
        SpeedTreeWindAdvance(local->wind, true, time);
        local->needsUpdate = false;
    }
    m_LastUpdateTime = time;
}

// ---- the runtime ----

void SpeedTreeWindFrameHook()
{
    if (g_Manager == nullptr)
        return;
    const TimeManager* time = GetTimeManagerPtr();
    g_Manager->UpdateWinds(time != nullptr ? float(time->GetCurTime()) : 0.0f);
}

void CreateSpeedTreeWindRuntime()
{
    // A second call changes nothing, so the pool and the manager are not allocated twice.
    if (g_Manager != nullptr)
        return;
    g_LocalWindPool = NEW_WITH_LABEL(LockedMemoryPool, kMemTerrain)(
        kMemTerrain, "SpeedTreeLocalWind", kSpeedTreeLocalWindElementSize, kSpeedTreeLocalWindBlockSize, 16);
    g_Manager = NEW_WITH_LABEL(SpeedTreeWindManager, kMemTerrain)();
    g_WindOffHash = WindOffHash(kWindOffVectors);
    g_WindOffReducedHash = WindOffHash(kWindOffReducedVectors);
    // Every creation restarts the gust sequence, so the same order of draws gives the same gusts.
    ResetSpeedTreeGustRandom();
    // The frame-started slot nobody else fills; one already taken is left alone.
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    g_HookInstalled = callbacks.E12 == nullptr;
    if (g_HookInstalled)
        callbacks.E12 = &SpeedTreeWindFrameHook;
}

void DestroySpeedTreeWindRuntime()
{
    if (g_Manager == nullptr)
        return;
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    // The slot is cleared only if it still holds this hook, so a callback that has replaced it
    // since stays in place.
    if (g_HookInstalled && callbacks.E12 == &SpeedTreeWindFrameHook)
        callbacks.E12 = nullptr;
    g_HookInstalled = false;
    DeleteWithLabel(g_Manager, kMemTerrain);
    g_Manager = nullptr;
    DeleteWithLabel(g_LocalWindPool, kMemTerrain);
    g_LocalWindPool = nullptr;
    g_WindOffHash = g_WindOffReducedHash = 0;
}

SpeedTreeWindManager* GetSpeedTreeWindManager()
{
    return g_Manager;
}

LockedMemoryPool* GetSpeedTreeLocalWindPool()
{
    return g_LocalWindPool;
}

uint32_t GetSpeedTreeWindOffHash()
{
    return g_WindOffHash;
}

uint32_t GetSpeedTreeWindOffReducedHash()
{
    return g_WindOffReducedHash;
}
