// Noise channels, layers and profiles: the cosine channel's values, Perlin channels at frequency 0,
// amplitude 0, per-axis offsets, the layer sum (none, empty, two layers), and the profile as a
// signal that never ends.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/Vevazuraduz/Signals/NoiseSettings.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Quaternion;
using Vevazuraduz::NoiseChannel;
using Vevazuraduz::NoiseLayer;
using Vevazuraduz::NoiseSettings;
using Vevazuraduz::Vector3;

// Checks noise values against closed forms: a cosine for constant channels and Mathf's Perlin
// noise for the rest. A value passes from a channel, through a layer that evaluates one channel
// per axis, into a sum over a managed array of layers, and finally into the profile's Signal,
// which writes a position and a rotation. Time and offset are handed in as arguments, so these
// checks depend on neither a clock nor a scene.
NoiseChannel Channel(float frequency, float amplitude, bool constant)
{
    NoiseChannel channel{};
    channel.m_Frequency = frequency;
    channel.m_Amplitude = amplitude;
    channel.m_Constant = constant;
    return channel;
}
// An empty vector gives an array of length 0, which is a different input from a null array; the
// layer sum is tested with both. Layers are copied in the order given.
scripting::Array* Layers(const std::vector<NoiseLayer>& layers)
{
    scripting::Array* array = scripting::ArrayNew(scripting::ManagedClassOf<NoiseLayer>::Get(),
                                                  static_cast<std::intptr_t>(layers.size()), nullptr);
    NoiseLayer* data = scripting::ArrayData<NoiseLayer>(array);
    for (std::size_t i = 0; i < layers.size(); ++i)
        data[i] = layers[i];
    return array;
}

class NoiseSettingsTest : public DomainTest
{
};

// The cases fill these fields by position, so their order matters. The expected value is cos(2π ×
// (frequency × time + offset)) × amplitude / 2.
struct ChannelCase
{
    float frequency;
    float amplitude;
    float time;
    float offset;
    float expected;
};

// For frequency 2, amplitude 4 and time 0.25 the phase is half a turn, so the result is -1 × 2 =
// -2. An offset of 0.5 at time 0 is the same half turn, and amplitude 0 gives 0 whatever the
// phase.
TEST_F(NoiseSettingsTest, AConstantChannelIsACosineOfHalfItsAmplitude)
{
    const ChannelCase cases[] = {
        {1.0f, 2.0f, 0.0f, 0.0f, 1.0f},  {1.0f, 2.0f, 0.5f, 0.0f, -1.0f},  {1.0f, 2.0f, 1.0f, 0.0f, 1.0f},
        {1.0f, 2.0f, 0.25f, 0.0f, 0.0f}, {2.0f, 4.0f, 0.25f, 0.0f, -2.0f}, {1.0f, 2.0f, 0.0f, 0.5f, -1.0f},
        {5.0f, 0.0f, 0.37f, 0.2f, 0.0f},
    };
    for (const ChannelCase& c : cases)
        EXPECT_NEAR(Channel(c.frequency, c.amplitude, true).Evaluate(c.time, c.offset), c.expected, 1e-5f)
            << "f " << c.frequency << " a " << c.amplitude << " t " << c.time << " offset " << c.offset;
}

// The sample point is frequency × time + offset along x, with y held at 0. Subtracting 0.5 centres
// the noise on zero before the amplitude scales it.
TEST_F(NoiseSettingsTest, APerlinChannelSamplesAlongXAndStandsStillAtFrequencyZero)
{
    const NoiseChannel still = Channel(0.0f, 3.0f, false);
    // At frequency 0 the time is multiplied away and the point stays at 1.7, so the later times
    // must match exactly.
    const float first = still.Evaluate(0.0f, 1.7f);
    for (float time : {0.5f, 10.0f, 1000.0f})
        EXPECT_EQ(still.Evaluate(time, 1.7f), first) << time;
    EXPECT_FLOAT_EQ(first, (RazezAraruz::Mathf::PerlinNoise(1.7f, 0.0f) - 0.5f) * 3.0f);
    const NoiseChannel moving = Channel(2.0f, 1.0f, false);
    // 2 × 0.6 + 0.3 = 1.5: the offset is added after the frequency is applied and is not scaled by
    // it.
    EXPECT_FLOAT_EQ(moving.Evaluate(0.6f, 0.3f), RazezAraruz::Mathf::PerlinNoise(1.5f, 0.0f) - 0.5f);
    for (float time = 0.0f; time < 5.0f; time += 0.37f)
    {
        const float value = moving.Evaluate(time, 0.3f);
        EXPECT_LE(std::fabs(value), 0.5f + 1e-6f) << time;
        EXPECT_EQ(Channel(2.0f, 0.0f, false).Evaluate(time, 0.3f), 0.0f) << "amplitude 0";
    }
}

TEST_F(NoiseSettingsTest, ALayerEvaluatesEachAxisWithItsOwnOffset)
{
    NoiseLayer layer{};
    layer.m_X = Channel(1.0f, 2.0f, true);
    layer.m_Y = Channel(1.0f, 4.0f, true);
    layer.m_Z = Channel(1.0f, 6.0f, true);
    // At time 0 only the offsets count: x is cos 0 × 1 = 1, y is half a turn, -1 × 2 = -2, and z
    // is a quarter turn, 0 × 3 = 0. Swapped offsets would show up at once.
    const Vector3 value = layer.Evaluate(0.0f, Vector3{0.0f, 0.5f, 0.25f});
    EXPECT_NEAR(value.x, 1.0f, 1e-5f);
    EXPECT_NEAR(value.y, -2.0f, 1e-5f);
    EXPECT_NEAR(value.z, 0.0f, 1e-5f);
}

TEST_F(NoiseSettingsTest, TheLayerSumIsZeroForNoneAndAddsLayersInOrder)
{
    NoiseLayer layer{};
    layer.m_X = Channel(1.0f, 2.0f, true);
    layer.m_Y = Channel(0.5f, 1.0f, false);
    layer.m_Z = Channel(3.0f, 0.5f, true);
    const Vector3 offsets{0.1f, 0.2f, 0.3f};
    // The cast gives both entries the same type; the braced list could not be deduced from a bare
    // nullptr next to an array pointer.
    for (scripting::Array* none : {static_cast<scripting::Array*>(nullptr), Layers({})})
    {
        const Vector3 zero = NoiseSettings::SumLayers(none, 0.4f, offsets);
        EXPECT_EQ(zero.x, 0.0f);
        EXPECT_EQ(zero.y, 0.0f);
        EXPECT_EQ(zero.z, 0.0f);
    }
    const Vector3 one = NoiseSettings::SumLayers(Layers({layer}), 0.4f, offsets);
    // The same layer twice must give exactly double, for the Perlin axis as well, because both
    // copies are evaluated at the same time and offsets.
    const Vector3 two = NoiseSettings::SumLayers(Layers({layer, layer}), 0.4f, offsets);
    EXPECT_NEAR(two.x, 2.0f * one.x, 1e-6f);
    EXPECT_NEAR(two.y, 2.0f * one.y, 1e-6f);
    EXPECT_NEAR(two.z, 2.0f * one.z, 1e-6f);
    EXPECT_NEAR(one.x, layer.m_X.Evaluate(0.4f, 0.1f), 1e-7f);
}

// A constructed profile has an empty position array, not a null one. Its duration of 0 stands for
// a signal without an end.
TEST_F(NoiseSettingsTest, AsASignalTheProfileNeverEndsAndSumsWithoutOffsets)
{
    auto* profile = static_cast<NoiseSettings*>(scripting::ObjectNew(NoiseSettings::ManagedClass()));
    ASSERT_NE(profile, nullptr);
    profile->Construct();
    ASSERT_NE(profile->m_PositionLayers, nullptr);
    EXPECT_EQ(scripting::ArrayLength(profile->m_PositionLayers), 0u);
    EXPECT_EQ(profile->SignalDuration(), 0.0f);
    NoiseLayer layer{};
    layer.m_Y = Channel(1.0f, 2.0f, true);
    profile->m_PositionLayers = Layers({layer});
    Vector3 position{};
    Quaternion rotation{};
    // Signal evaluates with zero offsets: cos(2π × 0.5) × 1 = -1. The offsets that the noise
    // component stores play no part here.
    profile->Signal(0.5f, position, rotation);
    EXPECT_NEAR(position.y, -1.0f, 1e-5f);
    EXPECT_NEAR(rotation.w, 1.0f, 1e-6f) << "no orientation layers: the identity";

    NoiseLayer turn{};
    turn.m_Y = Channel(0.0f, 60.0f, true); // cos 0 × 60 × 0.5: 30° of yaw at every time
    profile->m_OrientationLayers = Layers({turn});
    profile->Signal(3.0f, position, rotation);
    const Quaternion expected = Quaternion::Euler(0.0f, 30.0f, 0.0f);
    // A quaternion and its negation are the same rotation, so the absolute dot product is compared
    // with 1 and not the separate components.
    EXPECT_NEAR(std::fabs(rotation.x * expected.x + rotation.y * expected.y + rotation.z * expected.z +
                          rotation.w * expected.w),
                1.0f, 1e-6f);
}
} // namespace
} // namespace enginetests
