#include "Runtime/PreloadManager/PreloadData.h"

#include <atomic>

#include "Runtime/BaseClasses/GameManagerServices.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(PreloadData, kPreloadDataClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(PreloadData)

namespace
{
// The attribute's identity is this record's address.
constexpr char kNoReferencesAttributeKey = 0;
RegisteredRuntimeTypeAttribute g_NoReferencesAttribute;

const RuntimeTypeAttribute kPreloadDataAttributes[] = {{&kNoReferencesAttributeKey, nullptr}};

// Links the class set into the registry's list before any registration runs.
struct NoReferencesAttributeLink
{
    NoReferencesAttributeLink()
    {
        g_NoReferencesAttribute.key = &kNoReferencesAttributeKey;
        RegisterRuntimeTypeAttribute(&g_NoReferencesAttribute);
    }
};
const NoReferencesAttributeLink g_NoReferencesAttributeLink;

bool CollectAssetsOfPreloadData(Object& object, dynamic_array<int32_t>& output)
{
    PreloadData* preload = dynamic_cast<PreloadData*>(&object);
    if (preload == nullptr)
        return false;
    preload->CollectAssetInstanceIDs(output);
    return true;
}
} // namespace

const RegisteredRuntimeTypeAttribute& GetNoReferencesAttribute()
{
    return g_NoReferencesAttribute;
}

PreloadData::PreloadData(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Assets(kMemDynamicArray), m_Dependencies(label)
{
}

bool PreloadData::RegisterPreloadDataClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.attributes = kPreloadDataAttributes;
    extras.attributeCount = 1;
    if (!RegisterClass(moduleName, extras))
        return false;
    InstallPreloadDataAssetCollector(&CollectAssetsOfPreloadData);
    return true;
}

void PreloadData::CollectAssetInstanceIDs(dynamic_array<int32_t>& output) const
{
    for (const PPtr<Object>& asset : m_Assets)
    {
        if (asset.GetInstanceID() != 0)
            output.push_back(asset.GetInstanceID());
    }
}

template <class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
    // Only the asset list holds references.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Transfer(m_ExplicitDataLayout, "m_ExplicitDataLayout");
        transfer.Align();
    }
}
