#include "Runtime/Camera/Component/Flare.h"

#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(Flare, kFlareClassID, "", kObjectClassNone)

namespace
{
bool RegisterFlareEngineClass()
{
    return Flare::RegisterFlareClass();
}
} // namespace

REGISTER_ENGINE_CLASS("Flare", kEngineClassOrderBehaviours, &RegisterFlareEngineClass);

bool Flare::RegisterFlareClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

template <class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_TRANSFER(Flare)
