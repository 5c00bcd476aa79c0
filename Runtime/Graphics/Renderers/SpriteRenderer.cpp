/*
 * Draws a sprite through render nodes, with either the sprite's own mesh or a tiled mesh generated
 * for the renderer's size. A sprite change runs through SpriteChanged, which writes the property
 * sheet, links the renderer to the sprite as a user, then makes the tiled mesh and the bounds
 * again. When nodes are built, PrepareGeometry uploads on the main thread and AddAsRenderNode
 * hands mesh and buffer references to the node. The tiled mesh is filled behind m_NineSliceFence,
 * so code that replaces or frees it waits on that fence first. A module-wide list of the tiled
 * render data lets a device event drop the GPU buffers.
 */
#include "Runtime/Graphics/Renderers/SpriteRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/Renderers/RendererUpdateTable.h"
#include "Runtime/Graphics/Renderers/SpriteRendererAnimationBinding.h"
#include "Runtime/Graphics/SpriteRenderNodes.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

IMPLEMENT_OBJECT_CLASS(SpriteRenderer, kSpriteRendererClassID, "", kObjectClassSealed)

MessageIdentifier kSpriteTilingPropertyChangeMessage("OnSpriteTilingPropertyChange", kMessageNoOptions,
                                                     nullptr, "SpriteTilingProperty");
MessageIdentifier kSetPolygon2DMessage("OnSetPolygon2D", kMessageNoOptions);

namespace
{
// Meta flags of the stored fields.
constexpr uint32_t kMetaSizeNode = 0x200000u;
constexpr uint32_t kMetaHideStatic = 0x800001u;
constexpr uint32_t kMetaNotEditable = 0x800000u;

// Cast-shadow and receive-shadow bits a sprite renderer starts without.
constexpr uint32_t kSpriteClearedShadowBits = 0x1C0u;
constexpr uint32_t kSpriteNodeFlags = 1u;

// Built on the first call, so it does not depend on the order of static initialisation. The
// pointers are not owned here: each render data belongs to its renderer.
dynamic_array<SpriteRenderData*>& NineSliceRegistry()
{
    static dynamic_array<SpriteRenderData*> registry(kMemSprites);
    return registry;
}

void RegistryInsert(SpriteRenderData* data)
{
    dynamic_array<SpriteRenderData*>& registry = NineSliceRegistry();
    // A second entry for the same pointer would outlive RegistryRemove, which takes out one entry,
    // and would then dangle. A duplicate is therefore reported and the list stays as it was.
    if (std::find(registry.begin(), registry.end(), data) != registry.end())
    {
        ErrorString("Attempt to insert 9Slice RenderData twice");
        return;
    }
    // The capacity goes 0, 1, 2, 4, 8: the fifth insert finds 4 of 4 used and reserves 8.
    if (registry.size() == registry.capacity())
        registry.reserve(registry.capacity() == 0 ? 1 : registry.capacity() * 2);
    registry.push_back(data);
}

// Fills the gap with the last entry, so the order is not kept: removing A from [A, B, C] leaves
// [C, B]. A pointer that is not listed is ignored.
void RegistryRemove(SpriteRenderData* data)
{
    dynamic_array<SpriteRenderData*>& registry = NineSliceRegistry();
    auto it = std::find(registry.begin(), registry.end(), data);
    if (it == registry.end())
        return;
    *it = registry.back();
    registry.pop_back();
    // The last renderer gone: the registry gives its memory back.
    if (registry.empty())
        registry.clear();
}

// Pairs with FreeNineSliceRenderData, which must get the same memory label.
SpriteRenderData* NewNineSliceRenderData(MemLabelId label)
{
    SpriteRenderData* data = NEW_WITH_LABEL(SpriteRenderData, label)();
    RegistryInsert(data);
    return data;
}

// The caller waits on the generation fence before this call. Null is accepted, so the destructor
// can run after MainThreadCleanup has already freed the data.
void FreeNineSliceRenderData(SpriteRenderData* data, MemLabelId label)
{
    if (data == nullptr)
        return;
    // Out of the registry before the memory goes, or the walk in ReleaseSpriteGpuResources would
    // reach a freed pointer.
    RegistryRemove(data);
    data->Release(IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr);
    DeleteWithLabel(data, label);
}

// One NaN or infinite component is enough for false. KeepWorldSize relies on this before it
// multiplies the transform's scale by the old extents.
bool IsFinite(const AABB& box)
{
    return std::isfinite(box.m_Center.x) && std::isfinite(box.m_Center.y) && std::isfinite(box.m_Center.z) &&
           std::isfinite(box.m_Extent.x) && std::isfinite(box.m_Extent.y) && std::isfinite(box.m_Extent.z);
}

// Whether the sprite's render data samples a texture that is alive.
bool HasLiveTexture(const Sprite& sprite)
{
    return sprite.GetRenderData().texture.Get() != nullptr;
}

// The sprite's natural size before the transform's scale: a rect of 200 by 100 pixels at 100
// pixels per unit gives 2 by 1.
Vector2f SpriteSizeInUnits(const Sprite& sprite)
{
    const float ppu = sprite.GetPixelsToUnits();
    return Vector2f(sprite.GetRect().width / ppu, sprite.GetRect().height / ppu);
}

// A tiled mesh that came out empty fails this test, and the callers then fall back to the sprite's
// own render data.
bool MeshHasOneSubMeshWithIndices(const SharedMeshData& mesh)
{
    return mesh.subMeshes.size() == 1 && mesh.GetIndexCount() != 0;
}

// The property names the renderer's sheet holds. Looked up when the sheet is written (on sprite
// changes only): the registry may be made again, and an ID kept from before would name nothing.
struct SpritePropertyNames
{
    int32_t mainTex;
    int32_t mainTexTexelSize;
    int32_t maskInteractionEnabled;
};

// On false the names must not be read: without a registry they are not even written. A negative ID
// counts as a failed lookup.
bool LookUpPropertyNames(SpritePropertyNames& names)
{
    if (!IsPropertyNameRegistryCreated())
        return false;
    names.mainTex = FastPropertyNameFromString("_MainTex");
    names.mainTexTexelSize = FastPropertyNameFromString("_MainTex_TexelSize");
    names.maskInteractionEnabled = FastPropertyNameFromString("_MaskInteractionEnabled");
    // The unit's other sprite properties are named alongside.
    FastPropertyNameFromString("_AlphaTex");
    FastPropertyNameFromString("_EnableExternalAlpha");
    return names.mainTex >= 0 && names.mainTexTexelSize >= 0 && names.maskInteractionEnabled >= 0;
}

// ---- Module state ----
DeviceStencilState* s_StencilStates[kSpriteMaskInteractionCount] = {};
// Keeps the device event callback from being registered twice, and lets the cleanup unregister it
// only when the registration took hold.
bool s_RecreateRegistered = false;

// Reached from the graphics-initialised callback, from device event 0 and directly at class start.
// If creation fails nothing is published, so the draw code does not get a half-filled array from
// here.
void BuildMaskStencilStates()
{
    if (CreateMaskStencilStates(s_StencilStates))
        SetSpriteMaskStencilStates(s_StencilStates);
}

// The generated CPU meshes stay. Their buffers are dropped and the meshes marked as changed, so
// that the upload in PrepareGeometry can fill new buffers on the next device.
void ReleaseSpriteGpuResources()
{
    for (SpriteRenderData* data : NineSliceRegistry())
    {
        data->InvalidateGpuBuffers();
        data->MarkGeneratedMeshChanged();
    }
    // A device event can come while the object tables do not exist; the renderers cannot be
    // searched then, and their deformable buffers are left out.
    if (AreObjectTablesCreated())
    {
        dynamic_array<Object*> renderers(kMemTempAlloc);
        FindAllObjectsOfType(SpriteRenderer::GetClassRuntimeType(), renderers, ObjectSortMode::kByInstanceID);
        for (Object* object : renderers)
            static_cast<SpriteRenderer*>(object)->ReleaseDeformableBuffer();
    }
    // The pointers are only forgotten here, not destroyed one by one. Publishing null afterwards
    // keeps the node code from using states of the old device.
    for (DeviceStencilState*& state : s_StencilStates)
        state = nullptr;
    SetSpriteMaskStencilStates(nullptr);
}

// Event 0 makes the mask states and event 1 releases the GPU resources; other values are ignored.
void OnGraphicsDeviceEvent(int32_t event)
{
    if (event == 0)
        BuildMaskStencilStates();
    else if (event == 1)
        ReleaseSpriteGpuResources();
}

// ---- Node building ----
BaseRenderer* CursorSpriteRenderer(const RenderNodeCursor& cursor)
{
    // Null means that the cursor's slot has no renderer or that its scene node is waiting for
    // removal. The builders step over such a slot without using up a node.
    BaseRenderer* base = RenderNodeCursorRenderer(cursor);
    if (base == nullptr || RegistryNodeIsPendingRemoval(RenderNodeCursorSceneNode(cursor)))
        return nullptr;
    return base;
}

void AddSpriteNode(RenderNodeCursor& cursor, BaseRenderer& renderer)
{
    RenderNodeQueue& queue = RenderNodeCursorQueue(cursor);
    // The node array is not grown here, so an index past its end is reported and the renderer left
    // out instead of writing outside the array.
    if (size_t(cursor.writeIndex) >= queue.m_Nodes.size())
    {
        ErrorString("Render node queue: more nodes than visible renderers; the renderer is skipped");
        return;
    }
    RenderNodeSetup setup;
    setup.nodeIndex = cursor.writeIndex;
    setup.pages = &cursor.pages;
    setup.lightProbeContext =
        RenderNodeCursorFillsProbeData(cursor) ? RenderNodeCursorLightProbeContext(cursor) : nullptr;
    const int32_t written = renderer.AddAsRenderNode(queue, setup);
    // The index moves only when a node was made, so a refused renderer leaves no gap: after -1 at
    // index 4 the next renderer tries 4 again, and after a success at 4 it gets 5.
    if (written >= 0)
        cursor.writeIndex = written + 1;
}

// The main-thread variant prepares each renderer's geometry (texture coordinates and upload) on the
// spot.
void BuildSpriteNodesOnMainThread(RenderNodeCursor& cursor)
{
    // The position lives in the cursor, so on return it stands at the end of this run and the
    // caller can go on from there.
    const int32_t end = RenderNodeCursorRunEnd(cursor);
    for (; cursor.position < end; ++cursor.position)
    {
        BaseRenderer* base = CursorSpriteRenderer(cursor);
        if (base == nullptr)
            continue;
        // Only a SpriteRenderer has geometry to prepare; another renderer type goes straight to
        // its own AddAsRenderNode. A sprite that is not ready is skipped for this pass.
        if (auto* sprite = dynamic_cast<SpriteRenderer*>(base))
            if (!sprite->PrepareGeometry())
                continue;
        AddSpriteNode(cursor, *base);
    }
}

// The job variant: a renderer without a registered sprite makes no node and is dropped here; every
// other one goes to the main-thread variant, which prepares its geometry (texture coordinates and
// uploads) and its materials (the node's material records are brought up to date as they are
// taken), both main-thread work, so a renderer is never skipped because nothing prepared it.
void BuildSpriteNodesInJob(RenderNodeCursor& cursor)
{
    const int32_t end = RenderNodeCursorRunEnd(cursor);
    for (; cursor.position < end; ++cursor.position)
    {
        BaseRenderer* base = CursorSpriteRenderer(cursor);
        if (base == nullptr)
            continue;
        const auto* sprite = dynamic_cast<const SpriteRenderer*>(base);
        // PrepareGeometry would return false for such a renderer anyway, so dropping it here saves
        // the trip to the main thread.
        if (sprite != nullptr && sprite->GetRegisteredSprite() == nullptr)
            continue;
        DeferRenderNode(cursor);
    }
}

void InitializeSpriteRendererClass()
{
    // Static because the installed pointer refers to this object until CleanupSpriteRendererClass
    // takes it out again.
    static const SpriteRendererSpriteServices services = {
        SpriteRenderer::GetClassRuntimeType(),
        [](const Object& renderer)
        { return static_cast<const SpriteRenderer&>(renderer).GetSprite().GetInstanceID(); },
    };
    SetSpriteRendererSpriteServices(&services);
    GlobalCallbacksGet()[kGlobalCallbackGraphicsInitialized].RegisterWith(&BuildMaskStencilStates);
    if (!s_RecreateRegistered)
        s_RecreateRegistered =
            GlobalCallbacksGet()[kGlobalCallbackGraphicsDeviceEvent].RegisterWith(&OnGraphicsDeviceEvent);
    CreateSpriteRendererAnimationBinding(SpriteRenderer::GetClassRuntimeType());
    // A device made before the class started gets its states now.
    BuildMaskStencilStates();
}

void PostInitializeSpriteRendererClass()
{
    RegisterRendererTypeCallbacks(RendererType::kSpriteRenderer, &BuildSpriteNodesOnMainThread,
                                  &BuildSpriteNodesInJob, nullptr, nullptr);
    // The table may not exist and the type may already be in it; the default transform update is
    // added only when the table is there and has no entry for sprites.
    if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
        if (!table->IsRegistered(RendererType::kSpriteRenderer))
            table->RegisterType(RendererType::kSpriteRenderer, &RendererDefaultTransformUpdate);
}

// Undoes both start-up steps. The node builders go first, so no new sprite nodes are requested
// through them while the rest is taken down.
void CleanupSpriteRendererClass()
{
    RegisterRendererTypeCallbacks(RendererType::kSpriteRenderer, nullptr, nullptr, nullptr, nullptr);
    if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
        table->UnregisterType(RendererType::kSpriteRenderer);
    GlobalCallbacksGet()[kGlobalCallbackGraphicsInitialized].UnregisterWith(&BuildMaskStencilStates);
    if (s_RecreateRegistered)
        GlobalCallbacksGet()[kGlobalCallbackGraphicsDeviceEvent].UnregisterWith(&OnGraphicsDeviceEvent);
    s_RecreateRegistered = false;
    DestroySpriteRendererAnimationBinding();
    for (DeviceStencilState*& state : s_StencilStates)
        state = nullptr;
    SetSpriteMaskStencilStates(nullptr);
    // Services that were installed for another type are left in place; only the set made for this
    // class is removed.
    const SpriteRendererSpriteServices* installed = GetSpriteRendererSpriteServices();
    if (installed != nullptr && installed->type == SpriteRenderer::GetClassRuntimeType())
        SetSpriteRendererSpriteServices(nullptr);
}

bool RegisterSpriteRendererEngineClass()
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializeSpriteRendererClass;
    extras.postInitialize = &PostInitializeSpriteRendererClass;
    extras.cleanup = &CleanupSpriteRendererClass;
    return SpriteRenderer::RegisterClass("Core", extras);
}
} // namespace

REGISTER_ENGINE_CLASS("SpriteRenderer", kEngineClassOrderBehaviours + 25, &RegisterSpriteRendererEngineClass);

const dynamic_array<SpriteRenderData*>& GetSpriteNineSliceRegistry()
{
    return NineSliceRegistry();
}

SpriteRenderer::SpriteRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, RendererType::kSpriteRenderer)
{
    // The way back from the sprite's user list to this renderer. The node is linked in
    // RefreshSpriteRegistration and has to be unlinked before the renderer goes.
    m_UserNode.user = this;
    m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // 0x1C0 covers bits 6, 7 and 8; the other flags set by the base constructor stay.
    m_Flags &= ~kSpriteClearedShadowBits;
    // Made in simple mode too, so a later change of draw mode finds it ready. It becomes null in
    // MainThreadCleanup, which is why the other methods test it.
    m_NineSliceRenderData = NewNineSliceRenderData(GetMemoryLabel());
}

SpriteRenderer::~SpriteRenderer()
{
    // Left in the sprite's list, the node would point at a destroyed renderer.
    m_UserNode.Unlink();
    SyncFence(m_NineSliceFence);
    FreeNineSliceRenderData(m_NineSliceRenderData, GetMemoryLabel());
    m_NineSliceRenderData = nullptr;
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release();
}

// The order, names and alignment of these calls are the stored layout, so a change here changes
// how existing data reads. The registered sprite and the previous draw mode are not stored;
// AwakeFromLoad sets them again.
template <class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    StoredColorRGBAf color(m_Color.r, m_Color.g, m_Color.b, m_Color.a);
    transfer.Transfer(color, "m_Color");
    // The colour passes through a local copy in its stored form, so only a reading transfer may
    // copy it back to the member.
    if constexpr (TransferFunction::IsReading())
        m_Color = color;
    transfer.Align();
    transfer.Transfer(m_FlipX, "m_FlipX");
    transfer.Transfer(m_FlipY, "m_FlipY");
    transfer.Align();
    transfer.Transfer(m_DrawMode, "m_DrawMode");
    transfer.Transfer(m_Size, "m_Size", kMetaSizeNode);
    transfer.Transfer(m_AdaptiveModeThreshold, "m_AdaptiveModeThreshold");
    transfer.Transfer(m_SpriteTileMode, "m_SpriteTileMode");
    transfer.Transfer(m_WasSpriteAssigned, "m_WasSpriteAssigned", kMetaHideStatic);
    transfer.Align();
    transfer.Transfer(m_MaskInteraction, "m_MaskInteraction");
    transfer.Transfer(m_SpriteSortPoint, "m_SpriteSortPoint", kMetaNotEditable);
}

IMPLEMENT_OBJECT_TRANSFER(SpriteRenderer)

SpriteDrawMode SpriteRenderer::GetEffectiveDrawMode() const
{
    // The stored mode is a plain number and may hold any value: 1 and 2 pass through, while 0, 3
    // or -1 count as simple.
    return m_DrawMode == 1 || m_DrawMode == 2 ? SpriteDrawMode(m_DrawMode) : SpriteDrawMode::kSimple;
}

void SpriteRenderer::Reset()
{
    Super::Reset();
    m_DrawMode = 0;
    // Kept equal to the draw mode, so the next AwakeFromLoad does not take the reset for a mode
    // change and rescale the transform.
    m_PreviousDrawMode = 0;
    m_SpriteTileMode = 0;
    m_AdaptiveModeThreshold = 0.5f;
    m_Size = Vector2f(1.0f, 1.0f);
    m_MaskInteraction = 0;
}

void SpriteRenderer::SmartReset()
{
    SetMaterialCount(1);
    // Without graphics settings (no manager loaded) the slot stays empty.
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const int32_t material =
        settings != nullptr ? settings->GetDefaultSpriteMaterial(false).GetInstanceID() : 0;
    SetMaterialAt(PPtr<Material>::FromInstanceID(material), 0);
    if (m_DrawMode != 0)
    {
        // The mode changes before the call: KeepWorldSize computes the new bounds from the current
        // mode and compares them with the stored box, which is still that of the tiled mode.
        m_DrawMode = 0;
        UpdateRenderData(true);
    }
    // The size does not shape the bounds in simple mode, but it is what a later change to a tiled
    // mode starts from.
    if (Sprite* sprite = m_Sprite)
        m_Size = SpriteSizeInUnits(*sprite);
    m_SpriteSortPoint = 0;
}

void SpriteRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // AddAsRenderNode refuses a renderer with two or more materials, so the list is brought back
    // to one slot here.
    if (GetMaterialCount() != 1)
        SetMaterialCount(1);
}

void SpriteRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateMaterialProperties();
    // Has to come before UpdateRenderData, which works from the registered sprite and not from
    // m_Sprite.
    RefreshSpriteRegistration(true);
    bool resize = false;
    // With one of the low three bits set, the loaded mode is simply taken as the starting point.
    // With none set, a difference is a real change: previous 0 and current 1 make resize true, and
    // the transform's scale then makes up for the new bounds.
    if ((int32_t(mode) & 7) != 0)
        m_PreviousDrawMode = m_DrawMode;
    else
    {
        // A renderer that had no sprite so far takes the sprite's natural size. UpdateRenderData
        // sets the flag afterwards, so a size chosen later is kept.
        if (!m_WasSpriteAssigned && m_RegisteredSprite != nullptr)
            m_Size = SpriteSizeInUnits(*m_RegisteredSprite);
        resize = m_DrawMode != m_PreviousDrawMode;
        m_PreviousDrawMode = m_DrawMode;
    }
    SyncFence(m_NineSliceFence);
    UpdateRenderData(resize);
}

void SpriteRenderer::MainThreadCleanup()
{
    // The deformation work has to end before the sprite link and the buffer it is meant for go
    // away.
    SyncFence(m_DeformationFence);
    m_UserNode.Unlink();
    m_RegisteredSprite = nullptr;
    Super::MainThreadCleanup();
    // No generation job may still write into the render data when it goes.
    SyncFence(m_NineSliceFence);
    FreeNineSliceRenderData(m_NineSliceRenderData, GetMemoryLabel());
    // Null tells the destructor's free that nothing is left to do.
    m_NineSliceRenderData = nullptr;
    ReleaseDeformableBuffer();
}

// Can be called repeatedly. Without a device only the pointer is dropped. Clearing the upload flag
// makes PrepareGeometry fill a buffer set later.
void SpriteRenderer::ReleaseDeformableBuffer()
{
    if (m_DeformableBuffer == nullptr)
        return;
    if (IsGfxDeviceCreated())
        GetGfxDevice().DeleteBuffer(m_DeformableBuffer);
    m_DeformableBuffer = nullptr;
    m_DeformedVerticesUploaded = false;
}

void SpriteRenderer::OnSpriteDestroyed(Sprite&)
{
    // Waits while the sprite still exists, then drops the raw pointer so that no node is built
    // from it. m_Sprite is left as it is.
    SyncFence(m_DeformationFence);
    m_RegisteredSprite = nullptr;
}

void SpriteRenderer::OnSpriteRenderDataChanged(Sprite&)
{
    SpriteChanged();
}

// The registration comes before the render data, which reads the registered sprite. When only the
// sprite's data changed, the registration returns early and UpdateRenderData brings the bounds up
// to date.
void SpriteRenderer::SpriteChanged()
{
    UpdateMaterialProperties();
    RefreshSpriteRegistration(true);
    UpdateRenderData(false);
}

void SpriteRenderer::RefreshSpriteRegistration(bool updateBounds)
{
    Sprite* sprite = m_Sprite;
    if (sprite == m_RegisteredSprite)
        return;
    m_RegisteredSprite = sprite;
    // One node serves one user list at a time, so it leaves the old sprite's list before it joins
    // the new one.
    m_UserNode.Unlink();
    if (updateBounds)
        UpdateLocalBoundsNow();
    if (sprite != nullptr)
        sprite->AddUser(m_UserNode);
}

void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    if (sprite == m_Sprite)
        return;
    Sprite* current = m_Sprite;
    Sprite* next = sprite;
    // Only the step from no sprite to a sprite sets the size. Swapping one sprite for another
    // keeps it, so a renderer stretched to 5 by 1 stays 5 by 1.
    if (current == nullptr && next != nullptr)
        m_Size = SpriteSizeInUnits(*next);
    m_Sprite = sprite;
    SpriteChanged();
}

// There is no test for an equal size: in a tiled mode each call with a usable sprite generates the
// mesh again.
void SpriteRenderer::SetSize(const Vector2f& size)
{
    m_Size = size;
    UpdateRenderData(false);
}

// The mesh is not generated again, because the node carries the flip to the draw. The bounds do
// change: with a pivot off the centre, mirroring moves the box to the other side.
void SpriteRenderer::SetFlipX(bool flip)
{
    if (flip == m_FlipX)
        return;
    m_FlipX = flip;
    UpdateLocalBoundsNow();
}

void SpriteRenderer::SetFlipY(bool flip)
{
    if (flip == m_FlipY)
        return;
    m_FlipY = flip;
    UpdateLocalBoundsNow();
}

// While in use, these bounds win over the computed ones in each draw mode, and even without a
// sprite.
void SpriteRenderer::SetCustomLocalBounds(const AABB& bounds, bool use)
{
    m_CustomLocalBounds = bounds;
    m_UseCustomLocalBounds = use;
    UpdateLocalBoundsNow();
}

AABB SpriteRenderer::ComputeLocalBounds(SpriteDrawMode mode) const
{
    if (m_UseCustomLocalBounds)
        return m_CustomLocalBounds;
    const Sprite* sprite = m_Sprite;
    if (sprite == nullptr)
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (mode == SpriteDrawMode::kSimple)
        return sprite->GetBounds(m_FlipX, m_FlipY);
    const float sx = m_FlipX ? -1.0f : 1.0f;
    const float sy = m_FlipY ? -1.0f : 1.0f;
    const Vector2f pivot = sprite->GetPivot();
    // Size 4 by 2 with pivot (0.25, 0.5) gives x from -1 to 3 and y from -1 to 1, so centre (1, 0)
    // and extents (2, 1). Flipped in x, x0 is 1 and x1 is -3, which is why the ends are sorted
    // below.
    const float x0 = -sx * pivot.x * m_Size.x, x1 = sx * m_Size.x * (1.0f - pivot.x);
    const float y0 = -sy * pivot.y * m_Size.y, y1 = sy * m_Size.y * (1.0f - pivot.y);
    // The generated mesh is flat; 0.1 to each side gives the box some depth.
    const Vector3f low(std::min(x0, x1), std::min(y0, y1), -0.1f);
    const Vector3f high(std::max(x0, x1), std::max(y0, y1), 0.1f);
    return AABB((low + high) * 0.5f, (high - low) * 0.5f);
}

void SpriteRenderer::UpdateLocalBoundsNow()
{
    m_TransformInfo.localAABB = ComputeLocalBounds(GetEffectiveDrawMode());
    // A renderer in the scene is also flagged in the update table, because its world bounds follow
    // from this local box.
    if (IsInScene())
        if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
            table->MarkTransformChanged(*this);
}

void SpriteRenderer::ReplaceNineSliceRenderData()
{
    // A running generation writes into the object that is about to be freed.
    SyncFence(m_NineSliceFence);
    FreeNineSliceRenderData(m_NineSliceRenderData, GetMemoryLabel());
    m_NineSliceRenderData = NewNineSliceRenderData(GetMemoryLabel());
}

void SpriteRenderer::UpdateRenderData(bool resize)
{
    Sprite* sprite = m_RegisteredSprite;
    // A sprite whose texture is gone is treated like no sprite.
    if (sprite == nullptr || !HasLiveTexture(*sprite))
    {
        m_WasSpriteAssigned = false;
        if (m_NineSliceRenderData != nullptr)
        {
            SyncFence(m_NineSliceFence);
            // Only a mesh with vertices is replaced by an empty one, so repeated calls without a
            // sprite do not allocate each time.
            if (m_NineSliceRenderData->GetSharedMesh().vertexData.GetVertexCount() != 0)
                ReplaceNineSliceRenderData();
        }
        return;
    }
    m_WasSpriteAssigned = true;
    // Must run before UpdateLocalBoundsNow below, which overwrites the old box that the new scale
    // is worked out from.
    if (resize)
        KeepWorldSize();
    const SpriteDrawMode mode = GetEffectiveDrawMode();
    if (mode != SpriteDrawMode::kSimple && m_NineSliceRenderData != nullptr)
    {
        // A generation still running writes the mesh about to be replaced.
        SyncFence(m_NineSliceFence);
        // The tiled data stands in for the sprite's own in ChooseRenderData, so it needs the same
        // textures.
        m_NineSliceRenderData->texture = sprite->GetRenderData().texture;
        m_NineSliceRenderData->alphaTexture = sprite->GetRenderData().alphaTexture;
        SharedMeshData* mesh = m_NineSliceRenderData->AcquireMeshForWrite();
        // The mesh may still be being filled when this returns. The fence tells when it is done,
        // and both PrepareGeometry and ChooseRenderData wait on it before they look at the mesh.
        GenerateSpriteTilingMesh(m_NineSliceFence, mesh, m_Size, mode, m_SpriteTileMode == 1,
                                 m_AdaptiveModeThreshold, *sprite);
        m_NineSliceRenderData->MarkGeneratedMeshChanged();
    }
    UpdateLocalBoundsNow();
    // Sent last, so a receiver that asks for the bounds gets the new ones.
    SendTilingChange();
}

void SpriteRenderer::KeepWorldSize()
{
    if (Sprite* sprite = m_Sprite; sprite == nullptr)
        return;
    const AABB old = m_TransformInfo.localAABB;
    if (!IsFinite(old))
        return;
    Transform* transform = GetTransformToDrawWith();
    if (transform == nullptr)
        return;
    // The stored box still belongs to the previous mode, while this one is computed for the
    // current mode. With scale 1, old extent 4 and new extent 1 the scale becomes 4, and the world
    // size stays the same. The z scale is not touched.
    const AABB bounds = ComputeLocalBounds(GetEffectiveDrawMode());
    Vector3f scale = transform->GetLocalScale();
    // An axis whose new extent is 0 would get an infinite scale: it keeps its scale.
    if (bounds.m_Extent.x != 0.0f)
        scale.x = scale.x * old.m_Extent.x / bounds.m_Extent.x;
    if (bounds.m_Extent.y != 0.0f)
        scale.y = scale.y * old.m_Extent.y / bounds.m_Extent.y;
    transform->SetLocalScale(scale);
}

void SpriteRenderer::GetTilingProperty(SpriteTilingProperty& out) const
{
    // Without a registered sprite this is the only field written; the others keep their defaults.
    out.drawMode = m_DrawMode;
    const Sprite* sprite = m_RegisteredSprite;
    if (sprite == nullptr)
        return;
    const float ppu = sprite->GetPixelsToUnits();
    const Vector4f& border = sprite->GetBorder();
    // From pixels to units: a border of 10 pixels at 100 pixels per unit becomes 0.1.
    out.border = Vector4f(border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu);
    out.pivot = sprite->GetPivot();
    out.oldSize = SpriteSizeInUnits(*sprite);
    out.newSize = m_Size;
    out.adaptiveTiling = m_SpriteTileMode == 1;
    out.adaptiveTilingThreshold = m_AdaptiveModeThreshold;
}

void SpriteRenderer::SendTilingChange()
{
    SpriteTilingProperty property;
    GetTilingProperty(property);
    if (m_DrawMode != 0 && m_RegisteredSprite == nullptr)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    // The property is sent only when the message has a number and something on the game object
    // handles it.
    if (gameObject == nullptr || kSpriteTilingPropertyChangeMessage.messageID == kMessageIDNotNumbered ||
        !GameObjectWillHandleMessage(*gameObject, kSpriteTilingPropertyChangeMessage))
        return;
    MessageData data;
    // Points at a local variable, so a receiver may use it only during the call and must copy what
    // it wants to keep.
    data.data = reinterpret_cast<intptr_t>(&property);
    GameObjectSendMessage(*gameObject, kSpriteTilingPropertyChangeMessage, data);
}

void SpriteRenderer::UpdateMaterialProperties()
{
    Sprite* sprite = m_Sprite;
    // The old values stay in the sheet, which does no harm to drawing: without a registered sprite
    // ChooseRenderData gives null and no node is made.
    if (sprite == nullptr)
        return;
    SpritePropertyNames names;
    if (!LookUpPropertyNames(names))
        return;
    if (m_CustomProperties == nullptr)
        m_CustomProperties = ShaderPropertySheet::Create(GetMemoryLabel());
    if (m_CustomProperties == nullptr)
        return;
    // One place each for the texture, the texel size vector and the mask float set below.
    m_CustomProperties->Reserve(3);
    Texture2D* texture = sprite->GetRenderData().texture.Get();
    m_CustomProperties->SetTextureRaw(names.mainTex,
                                      texture != nullptr ? texture->GetTextureID() : kNoTextureID, 2);
    float texelSize[4] = {0, 0, 0, 0};
    if (texture != nullptr)
    {
        texture->GetTexelSize(texelSize[0], texelSize[1]);
        // The last two components are the data size in pixels, 256 and 128 for a texture of 256 by
        // 128. Without a texture the four stay 0.
        texelSize[2] = float(texture->GetDataWidth());
        texelSize[3] = float(texture->GetDataHeight());
    }
    m_CustomProperties->SetVector(names.mainTexTexelSize, texelSize);
    m_CustomProperties->SetFloat(names.maskInteractionEnabled, m_MaskInteraction != 0 ? 1.0f : 0.0f);
    // Last, because the hash has to cover the values just set.
    m_CustomProperties->UpdateHash();
}

// Returns a pointer the caller does not own. A tiled mesh that cannot be drawn gives way to the
// sprite's own data, the same choice PrepareGeometry makes, so what was prepared is what gets
// drawn.
SpriteRenderData* SpriteRenderer::ChooseRenderData()
{
    Sprite* sprite = m_RegisteredSprite;
    if (sprite == nullptr)
        return nullptr;
    if (GetEffectiveDrawMode() == SpriteDrawMode::kSimple || m_NineSliceRenderData == nullptr)
        return &sprite->GetRenderData();
    SyncFence(m_NineSliceFence);
    if (MeshHasOneSubMeshWithIndices(m_NineSliceRenderData->GetSharedMesh()))
        return m_NineSliceRenderData;
    return &sprite->GetRenderData();
}

// Only looks: it neither waits nor uploads. A deformable buffer decides alone when there is one.
// In a tiled mode a fence that still has a group counts as not ready, even if the job has ended,
// until it has been waited on.
bool SpriteRenderer::IsGeometryReady() const
{
    if (m_DeformableBuffer != nullptr)
        return m_DeformedVerticesUploaded;
    const Sprite* sprite = m_RegisteredSprite;
    if (sprite == nullptr)
        return false;
    if (GetEffectiveDrawMode() == SpriteDrawMode::kSimple)
        return sprite->IsRenderDataReady();
    const SpriteRenderData* data = m_NineSliceRenderData;
    return data != nullptr && data->GetGpuBuffers() != nullptr && !data->IsUVDirty() && !data->IsGpuDirty() &&
           m_NineSliceFence.group == nullptr;
}

bool SpriteRenderer::PrepareGeometry()
{
    Sprite* sprite = m_RegisteredSprite;
    if (sprite == nullptr)
        return false;
    bool ready = true;
    if (GetEffectiveDrawMode() == SpriteDrawMode::kSimple)
        ready = sprite->PrepareRenderData();
    else if (m_NineSliceRenderData != nullptr)
    {
        // The index count and the upload below read the mesh, so the generation has to be
        // finished.
        SyncFence(m_NineSliceFence);
        // Geometry that cannot be used falls back to the sprite's own.
        if (MeshHasOneSubMeshWithIndices(m_NineSliceRenderData->GetSharedMesh()))
        {
            if (IsGfxDeviceCreated())
                m_NineSliceRenderData->UploadIfDirty(GetGfxDevice());
        }
        else
            ready = sprite->PrepareRenderData();
    }
    if (m_DeformableBuffer != nullptr && !m_DeformedVerticesUploaded)
    {
        // The vertices are read by the upload, so the deformation must have finished writing them.
        // The result is true from here on even when the sprite's own data was not ready, as the
        // deformed buffer replaces its vertices.
        SyncFence(m_DeformationFence);
        if (IsGfxDeviceCreated() && !m_DeformedVertices.empty())
            GetGfxDevice().UpdateBuffer(m_DeformableBuffer, m_DeformedVertices.data(), 0);
        m_DeformedVerticesUploaded = true;
        return true;
    }
    return ready;
}

// Returns the node's index, or -1 when the renderer makes no node. Each early return gives back
// the references taken up to that point, so a new one must do the same.
int32_t SpriteRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup)
{
    if (GetMaterialCount() >= 2)
    {
        GameObject* gameObject = GetGameObjectPtr();
        ErrorStringObject(
            GetInstanceID(),
            "%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to "
            "reset the SpriteRenderer's material list.",
            gameObject != nullptr ? gameObject->GetName() : "");
        return -1;
    }
    if (setup.pages == nullptr || setup.nodeIndex < 0 || size_t(setup.nodeIndex) >= queue.GetNodeCount())
        return -1;
    SpriteRenderData* renderData = ChooseRenderData();
    if (renderData == nullptr)
        return -1;
    // Takes a reference that ends up in the node's data. Until then each failure below has to
    // release it.
    SharedMeshData* mesh = renderData->AcquireSharedMeshData();
    if (mesh == nullptr)
        return -1;
    if (mesh->subMeshes.size() != 1 || mesh->GetIndexCount() == 0)
    {
        SharedMeshDataRelease(mesh);
        ErrorStringObject(GetInstanceID(),
                          "Incomplete mesh data in Sprite. Please reimport or recreate the Sprite.");
        return -1;
    }
    // A mesh without vertices draws nothing, without a message.
    if (mesh->vertexData.GetVertexCount() == 0)
    {
        SharedMeshDataRelease(mesh);
        return -1;
    }
    // Fills the shared part of the node, including the world matrix used for the pivot bounds
    // below, so it comes before the sprite's own fields.
    const int32_t index = Renderer::AddAsRenderNode(queue, setup);
    if (index < 0)
    {
        SharedMeshDataRelease(mesh);
        return -1;
    }
    RenderNode& node = queue.GetNode(size_t(index));
    // The node's material list, which the render loop draws it with (the base fills the material
    // data only).
    node.materialEntry = RenderNodeMaterialEntry();
    if (!RendererSetNodeMaterials(*this, *setup.pages, node))
    {
        SharedMeshDataRelease(mesh);
        // From here on the node holds references of its own, which are released together with the
        // mesh. The cleanup function is not set yet, so it cannot do this.
        RenderNodeReleaseReferences(node);
        return -1;
    }
    // Sorting by pivot: the node's bounds are centred on the pivot, so the sort distance is the
    // pivot's.
    if (GetEffectiveDrawMode() == SpriteDrawMode::kSimple && m_SpriteSortPoint == 1)
    {
        // The registered sprite cannot be null here, since ChooseRenderData returned data. The
        // world box is computed again from the new local box, as the base filled it from the old
        // one.
        node.localAABB = m_RegisteredSprite->GetBounds(m_FlipX, m_FlipY, true);
        TransformAABB(node.localAABB, node.worldMatrix, node.worldAABB);
    }
    auto* data = static_cast<SpriteRenderNodeData*>(
        RenderNodeQueueAllocateData(*setup.pages, sizeof(SpriteRenderNodeData)));
    if (data == nullptr)
    {
        SharedMeshDataRelease(mesh);
        RenderNodeReleaseReferences(node);
        return -1;
    }
    // The page allocation is raw memory, so the object is constructed in place before its fields
    // are set.
    new (data) SpriteRenderNodeData();
    node.customData = data;
    node.geometryID = m_RegisteredSprite->GetSpriteID();
    node.isSpriteRenderer = true;
    node.spriteFlipX = m_FlipX ? 1 : 0;
    node.spriteFlipY = m_FlipY ? 1 : 0;
    std::memcpy(node.spriteColor, &m_Color, sizeof(node.spriteColor));
    // The sprite's own sheet (its texture and colour) stands in for the renderer's.
    RenderNodeSetCustomProperties(m_CustomProperties, node);
    // Taken after the last step that can fail, so no early return has to give the buffers back.
    data->gpu = renderData->AcquireGpuBuffers();
    // The reference taken above now belongs to the node's data; it must not be released here any
    // more.
    data->mesh = mesh;
    std::memcpy(data->color, &m_Color, sizeof(data->color));
    data->flipX = m_FlipX ? 1 : 0;
    data->flipY = m_FlipY ? 1 : 0;
    data->maskInteraction = m_MaskInteraction;
    data->deformableBuffer = m_DeformableBuffer;
    node.draw = m_DeformableBuffer != nullptr ? &SpriteRenderNodeDrawDeformed : &SpriteRenderNodeDraw;
    // Deformed vertices are this renderer's own, so such a node offers no batched draw and is
    // drawn by itself.
    node.drawBatched = m_DeformableBuffer != nullptr ? nullptr : &SpriteRenderNodeDrawBatched;
    node.cleanup = &SpriteRenderNodeCleanup;
    node.flags = kSpriteNodeFlags;
    return index;
}

void SpriteRenderer::UpdateTransformInfo()
{
    Renderer::UpdateTransformInfo();
    // Runs after the base, which writes the flags. With the bit cleared, a sprite under a scale
    // such as (-1, 1, 1) is not handled as mirrored geometry.
    m_TransformInfo.transformType &= ~uint32_t(kTransformOddNegativeScale);
}
