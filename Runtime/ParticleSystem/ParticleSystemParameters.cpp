#include "Runtime/ParticleSystem/ParticleSystemParameters.h"

#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

ParticleSystemParameters::ParticleSystemParameters(MemLabelId label) : startDelay(label)
{
    Reset();
}

void ParticleSystemParameters::Reset()
{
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
    moveWithCustomTransform = PPtr<Transform>();
}

void ParticleSystemParameters::CheckConsistency()
{
    if (!looping)
        prewarm = false;
    if (prewarm)
        MinMaxCurveInit(startDelay, kCurveModeConstant, 0.0f);
}

template <class TransferFunction>
void ParticleSystemParameters::Transfer(TransferFunction& transfer)
{
    constexpr bool kReading = TransferFunction::IsReading();
    transfer.Transfer(lengthInSec, "lengthInSec");
    if constexpr (kReading)
        lengthInSec = ClampParticleFloat(lengthInSec, kParticleMinCycleLength, kParticleMaxCycleLength);
    transfer.Transfer(simulationSpeed, "simulationSpeed");
    if constexpr (kReading)
        simulationSpeed = ClampParticleFloat(simulationSpeed, 0.0f, kParticleMaxSimulationSpeed);
    transfer.Transfer(stopAction, "stopAction");
    if constexpr (kReading)
        stopAction = ClampParticleInt(stopAction, kParticleStopActionNone, kParticleStopActionCallback);
    transfer.Transfer(looping, "looping");
    transfer.Transfer(prewarm, "prewarm");
    transfer.Transfer(playOnAwake, "playOnAwake");
    transfer.Transfer(useUnscaledTime, "useUnscaledTime");
    transfer.Transfer(autoRandomSeed, "autoRandomSeed");
    transfer.Transfer(useRigidbodyForVelocity, "useRigidbodyForVelocity");
    transfer.Align();
    transfer.Transfer(startDelay, "startDelay");
    if constexpr (kReading)
        MinMaxCurveSetScalarAtLeast(startDelay, 0.0f);
    transfer.Transfer(moveWithTransform, "moveWithTransform");
    if constexpr (kReading)
        moveWithTransform = ClampParticleInt(moveWithTransform, kParticleSimulationSpaceLocal,
                                             kParticleSimulationSpaceCustom);
    transfer.Transfer(moveWithCustomTransform, "moveWithCustomTransform");
    transfer.Transfer(scalingMode, "scalingMode");
    if constexpr (kReading)
        scalingMode = ClampParticleInt(scalingMode, 0, 2);
    transfer.Transfer(randomSeed, "randomSeed");
}

template void ParticleSystemParameters::Transfer<StreamedBinaryWrite>(StreamedBinaryWrite&);
template void ParticleSystemParameters::Transfer<StreamedBinaryRead>(StreamedBinaryRead&);
template void ParticleSystemParameters::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void ParticleSystemParameters::Transfer<TypeTreeBuilder>(TypeTreeBuilder&);
template void ParticleSystemParameters::Transfer<TypeTreeReader>(TypeTreeReader&);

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
