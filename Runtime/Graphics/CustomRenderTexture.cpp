/*
 * Keeps a render texture filled by a material's shader pass, driven by a manager through the
 * client object. Each tick creates missing surfaces, refreshes the derived zone arrays, matches
 * the second buffer to the texture and compares material hashes, which may queue an update.
 * Initialisation fills the slices from a material, a texture or a colour; an update then draws the
 * zones as instanced quads, slice by slice. When double buffered, drawing goes to the second
 * buffer while shaders read the texture itself, and a copy carries results across. Links between
 * textures are stored on both sides as instance IDs and must be added and removed in pairs.
 */
#include "Runtime/Graphics/CustomRenderTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Graphics/SlicedTexture.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/DurezPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/MaterialScriptingHelpers.h"
#include "Runtime/Shaders/ShaderRuntime.h"

IMPLEMENT_OBJECT_CLASS(CustomRenderTexture, kCustomRenderTextureClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(CustomRenderTexture)

namespace
{
// Hide flags of the objects the engine keeps for itself.
constexpr uint32_t kHiddenEngineObjectFlags = 61;
// Clear flags: colour 1, depth 2, stencil 4.

// One stored update zone.
struct StoredUpdateZone
{
    Vector3f center{0.5f, 0.5f, 0.5f};
    Vector3f size{1.0f, 1.0f, 1.0f};
    float rotation = 0.0f;
    // -1 selects the texture's own shader pass when the zone is drawn.
    int32_t passIndex = -1;
    bool needSwap = false;

    static const char* GetTypeString() { return "UpdateZoneInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(center, "updateZoneCenter");
        transfer.Transfer(size, "updateZoneSize");
        transfer.Transfer(rotation, "rotation");
        transfer.Transfer(passIndex, "passIndex");
        transfer.Transfer(needSwap, "needSwap");
        // The bool ends the zone off a four-byte boundary, so each array element is padded.
        transfer.Align();
    }
};

struct PropertyIDs
{
    int32_t centers = FastPropertyNameFromString("CustomRenderTextureCenters");
    int32_t sizesAndRotations = FastPropertyNameFromString("CustomRenderTextureSizesAndRotations");
    int32_t primitiveIDs = FastPropertyNameFromString("CustomRenderTexturePrimitiveIDs");
    int32_t parameters = FastPropertyNameFromString("CustomRenderTextureParameters");
    int32_t info = FastPropertyNameFromString("_CustomRenderTextureInfo");
    // One of the three self names receives the texture, chosen by its dimension; the other two are
    // set to null.
    int32_t self2D = FastPropertyNameFromString("_SelfTexture2D");
    int32_t self3D = FastPropertyNameFromString("_SelfTexture3D");
    int32_t selfCube = FastPropertyNameFromString("_SelfTextureCube");
    int32_t color = FastPropertyNameFromString("_Color");
    int32_t mainTex = FastPropertyNameFromString("_MainTex");
};
// Looked up on first use, when the property-name registry exists.
const PropertyIDs& IDs()
{
    static const PropertyIDs ids;
    return ids;
}

CustomRenderTexture* AsCustomRenderTexture(Object* object)
{
    // The type must match exactly, so null, a plain render texture and an object of a derived
    // class all give null. Callers can therefore pass whatever an ID lookup returns.
    return object != nullptr && object->GetRuntimeType() == CustomRenderTexture::GetClassRuntimeType()
               ? static_cast<CustomRenderTexture*>(object)
               : nullptr;
}

void SetVector(Material& material, int32_t nameID, float x, float y, float z, float w)
{
    const float value[4] = {x, y, z, w};
    MaterialSetVector(material, nameID, value);
}
} // namespace

CustomRenderTexture::CustomRenderTexture(MemLabelId label, ObjectCreationMode mode)
    : RenderTexture(label, mode)
{
}

CustomRenderTexture::~CustomRenderTexture()
{
    // After MainThreadCleanup this finds empty sets and a cleared flag, and does nothing more.
    Unregister();
}

template <class TransferFunction>
void CustomRenderTexture::Transfer(TransferFunction& transfer)
{
    // The order of the transfers is the stored layout, base fields first, so a field can't be
    // moved without changing the data format.
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_InitSource, "m_InitSource");
    transfer.Transfer(m_InitMaterial, "m_InitMaterial");
    // The colour passes through a plain four-float copy: filled here for writing, copied back
    // below for reading.
    DurezSavedColor color{m_InitColor.r, m_InitColor.g, m_InitColor.b, m_InitColor.a};
    transfer.Transfer(color, "m_InitColor");
    transfer.Transfer(m_InitTexture, "m_InitTexture");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_InitializationMode, "m_InitializationMode");
    transfer.Transfer(m_UpdateZoneSpace, "m_UpdateZoneSpace");
    // Zones are converted to their stored form for the transfer. When reading, the array starts
    // empty and the transfer fills it.
    dynamic_array<StoredUpdateZone> zones(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
        for (const CustomRenderTextureUpdateZone& zone : m_UpdateZones)
            zones.push_back(StoredUpdateZone{Vector3f(zone.centerX, zone.centerY, zone.centerZ),
                                             Vector3f(zone.sizeX, zone.sizeY, zone.sizeZ), zone.rotation,
                                             zone.passIndex, zone.needSwap});
    transfer.Transfer(zones, "m_UpdateZones");
    transfer.Transfer(m_UpdatePeriod, "m_UpdatePeriod");
    transfer.Transfer(m_ShaderPass, "m_ShaderPass");
    transfer.Transfer(m_CubemapFaceMask, "m_CubemapFaceMask");
    transfer.Transfer(m_DoubleBuffered, "m_DoubleBuffered");
    transfer.Transfer(m_WrapUpdateZones, "m_WrapUpdateZones");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        m_InitColor = ColorRGBAf(color.r, color.g, color.b, color.a);
        m_UpdateZones.clear();
        for (const StoredUpdateZone& zone : zones)
        {
            CustomRenderTextureUpdateZone z;
            z.centerX = zone.center.x;
            z.centerY = zone.center.y;
            z.centerZ = zone.center.z;
            z.sizeX = zone.size.x;
            z.sizeY = zone.size.y;
            z.sizeZ = zone.size.z;
            z.rotation = zone.rotation;
            z.passIndex = zone.passIndex;
            z.needSwap = zone.needSwap;
            m_UpdateZones.push_back(z);
        }
        // The zone arrays are derived from the fields just read and aren't stored themselves.
        m_ZonesDirty = true;
    }
}

void CustomRenderTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_ZonesDirty = true;
    // Registration comes before the request, so the manager already knows the client that the
    // request names. A repeated awake doesn't register twice, but it does ask for another
    // initialisation.
    Register();
    RequestInitialization();
}

void CustomRenderTexture::MainThreadCleanup()
{
    // Leaves the manager first: a later tick would build a new second buffer after the release
    // below.
    Unregister();
    ReleaseSecondBuffer();
    Super::MainThreadCleanup();
}

void CustomRenderTexture::Register()
{
    CustomRenderTextureManager* manager = GetCustomRenderTextureManager();
    // Without a manager the flag stays false, so a later awake can still register.
    if (manager == nullptr || m_Registered)
        return;
    manager->Register(&m_Client);
    m_Registered = true;
}

void CustomRenderTexture::Unregister()
{
    // The links are undone before the registration test, because SetInitializationTexture can
    // create them on a texture that was never registered.
    RemoveFromDependencies();
    // Textures that read this one forget it too.
    for (int32_t id : m_Dependents)
        if (CustomRenderTexture* other = AsCustomRenderTexture(InstanceIDMapFind(id)))
            other->m_Dependencies.erase(GetInstanceID());
    // The loop above changes only the sets of other textures, never the one it walks, since
    // AddDependency refuses a link to itself.
    m_Dependents.clear();
    if (!m_Registered)
        return;
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->Unregister(&m_Client);
    m_Registered = false;
}

// ---- Settings ----

Material* CustomRenderTexture::GetMaterial() const
{
    return m_Material.Get();
}
void CustomRenderTexture::SetMaterial(Material* material)
{
    // Nothing is rebuilt here: the next tick compares the material's CRC with the stored hash and,
    // on a difference, rebuilds the links.
    m_Material = material;
}
Material* CustomRenderTexture::GetInitializationMaterial() const
{
    return m_InitMaterial.Get();
}
void CustomRenderTexture::SetInitializationMaterial(Material* material)
{
    m_InitMaterial = material;
}
Texture* CustomRenderTexture::GetInitializationTexture() const
{
    return m_InitTexture.Get();
}
void CustomRenderTexture::SetInitializationTexture(Texture* texture)
{
    // The hashes compared in each tick cover materials only, so a new texture has to be handled at
    // once.
    m_InitTexture = texture;
    // The initialisation texture is read like a material's texture.
    RebuildDependencies();
}
void CustomRenderTexture::SetInitializationSource(int32_t source)
{
    m_InitSource = source;
}
void CustomRenderTexture::SetShaderPass(int32_t pass)
{
    m_ShaderPass = pass;
    // The shader pass is handed to the zone builder as the default pass, so the arrays depend on
    // it as they do on the zones.
    m_ZonesDirty = true;
}
void CustomRenderTexture::SetUpdateZoneSpace(int32_t space)
{
    m_UpdateZoneSpace = space;
    m_ZonesDirty = true;
}
void CustomRenderTexture::SetWrapUpdateZones(bool wrap)
{
    m_WrapUpdateZones = wrap;
    m_ZonesDirty = true;
}
void CustomRenderTexture::SetUpdateZones(const CustomRenderTextureUpdateZone* zones, size_t count)
{
    // An empty list isn't an empty update: it stands for the whole texture, and UpdateSliceRange
    // then keeps every slice.
    m_UpdateZones.clear();
    if (zones != nullptr)
        m_UpdateZones.assign(zones, zones + count);
    m_ZonesDirty = true;
}

// ---- Requests ----

void CustomRenderTexture::RequestUpdate(int count)
{
    // The manager keeps one entry per update: a script's count is bounded so it cannot make it
    // allocate without end.
    if (count > kCustomRenderTextureMaxRequestedUpdates)
    {
        // A request for 5000 updates is reported and becomes 1024.
        ErrorStringObject(GetInstanceID(),
                          "CustomRenderTexture.Update: %d updates asked for at once; %d are queued", count,
                          kCustomRenderTextureMaxRequestedUpdates);
        count = kCustomRenderTextureMaxRequestedUpdates;
    }
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->RequestUpdates(&m_Client, count);
}

void CustomRenderTexture::RequestInitialization()
{
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->RequestInitialization(&m_Client);
}

// ---- Queries ----

bool CustomRenderTexture::InitializesFromMaterial() const
{
    // FillSlice dereferences the initialisation material on the strength of this test, so the null
    // check must stay.
    return m_InitSource == kCustomRenderTextureInitFromMaterial && GetInitializationMaterial() != nullptr;
}

RenderTexture* CustomRenderTexture::GetReadBuffer()
{
    // This is also the surface that Initialize and RunUpdate draw into. It falls back to the
    // texture itself while no second buffer exists, for example before the first tick or after a
    // failed creation.
    return m_DoubleBuffered && m_SecondBuffer != nullptr ? m_SecondBuffer : this;
}

void CustomRenderTexture::CopySecondBufferIntoSelf()
{
    if (m_SecondBuffer != nullptr)
        CopyTexture(m_SecondBuffer, this);
}

void CustomRenderTexture::CollectTransitiveDependencies(std::set<int32_t>& out) const
{
    // Depth first; each texture once, so a cycle ends where it closes.
    dynamic_array<const CustomRenderTexture*> pending(kMemTempAlloc);
    // Starts from this texture, whose own ID is never put into the result. If 10 reads 20 and 20
    // reads 10, the walk from 10 yields 20 alone.
    pending.push_back(this);
    while (!pending.empty())
    {
        const CustomRenderTexture* texture = pending.back();
        pending.pop_back();
        for (int32_t id : texture->m_Dependencies)
        {
            // The output set doubles as the visited mark, so it must come in empty: an ID already
            // present is not followed. An ID whose object is gone stays in the result but leads no
            // further.
            if (id == GetInstanceID() || !out.insert(id).second)
                continue;
            if (const CustomRenderTexture* other = AsCustomRenderTexture(InstanceIDMapFind(id)))
                pending.push_back(other);
        }
    }
}

bool CustomRenderTexture::Client::DependsOn(int32_t other) const
{
    // Walked anew for each question, so the answer follows the links as they stand now.
    std::set<int32_t> all;
    m_Owner.CollectTransitiveDependencies(all);
    return all.count(other) != 0;
}

// ---- Zones ----

CustomRenderTextureZoneTarget CustomRenderTexture::ZoneTarget() const
{
    // The zone arrays are computed from these values, so the setters for zone space, shader pass
    // and wrapping mark the arrays dirty.
    CustomRenderTextureZoneTarget target;
    target.width = GetDescriptor().width;
    target.height = GetDescriptor().height;
    target.volumeDepth = GetDescriptor().volumeDepth;
    target.zoneSpace = m_UpdateZoneSpace;
    target.defaultPass = m_ShaderPass;
    target.wrapZones = m_WrapUpdateZones;
    return target;
}

void CustomRenderTexture::RebuildZoneArrays()
{
    CustomRenderTextureBuildZoneArrays(m_UpdateZones, ZoneTarget(), m_ZoneArrays);
    m_ZonesDirty = false;
}

// ---- Second buffer ----

bool CustomRenderTexture::SecondBufferMatches() const
{
    // Needs an existing second buffer; the caller tests for it first.
    const RenderTextureDescriptor& mine = GetDescriptor();
    const RenderTextureDescriptor& other = m_SecondBuffer->GetDescriptor();
    // Only the flags that KeepSecondBufferInStep copies are compared. Including one it doesn't
    // copy could make the buffers differ for good and rebuild the second one in every tick.
    constexpr uint32_t kCompared = kRTFlagSRGB | kRTFlagMipMap | kRTFlagAutoGenerateMips;
    return mine.width == other.width && mine.height == other.height &&
           mine.volumeDepth == other.volumeDepth &&
           GetResolvedColorFormat() == m_SecondBuffer->GetResolvedColorFormat() &&
           mine.dimension == other.dimension && mine.depthFormat == other.depthFormat &&
           (mine.flags & kCompared) == (other.flags & kCompared);
}

void CustomRenderTexture::ReleaseSecondBuffer()
{
    if (m_SecondBuffer == nullptr)
        return;
    RenderTexture* buffer = m_SecondBuffer;
    // The member is cleared before the deletion, so nothing that runs during it can reach the
    // dying buffer through this texture.
    m_SecondBuffer = nullptr;
    DeleteObjectInternal(buffer);
}

void CustomRenderTexture::KeepSecondBufferInStep()
{
    // Switching double buffering off takes effect here, at the next tick, not in the setter.
    if (!m_DoubleBuffered)
    {
        ReleaseSecondBuffer();
        return;
    }
    // A buffer of another description is dropped and replaced rather than altered in place.
    if (m_SecondBuffer != nullptr && !SecondBufferMatches())
        ReleaseSecondBuffer();
    if (m_SecondBuffer != nullptr)
        return;
    Object* object = ProduceObjectFromType(nullptr, RenderTexture::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    // On failure the member stays null: drawing falls back to the texture itself and the next tick
    // tries again.
    if (object == nullptr)
        return;
    RenderTexture* buffer = static_cast<RenderTexture*>(object);
    buffer->Reset();
    buffer->AwakeFromLoad(kAwakeAfterAddOrClone);
    buffer->SetHideFlags(kHiddenEngineObjectFlags);
    char name[256];
    // A long name is cut to fit the array, suffix included, and is still terminated.
    std::snprintf(name, sizeof(name), "%s_2", GetName());
    buffer->SetName(name);
    const RenderTextureDescriptor& desc = GetDescriptor();
    // The resolved format is copied, the same value that SecondBufferMatches compares.
    buffer->SetColorFormat(GetResolvedColorFormat());
    buffer->SetWidth(desc.width);
    buffer->SetHeight(desc.height);
    buffer->SetVolumeDepth(desc.volumeDepth);
    buffer->SetSRGBReadWrite((desc.flags & kRTFlagSRGB) != 0);
    buffer->SetMipMap((desc.flags & kRTFlagMipMap) != 0);
    buffer->SetAutoGenerateMips((desc.flags & kRTFlagAutoGenerateMips) != 0);
    buffer->SetDepthFormat(desc.depthFormat);
    buffer->SetDimension(desc.dimension);
    // Created only after all the setters, so the surfaces are made once, from the final
    // description.
    buffer->Create();
    m_SecondBuffer = buffer;
}

// ---- Materials and dependencies ----

bool CustomRenderTexture::MaterialChanged() const
{
    Material* material = GetMaterial();
    if (material != nullptr && MaterialComputeCRC(*material) != m_MaterialHash)
        return true;
    // The initialisation material counts only while it is the source. RecordMaterialHashes stores
    // 0 for it otherwise, so switching the source to it later normally shows up as a change.
    if (m_InitSource != kCustomRenderTextureInitFromMaterial)
        return false;
    Material* init = GetInitializationMaterial();
    return init != nullptr && MaterialComputeCRC(*init) != m_InitMaterialHash;
}

void CustomRenderTexture::RecordMaterialHashes()
{
    Material* material = GetMaterial();
    // 0 stands for no material. It is also the starting value, so the first tick with a material
    // normally reports a change, which builds the links.
    m_MaterialHash = material != nullptr ? MaterialComputeCRC(*material) : 0;
    Material* init = GetInitializationMaterial();
    m_InitMaterialHash = m_InitSource == kCustomRenderTextureInitFromMaterial && init != nullptr
                             ? MaterialComputeCRC(*init)
                             : 0;
}

void CustomRenderTexture::RemoveFromDependencies()
{
    // The other side's entries go first, while this set still tells which textures hold them.
    for (int32_t id : m_Dependencies)
        if (CustomRenderTexture* other = AsCustomRenderTexture(InstanceIDMapFind(id)))
            other->m_Dependents.erase(GetInstanceID());
    m_Dependencies.clear();
}

void CustomRenderTexture::AddDependency(Texture* texture)
{
    CustomRenderTexture* other = AsCustomRenderTexture(texture);
    // Ordinary textures, null and the texture itself are ignored; a link to itself would be a
    // cycle that no update order can satisfy.
    if (other == nullptr || other == this)
        return;
    // Both sides are recorded: this set tells what to update first, the other lets that texture
    // remove itself here when it goes.
    m_Dependencies.insert(other->GetInstanceID());
    other->m_Dependents.insert(GetInstanceID());
}

void CustomRenderTexture::AddMaterialDependencies(Material* material)
{
    if (material == nullptr)
        return;
    // Finding one texture both here and in the runtime sheet does no harm, because the links are
    // sets.
    for (const auto& entry : material->m_SavedProperties.m_TexEnvs)
        AddDependency(entry.second.m_Texture.Get());
    // Textures set from scripts live in the runtime sheet (by texture ID) without a saved entry.
    if (material->sharedData == nullptr)
        return;
    const ShaderPropertySheet& sheet = material->sharedData->properties;
    // The sheet groups its names by kind, and two neighbouring bounds enclose the textures: bounds
    // of 5 and 8 mean entries 5, 6 and 7.
    const int first = sheet.GetBound(int(ShaderPropertyKind::Texture));
    const int end = sheet.GetBound(int(ShaderPropertyKind::Texture) + 1);
    for (int i = first; i < end; ++i)
        if (const ShaderPropertyTexture* texture = sheet.GetTexture(sheet.GetNames()[size_t(i)]))
            AddDependency(LookUpTextureByID(texture->textureID));
}

void CustomRenderTexture::RebuildDependencies()
{
    // Old links are removed first, or textures no longer read would still count as dependencies.
    // The set of dependents is left alone, since the textures that read this one maintain it.
    RemoveFromDependencies();
    AddDependency(GetInitializationTexture());
    AddMaterialDependencies(GetMaterial());
    AddMaterialDependencies(GetInitializationMaterial());
}

void CustomRenderTexture::HandleMaterialChange()
{
    if (!MaterialChanged())
        return;
    // Recorded before the request, so one change is acted on once and not again in the next tick.
    RecordMaterialHashes();
    RebuildDependencies();
    // Realtime textures run by their period and need no queued update.
    if (m_UpdateMode != kCustomRenderTextureModeRealtime)
        RequestUpdate(1);
}

// ---- The manager's steps ----

void CustomRenderTexture::Tick(float deltaTime)
{
    m_ElapsedTime += deltaTime;
    // The surfaces must exist before an initialisation or update can draw; both skip their drawing
    // without them.
    if (!IsCreated())
        Create();
    // The whole-texture zone of the pixel space follows the texture's size.
    if (m_ZonesDirty || (m_UpdateZones.empty() && m_UpdateZoneSpace == kCustomRenderTextureZoneSpacePixels))
        RebuildZoneArrays();
    // Follows the texture's current description, so a resize reaches the second buffer at the next
    // tick.
    KeepSecondBufferInStep();
    HandleMaterialChange();
}

// The result is at least 1, which lets callers divide by it; a stored volume depth of 0 counts as
// one slice.
int CustomRenderTexture::SliceCount() const
{
    if (GetDimension() == kTexDimCube)
        return 6;
    // A stored volume depth is not checked by the render texture: the slices drawn stay within what a
    // volume can hold.
    if (GetDimension() == kTexDim3D)
        return std::clamp(GetDescriptor().volumeDepth, 1, kMaxVolumeTextureSide);
    return 1;
}

void CustomRenderTexture::SetTarget(RenderTexture& target, int slice)
{
    const int dimension = target.GetDimension();
    // Cube slices select a face and volume slices a depth. Slice 3 becomes face 3, depth 0 for a
    // cube, and face -1, depth 3 for a volume; a 2D texture gives -1 and 0.
    RenderTextureSetActive(&target, 0, dimension == kTexDimCube ? slice : -1,
                           dimension == kTexDim3D ? slice : 0);
}

void CustomRenderTexture::FillSlice(RenderTexture& target, int slice, int sliceCount)
{
    SetTarget(target, slice);
    // If the target did not become active, drawing would land in whatever surface is active
    // instead.
    if (GetActiveRenderTexture() != &target || !IsGfxDeviceCreated())
        return;
    const RenderTextureDescriptor& desc = GetDescriptor();
    const PropertyIDs& ids = IDs();
    if (InitializesFromMaterial())
    {
        Material& material = *GetInitializationMaterial();
        // The shader gets 1 for pixel space, the slice's position (slice 2 of 8 gives 0.25) and 1
        // for a volume.
        SetVector(material, ids.parameters,
                  m_UpdateZoneSpace == kCustomRenderTextureZoneSpacePixels ? 1.0f : 0.0f,
                  float(slice) / float(sliceCount), GetDimension() == kTexDim3D ? 1.0f : 0.0f, 0.0f);
        SetVector(material, ids.info, float(desc.width), float(desc.height), float(sliceCount), float(slice));
        DrawFullTargetQuad(material, 0, desc.width, desc.height);
        return;
    }
    Texture* texture = GetInitializationTexture();
    if (texture == nullptr)
    {
        // Only the colour flag is passed, so depth and stencil keep their contents.
        GetGfxDevice().Clear(kGfxClearColor, m_InitColor, 1.0f, 0);
        return;
    }
    Material* copy = GetBlitMaterial(BlitMaterialKind::kCopy);
    if (copy == nullptr)
        return;
    MaterialSetColor(*copy, ids.color, m_InitColor);
    MaterialSetTextureProperty(*copy, ids.mainTex, texture);
    DrawFullTargetQuad(*copy, 0, desc.width, desc.height);
}

void CustomRenderTexture::Initialize()
{
    if (!IsCreated())
        return; // nothing to draw into (the tick creates the surfaces)
    // Remembered because every FillSlice changes the active target.
    RenderTexture* previous = GetActiveRenderTexture();
    const int slices = SliceCount();
    for (int slice = 0; slice < slices; ++slice)
    {
        FillSlice(*GetReadBuffer(), slice, slices);
        // Both buffers need the initial contents: RunUpdate begins by copying the second buffer
        // over the texture, and its shader then reads the texture. Without a second buffer the
        // line above has already filled the texture itself.
        if (m_DoubleBuffered && m_SecondBuffer != nullptr)
            FillSlice(*this, slice, slices);
    }
    RenderTextureSetActive(previous);
}

void CustomRenderTexture::UpdateSliceRange(int& first, int& end) const
{
    const int depth = SliceCount();
    first = 0;
    end = depth;
    // Only a volume with zones of its own is narrowed; cube faces are chosen by the face mask
    // instead.
    if (GetDimension() != kTexDim3D || m_UpdateZones.empty())
        return;
    // Pixel-space zones already count in slices, while normalised ones are scaled by the depth.
    const float scale = m_UpdateZoneSpace == kCustomRenderTextureZoneSpacePixels ? 1.0f : float(depth);
    float low = 0.0f, high = 0.0f;
    for (size_t i = 0; i < m_UpdateZones.size(); ++i)
    {
        const CustomRenderTextureUpdateZone& zone = m_UpdateZones[i];
        // With a depth of 16, a normalised centre of 0.5 and size of 0.25 give a start of 6 and a
        // stop of 10, so slices 6 to 9.
        const float start = (zone.centerZ - zone.sizeZ * 0.5f) * scale;
        const float stop = start + zone.sizeZ * scale;
        // The first zone sets both bounds; starting from the zeros would always pull slice 0 into
        // the range.
        low = i == 0 ? start : std::min(low, start);
        high = i == 0 ? stop : std::max(high, stop);
    }
    // Script-given zones may reach past the volume (or hold no number): only its slices are drawn.
    auto slice = [depth](float value)
    { return std::isfinite(value) ? int(std::clamp(value, 0.0f, float(depth))) : 0; };
    // Fractions are cut off, so 5.5 to 9.5 becomes slices 5 to 8. A non-finite bound turns into 0
    // before the integer conversion, which is undefined for such values.
    first = slice(low);
    end = slice(high);
}

void CustomRenderTexture::RunUpdateOfSlice(int slice, int sliceCount, Material& material)
{
    GfxDevice& device = GetGfxDevice();
    const RenderTextureDescriptor& desc = GetDescriptor();
    const PropertyIDs& ids = IDs();
    // The viewport spans the whole slice; the arrays set below tell the shader where each zone
    // lies.
    device.SetViewport(RectInt{0, 0, desc.width, desc.height});
    SetVector(material, ids.info, float(desc.width), float(desc.height), float(sliceCount), float(slice));
    SetVector(material, ids.parameters,
              m_UpdateZoneSpace == kCustomRenderTextureZoneSpacePixels ? 1.0f : 0.0f,
              float(slice) / float(sliceCount), GetDimension() == kTexDim3D ? 1.0f : 0.0f, 0.0f);
    const int dimension = GetDimension();
    // The texture is offered for reading only when double buffered, as the draw then goes to the
    // second buffer. Otherwise it is the target itself, and a surface can't be read reliably while
    // it is drawn to.
    Texture* self = m_DoubleBuffered ? this : nullptr;
    // The names that don't apply are set to null, so no earlier binding lingers on the material.
    MaterialSetTextureProperty(material, ids.self2D, dimension == kTexDim2D ? self : nullptr);
    MaterialSetTextureProperty(material, ids.self3D, dimension == kTexDim3D ? self : nullptr);
    MaterialSetTextureProperty(material, ids.selfCube, dimension == kTexDimCube ? self : nullptr);

    const CustomRenderTextureZoneArrays& arrays = m_ZoneArrays;
    // Start of the current request's instances in the shared arrays: counts of 3 and 2 use entries
    // 0 to 2, then 3 and 4.
    int32_t first = 0;
    ShaderKeywordSet keywords;
    for (size_t i = 0; i < arrays.requests.size(); ++i)
    {
        const CustomRenderTextureUpdateRequest& request = arrays.requests[i];
        // Lets this request read what the earlier ones drew. The first needs no copy here, because
        // RunUpdate makes one before its first slice.
        if (i > 0 && request.needSwap)
            CopySecondBufferIntoSelf();
        const int32_t count = request.instanceCount;
        // Stops rather than read past the end of the arrays.
        if (first < 0 || size_t(first) + size_t(count) > arrays.centers.size())
            break;
        // The IDs are stored as integers but the shader array takes floats, hence the converted
        // copy.
        float primitiveIDs[kCustomRenderTextureMaxInstances] = {};
        for (int32_t k = 0; k < count && k < kCustomRenderTextureMaxInstances; ++k)
            primitiveIDs[k] = float(arrays.primitiveIDs[size_t(first + k)]);
        // Each request's part is passed from its own start, so the shader counts its instances
        // from 0 every time.
        MaterialSetArray(material, ids.centers, ShaderPropertyKind::Vector, &arrays.centers[size_t(first)],
                         count);
        MaterialSetArray(material, ids.sizesAndRotations, ShaderPropertyKind::Vector,
                         &arrays.sizesAndRotations[size_t(first)], count);
        MaterialSetArray(material, ids.primitiveIDs, ShaderPropertyKind::Float, primitiveIDs, count);
        const int pass = request.passIndex == -1 ? m_ShaderPass : request.passIndex;
        // Each zone is a quad of two triangles without a vertex buffer, so 3 zones draw 18
        // vertices. A pass that can't be set skips only its own draw.
        if (MaterialSetPass(device, material, pass, keywords, MaterialActiveSubShaderIndex(material)))
            device.DrawNullGeometry(int(GfxPrimitiveType::Triangles), 6 * count, 1);
        // Advanced even when the draw was skipped, which keeps the later requests on their own
        // entries.
        first += count;
    }
}

bool CustomRenderTexture::RunUpdate()
{
    // Only realtime textures wait. With a period of 0.5 and ticks of 0.2, the third tick reaches
    // 0.6 and the update may run.
    if (m_UpdateMode == kCustomRenderTextureModeRealtime && m_ElapsedTime < m_UpdatePeriod)
        return false;
    // Reset to zero, not reduced by the period, so the 0.1 left over in that example is dropped.
    m_ElapsedTime = 0.0f;
    // Carries the previous update's result into the texture before the second buffer is drawn
    // over, so the shader reads the last state.
    if (m_DoubleBuffered)
        CopySecondBufferIntoSelf();
    // A setter may have been called since the last tick.
    if (m_ZonesDirty)
        RebuildZoneArrays();
    RenderTexture* previous = GetActiveRenderTexture();
    Material* material = GetMaterial();
    int first = 0, end = 0;
    UpdateSliceRange(first, end);
    // Whatever was made active is given back, so nothing draws into this texture afterwards.
    bool targeted = false;
    // A missing material, surface or device skips the drawing, yet the update still counts as run.
    for (int slice = first; slice < end && material != nullptr && IsCreated() && IsGfxDeviceCreated();
         ++slice)
    {
        // Bit n stands for face n, so a mask of 0x05 draws faces 0 and 2. Testing the dimension
        // first keeps volume slices of 32 and above out of the shift.
        if (GetDimension() == kTexDimCube && (m_CubemapFaceMask & (1u << slice)) == 0)
            continue;
        RenderTexture& target = *GetReadBuffer();
        SetTarget(target, slice);
        // Set even if the activation did not take hold, since the active target may have changed
        // all the same.
        targeted = true;
        if (GetActiveRenderTexture() == &target)
            RunUpdateOfSlice(slice, SliceCount(), *material);
    }
    ++m_UpdateCount;
    if (targeted)
        RenderTextureSetActive(previous);
    // False is returned only while the period hasn't passed; true doesn't promise that a slice was
    // drawn.
    return true;
}

bool RegisterCustomRenderTextureClass(const char* moduleName)
{
    return CustomRenderTexture::RegisterClass(moduleName);
}
