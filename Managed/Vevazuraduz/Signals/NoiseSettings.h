#pragma once
// Vevazuraduz.NoiseSettings: a procedural shake profile, layers of per-axis noise for a camera's
// position and for its orientation (Euler angles in degrees). A NoiseChannel gives a frequency, an
// amplitude and its kind: a cosine wave when m_Constant is set (cos(2 × x × π) × amplitude × 0.5,
// π as the float 3.1415927), else Perlin noise along x ((Mathf.PerlinNoise(x, 0) − 0.5) ×
// amplitude), with x = offset + frequency × time. A NoiseLayer is three channels; SumLayers adds
// the layers in order from zero (zero for none). As a signal it never ends (SignalDuration 0) and
// GetSignal answers the position sum and the rotation of the orientation sum, without offsets.
//
// Also here: NoiseChannel and NoiseLayer, stored inside the asset.
//
// Threads: main thread.

#include "Managed/Vevazuraduz/Signals/SignalAsset.h"
#include "ScriptingRuntime/CoreClasses.h"

namespace Vevazuraduz
{
inline constexpr float kNoisePi = 3.1415927f;

struct NoiseChannel
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Signals/NoiseChannel.members.inc"
};
struct NoiseLayer
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Signals/NoiseLayer.members.inc"
};

struct NoiseSettings : SignalAsset
{
    SCRIPTING_OBJECT(NoiseSettings, SignalAsset)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Signals/NoiseSettings.members.inc"
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::NoiseChannel)
SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::NoiseLayer)
