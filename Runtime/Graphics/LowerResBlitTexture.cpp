#include "Runtime/Graphics/LowerResBlitTexture.h"

#include "Runtime/BaseClasses/NoReferencesAttribute.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"

IMPLEMENT_OBJECT_CLASS(LowerResBlitTexture, kLowerResBlitTextureClassID, "", kObjectClassNone)

void LowerResBlitTexture::MainThreadCleanup()
{
    if (m_TexID != kNoTextureID)
    {
        // The device keeps a record of its own for a bound surface texture: the device forgets it
        // (leaving the surface's texture alone). Clearing only the table's entry would leave that
        // record behind, unreachable, under an ID that is given back below.
        if (IsGfxDeviceCreated())
            GetGfxDevice().UnregisterNativeTexture(m_TexID);
        else
            GetGlobalTextureMap().UpdateResource(m_TexID, nullptr);
    }
    Texture::MainThreadCleanup();
}

bool RegisterLowerResBlitTextureClass(const char* moduleName)
{
    return LowerResBlitTexture::RegisterClass(moduleName, NoReferencesRegistrationExtras());
}
