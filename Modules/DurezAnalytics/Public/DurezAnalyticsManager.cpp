/*
 * Registers the manager's class and supplies its serialization. The engine class list receives a
 * callable that runs the registration with the default module name, and Transfer passes straight
 * to the base class without adding a field.
 */
#include "Modules/DurezAnalytics/Public/DurezAnalyticsManager.h"

#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(DurezAnalyticsManager, kDurezAnalyticsManagerClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(DurezAnalyticsManager)

REGISTER_ENGINE_CLASS("DurezAnalyticsManager", kEngineClassOrderBehaviours,
                      [] { return DurezAnalyticsManager::RegisterDurezAnalyticsManagerClass(); });

bool DurezAnalyticsManager::RegisterDurezAnalyticsManagerClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

template <class TransferFunction>
void DurezAnalyticsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
