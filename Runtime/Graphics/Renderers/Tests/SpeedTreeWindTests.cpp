// The tree-wind object (smoothed direction and strength, gusts, the curve look-up, the shader
// table), its gust generator and the manager's per-frame step.
#include "Runtime/Graphics/Renderers/SpeedTreeWind.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kEps = 1e-5f;

// Curve k of a block: samples k*10 + 0 .. k*10 + 9, so every look-up tells where it came from.
SpeedTreeWindCurve Ramp(float base)
{
    SpeedTreeWindCurve curve;
    for (int i = 0; i < kSpeedTreeWindCurveSamples; ++i)
        curve.samples[i] = base + float(i);
    return curve;
}

// A wind whose changes complete at once and that has no gusts.
SpeedTreeWind SteadyWind()
{
    SpeedTreeWind wind;
    wind.gustsEnabled = false;
    wind.params.A = Ramp(100.0f);
    for (int k = 0; k < kSpeedTreeWindOscillatorCount; ++k)
        wind.params.oscillators[k] = Ramp(float(k + 1));
    return wind;
}

TEST(SpeedTreeWind, TheGustGeneratorStartsFromItsFixedWords)
{
    ResetSpeedTreeGustRandom();
    // Each value is the low 23 bits of the newest word, scaled into [0, 1).
    const float expected[] = {0.58413965f, 0.58408243f, 0.67360695f, 0.76650700f};
    for (float value : expected)
        EXPECT_NEAR(SpeedTreeGustRandomValue(), value, 1e-6f);
    ResetSpeedTreeGustRandom();
    EXPECT_NEAR(SpeedTreeGustRandomValue(), expected[0], 1e-6f);
}

TEST(SpeedTreeWind, CurvesAreLookedUpByStrength)
{
    const SpeedTreeWindCurve curve = Ramp(10.0f);
    const struct
    {
        float c, value;
    } cases[] = {
        {0.0f, 10.0f},   {0.5f, 14.5f},  {1.0f / 9.0f, 11.0f},
        {0.95f, 18.55f}, {1.0f, 19.0f},                           // exactly 1: the last sample alone
        {1.5f, 19.0f},   {-0.5f, 10.0f}, {-0.05f, 10.0f - 0.45f}, // int() rounds towards 0
    };
    for (const auto& c : cases)
        EXPECT_NEAR(SpeedTreeWindCurveAt(curve, c.c), c.value, 1e-4f) << c.c;
}

TEST(SpeedTreeWind, ChangesOfNoDurationAreCompleteAtOnce)
{
    SpeedTreeWind wind = SteadyWind();
    SpeedTreeWindAdvance(wind, true, 1.0);
    SpeedTreeWindSetParams(wind, Vector3f(0.0f, 0.0f, 1.0f), 1.0f);
    SpeedTreeWindAdvance(wind, true, 1.0);
    EXPECT_NEAR(wind.direction.z, 1.0f, kEps);
    EXPECT_NEAR(wind.strength, 1.0f, kEps);
    // Combined strength exactly 1: every curve gives its last sample.
    EXPECT_NEAR(wind.table[0][3], 1.0f, kEps);
    EXPECT_NEAR(wind.table[1][1], 109.0f, kEps);
    EXPECT_NEAR(wind.table[1][2], 1.0f, kEps); // 1 / S0 with S0 = 0
}

TEST(SpeedTreeWind, DirectionAndStrengthEaseTowardsTheirTargets)
{
    SpeedTreeWind wind = SteadyWind();
    wind.params.directionResponse = 2.0f;
    wind.params.strengthResponse = 2.0f;
    SpeedTreeWindSetParams(wind, Vector3f(1.0f, 0.0f, 0.0f), 0.0f);
    SpeedTreeWindAdvance(wind, true, 10.0);
    EXPECT_NEAR(wind.direction.x, 1.0f, kEps);
    // A quarter turn: t = 1/2, so the direction change lasts 2 x 0.75 s; the strength change to 1
    // lasts 2 x (0.5 + 0.5) s.
    SpeedTreeWindSetParams(wind, Vector3f(0.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_NEAR(wind.directionEnd - wind.directionStart, 1.5, 1e-9);
    EXPECT_NEAR(wind.strengthEnd - wind.strengthStart, 2.0, 1e-9);
    SpeedTreeWindAdvance(wind, true, 10.75); // halfway: at the midpoint
    EXPECT_NEAR(wind.direction.x, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(wind.direction.z, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(wind.strength, 0.375f * 0.375f * (3.0f - 2.0f * 0.375f), 1e-4f);
    SpeedTreeWindAdvance(wind, true, 13.0);
    EXPECT_NEAR(wind.direction.z, 1.0f, kEps);
    EXPECT_NEAR(wind.strength, 1.0f, kEps);
    // The oscillators advanced by the time step times their curve.
    EXPECT_NEAR(wind.oscillatorIncrements[0], (13.0f - 10.75f) * 10.0f, 1e-3f);
}

TEST(SpeedTreeWind, TheFirstAdvanceStartsNoGustAndALaterOneMay)
{
    SpeedTreeWind wind;
    wind.params.gustFrequency = 1e6f; // a gust at every chance
    wind.params.gustStrengthMin = wind.params.gustStrengthMax = 0.5f;
    wind.params.strengthResponse = 1.0f;
    wind.params.gustRiseScalar = wind.params.gustFallScalar = 1.0f;
    wind.params.gustDurationMin = wind.params.gustDurationMax = 1.0f;
    SpeedTreeWindAdvance(wind, true, 5.0);
    EXPECT_EQ(wind.gustRiseEnd, 0.0);
    EXPECT_EQ(wind.gustStrength, 0.0f);
    SpeedTreeWindAdvance(wind, true, 5.1);
    EXPECT_EQ(wind.gustStart, 5.1);
    EXPECT_NEAR(wind.gustTarget, 0.5, 1e-6);
    EXPECT_GT(wind.gustRiseEnd, 5.1);
    EXPECT_GT(wind.gustHoldEnd, wind.gustRiseEnd);
    EXPECT_GT(wind.gustFallEnd, wind.gustHoldEnd);
}

TEST(SpeedTreeWind, AGustNeverLiftsStrengthAndGustAboveOne)
{
    SpeedTreeWind wind;
    wind.params.gustFrequency = 1e6f;
    wind.params.gustStrengthMin = wind.params.gustStrengthMax = 0.9f;
    wind.params.strengthResponse = 0.0f;
    wind.params.gustRiseScalar = wind.params.gustFallScalar = 1.0f;
    wind.params.gustDurationMin = wind.params.gustDurationMax = 0.5f;
    SpeedTreeWindSetParams(wind, Vector3f(1.0f, 0.0f, 0.0f), 0.8f);
    for (int frame = 0; frame < 200; ++frame)
    {
        SpeedTreeWindAdvance(wind, true, 0.05 * frame);
        EXPECT_LE(wind.gustTarget, 0.2 + 1e-6) << frame;
        EXPECT_LE(wind.strength + wind.gustStrength, 1.0f + 1e-5f) << frame;
        EXPECT_LE(wind.table[0][3], 1.0f) << frame;
    }
    EXPECT_GT(wind.gustStrength + wind.gustTarget, 0.0) << "gusts were drawn";
}

TEST(SpeedTreeWind, ADisabledWindGetsTheNeutralTable)
{
    SpeedTreeWind wind = SteadyWind();
    for (auto& vector : wind.table)
        for (float& value : vector)
            value = 7.0f;
    SpeedTreeWindAdvance(wind, false, 2.0);
    EXPECT_EQ(wind.lastTime, 2.0);
    const float n = 7.0f; // kept
    const float expected[kSpeedTreeWindTableSize][4] = {
        {1, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, n, n}, {0, 0, 0, n},
        {0, 0, 0, n}, {0, 0, n, n}, {0, 0, 1, n}, {0, 0, 0, 0}, {0, 0, 0, n}, {0, 0, 1, n},
        {0, 0, 0, 0}, {0, 0, 0, n}, {0, 0, 0, 1}, {n, n, n, n},
    };
    for (int v = 0; v < kSpeedTreeWindTableSize; ++v)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(wind.table[v][c], expected[v][c]) << v << "." << c;
}

TEST(SpeedTreeWind, TheTableCarriesTheParametersAndTheAnchor)
{
    SpeedTreeWind wind = SteadyWind();
    SpeedTreeWindParams& p = wind.params;
    p.S0 = 4.0f;
    p.S8 = 3.0f;
    p.S12 = 12.0f;
    p.S13 = 13.0f;
    p.D = Ramp(20.0f);
    p.anchorScale = 2.0f;
    p.anchorDistance = 1.5f;
    p.anchorOffset[1] = 1.0f;
    p.options[kSpeedTreeWindOptionScaleBranchY] = 1;
    SpeedTreeWindSetParams(wind, Vector3f(1.0f, 0.0f, 0.0f), 0.0f);
    SpeedTreeWindAdvance(wind, true, 0.0);
    EXPECT_NEAR(wind.table[1][2], 0.25f, kEps);
    EXPECT_NEAR(wind.table[6][1], 40.0f, kEps); // D(0) x the anchor scale
    // O5(0) = 6: 10 x 3 / 6.
    EXPECT_NEAR(wind.table[10][1], 5.0f, kEps);
    EXPECT_NEAR(wind.table[14][2], 12.0f, kEps);
    EXPECT_NEAR(wind.table[14][3], 13.0f, kEps);
    // Anchor (0, 1, 0) + 3 x (1, 0, 0): its direction and length.
    const float length = std::sqrt(10.0f);
    EXPECT_NEAR(wind.table[5][0], 3.0f / length, kEps);
    EXPECT_NEAR(wind.table[5][1], 1.0f / length, kEps);
    EXPECT_NEAR(wind.table[5][3], length, kEps);
}

Vector3f GustyWest()
{
    return Vector3f(3.0f, 4.0f, 0.0f);
}

TEST(SpeedTreeWind, TheManagerAdvancesFlaggedWindsAndMovesTheOthersClock)
{
    SpeedTreeWindManager manager;
    SpeedTreeWind flagged = SteadyWind();
    SpeedTreeWind idle = SteadyWind();
    manager.AddGlobalWind(&flagged);
    manager.AddGlobalWind(&idle);
    SpeedTreeLocalWind local;
    local.wind = SteadyWind();
    local.needsUpdate = true;
    manager.AddLocalWind(&local);

    // No wind zones: the winds keep their direction and take no strength.
    manager.FlagGlobalWind(0);
    manager.UpdateWinds(1.0f);
    EXPECT_FALSE(manager.GetGlobalWinds()[0].needsUpdate);
    EXPECT_EQ(flagged.lastTime, 1.0);
    EXPECT_EQ(flagged.targetStrength, 0.0f);
    EXPECT_EQ(idle.lastTime, 1.0);
    EXPECT_EQ(flagged.table[1][2], 1.0f);
    EXPECT_EQ(idle.table[1][2], 0.0f) << "an unflagged wind is not advanced";
    EXPECT_FALSE(local.needsUpdate);
    EXPECT_EQ(manager.GetLastUpdateTime(), 1.0f);

    // A global wind vector: its direction and length, taken from the next frame on.
    SpeedTreeWindSource source;
    source.globalWind = &GustyWest;
    manager.SetWindSource(source);
    manager.FlagGlobalWind(0);
    manager.UpdateWinds(2.0f);
    EXPECT_NEAR(flagged.targetDirection.x, 0.6f, kEps);
    EXPECT_NEAR(flagged.targetDirection.y, 0.8f, kEps);
    EXPECT_NEAR(flagged.targetStrength, 5.0f, kEps);
    EXPECT_EQ(idle.lastTime, 2.0);
}
} // namespace
