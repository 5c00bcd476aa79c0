/*
 * Gives PreloadData its class registration, its serialized layout and the walk that turns its
 * asset list into instance IDs. Registration installs a free-function collector, so a caller
 * holding a plain Object can fetch the IDs without knowing this class.
 */
#include "Runtime/PreloadManager/PreloadData.h"

#include <atomic>

#include "Runtime/BaseClasses/GameManagerServices.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(PreloadData, kPreloadDataClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(PreloadData)

namespace
{
bool CollectAssetsOfPreloadData(Object& object, dynamic_array<int32_t>& output)
{
    PreloadData* preload = dynamic_cast<PreloadData*>(&object);
    if (preload == nullptr)
        return false;
    preload->CollectAssetInstanceIDs(output);
    return true;
}
} // namespace

PreloadData::PreloadData(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Assets(kMemDynamicArray), m_Dependencies(label)
{
}

bool PreloadData::RegisterPreloadDataClass(const char* moduleName)
{
    // If registration fails, the collector is not installed, so the seam never points at a class
    // that is not registered.
    if (!RegisterClass(moduleName, NoReferencesRegistrationExtras()))
        return false;
    InstallPreloadDataAssetCollector(&CollectAssetsOfPreloadData);
    return true;
}

void PreloadData::CollectAssetInstanceIDs(dynamic_array<int32_t>& output) const
{
    for (const PPtr<Object>& asset : m_Assets)
    {
        // The output is not cleared and duplicates stay: for IDs {12, 0, 12}, 12 is appended
        // twice, in list order.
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
        // Pads after the bool, so that whatever is read next starts aligned.
        transfer.Align();
    }
}
