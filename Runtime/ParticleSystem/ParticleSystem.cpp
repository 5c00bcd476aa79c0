#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <type_traits>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemParameters.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(ParticleSystem, kParticleSystemClassID, "", kObjectClassNone)

namespace
{
void InitializeParticleSystemClass()
{
    RegisterRenamedField(ParticleSystem::kClassName, "speed", "simulationSpeed");
}

bool RegisterParticleSystemEngineClass()
{
    return RegisterParticleSystemClass();
}
} // namespace

REGISTER_ENGINE_CLASS("ParticleSystem", kEngineClassOrderBehaviours + 40, &RegisterParticleSystemEngineClass);

bool RegisterParticleSystemClass()
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializeParticleSystemClass;
    return ParticleSystem::RegisterClass("ParticleSystem", extras);
}

ParticleSystem::ParticleSystem(MemLabelId label, ObjectCreationMode mode) : Component(label, mode)
{
    const MemLabelId own = GetMemoryLabel();
    m_Modules = ParticleModuleSetCreate(own);
    m_Parameters = NEW_WITH_LABEL(ParticleSystemParameters, own)(own);
    m_Particles = ParticleStorageCreate(own);
    m_State = NEW_WITH_LABEL(ParticleSystemState, own)();
}

ParticleSystem::~ParticleSystem()
{
    ParticleModuleSetDestroy(m_Modules);
    DeleteWithLabel(m_Parameters, GetMemoryLabel());
    DeleteWithLabel(m_State, GetMemoryLabel());
    ParticleStorageRelease(m_Particles);
}

template <class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, StreamedBinaryWrite>)
        ParticleSystemTransferWrite(transfer, *m_Parameters, *m_Modules);
    else if constexpr (std::is_same_v<TransferFunction, StreamedBinaryRead>)
        ParticleSystemTransferRead(transfer, *m_Parameters, *m_Modules, m_ReadFlags);
    else if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        ParticleSystemTransferRemap(transfer, *m_Parameters, *m_Modules);
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
        ParticleSystemTransferTypeTree(transfer, *m_Parameters, *m_Modules);
    else
        ParticleSystemTransferSafeRead(transfer, *m_Parameters, *m_Modules, m_ReadFlags);
}

IMPLEMENT_OBJECT_TRANSFER(ParticleSystem)

namespace
{
// The system's own routine under a node of the caller's naming.
struct ParticleSystemField
{
    ParticleSystem& system;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        system.Transfer(transfer);
    }
};
} // namespace

void ParticleSystemTransferAsField(TypeTreeBuilder& transfer, ParticleSystem& system, const char* name)
{
    ParticleSystemField field{system};
    transfer.TransferWithTypeString(field, name, ParticleSystem::kClassName);
}
