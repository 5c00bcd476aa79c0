/*
 * Implements the part common to the texture kinds: texture IDs, sampler settings, process-wide
 * quality limits and the upload of 2D data. A texture takes an ID when constructed, can be found
 * by it once registered, and gives it back in MainThreadCleanup or, failing that, in the
 * destructor. Setters store a value and call ApplySettings, which turns the stored settings into
 * sampler parameters and hands them to the device. The limits in g_Texture are read while those
 * parameters are computed, so changing them takes effect on live textures only when their settings
 * are applied again.
 */
#include "Runtime/Graphics/Texture.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxResourceTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderServices/AsyncUploadManager.h"
#include "Runtime/GfxDevice/TextureUploadSizes.h"
#include "Runtime/Graphics/CrunchUnpack.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/TextureAsyncUpload.h"
#include "Runtime/Graphics/TextureDecodeValues.h"
#include "Runtime/Graphics/TextureSettingsSteps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
// The map from texture IDs to the textures uploaded under them (values are Texture*).
ResourceTable& TextureIDMap()
{
    static ResourceTable table;
    return table;
}

struct TextureGlobals
{
    // These defaults are also what ResetTextureGlobalState returns to. The forced and max values
    // are the configured range; the user pair is the range in force, derived from them by
    // SetAnisotropicFilteringMode.
    int masterTextureLimit = 0;
    AnisotropicFiltering anisoMode = AnisotropicFiltering::kPerTexture;
    int forcedMinAniso = 9;
    int maxAniso = 16;
    int userMinAniso = 1;
    int userMaxAniso = 16;
};
TextureGlobals g_Texture;

// Texture IDs the textures hold now.
std::atomic<int64_t> g_HeldTextureIDs{0};

// Made when a texture first takes an ID; the runtime-static release destroys it, and with no ID held
// then, the pool and the ID map free their storage (the next texture makes it again).
struct TextureIDStorageRelease
{
    ~TextureIDStorageRelease()
    {
        // Storage is freed only at a count of zero: a texture that outlives this object still has
        // to unregister and release its ID through the same tables.
        if (g_HeldTextureIDs.load(std::memory_order_acquire) != 0)
            return;
        TextureIDMap().Clear();
        ResetTextureIDPool();
    }
};
RuntimeStatic<TextureIDStorageRelease> s_TextureIDStorageRelease(kMemGfxDevice, "Graphics", "TextureIDStorage");

bool IsPowerOfTwo(int value)
{
    // Clearing the lowest set bit leaves nothing only for a single-bit value: 64 & 63 is 0, while
    // 96 & 95 is 64. Zero and negative sizes count as not a power of two.
    return value > 0 && (value & (value - 1)) == 0;
}

void CollectLiveTextures(dynamic_array<Object*>& textures)
{
    // Before the object tables exist the list is left as it came, so callers simply loop over
    // nothing.
    if (AreObjectTablesCreated())
        FindAllObjectsOfType(Texture::GetClassRuntimeType(), textures, ObjectSortMode::kByInstanceID);
}

// Hook of the device's resource reload (bit 2: textures).
void ReloadTexturesAfterDeviceReset()
{
    ReloadAllTextures(true, true, true);
}
} // namespace

IMPLEMENT_OBJECT_CLASS(Texture, kTextureClassID, "", kObjectClassAbstract)
IMPLEMENT_OBJECT_TRANSFER(Texture)

// ---- GLTextureSettings ----

template <class TransferFunction>
void GLTextureSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_FilterMode, "m_FilterMode");
    transfer.Transfer(m_Aniso, "m_Aniso");
    transfer.Transfer(m_MipBias, "m_MipBias");
    // Version 1 stored one wrap mode for the three axes. It is read once and copied to U, V and W,
    // and the early return keeps the per-axis fields, absent from that layout, from being read.
    if (transfer.IsOldVersion(1))
    {
        int32_t wrap = m_WrapU;
        transfer.Transfer(wrap, "m_WrapMode");
        m_WrapU = m_WrapV = m_WrapW = wrap;
        return;
    }
    transfer.Transfer(m_WrapU, "m_WrapU");
    transfer.Transfer(m_WrapV, "m_WrapV");
    transfer.Transfer(m_WrapW, "m_WrapW");
}

INSTANTIATE_TRANSFER(GLTextureSettings)

void GLTextureSettings::CheckConsistency()
{
    // Brings loaded values into the enum ranges. Aniso and mip bias are not touched here; aniso is
    // limited later, in ComputeTextureSamplerParams.
    m_FilterMode = std::clamp(m_FilterMode, kTexFilterPoint, kTexFilterTrilinear);
    m_WrapU = std::clamp(m_WrapU, kTexWrapRepeat, kTexWrapMirrorOnce);
    m_WrapV = std::clamp(m_WrapV, kTexWrapRepeat, kTexWrapMirrorOnce);
    m_WrapW = std::clamp(m_WrapW, kTexWrapRepeat, kTexWrapMirrorOnce);
}

// ---- Texture ----

Texture::Texture(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // The result may be kNoTextureID, which is why the methods below test for it before they use
    // the ID. Registering in the ID map is a separate step, RegisterTextureID.
    m_TexID = AcquireTextureID();
}

Texture::~Texture()
{
    // After MainThreadCleanup the ID is already kNoTextureID and nothing happens here. Otherwise
    // the map entry goes first: once the ID is back in the pool another texture could take it, and
    // unregistering then would wipe the new owner's entry.
    if (m_TexID != kNoTextureID)
    {
        UnregisterTextureID(m_TexID);
        GiveBackTextureID(m_TexID);
        m_TexID = kNoTextureID;
    }
}

template <class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A pass that only remaps object references has no use for these two plain values, so they are
    // left out of it at compile time.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_ForcedFallbackFormat, "m_ForcedFallbackFormat");
        transfer.Transfer(m_DownscaleFallback, "m_DownscaleFallback");
        transfer.Align();
    }
}

// The kinds' own Transfer calls it from their units.
INSTANTIATE_TRANSFER(Texture)

void Texture::SetName(const char* name)
{
    // Compared before the base class stores the new name, since afterwards GetName would already
    // return it. Null counts as the empty string, and an unchanged name costs no device call.
    const bool changed = std::strcmp(name != nullptr ? name : "", GetName()) != 0;
    NamedObject::SetName(name);
    if (changed && m_TexID != kNoTextureID && IsGfxDeviceCreated())
        GetGfxDevice().SetTextureName(m_TexID, GetName());
}

void Texture::CheckConsistency()
{
    NamedObject::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    // Sampler settings and the texture ID are kept; only the name object's own state and these two
    // fields go back to defaults.
    NamedObject::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

bool Texture::IsUploadPending() const
{
    // Command and version together identify the upload, so both fields have to be kept in step
    // when a new upload is stored.
    return !AsyncUploadManager::IsFinished(AsyncUploadHandle{m_UploadCommand, m_UploadVersion});
}

void Texture::MainThreadCleanup()
{
    // A command still on its way would make a device texture under an ID given back below.
    if (IsUploadPending())
        WaitForTextureUpload(*this);
    // Setting the ID to kNoTextureID at the end makes a second call, and the destructor
    // afterwards, skip this block, so the ID is not given back twice.
    if (m_TexID != kNoTextureID)
    {
        // The global sheet must not keep naming a texture that is gone.
        GetGlobalShaderProperties().ClearTextureReferences(m_TexID);
        UnregisterTextureID(m_TexID);
        GiveBackTextureID(m_TexID);
        m_TexID = kNoTextureID;
    }
    NamedObject::MainThreadCleanup();
}

int32_t Texture::GetActiveColorSpace() const
{
    // The stored colour space counts only on a device that works in linear space; otherwise, and
    // without a device, the answer is 0. The stored value itself is not changed.
    return IsGfxDeviceCreated() && GetGfxDevice().UsesLinearColorSpace() ? m_ColorSpace : 0;
}

void Texture::GetTexelSize(float& width, float& height) const
{
    width = m_TexelSizeX;
    height = m_TexelSizeY;
}

void Texture::ApplySettings()
{
    // One odd side is enough: 256x100 is treated as non-power-of-two.
    ApplySettingsFor(m_TexID, HasMipMap(), !IsPowerOfTwo(GetGLWidth()) || !IsPowerOfTwo(GetGLHeight()));
}

void Texture::ApplySettingsFor(TextureID id, bool hasMipMap, bool nonPowerOfTwo)
{
    // Without a device or an ID the settings just stay stored in m_TextureSettings, so setters may
    // be called before either exists.
    if (id == kNoTextureID || !IsGfxDeviceCreated())
        return;
    ApplyTextureSettingsToCurrentDevice(m_TextureSettings, id, GetDimension(), hasMipMap, GetActiveColorSpace(),
                                        GetShadowSamplingMode(), nonPowerOfTwo);
}

void ApplyTextureSettingsToCurrentDevice(const GLTextureSettings& settings, TextureID id, int dimension,
                                         bool hasMipMap, int colorSpace, int shadowSamplingMode,
                                         bool nonPowerOfTwo)
{
    ApplyTextureSettings(settings, GetGfxDevice(), id, dimension, hasMipMap, colorSpace, shadowSamplingMode,
                         nonPowerOfTwo);
}

void Texture::RegisterTextureID(TextureID id)
{
    if (id != kNoTextureID)
        TextureIDMap().UpdateResource(id, this);
}

void Texture::UnregisterTextureID(TextureID id)
{
    // A null value stands for "no texture under this ID"; the ID itself remains taken until
    // GiveBackTextureID.
    if (id != kNoTextureID)
        TextureIDMap().UpdateResource(id, nullptr);
}

TextureID Texture::AcquireTextureID()
{
    // Touching the lazy static makes the object whose destructor later frees the pool and the map;
    // without this call that cleanup would not be set up.
    s_TextureIDStorageRelease.Get();
    const TextureID id = AllocTextureID();
    // Only real IDs are counted, mirroring the early return in GiveBackTextureID, so the count
    // comes back to zero exactly when each acquired ID has been returned.
    if (id != kNoTextureID)
        g_HeldTextureIDs.fetch_add(1, std::memory_order_acq_rel);
    return id;
}

void Texture::GiveBackTextureID(TextureID id)
{
    if (id == kNoTextureID)
        return;
    ReleaseTextureID(id);
    g_HeldTextureIDs.fetch_sub(1, std::memory_order_acq_rel);
}

bool Texture::CompletePreparedUpload()
{
    // Without a stream path there is nothing prepared, and false comes back with no error. With a
    // path, the ID is registered even if no command exists; in that case the error is logged and
    // the result is also false.
    if (m_StreamData.path.empty())
        return false;
    RegisterTextureID(m_TexID);
    if (m_UploadCommand != nullptr)
    {
        WaitForTextureUpload(*this);
        return true;
    }
    ErrorStringObject(GetInstanceID(),
                      "No texture data available. Please mark the texture readable or don't instantiate it.");
    return false;
}

// ---- Settings ----

namespace
{
template <class Value>
void StoreAndApply(Texture& texture, Value& field, Value value)
{
    // The field is a reference into the texture's own settings, so the store is visible to
    // ApplySettings. An equal value returns early and saves a device call; a NaN bias compares
    // unequal to itself and is applied each time.
    if (field == value)
        return;
    field = value;
    texture.ApplySettings();
}
} // namespace

void TextureSetFilterMode(Texture& texture, int32_t mode)
{
    StoreAndApply(texture, texture.GetSettings().m_FilterMode, mode);
}

void TextureSetWrapMode(Texture& texture, int32_t mode)
{
    GLTextureSettings& settings = texture.GetSettings();
    // The three axes are compared and written together, so one change leads to a single
    // ApplySettings instead of three. The mode is stored unchecked and clamped when sampler
    // parameters are computed.
    if (settings.m_WrapU == mode && settings.m_WrapV == mode && settings.m_WrapW == mode)
        return;
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = mode;
    texture.ApplySettings();
}

void TextureSetWrapModeU(Texture& texture, int32_t mode)
{
    StoreAndApply(texture, texture.GetSettings().m_WrapU, mode);
}

void TextureSetWrapModeV(Texture& texture, int32_t mode)
{
    StoreAndApply(texture, texture.GetSettings().m_WrapV, mode);
}

void TextureSetWrapModeW(Texture& texture, int32_t mode)
{
    StoreAndApply(texture, texture.GetSettings().m_WrapW, mode);
}

void TextureSetAnisoLevel(Texture& texture, int32_t level)
{
    StoreAndApply(texture, texture.GetSettings().m_Aniso, level);
}

void TextureSetMipMapBias(Texture& texture, float bias)
{
    StoreAndApply(texture, texture.GetSettings().m_MipBias, bias);
}

void TextureSetUsageMode(Texture& texture, int32_t mode)
{
    if (texture.GetUsageMode() == mode)
        return;
    texture.StoreUsageMode(mode);
    texture.ApplySettings();
}

void TextureSetColorSpace(Texture& texture, int32_t space)
{
    if (texture.GetStoredColorSpace() == space)
        return;
    TextureStoreColorSpace(texture, space);
    texture.ApplySettings();
}

bool ForcePointFilterIfUnfilterable(GLTextureSettings& settings, TextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // True means the filter mode was left alone, which includes the cases where nothing can be
    // decided: no device, or no matching graphics format. Only a compatible format that fails the
    // support check switches the caller's settings to point filtering and returns false.
    if (!caps.hasDevice)
        return true;
    const int linear = GetGraphicsFormat(format, false);
    const int compatible = linear != 0 ? GraphicsCapsFindFallbackFormat(caps, linear, 0) : 0;
    if (compatible == 0)
        return true;
    if (GraphicsCapsIsFormatSupported(caps, compatible, 1, 0))
        return true;
    settings.m_FilterMode = kTexFilterPoint;
    return false;
}

GfxTextureSamplerParams ComputeTextureSamplerParams(const GLTextureSettings& settings, int dimension,
                                                    bool hasMipMap, bool nonPowerOfTwo)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    GfxTextureSamplerParams params;
    params.dimension = dimension;
    // Clamped here as well as in CheckConsistency, because the setters store what they are given.
    // The result goes to params only; the texture's settings keep their values.
    params.wrapU = std::clamp(settings.m_WrapU, kTexWrapRepeat, kTexWrapMirrorOnce);
    params.wrapV = std::clamp(settings.m_WrapV, kTexWrapRepeat, kTexWrapMirrorOnce);
    params.wrapW = std::clamp(settings.m_WrapW, kTexWrapRepeat, kTexWrapMirrorOnce);
    // Runs before the mirror-once step, so a texture forced to clamp has no mirror-once axis left
    // and does not trigger the warning.
    if (nonPowerOfTwo && dimension == kTexDim2D && caps.npot < 2)
        params.wrapU = params.wrapV = params.wrapW = kTexWrapClamp;
    if (!caps.hasMirrorOnce &&
        (params.wrapU == kTexWrapMirrorOnce || params.wrapV == kTexWrapMirrorOnce || params.wrapW == kTexWrapMirrorOnce))
    {
        WarningString("Using mirror once texture wrap mode which is not supported by the platform. Using mirror "
                      "wrap mode instead, check SystemInfo.supportsTextureWrapMirrorOnce before using.\n");
        for (int32_t* wrap : {&params.wrapU, &params.wrapV, &params.wrapW})
            if (*wrap == kTexWrapMirrorOnce)
                *wrap = kTexWrapMirror;
    }
    params.filterMode = settings.m_FilterMode;
    // Trilinear blends between mip levels, so with a single level bilinear gives the same picture.
    if (params.filterMode == kTexFilterTrilinear && !hasMipMap)
        params.filterMode = kTexFilterBilinear;
    // Zero and point filtering opt out even of forced anisotropy. With the default limits under
    // kForceEnable, 9 to 16, a level of 1 becomes 9, 12 stays 12, 20 becomes 16 and 0 gives 1.
    if (settings.m_Aniso == 0 || params.filterMode == kTexFilterPoint)
        params.anisoLevel = 1;
    else if (settings.m_Aniso < g_Texture.userMinAniso)
        params.anisoLevel = g_Texture.userMinAniso;
    else
        params.anisoLevel = std::min(settings.m_Aniso, g_Texture.userMaxAniso);
    params.mipBias = settings.m_MipBias;
    params.hasMipMap = hasMipMap ? 1 : 0;
    return params;
}

void ApplyTextureSettings(const GLTextureSettings& settings, GfxDevice& device, TextureID id, int dimension,
                          bool hasMipMap, int colorSpace, int shadowSamplingMode, bool nonPowerOfTwo)
{
    GfxTextureSamplerParams params = ComputeTextureSamplerParams(settings, dimension, hasMipMap, nonPowerOfTwo);
    params.colorSpace = colorSpace;
    params.shadowSamplingMode = shadowSamplingMode;
    device.SetTextureParams(id, params);
}

void GetTextureBindingInfo(TextureBindingInfo& out, const Texture* texture, bool useScaled)
{
    // Cleared first, so a null texture yields the default binding and no values from an earlier
    // use of the struct remain.
    out = TextureBindingInfo();
    if (texture == nullptr)
        return;
    // The ID and the size below follow the same switch and must stay paired: the scaled ID goes
    // with the GL size, the unscaled one with the data size.
    out.textureID = useScaled ? texture->GetTextureID() : texture->GetUnscaledTextureID();
    out.dimension = texture->GetDimension();
    out.vrUsage = texture->GetVRUsage();
    out.multisampled = texture->IsBoundAsMultisampled();
    texture->GetTexelSize(out.texelWidth, out.texelHeight);
    out.width = useScaled ? texture->GetGLWidth() : texture->GetDataWidth();
    out.height = useScaled ? texture->GetGLHeight() : texture->GetDataHeight();
    const bool linear = IsGfxDeviceCreated() && GetGfxDevice().UsesLinearColorSpace();
    const TextureDecodeValues decode = GetTextureDecodeValues(texture->GetUsageMode(), linear);
    out.decodeValues[0] = decode.x;
    out.decodeValues[1] = decode.y;
    out.decodeValues[2] = decode.z;
    out.decodeValues[3] = decode.w;
}

// ---- Process-wide controls ----

void SetMasterTextureLimit(int limit, bool reloadTextures)
{
    if (limit == g_Texture.masterTextureLimit)
        return;
    // Stored before the reload, so uploads started below can already see the new limit. Without
    // reloadTextures, textures on the device stay as they are.
    g_Texture.masterTextureLimit = limit;
    if (!reloadTextures)
        return;
    dynamic_array<Object*> objects(kMemTempAlloc);
    CollectLiveTextures(objects);
    // The choice is settled before anything is unloaded, so CanReupload is asked while the
    // textures are still in their normal state. The two passes then unload the whole set before
    // the first upload. Textures without mips have no level to drop and are skipped.
    dynamic_array<Texture*> reupload(kMemTempAlloc);
    for (Object* object : objects)
    {
        Texture* texture = static_cast<Texture*>(object);
        if (texture->HasMipMap() && texture->CanReupload())
            reupload.push_back(texture);
    }
    for (Texture* texture : reupload)
        texture->UnloadFromGfxDevice(false);
    for (Texture* texture : reupload)
        texture->UploadToGfxDevice();
    MarkAllSpritesRenderDataDirty();
}

int GetMasterTextureLimit()
{
    return g_Texture.masterTextureLimit;
}

void SetAnisotropicFilteringMode(AnisotropicFiltering mode, bool force)
{
    // The force flag lets SetGlobalAnisotropicFilteringLimits rerun this with the same mode after
    // changing the range.
    if (mode == g_Texture.anisoMode && !force)
        return;
    g_Texture.anisoMode = mode;
    switch (mode)
    {
        case AnisotropicFiltering::kDisable:
            SetUserAnisoLimits(1, 1);
            break;
        case AnisotropicFiltering::kForceEnable:
            SetUserAnisoLimits(g_Texture.forcedMinAniso, g_Texture.maxAniso);
            break;
        // A mode outside the enum is handled as per-texture: levels are only capped at the
        // maximum, with 1 as the lower bound.
        case AnisotropicFiltering::kPerTexture:
        default:
            SetUserAnisoLimits(1, g_Texture.maxAniso);
            break;
    }
    // The device knows only the levels computed earlier, so each live texture has to apply its
    // settings again for the new limits to count.
    dynamic_array<Object*> objects(kMemTempAlloc);
    CollectLiveTextures(objects);
    for (Object* object : objects)
        static_cast<Texture*>(object)->ApplySettings();
}

AnisotropicFiltering GetAnisotropicFilteringMode()
{
    return g_Texture.anisoMode;
}

void SetGlobalAnisotropicFilteringLimits(int forcedMinimum, int maximum)
{
    g_Texture.forcedMinAniso = forcedMinimum;
    g_Texture.maxAniso = maximum;
    // Forced because the mode is unchanged and the call would otherwise return at once. Limits of
    // 4 and 8 give a range of 4 to 8 under kForceEnable, 1 to 8 under kPerTexture, and still 1 to
    // 1 under kDisable.
    SetAnisotropicFilteringMode(g_Texture.anisoMode, true);
}

void SetUserAnisoLimits(int minimum, int maximum)
{
    AssertMsg(minimum >= 1, "gUserMinAniso < 1");
    AssertMsg(maximum <= 16, "gUserMaxAniso > 16");
    // Only stores the range. Called on its own, it leaves textures with their old level until
    // their settings are next applied.
    g_Texture.userMinAniso = minimum;
    g_Texture.userMaxAniso = maximum;
}

int GetUserMinAniso()
{
    return g_Texture.userMinAniso;
}

int GetUserMaxAniso()
{
    return g_Texture.userMaxAniso;
}

void ResetTextureGlobalState()
{
    // Returns limits and modes to the struct's defaults and empties the lookup map. Textures keep
    // the IDs they hold, and the count of held IDs does not change.
    g_Texture = TextureGlobals();
    TextureIDMap().Clear();
}

void ReloadAllTextures(bool unload, bool upload, bool forceUnload)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    CollectLiveTextures(objects);
    for (Object* object : objects)
    {
        Texture* texture = static_cast<Texture*>(object);
        // Each texture is unloaded and uploaded in turn, and HasDataToUpload is asked after the
        // unload, so it reflects what is left once the device copy is gone.
        if (unload)
            texture->UnloadFromGfxDevice(forceUnload);
        if (upload && texture->HasDataToUpload())
            texture->UploadToGfxDevice();
    }
    MarkAllSpritesRenderDataDirty();
}

void UploadTexturesAwaitingDevice()
{
    // Textures can be loaded before a device exists; their data then waits. A call made too early
    // does nothing and can be repeated later.
    if (!IsGfxDeviceCreated())
        return;
    dynamic_array<Object*> objects(kMemTempAlloc);
    CollectLiveTextures(objects);
    for (Object* object : objects)
    {
        Texture* texture = static_cast<Texture*>(object);
        if (texture->HasDataAwaitingUpload())
            texture->UploadToGfxDevice();
    }
}

void InstallTextureReloader()
{
    SetGfxResourceReloaders(&ReloadTexturesAfterDeviceReset, nullptr);
}

Texture* LookUpTextureByID(TextureID id)
{
    // The table holds untyped pointers. The cast is valid because RegisterTextureID stores a
    // Texture pointer, so other kinds of object must not be put in this map.
    return static_cast<Texture*>(TextureIDMap().GetResource(id));
}

bool CanReloadTextureFromFile(const Texture& texture)
{
    if (!texture.IsPersistent())
        return false;
    // The manager may not exist, in which case nothing can be read back and the answer is false.
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->IsPersistentObjectAvailable(texture.GetInstanceID());
}

bool ReloadDroppedTextureData(Texture& texture, bool hasData, bool readable)
{
    // The result says whether the texture was in the dropped state, not whether its data came
    // back: a texture that is not persistent, or has no manager, still yields true.
    if (hasData || readable)
        return false;
    // Reading from disk overwrites the settings with the stored ones, so values changed at run
    // time are saved first, then put back and sent to the device.
    const GLTextureSettings saved = texture.GetSettings();
    PersistentManager* manager = GetPersistentManagerPtr();
    if (texture.IsPersistent() && manager != nullptr)
        PersistentManagerReloadFromDisk(*manager, texture);
    texture.GetSettings() = saved;
    texture.ApplySettings();
    return true;
}

void FillUploadRequestBase(const Texture& texture, TextureUploadRequest& request, int skipLevels)
{
    const GLTextureSettings& settings = texture.GetSettings();
    const uint32_t colorSpace = uint32_t(texture.GetActiveColorSpace());
    request.textureID = texture.GetTextureID();
    request.name = texture.GetName();
    request.forcedFallbackFormat = texture.GetForcedFallbackFormat();
    request.width = texture.GetDataWidth();
    request.height = texture.GetDataHeight();
    request.mipBias = settings.m_MipBias;
    request.mipCount = texture.GetMipmapCount();
    // From the low end: mip count in 8 bits, aniso 6, dimension 4, usage mode 4, filter 3, wrap U,
    // V and W 2 each, and the low colour space bit on top, 32 in total. Ten mips with aniso 1 make
    // the low bits 0x10A. The masks keep a too large value from spilling into its neighbour, so
    // the reader must use the same widths.
    request.packedSettings = (uint32_t(texture.GetMipmapCount()) & 0xFFu) | ((uint32_t(settings.m_Aniso) & 0x3Fu) << 8) |
                             ((uint32_t(texture.GetDimension()) & 0xFu) << 14) |
                             ((uint32_t(texture.GetUsageMode()) & 0xFu) << 18) |
                             ((uint32_t(settings.m_FilterMode) & 0x7u) << 22) | ((uint32_t(settings.m_WrapU) & 3u) << 25) |
                             ((uint32_t(settings.m_WrapV) & 3u) << 27) | ((uint32_t(settings.m_WrapW) & 3u) << 29) |
                             ((colorSpace & 1u) << 31);
    // Carries the second colour space bit, for which packedSettings has no room: a colour space of
    // 2 leaves bit 31 clear there and sets bit 0 here.
    request.packedFlags = ((colorSpace >> 1) & 1u) | (texture.GetDownscaleFallback() ? 0x10u : 0u);
    request.skipLevels = skipLevels;
    // Comes last, so the texture's own step finds the common fields filled in and can replace
    // them.
    texture.FillUploadRequest(request);
}

bool UploadTexture2DData(const Texture2DUploadData& request)
{
    GfxDevice* device = request.device != nullptr ? request.device : &GetGfxDevice();
    // Working copies: the crunch step may replace the data, while the request stays constant and
    // can still be quoted in the error message.
    const uint8_t* data = request.data;
    uint64_t size = request.dataSize;
    TextureFormat format = request.format;
    int mipCount = request.mipCount;
    uint32_t flags = request.uploadFlags;
    void* decompressed = nullptr;
    if (IsCrunchedTextureFormat(format) || (flags & kUploadTextureCrunched) != 0)
    {
        // Crunched input without data ends in false, whereas uncrunched input without data goes on
        // to the placeholder and returns true.
        if (data == nullptr)
            return false;
        decompressed = CrunchUnpack(data, size, format, mipCount, request.width, request.height, 1, kMemTempAlloc, 0);
        if (decompressed == nullptr)
        {
            ErrorStringMsg("Failed to decompress Crunch texture data (size %dx%d format %d mips %d)", request.width,
                           request.height, int(request.format), request.mipCount);
            return false;
        }
        data = static_cast<const uint8_t*>(decompressed);
        flags &= ~kUploadTextureDontUseSubImage;
    }

    uint64_t offset = 0;
    int width = request.width;
    int height = request.height;
    int skipped = 0;
    // Leaves at least one level to upload: a limit of 3 on a texture with 2 mips skips 1, and a
    // single-level texture skips none.
    const int requestedSkip = std::min(request.masterTextureLimit, std::max(0, mipCount - 1));
    const bool fits = SkipMipLevelsForUpload(requestedSkip, format, mipCount, offset, width, height, skipped,
                                             request.padded);
    // Besides missing data this catches an offset past the end. The sizes are unsigned, so the
    // subtraction in the other branch would wrap around to a huge number.
    if (!fits || data == nullptr || offset > size)
    {
        // A neutral placeholder keeps the texture usable.
        static const uint8_t kPlaceholder[4] = {255, 128, 128, 255};
        device->UploadTexture2D(request.textureID, kTexDim2D, kPlaceholder, 4, 1, 1,
                                GetGraphicsFormat(kTexFormatARGB32, false), 1, flags);
    }
    else
    {
        const bool sRGB = request.colorSpace == 1;
        const uint64_t remaining = size - offset;
        // The device takes the size as an int, so it is capped at INT32_MAX instead of turning
        // negative. The start, width, height and level count all describe the first level kept,
        // not level 0.
        device->UploadTexture2D(request.textureID, kTexDim2D, data + offset,
                                int(std::min<uint64_t>(remaining, uint64_t(INT32_MAX))), width, height,
                                GetGraphicsFormat(format, sRGB), mipCount - skipped, flags);
    }
    // The unpacked buffer is what data points into, so it is freed only after the device call, and
    // under the label it was allocated with.
    if (decompressed != nullptr)
        FREE_WITH_LABEL(kMemTempAlloc, decompressed);
    return true;
}
