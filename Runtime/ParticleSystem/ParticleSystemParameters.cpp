#include "Runtime/ParticleSystem/ParticleSystemParameters.h"

#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// A basic field of an older stored form: read (or converted) when stored; false when missing.
template <class T>
bool ReadStoredField(TypeTreeReader& reader, T& value, const char* name)
{
    ConversionFunction conversion = nullptr;
    int64_t position = 0;
    const int result =
        reader.BeginBasicField(name, SerializeTraits<T>::GetTypeString(), &conversion, position);
    if (result == kTypeTreeReaderNotFound)
        return false;
    if (result == kTypeTreeReaderBasicAt)
    {
        reader.ReadBasicValueAt(value, position);
        return true;
    }
    // Stored under another type: the frame is closed and the reader's own path converts it.
    reader.EndTransfer();
    reader.Transfer(value, name);
    return true;
}
} // namespace

ParticleSystemParameters::ParticleSystemParameters(MemLabelId label) : startDelay(label)
{
    Reset();
}

void ParticleSystemParameters::Reset()
{
    // The custom space's transform belongs to the scene, not to the settings: a reset keeps it.
    MinMaxCurveInit(startDelay, kCurveModeConstant, 0.0f);
    lengthInSec = 5.0f;
    simulationSpeed = 1.0f;
    randomSeed = 0;
    autoRandomSeed = true;
    looping = true;
    prewarm = false;
    playOnAwake = true;
    useUnscaledTime = false;
    useRigidbodyForVelocity = true;
    stopAction = kParticleStopActionNone;
    moveWithTransform = kParticleSimulationSpaceLocal;
    scalingMode = 1;
}

void ParticleSystemParameters::CheckConsistency()
{
    if (!looping)
        prewarm = false;
    if (looping && prewarm)
        MinMaxCurveInit(startDelay, kCurveModeConstant, 0.0f);
}

void ParticleSystemParameters::ClampScalars()
{
    lengthInSec = ClampParticleFloat(lengthInSec, kParticleMinCycleLength, kParticleMaxCycleLength);
    simulationSpeed = ClampParticleFloat(simulationSpeed, 0.0f, kParticleMaxSimulationSpeed);
    stopAction = ClampParticleInt(stopAction, kParticleStopActionNone, kParticleStopActionCallback);
}

template <class TransferFunction>
void ParticleSystemParameters::Transfer(TransferFunction& transfer)
{
    constexpr bool kCheckedRead = TransferFunction::IsTypeCheckedRead();
    // The type tree describes the current form; only the checked read meets older stored versions.
    bool storedBefore2 = false, storedBefore4 = false, storedBefore5 = false;
    if constexpr (kCheckedRead)
    {
        storedBefore2 = transfer.IsVersionSmallerOrEqual(1);
        storedBefore4 = transfer.IsVersionSmallerOrEqual(3);
        storedBefore5 = transfer.IsVersionSmallerOrEqual(4);
    }

    transfer.Transfer(lengthInSec, "lengthInSec");
    transfer.Transfer(simulationSpeed, "simulationSpeed");
    transfer.Transfer(stopAction, "stopAction");
    ClampScalars();
    transfer.Transfer(looping, "looping");
    transfer.Transfer(prewarm, "prewarm");
    transfer.Transfer(playOnAwake, "playOnAwake");
    transfer.Transfer(useUnscaledTime, "useUnscaledTime");
    transfer.Transfer(autoRandomSeed, "autoRandomSeed");
    transfer.Transfer(useRigidbodyForVelocity, "useRigidbodyForVelocity");
    transfer.Align();

    if (storedBefore2)
    {
        // Old data stored the delay as one number; without it the delay stays as it is.
        if constexpr (kCheckedRead)
        {
            float delay = 0.0f;
            if (ReadStoredField(transfer, delay, "startDelay"))
                MinMaxCurveInit(startDelay, kCurveModeConstant, delay);
        }
    }
    else
    {
        transfer.Transfer(startDelay, "startDelay");
        MinMaxCurveSetScalarAtLeast(startDelay, 0.0f);
    }
    transfer.Align();

    if (storedBefore5)
    {
        // Old data stored whether the particles move with the transform; without it the space stays.
        if constexpr (kCheckedRead)
        {
            bool moves = false;
            if (ReadStoredField(transfer, moves, "moveWithTransform"))
                moveWithTransform = moves ? kParticleSimulationSpaceLocal : kParticleSimulationSpaceWorld;
        }
    }
    else
    {
        transfer.Transfer(moveWithTransform, "moveWithTransform");
        moveWithTransform = ClampParticleInt(moveWithTransform, kParticleSimulationSpaceLocal,
                                             kParticleSimulationSpaceCustom);
    }
    transfer.Align();
    transfer.Transfer(moveWithCustomTransform, "moveWithCustomTransform");

    if (storedBefore2)
        scalingMode = 2;
    else
    {
        transfer.Transfer(scalingMode, "scalingMode");
        scalingMode = ClampParticleInt(scalingMode, 0, 2);
    }

    if (storedBefore4)
    {
        // Old data had no switch: a stored seed of 0 (or none) meant an automatic one.
        if constexpr (kCheckedRead)
        {
            uint32_t seed = 0;
            if (!ReadStoredField(transfer, seed, "randomSeed"))
                seed = 0;
            autoRandomSeed = seed == 0;
            randomSeed = seed;
        }
    }
    else if (autoRandomSeed)
    {
        // The automatic seed is not part of the data: 0 is stored in its place and a stored value is
        // dropped.
        uint32_t scratch = 0;
        transfer.Transfer(scratch, "randomSeed");
    }
    else
        transfer.Transfer(randomSeed, "randomSeed");
}

INSTANTIATE_TRANSFER(ParticleSystemParameters)

bool ParticleSystemParametersEqual(const ParticleSystemParameters& a, const ParticleSystemParameters& b)
{
    return MinMaxCurveEquals(a.startDelay, b.startDelay) && a.lengthInSec == b.lengthInSec &&
           a.simulationSpeed == b.simulationSpeed && a.randomSeed == b.randomSeed &&
           a.autoRandomSeed == b.autoRandomSeed && a.looping == b.looping && a.prewarm == b.prewarm &&
           a.playOnAwake == b.playOnAwake && a.useUnscaledTime == b.useUnscaledTime &&
           a.useRigidbodyForVelocity == b.useRigidbodyForVelocity && a.stopAction == b.stopAction &&
           a.moveWithTransform == b.moveWithTransform && a.scalingMode == b.scalingMode &&
           a.moveWithCustomTransform == b.moveWithCustomTransform;
}
