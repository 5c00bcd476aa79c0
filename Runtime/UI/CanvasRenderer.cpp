/*
 * Collects an interface graphic's draw state and copies it into the source records its canvas
 * batches from. Setters store a value, OR bits into m_ChangeBits and report the renderer to the
 * canvas manager; the manager later calls back through the hook table into ApplyChanges, which
 * writes the changed parts and clears the bits. Records come from the canvas side: when membership
 * changes, this code flags canvases dirty, and the rebuilt list calls back into Registered, which
 * sets the canvas and marks nearly everything for copying. Transform changes arrive through three
 * change systems registered in InitializeClass, which has to run before a renderer can listen to
 * them.
 */
#include "Runtime/UI/CanvasRenderer.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/Formats/TextureFormat.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"

namespace UI
{
namespace
{
// Handles shared by all renderers. InitializeClass fills them in and CleanupClass gives them back;
// in between, Bit turns them into the masks the transform hierarchy uses.
int32_t s_GlobalTRSSystem = kTransformChangeSystemNone;
int32_t s_ParentSystem = kTransformChangeSystemNone;
int32_t s_SiblingSystem = kTransformChangeSystemNone;

constexpr uint32_t kCullTransparentMeta = 0x800000;
// More materials than a renderer could ever draw are refused rather than allocated.
constexpr int32_t kMaxMaterialCount = 65535;
// The changes GetHasMoved reports.
constexpr uint16_t kMovedBits = kRendererChangeBounds | kRendererChangeTransform |
                                kRendererChangeLocalBounds | kRendererChangeEvenInactive;
// The value is 0x807. Its low part, 0x007, lies inside kMovedBits, so a renderer marked with it
// answers true from GetHasMoved until ApplyChanges clears the bits.
constexpr uint16_t kMovedChange =
    kRendererChangeBatches | kRendererChangeLocalBounds | kRendererChangeTransform | kRendererChangeBounds;

uint64_t Bit(int32_t system)
{
    // System 5 gives 32. A negative handle, one that is not registered, gives 0, so masks built
    // from it match nothing and no shift by a negative count takes place.
    return system >= 0 ? uint64_t(1) << system : 0;
}

Transform* TransformOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}

bool ActiveInHierarchy(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject);
}

// The nearest enabled canvas on the transform or above it.
Canvas* CanvasAbove(Transform* transform)
{
    for (Transform* walk = transform; walk != nullptr; walk = walk->GetParent())
    {
        GameObject* gameObject = walk->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        auto* canvas =
            static_cast<Canvas*>(GameObjectQueryComponent(*gameObject, Canvas::GetClassRuntimeType()));
        // A canvas the manager does not hold is passed over and the search goes on upwards, so a
        // renderer below a disabled nested canvas ends up on the next enabled one.
        if (canvas != nullptr && canvas->IsAddedToManager())
            return canvas;
    }
    return nullptr;
}

// Flag 4 on the canvas and on its ancestors up to and including the first that has records.
void DirtyRenderersUpwards(Canvas& canvas)
{
    canvas.SetDirty(kCanvasDirtyRenderers);
    for (Canvas* parent = canvas.GetParentCanvas(); parent != nullptr; parent = parent->GetParentCanvas())
    {
        parent->SetDirty(kCanvasDirtyRenderers);
        // The test comes after SetDirty, so the first ancestor with records is flagged too. With A
        // inside B (no records) inside C (records) inside D, a call on A flags A, B and C and
        // leaves D alone.
        if (!parent->GetCanvasData().sourceRecords.empty())
            break;
    }
}

// The canvas that owns the canvas data (the renderer's canvas or one of its ancestors).
Canvas* CanvasOwning(Canvas* start, const CanvasData* data)
{
    // The data pointer is only compared by address, not read through. Null data ends the loop at
    // once, so a renderer without a record has no owning canvas.
    for (Canvas* walk = start; walk != nullptr && data != nullptr; walk = walk->GetParentCanvas())
        if (&walk->GetCanvasData() == data)
            return walk;
    return nullptr;
}

CanvasRenderer* RendererOn(Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<CanvasRenderer*>(
        GameObjectQueryComponent(*gameObject, CanvasRenderer::GetClassRuntimeType()));
}

// Pending bits of the renderer's own slot for the given systems; clears them.
uint64_t TakeOwnPending(CanvasRenderer& renderer, uint64_t systems)
{
    Transform* transform = TransformOf(renderer);
    if (transform == nullptr)
        return 0;
    TransformHierarchy* hierarchy = transform->GetHierarchyInternal();
    const int32_t slot = transform->GetSlotInternal();
    if (!TransformHierarchyIsValidSlot(hierarchy, slot))
        return 0;
    // Looks at this one slot, unlike TakeCanvasRendererTransformChanges, which collects the
    // changes of all transforms. Clearing the bits found keeps the same change from being handled
    // a second time.
    const uint64_t pending = hierarchy->changedMasks[slot] & systems;
    if (pending != 0)
        TransformHierarchySetChangedBits(hierarchy, slot, pending, false);
    return pending;
}

// ---- Message handlers ----

void OnGroupChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->OnCanvasGroupChanged();
}

void OnHierarchyChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->OnCanvasHierarchyChanged();
}

// ---- The batching code's renderer hooks ----

CanvasRenderer* HookRendererOf(GameObject& gameObject)
{
    return static_cast<CanvasRenderer*>(
        GameObjectQueryComponent(gameObject, CanvasRenderer::GetClassRuntimeType()));
}

CanvasRendererReference* HookReference(CanvasRenderer& renderer, bool pop)
{
    return &renderer.GetReference(pop);
}

bool HookHasPopDraw(const CanvasRenderer& renderer)
{
    return renderer.GetHasPopInstruction();
}

void HookLeftCanvas(CanvasRenderer& renderer, CanvasData& previous)
{
    renderer.LeaveCanvas(previous);
}

// Declared ahead because the hook table needs its address, while its body needs
// CanvasRendererRegistration, which is defined after the table.
void HookRegistered(CanvasRenderer& renderer, Canvas& canvas, bool pop);

void HookTakeTransformChanges(Canvas&)
{
    TakeCanvasRendererTransformChanges();
}

// The manager gets ApplyCanvasRendererChanges as a callback, so it can apply the renderers
// reported for this canvas without knowing the CanvasRenderer class.
void HookApplyChanges(Canvas& canvas)
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->ApplyRendererChanges(canvas, &ApplyCanvasRendererChanges);
}

// The table has static storage because the batching code is handed its address, not a local that
// would be gone after InitializeClass returns.
const CanvasRendererHooks kRendererHooks = []
{
    CanvasRendererHooks hooks;
    hooks.rendererOf = &HookRendererOf;
    hooks.reference = &HookReference;
    hooks.hasPopDraw = &HookHasPopDraw;
    hooks.leftCanvas = &HookLeftCanvas;
    hooks.registered = &HookRegistered;
    hooks.takeRendererTransformChanges = &HookTakeTransformChanges;
    hooks.applyRendererChanges = &HookApplyChanges;
    return hooks;
}();

bool RegisterCanvasRendererEngineClass()
{
    return CanvasRenderer::RegisterCanvasRendererClass();
}
} // namespace

// A class of the unit's own: it reaches the renderer's private state on registration.
struct CanvasRendererRegistration
{
    // The struct stands outside the unnamed namespace because the class names
    // UI::CanvasRendererRegistration as its friend; a struct of the same name inside the unnamed
    // namespace would be another type without access.
    static void Registered(CanvasRenderer& renderer, Canvas& canvas, bool pop)
    {
        if (!pop)
        {
            // The canvas's list was rebuilt from zero totals: the renderer's share starts again.
            renderer.m_Totals = CanvasRendererTotals();
            renderer.SetCanvas(&canvas);
        }
        // The value is every change bit except kRendererChangeEvenInactive (0xfff without 0x400).
        // A new record holds nothing of this renderer yet, so all parts have to be written,
        // including the record index and the mesh and cull steps that build up the totals again.
        // Without the 0x400 bit, an inactive renderer's copy waits until it is active, unless that
        // bit was already set.
        renderer.MarkChanged(0xbff);
    }
};

namespace
{
void HookRegistered(CanvasRenderer& renderer, Canvas& canvas, bool pop)
{
    CanvasRendererRegistration::Registered(renderer, canvas, pop);
}
} // namespace

REGISTER_ENGINE_CLASS("CanvasRenderer", kEngineClassOrderBehaviours + 8, &RegisterCanvasRendererEngineClass);

IMPLEMENT_OBJECT_CLASS(CanvasRenderer, kCanvasRendererClassID, "UI", kObjectClassSealed)

CanvasRenderer::CanvasRenderer(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode), m_Materials(label), m_PopMaterials(label)
{
}

CanvasRenderer::~CanvasRenderer()
{
    // Does nothing if MainThreadCleanup already gave the mesh data back, since ReleaseMesh leaves
    // the pointer null.
    ReleaseMesh();
}

template <class TransferFunction>
void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    // The base fields go first, which fixes the order of the stored form. A pass that only remaps
    // object references can stop after them, because the one field added here is a bool.
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_CullTransparentMesh, "m_CullTransparentMesh", kCullTransparentMeta);
}

IMPLEMENT_OBJECT_TRANSFER(CanvasRenderer)

bool CanvasRenderer::RegisterCanvasRendererClass()
{
    // The two extras tie the change systems and the batching hooks to the life of the class: set
    // up when it is initialized, taken down at cleanup.
    ObjectClassRegistrationExtras extras;
    extras.initialize = &CanvasRenderer::InitializeClass;
    extras.cleanup = &CanvasRenderer::CleanupClass;
    return RegisterClass("UI", extras);
}

void CanvasRenderer::InitializeClass()
{
    // A message without a number is skipped. Both callbacks are registered for the class, so one
    // registration serves all renderers and the receiver says which one is meant.
    for (const MessageIdentifier* message :
         {&GetOnCanvasGroupChangedMessage(), &GetOnCanvasHierarchyChangedMessage()})
        if (message->messageID != kMessageIDNotNumbered)
            RegisterMessageCallback(GetMessageHandler(), GetClassRuntimeType(), *message,
                                    message == &GetOnCanvasGroupChangedMessage() ? &OnGroupChanged
                                                                                 : &OnHierarchyChanged,
                                    nullptr);
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // Each system is registered only while its handle is still none, so running the initialization
    // again keeps the handles that listening renderers already use.
    if (s_GlobalTRSSystem == kTransformChangeSystemNone)
        s_GlobalTRSSystem = dispatch.RegisterSystem("gCanvasRendererTransformGlobalTRSChangeSystem",
                                                    TransformChangeMask::kWorldPosition |
                                                        TransformChangeMask::kWorldRotation |
                                                        TransformChangeMask::kWorldScale);
    if (s_ParentSystem == kTransformChangeSystemNone)
        s_ParentSystem = dispatch.RegisterSystem("gCanvasRendererParentHierarchyChangeSystem",
                                                 TransformChangeMask::kParent);
    if (s_SiblingSystem == kTransformChangeSystemNone)
        s_SiblingSystem = dispatch.RegisterSystem("gCanvasRendererSiblingHierarchyChangeSystem",
                                                  TransformChangeMask::kSiblingOrder);
    InstallCanvasBatching(&kRendererHooks);
}

// The hooks are taken out before the systems are unregistered, because one of them, the transform
// hook, works with the system handles.
void CanvasRenderer::CleanupClass()
{
    UninstallCanvasBatching();
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    dispatch.UnregisterSystem(&s_GlobalTRSSystem);
    dispatch.UnregisterSystem(&s_ParentSystem);
    dispatch.UnregisterSystem(&s_SiblingSystem);
}

void InstallCanvasRendererHooks()
{
    // Puts back the hook table alone; message callbacks and change systems stay as InitializeClass
    // left them.
    InstallCanvasBatching(&kRendererHooks);
}

// ---- Lifecycle ----

void CanvasRenderer::MainThreadCleanup()
{
    if (m_MainReference.canvasData != nullptr || m_PopReference.canvasData != nullptr)
    {
        // The batch build is waited for before the records are taken out of the canvas data it
        // works on. The owner is found from the record, since the data may belong to an ancestor
        // of the renderer's own canvas.
        if (Canvas* owner = CanvasOwning(LiveCanvas(), m_MainReference.canvasData))
            SyncFence(owner->GetBatchData().buildFence);
        RemoveRendererRecord(m_MainReference);
        RemoveRendererRecord(m_PopReference);
    }
    ReleaseMesh();
    m_LocalBounds = MinMaxAABB();
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Materials.clear();
    m_MainTexture = m_AlphaTexture = 0;
    m_TexelSize = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    m_AlphaOnly = false;
    // The manager is told while m_Canvas is still set, because the canvas is part of what
    // identifies the entry to forget.
    if (CanvasManager* manager = GetCanvasManagerPtr(); manager != nullptr && m_Canvas != nullptr)
        manager->ForgetRenderer(m_Canvas, *this);
    Super::MainThreadCleanup();
}

void CanvasRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The m_Listening test lets repeated awakes pass without subscribing twice. The bits marked
    // are 0xc02; the 0x400 among them lets ApplyChanges go ahead even if the game object is
    // inactive by then.
    if (ActiveInHierarchy(*this) && !m_Listening)
    {
        StartListening();
        MarkChanged(kRendererChangeEvenInactive | kRendererChangeBatches | kRendererChangeTransform);
    }
    // A renderer that already has a main record is on a canvas and needs no new search. Otherwise
    // the search only flags the canvas found, and the record is made when that canvas lists its
    // renderers again.
    if ((mode & 1) == 0 && m_MainReference.canvasData == nullptr)
        ResolveCanvas();
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Flags the canvas that holds the record, which can be an ancestor of m_Canvas. Without a
    // record nothing is flagged.
    if (Canvas* owner = CanvasOwning(LiveCanvas(), m_MainReference.canvasData))
        owner->SetDirty(kCanvasDirtyRenderers);
}

void CanvasRenderer::WillDestroyComponent()
{
    // Forgetting comes before SetCanvas(nullptr), which would wipe the canvas pointer the manager
    // needs.
    if (CanvasManager* manager = GetCanvasManagerPtr(); manager != nullptr && m_Canvas != nullptr)
        manager->ForgetRenderer(m_Canvas, *this);
    SetCanvas(nullptr);
}

void CanvasRenderer::Deactivate(DeactivationMode mode)
{
    if (!m_Listening)
        return;
    if (mode == DeactivationMode::kNormal)
    {
        // Changes still pending on the transform are taken now, since this renderer stops
        // listening right after. Both bits are read in one call and kept in a local, because the
        // call clears them in the hierarchy.
        const uint64_t pending = TakeOwnPending(*this, Bit(s_ParentSystem) | Bit(s_SiblingSystem));
        if ((pending & Bit(s_ParentSystem)) != 0)
            TakeParentChange();
        if ((pending & Bit(s_SiblingSystem)) != 0)
            TakeSiblingChange();
        // Marks the bits directly instead of calling TakeTransformChange, so no dimensions message
        // is sent to a game object that is being deactivated.
        if (TakeOwnPending(*this, Bit(s_GlobalTRSSystem)) != 0)
            MarkChanged(kMovedChange);
    }
    StopListening();
}

void CanvasRenderer::StartListening()
{
    // Without a transform hierarchy there is no slot to subscribe, and m_Listening stays false, so
    // the next AwakeFromLoad on an active object tries again.
    Transform* transform = TransformOf(*this);
    if (transform == nullptr || transform->GetHierarchyInternal() == nullptr)
        return;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    for (int32_t system : {s_GlobalTRSSystem, s_ParentSystem, s_SiblingSystem})
        if (system >= 0)
            dispatch.SetSystemInterested(transform->GetHierarchyInternal(), transform->GetSlotInternal(),
                                         system, true);
    m_Listening = true;
}

void CanvasRenderer::StopListening()
{
    // Cleared before the early return, so the renderer counts as not listening even when its
    // transform is already gone.
    m_Listening = false;
    Transform* transform = TransformOf(*this);
    if (transform == nullptr || transform->GetHierarchyInternal() == nullptr)
        return;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    for (int32_t system : {s_GlobalTRSSystem, s_ParentSystem, s_SiblingSystem})
        if (system >= 0)
            dispatch.SetSystemInterested(transform->GetHierarchyInternal(), transform->GetSlotInternal(),
                                         system, false);
}

// ---- Canvas membership ----

void CanvasRenderer::SetCanvas(Canvas* canvas)
{
    // Pointer and ID are written together because LiveCanvas trusts the pointer only while the ID
    // still leads to the same object. Setting m_Canvas alone would make the renderer look as if it
    // had no canvas.
    m_Canvas = canvas;
    m_CanvasID = canvas != nullptr ? canvas->GetInstanceID() : 0;
}

Canvas* CanvasRenderer::LiveCanvas() const
{
    // The canvas may have gone while this renderer was not told (its game object inactive then).
    if (m_Canvas == nullptr || InstanceIDMapFind(m_CanvasID) != static_cast<Object*>(m_Canvas))
        return nullptr;
    return m_Canvas;
}

// Without a live canvas nobody is told, but the bits stay in m_ChangeBits. They go out with the
// next mark made once a canvas is set, at the latest the one in Registered.
void CanvasRenderer::Report()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        if (Canvas* canvas = LiveCanvas())
            manager->ReportRendererChange(canvas, *this);
}

void CanvasRenderer::MarkChanged(uint16_t bits)
{
    // Bits pile up between two applies: a colour change (0x840) followed by a clipping change
    // (0x810) leaves 0x850, and both parts are copied in a single pass.
    m_ChangeBits = uint16_t(m_ChangeBits | bits);
    Report();
}

void CanvasRenderer::ResolveCanvas()
{
    Canvas* found = CanvasAbove(TransformOf(*this));
    // Only a real change of canvas drops the entry with the old one; a report already waiting with
    // the same canvas stays in place.
    if (found != m_Canvas && m_Canvas != nullptr)
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->ForgetRenderer(m_Canvas, *this);
    SetCanvas(found);
    if (found != nullptr)
        DirtyRenderersUpwards(*found);
}

void CanvasRenderer::TakeParentChange()
{
    // Has to be worked out before SetCanvas, because the search starts from the current canvas and
    // the old one would be out of reach afterwards.
    Canvas* recordCanvas = CanvasOwning(LiveCanvas(), m_MainReference.canvasData);
    Canvas* found = CanvasAbove(TransformOf(*this));
    if (found != m_Canvas && m_Canvas != nullptr)
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->ForgetRenderer(m_Canvas, *this);
    SetCanvas(found);
    if (found != nullptr)
    {
        // The new canvas has to list this renderer, and the one still holding the old record has
        // to drop it. When both are the same canvas, one flag does for both.
        DirtyRenderersUpwards(*found);
        if (recordCanvas != nullptr && recordCanvas != found)
            DirtyRenderersUpwards(*recordCanvas);
        return;
    }
    // No canvas was found above. If a record remains, its canvas rebuilds its list without this
    // renderer. If not, the move is only kept in the change bits, where GetHasMoved can see it;
    // Report finds no canvas to tell.
    if (recordCanvas != nullptr)
        recordCanvas->SetDirty(kCanvasDirtyRenderers);
    else
        MarkChanged(kMovedChange);
}

void CanvasRenderer::TakeSiblingChange()
{
    // Sibling order decides the place in the canvas's list and touches none of the renderer's own
    // values, so the list is flagged and no change bit is set.
    if (Canvas* canvas = LiveCanvas())
        canvas->SetDirty(kCanvasDirtyRenderers);
}

void CanvasRenderer::TakeTransformChange()
{
    // On a pixel-perfect canvas outside world space, moving alone sends the dimensions message, so
    // components on the game object can react as if their rectangle had changed. Other canvases go
    // straight to marking the move.
    if (LiveCanvas() != nullptr && LiveCanvas()->GetRenderMode() != kRenderModeWorldSpace &&
        LiveCanvas()->GetPixelPerfect())
    {
        const MessageIdentifier& message = GetOnRectTransformDimensionsChangeMessage();
        if (GameObject* gameObject = GetGameObjectPtr();
            gameObject != nullptr && message.messageID != kMessageIDNotNumbered)
        {
            MessageData data;
            GameObjectSendMessage(*gameObject, message, data);
        }
    }
    MarkChanged(kMovedChange);
}

void CanvasRenderer::LeaveCanvas(CanvasData& previous)
{
    if (CanvasManager* manager = GetCanvasManagerPtr(); manager != nullptr && m_Canvas != nullptr)
        manager->ForgetRenderer(m_Canvas, *this);
    // Replaces the share this renderer had in the previous canvas's totals with an empty one, so
    // that canvas stops counting it.
    UpdateCanvasTotals(previous, m_Totals, CanvasRendererTotals());
}

void CanvasRenderer::OnCanvasGroupChanged()
{
    // Alpha inherited from canvas groups is worked out only under this bit, so a group change that
    // did not set it would leave the old multiplier in the record.
    MarkChanged(kRendererChangeBatches | kRendererChangeInheritedAlpha);
}

void CanvasRenderer::OnCanvasHierarchyChanged()
{
    // A pending re-parenting is taken first, so the canvas flagged below is the one now above the
    // transform. LiveCanvas is read afterwards because TakeParentChange may have replaced it.
    if (TakeOwnPending(*this, Bit(s_ParentSystem)) != 0)
        TakeParentChange();
    Canvas* canvas = LiveCanvas();
    if (canvas == nullptr)
        return;
    DirtyRenderersUpwards(*canvas);
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->ForgetRenderer(m_Canvas, *this);
    // The canvas comes back through Registered when a list is rebuilt, or through a later search.
    // Until then marks collect in m_ChangeBits without being reported.
    SetCanvas(nullptr);
}

// ---- State ----

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    // Even an equal colour rebuilds the batches.
    MarkChanged(kRendererChangeBatches | kRendererChangeColor);
}

void CanvasRenderer::EnableRectClipping(const Vector4f& rect)
{
    // The rectangle is compared only while clipping is on. DisableRectClipping keeps the old one,
    // so turning clipping on again with the same values still marks a change.
    if (m_Clipping && rect == m_ClipRect)
        return;
    m_Clipping = true;
    m_ClipRect = rect;
    MarkChanged(kRendererChangeBatches | kRendererChangeClipping);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_Clipping)
        return;
    m_Clipping = false;
    MarkChanged(kRendererChangeBatches | kRendererChangeClipping);
}

void CanvasRenderer::SetHasPopInstruction(bool value)
{
    if (value == m_HasPopInstruction)
        return;
    m_HasPopInstruction = value;
    // The flag decides whether the renderer has a second, pop draw, so the canvas must list its
    // renderers again; no change bit could add or remove a record.
    if (Canvas* canvas = LiveCanvas())
        canvas->SetDirty(kCanvasDirtyRenderers);
}

void CanvasRenderer::SetMaterialCountOf(dynamic_array<int32_t>& materials, int32_t count)
{
    // Both ends are allowed: 0 empties the list and 65535 is accepted, while -1 and 65536 are
    // logged and leave it as it was. How many materials are drawn is limited later, in
    // ApplyToRecord.
    if (count < 0 || count > kMaxMaterialCount)
    {
        ErrorStringObject(GetInstanceID(), "Failed setting material count %d: it must be within 0 and %d.",
                          count, kMaxMaterialCount);
        return;
    }
    if (size_t(count) == materials.size())
        return;
    // Added slots hold 0, the ID that stands for no material; slots that remain keep theirs.
    materials.resize(size_t(count), 0);
    MarkChanged(kRendererChangeBatches | kRendererChangeMaterials);
}

void CanvasRenderer::SetMaterialCount(int32_t count)
{
    SetMaterialCountOf(m_Materials, count);
}

void CanvasRenderer::SetPopMaterialCount(int32_t count)
{
    SetMaterialCountOf(m_PopMaterials, count);
}

bool CanvasRenderer::SetMaterialOf(dynamic_array<int32_t>& materials, Material* material, int32_t index)
{
    if (index < 0 || size_t(index) >= materials.size())
    {
        ErrorStringObject(GetInstanceID(), "Failed setting material. Index is out of bounds.");
        return false;
    }
    // Instance IDs are kept, not pointers, so a material destroyed later leaves no dangling
    // pointer here. Setting the same one again returns true without marking a change.
    const int32_t id = material != nullptr ? material->GetInstanceID() : 0;
    if (materials[size_t(index)] != id)
    {
        materials[size_t(index)] = id;
        MarkChanged(kRendererChangeBatches | kRendererChangeMaterials);
    }
    return true;
}

bool CanvasRenderer::SetMaterial(Material* material, int32_t index)
{
    return SetMaterialOf(m_Materials, material, index);
}

bool CanvasRenderer::SetPopMaterial(Material* material, int32_t index)
{
    return SetMaterialOf(m_PopMaterials, material, index);
}

int32_t CanvasRenderer::GetMaterialID(int32_t index) const
{
    return index >= 0 && size_t(index) < m_Materials.size() ? m_Materials[size_t(index)] : 0;
}

int32_t CanvasRenderer::GetPopMaterialID(int32_t index) const
{
    return index >= 0 && size_t(index) < m_PopMaterials.size() ? m_PopMaterials[size_t(index)] : 0;
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    const int32_t id = texture != nullptr ? texture->GetInstanceID() : 0;
    bool alphaOnly = false;
    Vector4f texel(0.0f, 0.0f, 0.0f, 0.0f);
    if (texture != nullptr)
    {
        const float width = float(texture->GetDataWidth());
        const float height = float(texture->GetDataHeight());
        // Holds one texel's size, then the size in texels: 256 by 128 gives (0.00390625,
        // 0.0078125, 256, 128). A zero width or height gives 0 in place of a division by zero.
        texel =
            Vector4f(width > 0.0f ? 1.0f / width : 0.0f, height > 0.0f ? 1.0f / height : 0.0f, width, height);
        // The exact type is compared, so the cast and the format query happen only for a plain
        // Texture2D; other texture types count as not alpha-only.
        alphaOnly = texture->GetRuntimeType() == Texture2D::GetClassRuntimeType() &&
                    static_cast<Texture2D*>(texture)->GetTextureFormat() == kTexFormatAlpha8;
    }
    const bool changed = id != m_MainTexture || alphaOnly != m_AlphaOnly;
    m_MainTexture = id;
    m_TexelSize = texel;
    m_AlphaOnly = alphaOnly;
    if (changed)
        MarkChanged(kRendererChangeBatches | kRendererChangeMaterials);
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    const int32_t id = texture != nullptr ? texture->GetInstanceID() : 0;
    if (id == m_AlphaTexture)
        return;
    m_AlphaTexture = id;
    MarkChanged(kRendererChangeBatches | kRendererChangeMaterials);
}

void CanvasRenderer::ReleaseMesh()
{
    // The renderer holds one reference to the shared mesh data. Setting the pointer to null
    // afterwards makes a second call harmless, which cleanup followed by the destructor relies on.
    if (m_MeshData != nullptr)
        SharedMeshDataRelease(m_MeshData);
    m_MeshData = nullptr;
}

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    ReleaseMesh();
    m_LocalBounds = MinMaxAABB();
    if (mesh != nullptr)
    {
        // The bounds are copied now, so a later change to the mesh's box reaches the renderer only
        // through another SetMesh.
        const AABB& box = mesh->m_LocalAABB;
        m_LocalBounds = MinMaxAABB(box.GetMin(), box.GetMax());
        m_MeshData = MeshAcquireSharedData(*mesh);
        // Only a warning: the data is kept whole, and ApplyToRecord copies no more than the limit.
        if (m_MeshData != nullptr && m_MeshData->subMeshes.size() > size_t(kCanvasRendererMaxSubMeshes))
            LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(),
                              "Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.",
                              mesh->GetName(), kCanvasRendererMaxSubMeshes);
    }
    // Marked even for the same mesh or null, so calling again with an edited mesh refreshes the
    // record.
    MarkChanged(kRendererChangeBatches | kRendererChangeMesh | kRendererChangeLocalBounds |
                kRendererChangeBounds);
}

void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Materials.clear();
    m_MainTexture = m_AlphaTexture = 0;
    m_TexelSize = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    m_AlphaOnly = false;
    // The value joins the batches, even-inactive, colour, mesh, materials, local bounds and bounds
    // bits. With 0x400 among them, the emptied state reaches the records even while the game
    // object is inactive. Clipping, cull flags, pop materials and the pop instruction keep their
    // values.
    MarkChanged(0xc6d);
}

void CanvasRenderer::SetCull(bool value)
{
    if (value == m_Cull)
        return;
    m_Cull = value;
    MarkChanged(kRendererChangeBatches | kRendererChangeCull);
}

void CanvasRenderer::SetCullTransparentMesh(bool value)
{
    if (value == m_CullTransparentMesh)
        return;
    m_CullTransparentMesh = value;
    // Shares its bit with SetCull; ApplyToRecord writes both flags whenever it is set.
    MarkChanged(kRendererChangeBatches | kRendererChangeCull);
}

bool CanvasRenderer::GetHasMoved()
{
    // Pending transform changes become change bits first, otherwise a move made since the last
    // canvas update would be missed. Nothing is reset here: the answer stays true until the bits
    // are applied.
    TakeCanvasRendererTransformChanges();
    return (m_ChangeBits & kMovedBits) != 0;
}

// ---- Applying changes ----

namespace
{
TextureID TextureIDOf(int32_t instanceID)
{
    if (instanceID == 0)
        return kNoTextureID;
    // Looked up at apply time, so an ID whose texture is gone, or that names another kind of
    // object, gives no texture instead of a bad pointer.
    Object* object = ObjectFromInstanceID(instanceID);
    return object != nullptr && object->Is<Texture>() ? static_cast<Texture*>(object)->GetTextureID()
                                                      : kNoTextureID;
}

int32_t SubMeshCount(const SharedMeshData* mesh, size_t materials)
{
    const size_t subMeshes = mesh != nullptr ? mesh->subMeshes.size() : 0;
    // A sub-mesh needs a material to be drawn: 3 sub-meshes with 2 materials give 2, and no mesh
    // gives 0.
    return int32_t(std::min({subMeshes, materials, size_t(kCanvasMaxSubMeshes)}));
}
} // namespace

// Copies the parts named by bits into one record. The pop draw differs from the main draw in its
// materials and its reference; mesh, colour, textures and clipping are shared. The caller must
// have checked that the record exists, because the reference's canvas data is used without a test.
void CanvasRenderer::ApplyToRecord(CanvasSourceRecord& record, bool pop, uint16_t bits)
{
    const dynamic_array<int32_t>& materials = pop ? m_PopMaterials : m_Materials;
    const CanvasRendererReference& reference = pop ? m_PopReference : m_MainReference;
    CanvasData& data = *reference.canvasData;
    const bool batches = (bits & kRendererChangeBatches) != 0;
    bool dirty = false;
    if ((bits & kRendererChangeRecordIndex) != 0)
    {
        record.sequence = reference.recordIndex;
        dirty = true;
    }
    if ((bits & kRendererChangeTransform) != 0)
    {
        Matrix4x4f localToWorld;
        Matrix4x4fSetIdentity(localToWorld);
        if (Transform* transform = TransformOf(*this))
            TransformGetLocalToWorldMatrix(transform->GetAccess(), localToWorld);
        // The matrix is relative to the root held in the canvas data, not to the world. Without a
        // transform the local part stays identity.
        Matrix4x4fMultiply(data.rootWorldToLocal, localToWorld, record.matrix);
        dirty |= batches;
    }
    if ((bits & kRendererChangeCull) != 0)
    {
        // The totals are updated for the main draw only. The computation already takes the pop
        // instruction into account, so doing it again for the pop record would be redundant.
        if (!pop)
            UpdateCanvasTotals(data, m_Totals,
                               ComputeCanvasRendererTotals(m_MeshData, m_Cull, m_HasPopInstruction));
        record.culled = m_Cull;
        record.cullTransparent = m_CullTransparentMesh;
        dirty = true;
    }
    if ((bits & kRendererChangeMesh) != 0)
    {
        if (!pop)
            UpdateCanvasTotals(data, m_Totals,
                               ComputeCanvasRendererTotals(m_MeshData, m_Cull, m_HasPopInstruction));
        SetCanvasRecordMesh(record, m_MeshData);
        const size_t copied =
            m_MeshData != nullptr ? std::min(m_MeshData->subMeshes.size(), size_t(kCanvasMaxSubMeshes)) : 0;
        for (size_t i = 0; i < copied; ++i)
            record.subMeshes[i] = m_MeshData->subMeshes[i];
        // Worked out here and again under the materials bit, because either can change it. It
        // cannot exceed the entries just copied, so older ones left behind them are not counted.
        record.subMeshCount = SubMeshCount(m_MeshData, materials.size());
        dirty = true;
    }
    if ((bits & kRendererChangeLocalBounds) != 0)
    {
        record.localBounds = m_LocalBounds;
        dirty = true;
    }
    if ((bits & kRendererChangeBounds) != 0)
    {
        // Gets nothing but the record, so it must follow the matrix and local bounds steps; run
        // earlier, it would work from the old values.
        UpdateRecordBounds(record);
        // Matrix, bounds and clipping ask for new batches only if the batches bit came with them,
        // while the other steps ask for them regardless.
        dirty |= batches;
    }
    if ((bits & kRendererChangeClipping) != 0)
    {
        record.clipping = m_Clipping;
        record.clipRect = m_ClipRect;
        dirty |= batches;
    }
    if ((bits & kRendererChangeColor) != 0)
    {
        record.colour = m_Color;
        dirty = true;
    }
    if ((bits & kRendererChangeInheritedAlpha) != 0)
    {
        Canvas* owner = CanvasOwning(LiveCanvas(), reference.canvasData);
        // The alpha runs from this transform up to the canvas that owns the record, which need not
        // be the nearest one. It starts from a factor of 1.
        Transform* stop = owner != nullptr ? TransformOf(*owner) : nullptr;
        record.alphaMultiplier = CanvasGroupAlphaBetween(TransformOf(*this), stop, 1.0f);
        dirty = true;
    }
    if ((bits & kRendererChangeMaterials) != 0)
    {
        const size_t copied = std::min(materials.size(), size_t(kCanvasMaxSubMeshes));
        // All slots are written, the unused ones with 0, so a shortened material list leaves no
        // old IDs behind.
        for (size_t i = 0; i < size_t(kCanvasMaxSubMeshes); ++i)
            record.materials[i] = i < copied ? materials[i] : 0;
        record.subMeshCount = SubMeshCount(m_MeshData, materials.size());
        record.mainTexture = uint32_t(TextureIDOf(m_MainTexture));
        record.alphaTexture = uint32_t(TextureIDOf(m_AlphaTexture));
        record.texelSize = m_TexelSize;
        record.alphaOnlyTexture = m_AlphaOnly;
        dirty = true;
    }
    if (dirty)
        data.dirtyFlags = uint16_t(data.dirtyFlags | kCanvasDirtyBatches);
}

void CanvasRenderer::ApplyChanges()
{
    CanvasSourceRecord* main = GetCanvasRecord(m_MainReference);
    // Without a main record the bits are kept, so changes made before the renderer is listed are
    // not lost.
    if (main == nullptr || m_ChangeBits == 0)
        return;
    // An inactive renderer keeps its bits for later unless the even-inactive bit is set, and then
    // all of its pending parts are written, not just that one.
    if (!ActiveInHierarchy(*this) && (m_ChangeBits & kRendererChangeEvenInactive) == 0)
        return;
    const uint16_t bits = m_ChangeBits;
    ApplyToRecord(*main, false, bits);
    if (CanvasSourceRecord* pop = GetCanvasRecord(m_PopReference))
        ApplyToRecord(*pop, true, bits);
    // Cleared only after both records were written, since the main and the pop draw must get the
    // same set of changes.
    m_ChangeBits = 0;
}

void ApplyCanvasRendererChanges(CanvasRenderer& renderer)
{
    renderer.ApplyChanges();
}

void TakeCanvasRendererTransformChanges()
{
    const uint64_t parent = Bit(s_ParentSystem), sibling = Bit(s_SiblingSystem),
                   moved = Bit(s_GlobalTRSSystem);
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // Leaves early when none of the three systems has a change, so calling this from GetHasMoved
    // costs little while nothing moves.
    if ((dispatch.GetGlobalChangedMask() & (parent | sibling | moved)) == 0)
        return;
    dynamic_array<TransformAccess> accesses(kMemTempAlloc);
    dynamic_array<uint64_t> masks(kMemTempAlloc);
    dispatch.GetAndClearChangedTransformsWithMasks(parent | sibling | moved, accesses, masks);
    // The renderers by instance ID: a handler may destroy objects (a managed snap, a re-parent).
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (size_t i = 0; i < accesses.size(); ++i)
    {
        const TransformAccess& access = accesses[i];
        Transform* transform = TransformHierarchyIsValidSlot(access.hierarchy, access.index)
                                   ? access.hierarchy->transforms[access.index]
                                   : nullptr;
        CanvasRenderer* renderer = transform != nullptr ? RendererOn(*transform) : nullptr;
        // A 0 is stored for a transform without a renderer so that ids and masks keep the same
        // indices.
        ids.push_back(renderer != nullptr ? renderer->GetInstanceID() : 0);
    }
    auto each = [&](uint64_t system, void (CanvasRenderer::*take)())
    {
        for (size_t i = 0; i < ids.size(); ++i)
        {
            if ((masks[i] & system) == 0 || ids[i] == 0)
                continue;
            // Looked up again before each step, because an earlier handler may have destroyed this
            // renderer; the type test guards against the ID naming something else.
            Object* object = InstanceIDMapFind(ids[i]);
            if (object != nullptr && object->Is<CanvasRenderer>())
                (static_cast<CanvasRenderer*>(object)->*take)();
        }
    };
    // Each kind is finished for all renderers before the next begins. Parents go first, so the
    // sibling and move steps already see the new canvas: a renderer moved from canvas A to B flags
    // B's list for its new order and reports its move to B.
    each(parent, &CanvasRenderer::TakeParentChange);
    each(sibling, &CanvasRenderer::TakeSiblingChange);
    each(moved, &CanvasRenderer::TakeTransformChange);
}

} // namespace UI
