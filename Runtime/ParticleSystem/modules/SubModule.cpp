#include "Runtime/ParticleSystem/modules/SubModule.h"

#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Serialize/TransferFunctions.h"

template <class TransferFunction>
void SubEmitterData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSubEmitterDataTransferVersion);
    transfer.Transfer(emitter, "emitter");
    transfer.Transfer(type, "type");
    transfer.Transfer(properties, "properties");
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        // The first form carried no lifetime bit; whatever that bit held meant nothing.
        if (transfer.IsVersionSmallerOrEqual(1))
            properties &= ~int32_t(kSubEmitterInheritLifetime);
    }
}

template <class TransferFunction>
void SubModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSubModuleTransferVersion);
    TransferEnabled(transfer);
    transfer.Transfer(subEmitters, "subEmitters");
    transfer.Align();
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // Two references per event kind, in this order; a missing or null one adds nothing.
            static const struct
            {
                const char* name;
                int32_t type;
            } kLegacyFields[] = {
                {"subEmitterBirth", kSubEmitterBirth},         {"subEmitterBirth1", kSubEmitterBirth},
                {"subEmitterCollision", kSubEmitterCollision}, {"subEmitterCollision1", kSubEmitterCollision},
                {"subEmitterDeath", kSubEmitterDeath},         {"subEmitterDeath1", kSubEmitterDeath}};
            subEmitters.resize(0);
            for (const auto& field : kLegacyFields)
            {
                PPtr<ParticleSystem> emitter;
                transfer.Transfer(emitter, field.name);
                if (emitter.IsNull())
                    continue;
                SubEmitterData entry;
                entry.emitter = emitter;
                entry.type = field.type;
                entry.properties = 0;
                subEmitters.push_back(entry);
            }
            // The empty slot: one entry naming no system.
            if (subEmitters.empty())
                subEmitters.push_back(SubEmitterData());
        }
    }
}

bool SubModuleStoredEqual(const SubModule& a, const SubModule& b)
{
    if (a.enabled != b.enabled || a.subEmitters.size() != b.subEmitters.size())
        return false;
    for (size_t i = 0; i < a.subEmitters.size(); ++i)
    {
        const SubEmitterData& x = a.subEmitters[i];
        const SubEmitterData& y = b.subEmitters[i];
        if (!(x.emitter == y.emitter) || x.type != y.type || x.properties != y.properties)
            return false;
    }
    return true;
}

namespace
{
bool IsEmptySlot(const SubModule& module)
{
    return module.subEmitters.size() == 1 && module.subEmitters[0].emitter.Get() == nullptr;
}
} // namespace

size_t SubEmittersModuleGetCount(const SubModule& module)
{
    return IsEmptySlot(module) ? 0 : module.subEmitters.size();
}

void SubEmittersModuleAddSubEmitter(SubModule& module, const ParticleSystem* emitter, int32_t type,
                                    int32_t properties)
{
    if (IsEmptySlot(module))
        module.subEmitters.resize(0);
    SubEmitterData entry;
    entry.emitter = PPtr<ParticleSystem>(emitter);
    entry.type = type;
    entry.properties = properties;
    module.subEmitters.push_back(entry);
}

#define INSTANTIATE_SUB_TRANSFERS(Kind)                                                                      \
    template void SubEmitterData::Transfer<Kind>(Kind&);                                                     \
    template void SubModule::Transfer<Kind>(Kind&);
INSTANTIATE_SUB_TRANSFERS(StreamedBinaryWrite)
INSTANTIATE_SUB_TRANSFERS(StreamedBinaryRead)
INSTANTIATE_SUB_TRANSFERS(ReferenceRemapTransfer)
INSTANTIATE_SUB_TRANSFERS(TypeTreeBuilder)
INSTANTIATE_SUB_TRANSFERS(TypeTreeReader)
#undef INSTANTIATE_SUB_TRANSFERS
