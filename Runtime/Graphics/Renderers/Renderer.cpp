/*
 * Keeps a renderer component in step with the render registry. Loading, enabling and the
 * visibility switch lead to UpdateSceneMembership, which adds or removes the registry node;
 * setters copy what the node repeats, such as layer or shadow mode, while the node exists. The
 * registry may defer an entry, so its hook finishes it in CompleteSceneEntry, and LeaveScene gives
 * back what that took. Matrices and bounds go from the drawing transform through
 * UpdateTransformInfo to the registry. Class initialization installs the hooks and per-frame
 * update, and cleanup withdraws them. The update table, the renderer counts per game object and
 * the identity transform are shared between renderers.
 */
#include "Runtime/Graphics/Renderers/Renderer.h"

#include <algorithm>

#include "Runtime/2D/Sorting/SortingGroupManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectEvents.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/ProbeAnchorServices.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderNodes.h"
#include "Runtime/Camera/RendererRegistry.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/MeshRendererServices.h"
#include "Runtime/Graphics/Renderers/RendererAnimationBindings.h"
#include "Runtime/Graphics/Renderers/RendererUpdateTable.h"
#include "Runtime/Graphics/Renderers/SoftwareOcclusion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/HashTable.h"

IMPLEMENT_OBJECT_CLASS(Renderer, kRendererClassID, "", kObjectClassAbstract)

MessageIdentifier kBecameVisibleMessage("OnBecameVisible", kMessageSendToScripts);
MessageIdentifier kBecameInvisibleMessage("OnBecameInvisible", kMessageSendToScripts);
MessageIdentifier kWillRenderObjectMessage("OnWillRenderObject",
                                           kMessageSendToScripts | kMessageUseLowestIDs);

namespace
{
// Meta flags of the stored fields, as the stored form has them.
constexpr uint32_t kMetaHide = 0x1u;
constexpr uint32_t kMetaToggle = 0x100u;
constexpr uint32_t kMetaHideStatic = 0x800001u;

// Widths of the six stored mode bytes.
constexpr uint32_t kCastShadowsBits = 0x3u;
constexpr uint32_t kMotionVectorsBits = 0x3u;
constexpr uint32_t kLightProbeUsageBits = 0x7u;
constexpr uint32_t kReflectionProbeUsageBits = 0x3u;
// Reflection-probe usage takes bits 13 and 14 of m_Flags, the two bits its mask 0x3 covers.
constexpr uint32_t kReflectionProbeUsageShift = 13;

// The static-batch pair as it is stored.
struct StaticBatchInfo
{
    uint16_t firstSubMesh = 0;
    uint16_t subMeshCount = 0;
    static const char* GetTypeString() { return "StaticBatchInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSubMesh, "firstSubMesh");
        transfer.Transfer(subMeshCount, "subMeshCount");
    }
};

// The width is a mask applied after the shift, not a number of bits. With shift 13 and width 0x3,
// flags of 0x4000 give 0x4000 >> 13 = 2, and 2 & 3 = 2.
uint32_t FlagField(uint32_t flags, uint32_t shift, uint32_t width)
{
    return (flags >> shift) & width;
}

// The value is masked before it is shifted, so an oversized one cannot spill into the neighbouring
// field: 5 written with width 0x3 is stored as 1. Bits outside the field keep their value.
void SetFlagField(uint32_t& flags, uint32_t shift, uint32_t width, uint32_t value)
{
    flags = (flags & ~(width << shift)) | ((value & width) << shift);
}

// The scene runtime's view of the material list.
const RendererServices kRendererServices = {
    Renderer::GetClassRuntimeType(),
    [](const Object& renderer) { return size_t(static_cast<const Renderer&>(renderer).GetMaterialCount()); },
    [](const Object& renderer, size_t index)
    {
        const auto& r = static_cast<const Renderer&>(renderer);
        // An index past the list reads as ID 0, so a caller may ask for a slot that does not
        // exist.
        return index < size_t(r.GetMaterialCount()) ? r.GetMaterial(int32_t(index)).GetInstanceID() : 0;
    },
    [](Object& renderer, int32_t materialInstanceID, size_t index)
    {
        auto& r = static_cast<Renderer&>(renderer);
        // Writing past the end grows the list first: index 3 on a renderer with one material makes
        // four slots. When the slot limit refuses the growth, SetMaterialAt rejects the same index
        // and nothing is written.
        if (index >= size_t(r.GetMaterialCount()))
            r.SetMaterialCount(int32_t(index + 1));
        r.SetMaterialAt(PPtr<Material>::FromInstanceID(materialInstanceID), int32_t(index));
    },
    [](const Object& renderer, int32_t (&references)[kRendererFurtherReferenceCount])
    {
        const auto& r = static_cast<const Renderer&>(renderer);
        references[0] = r.m_StaticBatchRoot.GetInstanceID();
        references[1] = r.m_ProbeAnchor.GetInstanceID();
    },
};

// The registry may hold base renderers that are no components (intermediate renderers, say).
int32_t MotionVectorFrame(const BaseRenderer& renderer)
{
    const auto* component = dynamic_cast<const Renderer*>(&renderer);
    // A base renderer that is no component gets -1, the value CompleteSceneEntry gives a renderer
    // that has just entered.
    return component != nullptr ? component->GetPreviousMatrixFrame() : -1;
}

// Called by the registry once the renderer has its node, which may be later than EnterScene. Base
// renderers that are no components have nothing to complete.
void EnteredScene(BaseRenderer& renderer)
{
    if (auto* component = dynamic_cast<Renderer*>(&renderer))
        component->CompleteSceneEntry();
}

void RendererBecameVisible(BaseRenderer& renderer)
{
    if (auto* component = dynamic_cast<Renderer*>(&renderer))
        component->BecameVisible();
}

void RendererBecameInvisible(BaseRenderer& renderer)
{
    // Only a renderer still marked visible: one that already left the scene heard it then.
    if (auto* component = dynamic_cast<Renderer*>(&renderer); component != nullptr && component->IsVisible())
        component->BecameInvisible();
}

// Message ID 5, for example, tests mask bit 0x20. The range check has to come before the shift: a
// negative ID, or one at or past the width of the mask, would make the shift undefined, and here
// it simply gives false.
bool MaskHasWillRenderObject(uint32_t mask)
{
    const int32_t id = kWillRenderObjectMessage.messageID;
    return id >= 0 && id < kMessageMaskBitCount && (mask & (1u << uint32_t(id))) != 0;
}

// Answers from the game object's current message mask. While the renderer is in the scene,
// OnMessageMaskChanged keeps the node's own bit in step with later changes.
bool WantsWillRenderObject(const BaseRenderer& renderer)
{
    const auto* component = dynamic_cast<const Renderer*>(&renderer);
    const GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && MaskHasWillRenderObject(gameObject->GetMessageMask());
}

// The functions are matched to the hooks by position. Three of them have the same signature, so
// swapping those would still compile and deliver the wrong notification.
const RendererRegistryHooks kRegistryHooks = {&RendererBecameVisible, &RendererBecameInvisible,
                                              &MotionVectorFrame, &WantsWillRenderObject, &EnteredScene};

void SendWillRenderObjectMessage(BaseRenderer& renderer)
{
    auto* component = dynamic_cast<Renderer*>(&renderer);
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr)
        return;
    MessageData none;
    GameObjectSendMessage(*gameObject, kWillRenderObjectMessage, none);
}

// Culling tests the bounds stored in the registry, so changed transforms are brought in before it
// runs. The unnamed registry parameter is there for the hook's signature; the work goes through
// the global table.
void UpdateRenderersForCull(RendererRegistry&)
{
    if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
        table->UpdateAll();
}

const CullResultsHooks kCullResultsHooks = {&SendWillRenderObjectMessage, &UpdateRenderersForCull};

// Set only when InitializeRendererClass created the table itself. Cleanup compares it with the
// installed table, so a table that somebody else installed is neither uninstalled nor deleted.
RendererTypeUpdateTable* g_OwnedTable = nullptr;

// Renderers in the scene per game object (by instance ID), and the hierarchy-change system whose
// interest a game object's transform holds while the count is above 0.
HashMap<int32_t, int32_t>* g_SceneRendererCounts = nullptr;
int32_t g_ParentHierarchySystem = kTransformHierarchyChangeSystemNone;
// Kept as a reference and not as a pointer, so GetIdentityTransform notices when the object has
// been destroyed and makes another one.
PPtr<Transform> g_IdentityTransform;

// Creates the map on first use. Code that only looks up or decrements tests g_SceneRendererCounts
// itself, so a query creates nothing and stays valid after the class cleanup deleted the map.
HashMap<int32_t, int32_t>& SceneRendererCounts()
{
    if (g_SceneRendererCounts == nullptr)
        g_SceneRendererCounts = new HashMap<int32_t, int32_t>(kMemRenderer);
    return *g_SceneRendererCounts;
}

template <class Visit>
void ForEachRendererOf(GameObject& gameObject, Visit visit)
{
    // Renderer is an abstract class, so what matches here are components of derived kinds such as
    // MeshRenderer. Slots without a component are skipped.
    for (const ComponentPair& pair : gameObject.GetComponentList())
        if (pair.component != nullptr && pair.component->Is<Renderer>())
            visit(*static_cast<Renderer*>(pair.component));
}

// A re-parented game object's renderers leave their sorting groups; the sorting-group code assigns
// them again.
void OnParentHierarchyChanged(const TransformAccess* accesses, size_t count, TransformHierarchyChangeKind,
                              void*)
{
    for (size_t i = 0; i < count; ++i)
    {
        const TransformAccess& access = accesses[i];
        // The slot is validated before it is used as an index, because the transform may have left
        // it between the change and this dispatch.
        if (!TransformHierarchyIsValidSlot(access.hierarchy, access.index))
            continue;
        Transform* transform = access.hierarchy->transforms[access.index];
        GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (gameObject != nullptr)
            ForEachRendererOf(*gameObject, [](Renderer& renderer) { renderer.SetSortingGroupID(0xFFFFFu); });
    }
}

// The interest belongs to the game object's transform and not to a renderer, so the callers switch
// it only when the object's renderer count leaves 0 or returns to it. Without a registered system
// or a valid transform slot this does nothing.
void SetParentHierarchyInterest(GameObject& gameObject, bool interested)
{
    if (g_ParentHierarchySystem == kTransformHierarchyChangeSystemNone)
        return;
    auto* transform = static_cast<Transform*>(GameObjectGetTransform(gameObject));
    if (transform == nullptr)
        return;
    const TransformAccess access = transform->GetAccess();
    if (TransformHierarchyIsValidSlot(access.hierarchy, access.index))
        TransformHierarchyChangeDispatch::SetSystemInterested(access.hierarchy, access.index,
                                                              g_ParentHierarchySystem, interested);
}

// A hierarchy moved into another scene: its renderers take the scene's cull mask, depth first.
void UpdateMovedHierarchy(GameObject& gameObject, int depth)
{
    ForEachRendererOf(gameObject, [](Renderer& renderer) { renderer.UpdateNodeSceneMask(); });
    auto* transform = static_cast<Transform*>(GameObjectGetTransform(gameObject));
    // Bounds the recursion. The check comes after the object's own renderers were updated, so an
    // object at depth 4097 still takes its new mask while the walk goes no deeper.
    if (transform == nullptr || depth > 4096)
        return;
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        if (Transform* child = transform->GetChild(i))
            if (GameObject* childObject = child->GetGameObjectPtr())
                UpdateMovedHierarchy(*childObject, depth + 1);
}

void OnHierarchyMovedToScene(GameObject* root)
{
    if (root != nullptr)
        UpdateMovedHierarchy(*root, 0);
}

// The receiver can be cast without a check because the callback is registered for the Renderer
// runtime type; registering it for another type would break that.
void OnRendererLayersChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<Renderer*>(receiver)->UpdateNodeLayer();
}

void OnRendererCullSceneChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<Renderer*>(receiver)->UpdateNodeSceneMask();
}

void UpdateAllRenderers()
{
    // AwakeFromLoad makes the same call. The repetition here covers frames in which no renderer
    // was loaded.
    RegisterRendererAnimationBindingsIfNeeded();
    RendererTypeUpdateTable* table = GetRendererUpdateTable();
    if (table == nullptr)
        return;
    // The frame number is set first so that the hooks and the update both run under this frame's
    // number. Without a time manager the table keeps the number it had.
    if (const TimeManager* time = GetTimeManagerPtr())
        table->SetCurrentFrame(int32_t(time->GetFrameCount()));
    // Hooks run ahead of UpdateAll, so a renderer that a hook marks as changed is still updated in
    // this frame.
    table->RunFrameHooks(GetRendererRegistry());
    table->UpdateAll();
}

// The lighter counterpart of UpdateAllRenderers: it brings transforms up to date but neither
// advances the frame number nor runs the frame hooks, so it may run several times in a frame.
void UpdateRenderersBeforeCull()
{
    UpdateRenderersForCull(GetRendererRegistry());
}

// The streaming manager's first start registers every renderer in the scene.
void ForEachStreamingRenderer(TextureStreamingRendererVisitor visit, void* userData)
{
    RendererRegistry& registry = GetRendererRegistry();
    for (size_t i = 0; i < registry.GetNodeCount(); ++i)
    {
        const RegistryNode& node = registry.GetNode(i);
        // A removed renderer's node can stay in the array until the registry applies its pending
        // removals, and its pointer must not be followed then.
        if (node.renderer == nullptr || RegistryNodeIsPendingRemoval(node))
            continue;
        auto* renderer = dynamic_cast<Renderer*>(node.renderer);
        // The renderer must name this very node as its own. A node it has already left, or one
        // replaced by a newer entry, fails the comparison, so no renderer is visited through a
        // stale node.
        if (renderer != nullptr && renderer->GetSceneHandle() == int32_t(i))
            visit(*renderer, userData);
    }
}

// The renderer a command buffer's renderer draw names.
BaseRenderer* CommandBufferRendererOf(Object* object)
{
    // Renderer has two bases, Component and BaseRenderer, so going from Object to BaseRenderer
    // shifts the pointer. The conversion has to pass through Renderer, and only after the type
    // check; other objects and null give null.
    return object != nullptr && object->Is<Renderer>() ? static_cast<Renderer*>(object) : nullptr;
}

// What is installed here points at functions and static data of this file, so each addition needs
// its counterpart in CleanupRendererClass.
void InitializeRendererClass()
{
    SetRendererServices(&kRendererServices);
    SetCommandBufferRendererResolver(&CommandBufferRendererOf);
    SetRendererRegistryHooks(&kRegistryHooks);
    // The hook set is read, changed in one member and written back, so hooks that other code
    // placed in the same set survive. Cleanup removes its member in the same way.
    TextureStreamingSceneHooks streamingHooks = GetTextureStreamingSceneHooks();
    streamingHooks.forEachRenderer = &ForEachStreamingRenderer;
    SetTextureStreamingSceneHooks(streamingHooks);
    SetCullResultsHooks(&kCullResultsHooks);
    // The scene's occlusion module: cameras that cull with occlusion test against its depth buffer.
    SetSceneOcclusionInterface(&GetSoftwareOcclusionInterface());
    CreateRendererAnimationBindings(Renderer::GetClassRuntimeType());
    // An already installed table is kept and g_OwnedTable stays null, which tells cleanup that
    // there is nothing of its own to delete.
    if (GetRendererUpdateTable() == nullptr)
    {
        g_OwnedTable = new RendererTypeUpdateTable();
        SetRendererUpdateTable(g_OwnedTable);
    }
    SetRendererRegistryCullPreparation(&UpdateRenderersBeforeCull);
    PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateAllRenderers) = &UpdateAllRenderers;
    // Only once the messages are numbered (engine start-up numbers them before this runs).
    MessageHandler& handler = GetMessageHandler();
    if (kLayersChanged.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(handler, Renderer::GetClassRuntimeType(), kLayersChanged,
                                &OnRendererLayersChanged, nullptr);
    if (kCullSceneChanged.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(handler, Renderer::GetClassRuntimeType(), kCullSceneChanged,
                                &OnRendererCullSceneChanged, nullptr);
    GlobalCallbacksGet()[kGlobalCallbackSceneRootAdded].RegisterWith(&OnHierarchyMovedToScene);
    // The guard keeps a repeated initialization from registering a second system and losing the ID
    // of the first.
    if (g_ParentHierarchySystem == kTransformHierarchyChangeSystemNone)
        g_ParentHierarchySystem = GetTransformHierarchyChangeDispatch().RegisterSystem(
            "Renderer::kSystemParentHierarchy", TransformHierarchyChangeKind::kParent,
            &OnParentHierarchyChanged, nullptr);
}

void CleanupRendererClass()
{
    // The identity transform's game object goes with the class when nothing destroyed it before.
    if (Object* identity = InstanceIDMapFind(g_IdentityTransform.GetInstanceID()))
        if (identity->Is<Transform>())
            if (GameObject* owner = static_cast<Transform*>(identity)->GetGameObjectPtr())
                DestroyObjectImmediately(owner);
    // The reference is dropped even when the object was already gone, so a later initialization
    // starts without an old ID.
    g_IdentityTransform = PPtr<Transform>();
    GetTransformHierarchyChangeDispatch().UnregisterSystem(&g_ParentHierarchySystem);
    GlobalCallbacksGet()[kGlobalCallbackSceneRootAdded].UnregisterWith(&OnHierarchyMovedToScene);
    delete g_SceneRendererCounts;
    g_SceneRendererCounts = nullptr;
    // The slot holds a single function. It is cleared only while it still holds this one, so a
    // replacement installed since then is left running.
    if (PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateAllRenderers) == &UpdateAllRenderers)
        PlayerLoopSlot(PlayerLoopSystem::PostLateUpdate_UpdateAllRenderers) = nullptr;
    SetRendererRegistryCullPreparation(nullptr);
    // The global pointer is withdrawn before the table is deleted, so nobody can fetch a freed
    // table through GetRendererUpdateTable.
    if (GetRendererUpdateTable() == g_OwnedTable)
        SetRendererUpdateTable(nullptr);
    delete g_OwnedTable;
    g_OwnedTable = nullptr;
    SetCullResultsHooks(nullptr);
    if (GetSceneOcclusionInterface() == &GetSoftwareOcclusionInterface())
        SetSceneOcclusionInterface(nullptr);
    DestroyRendererAnimationBindings();
    SetRendererRegistryHooks(nullptr);
    TextureStreamingSceneHooks streamingHooks = GetTextureStreamingSceneHooks();
    if (streamingHooks.forEachRenderer == &ForEachStreamingRenderer)
    {
        streamingHooks.forEachRenderer = nullptr;
        SetTextureStreamingSceneHooks(streamingHooks);
    }
    SetCommandBufferRendererResolver(nullptr);
    if (GetRendererServices() == &kRendererServices)
        SetRendererServices(nullptr);
}
bool RegisterRendererEngineClass()
{
    return Renderer::RegisterRendererClass("Core");
}
} // namespace

REGISTER_ENGINE_CLASS("Renderer", kEngineClassOrderBehaviours + 20, &RegisterRendererEngineClass);

bool Renderer::RegisterRendererClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializeRendererClass;
    extras.cleanup = &CleanupRendererClass;
    return RegisterClass(moduleName, extras);
}

Renderer::Renderer(MemLabelId label, ObjectCreationMode mode, RendererType type)
    : Component(label, mode), BaseRenderer(type), m_Materials(label), m_MaterialCustomProperties(label)
{
    // Clearing comes before setting, so a default bit survives even if the cleared mask covers it
    // too. Bits in neither mask keep the value they had before.
    m_Flags = (m_Flags & ~kRendererConstructorClearedBits) | kRendererConstructorDefaultBits;
}

Renderer::~Renderer()
{
    // The sheet is reference counted and may have other holders, so the renderer only gives up its
    // own reference.
    if (m_CustomPropertySheet != nullptr)
        m_CustomPropertySheet->Release();
    ClearMaterialCustomProperties();
}

// The list holds one reference per sheet and is either empty, meaning that no material has a sheet
// of its own, or meant to match the material list in length. A null sheet clears the slot.
bool Renderer::SetMaterialCustomProperties(int32_t materialIndex, ShaderPropertySheet* sheet)
{
    if (materialIndex < 0 || materialIndex >= GetMaterialCount())
    {
        ErrorStringObject(GetInstanceID(), "Material index %d is outside the renderer's %d materials.",
                          materialIndex, GetMaterialCount());
        return false;
    }
    // Clearing a slot the list does not have is already done. Going on would allocate a list of
    // nulls only to drop it again.
    if (sheet == nullptr && size_t(materialIndex) >= m_MaterialCustomProperties.size())
        return true;
    ResizeMaterialCustomProperties(m_Materials.size());
    // ResizeMaterialCustomProperties leaves an empty list empty, so the first sheet needs this
    // explicit resize. With three materials and no list, the call above returns at once, the sizes
    // 0 and 3 differ, and three null entries are made.
    if (m_MaterialCustomProperties.size() != m_Materials.size() &&
        !m_MaterialCustomProperties.resize(m_Materials.size(), nullptr))
    {
        ErrorStringObject(GetInstanceID(), "No memory for the renderer's %d per-material sheets.",
                          GetMaterialCount());
        return false;
    }
    ShaderPropertySheet*& entry = m_MaterialCustomProperties[size_t(materialIndex)];
    // The new reference is taken before the old one is released. Setting the sheet the slot
    // already holds would otherwise free it when this was its last reference.
    if (sheet != nullptr)
        sheet->AddRef();
    if (entry != nullptr)
        entry->Release();
    entry = sheet;
    // Without any per-material sheet the list goes, so building nodes stays the plain path.
    if (sheet == nullptr && std::all_of(m_MaterialCustomProperties.begin(), m_MaterialCustomProperties.end(),
                                        [](const ShaderPropertySheet* s) { return s == nullptr; }))
        m_MaterialCustomProperties.clear();
    return true;
}

// Null means only that the material has no sheet of its own. The fallback to the renderer-wide
// sheet is made in SetNodeCustomProperties, not here.
const ShaderPropertySheet* Renderer::GetMaterialCustomProperties(int32_t materialIndex) const
{
    if (materialIndex < 0 || size_t(materialIndex) >= m_MaterialCustomProperties.size())
        return nullptr;
    return m_MaterialCustomProperties[size_t(materialIndex)];
}

void Renderer::ClearMaterialCustomProperties()
{
    for (ShaderPropertySheet* sheet : m_MaterialCustomProperties)
        if (sheet != nullptr)
            sheet->Release();
    m_MaterialCustomProperties.clear();
}

void Renderer::ResizeMaterialCustomProperties(size_t count)
{
    if (m_MaterialCustomProperties.empty() || m_MaterialCustomProperties.size() == count)
        return;
    // Resizing drops plain pointers, so references past the new end are released first: going from
    // four entries to two releases entries 2 and 3.
    for (size_t i = count; i < m_MaterialCustomProperties.size(); ++i)
        if (m_MaterialCustomProperties[i] != nullptr)
            m_MaterialCustomProperties[i]->Release();
    m_MaterialCustomProperties.resize(count, nullptr);
    // Only empty entries left: the list goes, as when the last sheet is cleared.
    if (std::all_of(m_MaterialCustomProperties.begin(), m_MaterialCustomProperties.end(),
                    [](const ShaderPropertySheet* sheet) { return sheet == nullptr; }))
        m_MaterialCustomProperties.clear();
}

// Without per-material sheets the node gets the single renderer-wide sheet. Otherwise it gets one
// entry per material, where a material's own sheet wins over the renderer's. False tells the
// caller that the node is incomplete.
bool Renderer::SetNodeCustomProperties(PagedBuffer& pages, RenderNode& node) const
{
    if (m_MaterialCustomProperties.empty())
    {
        RenderNodeSetCustomProperties(m_CustomPropertySheet, node);
        return true;
    }
    // Short lists are gathered on the stack, long ones in temporary memory.
    constexpr size_t kStackSheets = 500;
    const size_t count = size_t(std::max(GetMaterialCount(), 0));
    const ShaderPropertySheet* onStack[kStackSheets];
    dynamic_array<const ShaderPropertySheet*> inTemp(kMemTempAlloc);
    const ShaderPropertySheet** sheets = onStack;
    // The largest count that uses the stack array is 499; from 500 on the list lives in temporary
    // memory.
    if (count >= kStackSheets)
    {
        inTemp.resize_uninitialized(count);
        sheets = inTemp.data();
    }
    for (size_t i = 0; i < count; ++i)
    {
        // The size test gives null for a material past the end of the sheet list, so such a
        // material falls back to the renderer's sheet.
        const ShaderPropertySheet* own =
            i < m_MaterialCustomProperties.size() ? m_MaterialCustomProperties[i] : nullptr;
        sheets[i] = own != nullptr ? own : m_CustomPropertySheet;
    }
    // The gathered array ends with this function, so the node cannot point at it. The pages are
    // passed along for whatever has to last as long as the node.
    return RenderNodeSetCustomProperties(sheets, int32_t(count), pages, node);
}

// Copy on write: a reference count of 1 means that only this renderer holds the sheet, so it may
// be changed in place. With other holders the contents are copied into a new sheet, so they keep
// the values they saw. Ask again before each round of writes, because the sheet can become shared
// in between. On null the old sheet is still in place.
ShaderPropertySheet* Renderer::GetCustomPropertiesForWriting()
{
    if (m_CustomPropertySheet != nullptr && m_CustomPropertySheet->GetRefCount() == 1)
        return m_CustomPropertySheet;
    ShaderPropertySheet* own = ShaderPropertySheet::Create(GetMemoryLabel());
    if (own == nullptr)
        return nullptr;
    if (m_CustomPropertySheet != nullptr)
    {
        *own = *m_CustomPropertySheet;
        m_CustomPropertySheet->Release();
    }
    m_CustomPropertySheet = own;
    return own;
}

// Shares the caller's sheet instead of copying it, and null removes the sheet. Taking the new
// reference first keeps setting the same sheet again from freeing it.
void Renderer::SetCustomProperties(ShaderPropertySheet* sheet)
{
    if (sheet != nullptr)
        sheet->AddRef();
    if (m_CustomPropertySheet != nullptr)
        m_CustomPropertySheet->Release();
    m_CustomPropertySheet = sheet;
}

template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    // The order of the transfers is the stored layout, for reading and writing alike. Packed flags
    // pass through local bytes and are put back only when reading, so writing leaves the renderer
    // unchanged.
    Super::Transfer(transfer);
    bool enabled = m_Enabled != 0;
    transfer.Transfer(enabled, "m_Enabled", kMetaHide);
    uint8_t castShadows = uint8_t(FlagField(m_Flags, kRendererFlagsCastShadowsShift, kCastShadowsBits));
    // Bits 8 and 18 are given as plain positions here, in the read branch below and, for bit 8, in
    // SetReceiveShadows. They have to change together.
    uint8_t receiveShadows = uint8_t(FlagField(m_Flags, 8, 1));
    uint8_t dynamicOccludee = uint8_t(FlagField(m_Flags, 18, 1));
    uint8_t motionVectors = uint8_t(FlagField(m_Flags, kRendererFlagsMotionVectorsShift, kMotionVectorsBits));
    uint8_t lightProbeUsage =
        uint8_t(FlagField(m_Flags, kRendererFlagsLightProbeUsageShift, kLightProbeUsageBits));
    uint8_t reflectionProbeUsage =
        uint8_t(FlagField(m_Flags, kReflectionProbeUsageShift, kReflectionProbeUsageBits));
    transfer.Transfer(castShadows, "m_CastShadows");
    transfer.Transfer(receiveShadows, "m_ReceiveShadows", kMetaToggle);
    transfer.Transfer(dynamicOccludee, "m_DynamicOccludee", kMetaToggle);
    transfer.Transfer(motionVectors, "m_MotionVectors");
    transfer.Transfer(lightProbeUsage, "m_LightProbeUsage");
    transfer.Transfer(reflectionProbeUsage, "m_ReflectionProbeUsage");
    // One bool and six single bytes precede this point, seven bytes together, so padding is needed
    // before the wider fields.
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // Out-of-range bytes lose their high bits.
        m_Enabled = enabled ? 1 : 0;
        SetFlagField(m_Flags, kRendererFlagsCastShadowsShift, kCastShadowsBits, castShadows);
        SetFlagField(m_Flags, 8, 1, receiveShadows);
        SetFlagField(m_Flags, 18, 1, dynamicOccludee);
        SetFlagField(m_Flags, kRendererFlagsMotionVectorsShift, kMotionVectorsBits, motionVectors);
        SetFlagField(m_Flags, kRendererFlagsLightProbeUsageShift, kLightProbeUsageBits, lightProbeUsage);
        SetFlagField(m_Flags, kReflectionProbeUsageShift, kReflectionProbeUsageBits, reflectionProbeUsage);
    }
    transfer.Transfer(m_RenderingLayerMask, "m_RenderingLayerMask");
    transfer.Transfer(m_RendererData.lightmapIndex, "m_LightmapIndex", kMetaHideStatic);
    transfer.Transfer(m_RendererData.lightmapIndexDynamic, "m_LightmapIndexDynamic", kMetaHideStatic);
    transfer.Transfer(m_RendererData.lightmapST, "m_LightmapTilingOffset", kMetaHideStatic);
    transfer.Transfer(m_RendererData.lightmapSTDynamic, "m_LightmapTilingOffsetDynamic", kMetaHideStatic);
    // The transfer checks the stored count against the bytes left before it sizes the list.
    transfer.Transfer(m_Materials, "m_Materials");
    // The per-material sheets are not stored. After a read their list is fitted to the new
    // material count, which keeps sheets of remaining slots and releases the rest.
    if constexpr (TransferFunction::IsReading())
        ResizeMaterialCustomProperties(m_Materials.size());
    transfer.Align();
    // The pair is stored as a nested struct but kept as two separate fields, hence the copy out
    // and, when reading, back in. CheckConsistency later limits the count to the number of
    // materials.
    StaticBatchInfo staticBatch{m_RendererData.staticBatchFirstSubMesh,
                                m_RendererData.staticBatchSubMeshCount};
    transfer.Transfer(staticBatch, "m_StaticBatchInfo", kMetaHide);
    if constexpr (TransferFunction::IsReading())
    {
        m_RendererData.staticBatchFirstSubMesh = staticBatch.firstSubMesh;
        m_RendererData.staticBatchSubMeshCount = staticBatch.subMeshCount;
    }
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kMetaHide);
    // The awake hook moves the anchor reference from the anchor held before the read.
    if constexpr (TransferFunction::IsReading())
        m_PreviousProbeAnchor = m_ProbeAnchor.GetInstanceID();
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Transfer(m_LightProbeVolumeOverride, "m_LightProbeVolumeOverride");
    transfer.Align();
    // The combined sorting key is not stored; AwakeFromLoad computes it from m_SortingLayer and
    // m_SortingOrder after the read.
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kMetaHideStatic);
    transfer.Transfer(m_SortingLayer, "m_SortingLayer", kMetaHide);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kMetaHide);
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(Renderer)

void Renderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    RegisterRendererAnimationBindingsIfNeeded();
    // Membership comes first, as it may create the node that the block below refreshes. If the
    // registry defers the entry, IsInScene is still false and that block is skipped.
    UpdateSceneMembership();
    UpdateSortingKey();
    if (IsInScene())
    {
        RendererRegistry& registry = GetRendererRegistry();
        RegistryNode& node = registry.GetNode(size_t(GetSceneHandle()));
        // Reading changes m_Flags without touching the registry, and a renderer that was already
        // in the scene does not enter again. The node's copies of the shadow mode and the
        // occlusion bit are therefore rewritten here.
        node.flags = (node.flags & ~(3u << kRegistryNodeCastShadowsShift)) |
                     (GetCastShadows() << kRegistryNodeCastShadowsShift);
        node.occlusionTest = (m_Flags & kRendererFlagsDynamicOccludee) != 0 ? 1 : 0;
        // A renderer that was in the scene before a read holds the reference of the anchor it had
        // then; one that entered just now already holds the current one.
        if (m_RegisteredProbeAnchor != m_ProbeAnchor.GetInstanceID())
            RegisterProbeAnchor();
    }
    // The ID noted during the read has served its purpose and must not be mistaken for one from a
    // later read.
    m_PreviousProbeAnchor = 0;
}

void Renderer::MainThreadCleanup()
{
    // Destruction without a deactivation first (an object deleted directly) still leaves the scene,
    // so no registry node keeps a pointer to freed memory.
    if (IsInScene())
        LeaveScene();
    else
        GetRendererRegistry().ForgetPendingRenderer(this);
    // The group keeps a pointer to this renderer whether or not the renderer is in the scene, so
    // it is told separately from LeaveScene.
    if (m_LODGroup != nullptr)
    {
        RemoveRendererFromLODGroup(*m_LODGroup, this);
        m_LODGroup = nullptr;
    }
    Super::MainThreadCleanup();
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    const size_t count = m_Materials.size();
    // With one material per sub-mesh, a batch cannot cover more sub-meshes than there are
    // materials: a stored 5 with two materials becomes 2. With no materials it becomes 0, which
    // also ends drawing through the batch root.
    if (m_RendererData.staticBatchSubMeshCount > count)
        m_RendererData.staticBatchSubMeshCount = uint16_t(count);
}

void Renderer::Reset()
{
    Super::Reset();
    SetMaterialCount(1);
}

void Renderer::Deactivate(DeactivationMode mode)
{
    Super::Deactivate(mode);
    // Leaves without asking ShouldBeInScene, so the result does not depend on whether the game
    // object already reads as inactive at this moment.
    if (IsInScene())
        LeaveScene();
    else
        GetRendererRegistry().ForgetPendingRenderer(this);
}

void Renderer::SetEnabled(bool value)
{
    m_Enabled = value ? 1 : 0;
    UpdateSceneMembership();
}

void Renderer::SetVisibilitySwitch(bool value)
{
    m_Visible = value ? 1 : 0;
    UpdateSceneMembership();
}

// Four conditions must hold together: enabled, switched visible, attached to a game object, and
// that object active in the hierarchy. After changing one of them, call UpdateSceneMembership.
bool Renderer::ShouldBeInScene()
{
    GameObject* gameObject = GetGameObjectPtr();
    return m_Enabled != 0 && m_Visible != 0 && gameObject != nullptr &&
           GameObjectIsActiveInHierarchy(*gameObject);
}

// Compares the wanted state with the actual one and acts only on a difference, so calling it again
// without a change is harmless.
void Renderer::UpdateSceneMembership()
{
    const bool should = ShouldBeInScene();
    if (!should && !IsInScene())
    {
        // An entry still queued in the registry is cancelled.
        GetRendererRegistry().ForgetPendingRenderer(this);
        return;
    }
    if (should == IsInScene())
        return;
    if (should)
        EnterScene();
    else
        LeaveScene();
}

void Renderer::EnterScene()
{
    // While the registry defers changes the entry is queued; the registry completes it through the
    // entered-scene hook when it applies the queue.
    GetRendererRegistry().AddRendererToScene(*this);
}

// Completes the node and takes the registrations that LeaveScene gives back: streaming, type
// interest, the count per game object and the probe anchor. Whatever is added here needs its
// release there.
void Renderer::CompleteSceneEntry()
{
    if (!IsInScene())
        return;
    RegistryNode& node = GetRendererRegistry().GetNode(size_t(GetSceneHandle()));
    UpdateNodeLOD();
    GameObject* gameObject = GetGameObjectPtr();
    node.sceneCullingMask = gameObject != nullptr ? gameObject->GetSceneMask() : kGameObjectDefaultSceneMask;
    if (TextureStreamingManager* streaming = GetTextureStreamingManagerPtr())
        streaming->UpdateRenderer(*this);
    // No matrix from an earlier stay in the scene may serve as the previous one, or the renderer
    // would show motion from where it last stood.
    m_PreviousMatrixFrame = -1;
    if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
        table->SetTypeInterest(*this);
    AddGameObjectRendererCount();
    RegisterProbeAnchor();
    OnAddedToScene();
}

// The group is not owned, and null takes the renderer out of LOD handling. Outside the scene only
// the pointer is kept; CompleteSceneEntry carries it over to the node.
void Renderer::SetLODGroup(LODGroupData* group)
{
    m_LODGroup = group;
    UpdateNodeLOD();
}

void Renderer::UpdateNodeLOD()
{
    if (!IsInScene())
        return;
    RegistryNode& node = GetRendererRegistry().GetNode(size_t(GetSceneHandle()));
    int32_t groupIndex = 0;
    uint8_t mask = 0;
    uint8_t fadeMode = 0;
    if (m_LODGroup != nullptr)
    {
        GetRendererLODMask(*m_LODGroup, this, groupIndex, mask);
        fadeMode = uint8_t(m_LODGroup->fadeMode);
    }
    // The default manager's groups are LOD set 0.
    node.lodGroupIndex = 0;
    // Group index 0 stands for no group. Both a null group and a renderer for which the lookup
    // yields 0 therefore clear the fade word and the index bits in the flags.
    node.lodFadeMode = groupIndex > 0 ? MakeRegistryNodeLODWord(mask, fadeMode) : 0u;
    node.flags = (node.flags & ~kRegistryNodeLODIndexMask) |
                 (groupIndex > 0 ? uint32_t(groupIndex) & kRegistryNodeLODIndexMask : 0u);
}

// Asks the group directly instead of reading the registry node, so it also works for a renderer
// that is not in the scene. The group index is needed only for the call.
void Renderer::SetRenderNodeLOD(RenderNode& node) const
{
    node.lodFadeMode = 0;
    node.lodMask = 0;
    if (m_LODGroup == nullptr)
        return;
    int32_t groupIndex = 0;
    GetRendererLODMask(*m_LODGroup, this, groupIndex, node.lodMask);
    node.lodFadeMode = uint8_t(m_LODGroup->fadeMode);
}

void Renderer::LeaveScene()
{
    if (GetTextureStreamingIndex() != -1)
        if (TextureStreamingManager* streaming = GetTextureStreamingManagerPtr())
            streaming->RemoveRenderer(*this);
    if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
        table->ClearTypeInterest(*this);
    const int32_t handle = GetSceneHandle();
    // The handle is cleared before the removal and the notifications below, so code they reach
    // finds the renderer already out of the scene and does not start leaving it a second time.
    SetSceneHandle(-1);
    if (handle < 0)
        return;
    GetRendererRegistry().RemoveRenderer(handle);
    OnRemovedFromScene();
    // A visible renderer hears of it right away. This clears the visible flag, so the registry's
    // own hook finds nothing more to report.
    if (IsVisible())
        BecameInvisible();
    RemoveGameObjectRendererCount();
    UnregisterProbeAnchor();
}

void Renderer::AddGameObjectRendererCount()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    auto [it, inserted] = SceneRendererCounts().FindOrInsert(gameObject->GetInstanceID());
    // Only the first renderer of a game object turns the interest on; a second one just raises the
    // count to 2.
    if (inserted || it->second == 0)
    {
        it->second = 1;
        SetParentHierarchyInterest(*gameObject, true);
    }
    else
        ++it->second;
}

void Renderer::RemoveGameObjectRendererCount()
{
    GameObject* gameObject = GetGameObjectPtr();
    // The map may be gone already when the class was cleaned up before this renderer left.
    if (gameObject == nullptr || g_SceneRendererCounts == nullptr)
        return;
    auto it = g_SceneRendererCounts->Find(gameObject->GetInstanceID());
    if (it == g_SceneRendererCounts->end())
        return;
    // With two renderers, the first to leave brings the count to 1 and returns here. The second
    // brings it to 0, which erases the entry and ends the transform's interest.
    if (--it->second > 0)
        return;
    g_SceneRendererCounts->erase(gameObject->GetInstanceID());
    SetParentHierarchyInterest(*gameObject, false);
}

int32_t Renderer::GetSceneRendererCount(int32_t gameObjectInstanceID)
{
    if (g_SceneRendererCounts == nullptr)
        return 0;
    auto it = g_SceneRendererCounts->Find(gameObjectInstanceID);
    return it != g_SceneRendererCounts->end() ? it->second : 0;
}

int32_t Renderer::GetParentHierarchySystem()
{
    return g_ParentHierarchySystem;
}

// Moves the held reference to the current anchor. Adding before removing keeps an unchanged anchor
// from losing its last reference in between. m_RegisteredProbeAnchor remembers what was actually
// referenced, as m_ProbeAnchor can be overwritten by a read.
void Renderer::RegisterProbeAnchor()
{
    const int32_t anchor = m_ProbeAnchor.GetInstanceID();
    ProbeAnchorAddReference(anchor);
    ProbeAnchorRemoveReference(m_RegisteredProbeAnchor);
    m_RegisteredProbeAnchor = anchor;
}

void Renderer::UnregisterProbeAnchor()
{
    ProbeAnchorRemoveReference(m_RegisteredProbeAnchor);
    m_RegisteredProbeAnchor = 0;
}

void Renderer::SetProbeAnchor(PPtr<Transform> anchor)
{
    m_ProbeAnchor = anchor;
    // Outside the scene no reference is held; CompleteSceneEntry takes it on entering.
    if (IsInScene())
        RegisterProbeAnchor();
}

void Renderer::UpdateNodeLayer()
{
    if (IsInScene())
        GetRendererRegistry().GetNode(size_t(GetSceneHandle())).layer = GetLayer();
}

void Renderer::UpdateNodeSceneMask()
{
    if (!IsInScene())
        return;
    GameObject* gameObject = GetGameObjectPtr();
    GetRendererRegistry().GetNode(size_t(GetSceneHandle())).sceneCullingMask =
        gameObject != nullptr ? gameObject->GetSceneMask() : kGameObjectDefaultSceneMask;
}

void Renderer::ClearStaticBatchInfo()
{
    m_RendererData.staticBatchFirstSubMesh = 0;
    m_RendererData.staticBatchSubMeshCount = 0;
    // With the count at 0, GetTransformToDrawWith switches from the batch root to the renderer's
    // own transform, so the matrix and bounds have to be computed again.
    if (IsInScene())
        if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
            table->MarkTransformChanged(*this);
}

void Renderer::SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount)
{
    m_RendererData.staticBatchFirstSubMesh = firstSubMesh;
    m_RendererData.staticBatchSubMeshCount = subMeshCount;
}

void Renderer::BecameVisible()
{
    // The flag changes before anyone is told, so a handler that asks IsVisible gets the new state.
    // The object event goes out before the script message.
    m_Flags |= kRendererFlagsVisible;
    InvokeObjectEvent(this, kObjectEventBecameVisible);
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        MessageData none;
        GameObjectSendMessage(*gameObject, kBecameVisibleMessage, none);
    }
}

void Renderer::BecameInvisible()
{
    // Mirrors BecameVisible: the flag again changes first, but here the script message precedes
    // the object event.
    m_Flags &= ~kRendererFlagsVisible;
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        MessageData none;
        GameObjectSendMessage(*gameObject, kBecameInvisibleMessage, none);
    }
    InvokeObjectEvent(this, kObjectEventBecameInvisible);
}

void Renderer::OnMessageMaskChanged(uint32_t newMask)
{
    Super::OnMessageMaskChanged(newMask);
    if (!IsInScene())
        return;
    RegistryNode& node = GetRendererRegistry().GetNode(size_t(GetSceneHandle()));
    // A component that handles OnWillRenderObject can come or go while the renderer is in the
    // scene, so the node's bit follows the new mask at once.
    if (MaskHasWillRenderObject(newMask))
        node.flags |= kRegistryNodeWantsWillRenderObject;
    else
        node.flags &= ~kRegistryNodeWantsWillRenderObject;
}

// Fills the queue's node at setup.nodeIndex with what renderer kinds have in common and returns
// that index, or -1 when the node could not be completed. The draw callbacks stay null, for the
// concrete kind to set.
int32_t Renderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup)
{
    RenderNode& node = queue.GetNode(static_cast<size_t>(setup.nodeIndex));
    RenderNodeInitFromRenderer(*this, setup.lodFade, node);
    SetRenderNodeLOD(node);
    node.rendererInstanceID = GetInstanceID();
    bool complete = setup.pages != nullptr && SetNodeCustomProperties(*setup.pages, node);
    if (setup.lightProbeContext != nullptr)
        RenderNodeSetProbeData(m_ProbeAnchor.GetInstanceID(), &m_LightProbeHint, 0xFFFF,
                               setup.lightProbeContext, node);
    else
        RenderNodeClearProbeUsage(node);
    // Page memory is dereferenced only while complete is true, which already implies that
    // setup.pages is not null. A failed step above skips this one.
    complete = complete && RenderNodeSetMaterialData(*this, *setup.pages, node);
    node.customData = nullptr;
    node.draw = nullptr;
    node.drawMotionVectors = nullptr;
    node.drawBatched = nullptr;
    node.cleanup = nullptr;
    if (!complete)
    {
        // References the node took before the failure are given back here, as the caller gets -1
        // and no node to clean up.
        RenderNodeReleaseReferences(node);
        return -1;
    }
    return setup.nodeIndex;
}

uint32_t Renderer::GetLayer() const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return 0;
    // Layers past the culling masks' 32 bits count as layer 0.
    const uint32_t layer = gameObject->GetLayer();
    return layer < kGameObjectLayerCount ? layer : 0u;
}

PPtr<Material> Renderer::GetMaterial(int32_t index) const
{
    return index >= 0 && size_t(index) < m_Materials.size() ? m_Materials[size_t(index)] : PPtr<Material>();
}

// A statically batched renderer does not draw with its own transform: it uses the batch root, or
// the identity transform when the root is unset, gone or no transform. The result can be null,
// without a game object or off the main thread, and UpdateTransformInfo then keeps its last
// values.
Transform* Renderer::GetTransformToDrawWith() const
{
    if (m_RendererData.staticBatchSubMeshCount != 0)
    {
        Object* root = m_StaticBatchRoot.GetInstanceID() != 0
                           ? InstanceIDMapFind(m_StaticBatchRoot.GetInstanceID())
                           : nullptr;
        if (root != nullptr && root->Is<Transform>())
            return static_cast<Transform*>(root);
        return GetIdentityTransform();
    }
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}

Transform* Renderer::GetIdentityTransform()
{
    const int32_t id = g_IdentityTransform.GetInstanceID();
    Object* existing = id != 0 ? InstanceIDMapFind(id) : nullptr;
    if (existing != nullptr && existing->Is<Transform>())
        return static_cast<Transform*>(existing);
    // Game objects are created on the main thread only, so another thread gets the existing
    // transform or null.
    if (!IsMainThread())
        return nullptr;
    // The typed null at the end closes the list of component names.
    GameObject* gameObject = CreateGameObjectWithComponentsFlags(
        kRendererIdentityTransformName, true, kRendererIdentityTransformHideFlags, "Transform",
        static_cast<const char*>(nullptr));
    auto* transform =
        gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
    g_IdentityTransform = PPtr<Transform>(transform);
    return transform;
}

// Unlike ShouldBeInScene this leaves out the visibility switch, so a renderer hidden by that
// switch alone still counts as active for streaming.
bool Renderer::IsStreamingActive() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return m_Enabled != 0 && gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject);
}

// Lists each streamed texture with a metric made from the mesh's UV density, the object's scale
// and the texture's tiling. Material textures use the metric of UV set 0 and lightmaps that of set
// 1. A texture used by two materials is listed twice, as their tilings may differ.
void Renderer::GatherStreamingTextures(dynamic_array<TextureStreamingTextureUse>& uses) const
{
    const Mesh* mesh = GetStreamingMesh();
    if (mesh == nullptr)
        return;
    // The texel density grows with the renderer's scale along each axis.
    const Matrix4x4f& m = m_TransformInfo.worldMatrix;
    // The factor is the product of the lengths of the matrix's three axis columns: a renderer
    // scaled by 2, 3 and 1 gets 6. Rotation does not change it.
    float scale = 1.0f;
    for (int column = 0; column < 3; ++column)
        scale *= Magnitude(Vector3f(m.Get(0, column), m.Get(1, column), m.Get(2, column)));
    auto add =
        [&uses](PPtr<Texture2D> reference, float meshMetric, float objectScale, float tilingX, float tilingY)
    {
        Object* object =
            reference.GetInstanceID() != 0 ? InstanceIDMapFind(reference.GetInstanceID()) : nullptr;
        if (object == nullptr || !object->Is<Texture2D>())
            return;
        auto* texture = static_cast<Texture2D*>(object);
        // A negative index marks a texture that is not streamed, so it needs no metric.
        if (texture->GetStreamingIndex() < 0)
            return;
        uses.push_back({texture, ComputeStreamingMetric(meshMetric, objectScale, tilingX, tilingY)});
    };
    const bool hasUV0 = MeshHasChannel(*mesh, VertexChannel::kTexCoord0);
    const bool hasUV1 = MeshHasChannel(*mesh, VertexChannel::kTexCoord1);
    if (hasUV0)
    {
        const float metric = MeshGetMeshMetric(*mesh, 0);
        for (const PPtr<Material>& reference : m_Materials)
        {
            Object* object =
                reference.GetInstanceID() != 0 ? InstanceIDMapFind(reference.GetInstanceID()) : nullptr;
            if (object == nullptr || !object->Is<Material>())
                continue;
            for (const auto& [name, env] : static_cast<Material*>(object)->m_SavedProperties.m_TexEnvs)
                add(PPtr<Texture2D>::FromInstanceID(env.m_Texture.GetInstanceID()), metric, scale,
                    env.m_Scale.x, env.m_Scale.y);
        }
    }
    const LightmapSettings* lightmaps = GetLightmapSettings();
    const uint16_t index = m_RendererData.lightmapIndex;
    // An index past the loaded lightmaps adds nothing, so a renderer may keep its index while
    // other lightmap settings are in place.
    if ((hasUV0 || hasUV1) && lightmaps != nullptr && index < lightmaps->GetLightmaps().size())
    {
        const LightmapData& data = lightmaps->GetLightmaps()[index];
        const float metric = MeshGetMeshMetric(*mesh, 1);
        const Vector4f& tiling = m_RendererData.lightmapST;
        add(data.m_Lightmap, metric, scale, tiling.x, tiling.y);
        add(data.m_DirLightmap, metric, scale, tiling.x, tiling.y);
    }
}

// Updates this one renderer now instead of waiting for the next UpdateAll, so a transform moved
// earlier in the frame is included. Without an update table the last computed matrix is returned.
// The two bounds getters work the same way.
Matrix4x4f Renderer::GetUpdatedWorldMatrix()
{
    if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
        table->UpdateRendererNow(*this);
    return m_TransformInfo.worldMatrix;
}

AABB Renderer::GetUpdatedWorldBounds()
{
    if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
        table->UpdateRendererNow(*this);
    return m_TransformInfo.worldAABB;
}

AABB RendererGetWorldBounds(Renderer& renderer)
{
    return renderer.GetUpdatedWorldBounds();
}

bool GameObjectGetRendererBounds(const GameObject& gameObject, AABB& out)
{
    // Checked as well as queried: a program that registers no renderer classes has no type record
    // for the query to go by.
    const auto* renderer =
        dynamic_cast<const Renderer*>(GameObjectQueryComponent(gameObject, Renderer::GetClassRuntimeType()));
    if (renderer == nullptr)
        return false;
    // These are local bounds as last computed, with no update forced. On false, out is left
    // untouched.
    out = renderer->GetLocalBounds();
    return true;
}

AABB Renderer::GetUpdatedLocalBounds()
{
    if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
        table->UpdateRendererNow(*this);
    return m_TransformInfo.localAABB;
}

// Takes matrix, type and bounds from the drawing transform, in that order because the world box
// needs both the matrix and the local box. A box of half-size 1 at the origin, under scale 2 and a
// move of 5 along x, becomes one of half-size 2 centred at x = 5.
void Renderer::UpdateTransformInfo()
{
    Transform* transform = GetTransformToDrawWith();
    if (transform == nullptr)
        return;
    const TransformAccess access = TransformGetTransformAccess(*transform);
    TransformGetLocalToWorldMatrix(access, m_TransformInfo.worldMatrix);
    m_TransformInfo.transformType = uint32_t(TransformGetTransformType(access));
    // For MeshRenderer, GetLocalBounds returns this very field, so the assignment keeps what its
    // UpdateLocalBounds stored. Other kinds may compute the box here.
    m_TransformInfo.localAABB = GetLocalBounds();
    TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
    // Culling works from the registry's copy of the world box, so it has to follow each
    // recomputation.
    if (IsInScene())
        GetRendererRegistry().SetBounds(GetSceneHandle(), m_TransformInfo.worldAABB);
}

// A negative count is taken as 0, while one above the limit is refused and changes nothing. Asking
// for the current count succeeds without marking the renderer.
bool Renderer::SetMaterialCount(int32_t count)
{
    if (count < 0)
        count = 0;
    if (count > kRendererMaxMaterialSlots)
    {
        ErrorStringObject(GetInstanceID(), "A renderer takes at most %d materials; %d were asked for.",
                          kRendererMaxMaterialSlots, count);
        return false;
    }
    if (size_t(count) == m_Materials.size())
        return true;
    m_Materials.resize(size_t(count));
    // The sheets and the static-batch count follow the material list: cutting a renderer that
    // covers three batched sub-meshes down to two materials leaves 2.
    ResizeMaterialCustomProperties(size_t(count));
    if (m_RendererData.staticBatchSubMeshCount > uint16_t(count))
        m_RendererData.staticBatchSubMeshCount = uint16_t(count);
    // A count cut to 0 also ends static batching and changes the drawing transform, so matrix and
    // bounds are due again.
    if (IsInScene())
        if (RendererTypeUpdateTable* table = GetRendererUpdateTable())
            table->MarkTransformChanged(*this);
    return true;
}

// Does not grow the list: an index beyond it returns false without a message, and only one past
// the slot limit is logged. Call SetMaterialCount first for a new slot.
bool Renderer::SetMaterialAt(PPtr<Material> material, int32_t index)
{
    if (index >= kRendererMaxMaterialSlots)
    {
        ErrorStringObject(GetInstanceID(), "Material slot %d is past the renderer's %d slots.", index,
                          kRendererMaxMaterialSlots);
        return false;
    }
    if (index < 0 || size_t(index) >= m_Materials.size())
        return false;
    m_Materials[size_t(index)] = material;
    return true;
}

Material* Renderer::GetMaterialInstance(int32_t index)
{
    if (index < 0 || index >= kRendererMaxMaterialSlots)
    {
        ErrorStringObject(GetInstanceID(), "Material slot %d is past the renderer's %d slots.", index,
                          kRendererMaxMaterialSlots);
        return nullptr;
    }
    // The slot may lie beyond the list but within the limit; it then counts as having no material
    // yet.
    Material* current =
        index < GetMaterialCount() ? static_cast<Material*>(m_Materials[size_t(index)]) : nullptr;
    Material* instance = MaterialInstanceForRenderer(current, *this, false);
    if (instance == nullptr)
        return nullptr;
    // The list grows only once the instance exists, so a failure above leaves the renderer as it
    // was.
    if (index >= GetMaterialCount())
        SetMaterialCount(index + 1);
    // When the slot already held its instance, the same pointer comes back and nothing is written.
    if (instance != current)
        SetMaterialAt(PPtr<Material>(instance), index);
    return instance;
}

void Renderer::SetCastShadows(uint32_t mode)
{
    SetFlagField(m_Flags, kRendererFlagsCastShadowsShift, kCastShadowsBits, mode);
    if (IsInScene())
    {
        RegistryNode& node = GetRendererRegistry().GetNode(size_t(GetSceneHandle()));
        // The node repeats the two shadow bits for culling. The same mask is applied as for
        // m_Flags, so both agree: a mode of 6 is stored as 2 in either place.
        node.flags = (node.flags & ~(3u << kRegistryNodeCastShadowsShift)) |
                     ((mode & kCastShadowsBits) << kRegistryNodeCastShadowsShift);
    }
}

void Renderer::SetLightProbeUsage(uint32_t usage)
{
    SetFlagField(m_Flags, kRendererFlagsLightProbeUsageShift, kLightProbeUsageBits, usage);
}

void Renderer::SetReceiveShadows(bool value)
{
    SetFlagField(m_Flags, 8, 1, value ? 1u : 0u);
}

void Renderer::SetMotionVectors(uint32_t mode)
{
    SetFlagField(m_Flags, kRendererFlagsMotionVectorsShift, kMotionVectorsBits, mode);
}

uint32_t Renderer::GetMotionVectors() const
{
    return FlagField(m_Flags, kRendererFlagsMotionVectorsShift, kMotionVectorsBits);
}

void Renderer::SetReflectionProbeUsage(uint32_t usage)
{
    SetFlagField(m_Flags, kReflectionProbeUsageShift, kReflectionProbeUsageBits, usage);
}

uint32_t Renderer::GetReflectionProbeUsage() const
{
    return FlagField(m_Flags, kReflectionProbeUsageShift, kReflectionProbeUsageBits);
}

void Renderer::SetSortingOrder(int16_t order)
{
    // Setting the same order again is skipped, as UpdateSortingKey could make a whole sorting
    // group sort anew.
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    UpdateSortingKey();
}

// Selects the baked index with 0 and the dynamic one with 1; other selectors are ignored. A value
// of -1 removes the lightmap quietly, while 70000 or -2 logs an error and also stores
// kRendererNoLightmap.
void Renderer::SetLightmapIndex(int32_t value, int32_t which)
{
    if (which != 0 && which != 1)
        return;
    uint16_t stored = kRendererNoLightmap;
    if (value >= 0 && value <= 0xFFFF)
        stored = uint16_t(value);
    else if (value != -1)
        ErrorStringObject(GetInstanceID(), "Lightmap index must be less than %d", 0xFFFF);
    (which == 0 ? m_RendererData.lightmapIndex : m_RendererData.lightmapIndexDynamic) = stored;
}

void Renderer::SetSortingLayerID(int32_t uniqueID)
{
    if (!TagManagerIsValidSortingLayerID(uint32_t(uniqueID)))
    {
        ErrorStringObject(GetInstanceID(),
                          "Invalid layer id. Please use the unique id of the layer (which is not "
                          "the same as its index in the list).");
        return;
    }
    // The caller's unique ID is turned into the layer's position in the list, which is what the
    // sorting key needs. An invalid ID returned above with the old layer still in place.
    m_SortingLayer = int16_t(TagManagerFindSortingLayerByID(uint32_t(uniqueID)));
    UpdateSortingKey();
}

int32_t Renderer::GetSortingLayerID() const
{
    // Translated back from the stored list position on each call.
    return int32_t(TagManagerGetSortingLayerUniqueID(m_SortingLayer));
}

core::string Renderer::GetSortingLayerName() const
{
    core::string name;
    TagManagerGetSortingLayerName(name, m_SortingLayer);
    return name;
}

void Renderer::SetSortingLayerName(const core::string& name)
{
    // Goes through the ID setter, so a name gets the same validity check and key update as an ID.
    SetSortingLayerID(int32_t(TagManagerSortingLayerNameToUniqueID(name)));
}

// The key is a cached combination of layer and order, so call this after changing either of them
// directly, as AwakeFromLoad does after a read.
void Renderer::UpdateSortingKey()
{
    m_RendererData.sortingKey = MakeRendererSortingKey(m_SortingLayer, m_SortingOrder);
    // A renderer in a sorting group moves within it: the group sorts its members again.
    const uint32_t group = GetSortingGroupID();
    if (group != kNoSortingGroup)
        if (SortingGroupManager* manager = GetSortingGroupManagerPtr())
            manager->GroupByIndex(group);
}
