/*
 * Implements the canvas component: its place in the tree of canvases, its effective settings, its
 * rect transform and its per-frame update. A canvas without a parent, or one that overrides
 * sorting, is registered with the manager; the others sit in their parent's nested list, and
 * ResolveParent moves a canvas between these places. Scale, render mode and camera are read from
 * the root canvas, while sorting is read from the nearest canvas that overrides it. Setters and
 * transform changes raise dirty flags, and UpdateCanvas consumes them from parent to child.
 * Manager and batching work is reached through two hook tables, and a step whose hook is absent is
 * skipped.
 */
#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"

namespace UI
{
namespace
{
// Scripts get it too: the interface components rebuild against their new canvas.
MessageIdentifier s_OnCanvasHierarchyChanged("OnCanvasHierarchyChanged", kMessageSendToScripts);
// Only the pointers are kept, so an installed table must outlive its use. The release store when
// installing pairs with the acquire load in Manager and Batch, which makes the table's contents
// visible to the reader.
std::atomic<const CanvasManagerHooks*> s_ManagerHooks{nullptr};
std::atomic<const CanvasBatchHooks*> s_BatchHooks{nullptr};
// The three system indices stay at their none value until InitializeClass registers them. Code
// that uses them tests for a negative index first, since it would otherwise shift by it.
int32_t s_ParentChangeSystem = kTransformHierarchyChangeSystemNone;
// The canvases' own transforms: world position, rotation or scale, and sibling order.
int32_t s_GlobalTRSChangeSystem = kTransformChangeSystemNone;
int32_t s_SiblingChangeSystem = kTransformChangeSystemNone;
// Counts the dimension messages sent, one for each recursive send however many objects receive it.
uint64_t s_DimensionsNotifications = 0;

constexpr int16_t kCanvasVersion = 3;
constexpr uint32_t kFlagMetaFlags = 1;
constexpr uint32_t kSortingLayerMetaFlags = 0x800001;
// The setter has a lower floor than the consistency check: a factor of 0.0005 set through
// SetScaleFactor is kept, and a later CheckConsistency raises it to 0.001.
constexpr float kMinScaleFactorSetter = 0.0001f;
constexpr float kMinScaleFactorChecked = 0.001f;
constexpr float kMinPixelsPerUnit = 0.0001f;

// Awake mode bits the canvas tests.
constexpr int32_t kAwakeBit1 = 1, kAwakeBit2 = 2, kAwakeBit4 = 4, kAwakeBit8 = 8, kAwakeBit16 = 16;

// Null while no table is installed. The wrappers below also test the single entry they call, so a
// table may fill in only some of its functions.
const CanvasManagerHooks* Manager()
{
    return s_ManagerHooks.load(std::memory_order_acquire);
}

const CanvasBatchHooks* Batch()
{
    return s_BatchHooks.load(std::memory_order_acquire);
}

void ManagerRegister(Canvas& canvas)
{
    if (const CanvasManagerHooks* hooks = Manager(); hooks != nullptr && hooks->registerCanvas != nullptr)
        hooks->registerCanvas(canvas);
}

void ManagerUnregister(Canvas& canvas)
{
    if (const CanvasManagerHooks* hooks = Manager(); hooks != nullptr && hooks->unregisterCanvas != nullptr)
        hooks->unregisterCanvas(canvas);
}

void ManagerResort()
{
    if (const CanvasManagerHooks* hooks = Manager(); hooks != nullptr && hooks->resort != nullptr)
        hooks->resort();
}

void ManagerForgetChanges(Canvas& canvas)
{
    if (const CanvasManagerHooks* hooks = Manager(); hooks != nullptr && hooks->forgetChanges != nullptr)
        hooks->forgetChanges(canvas);
}

Transform* TransformOfCanvas(const Canvas& canvas)
{
    GameObject* gameObject = canvas.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}

// Null for a canvas whose object still has a plain Transform; CheckConsistency asks for a
// RectTransform in that case.
RectTransform* RectOfCanvas(const Canvas& canvas)
{
    Transform* transform = TransformOfCanvas(canvas);
    return transform != nullptr && transform->Is<RectTransform>() ? static_cast<RectTransform*>(transform)
                                                                  : nullptr;
}

bool Contains(const dynamic_array<Canvas*>& list, const Canvas* canvas)
{
    return std::find(list.begin(), list.end(), canvas) != list.end();
}

// Erases the first match only, which is enough because insertions into a nested list test Contains
// first. A canvas that is not listed is ignored, so callers need not check.
void Remove(dynamic_array<Canvas*>& list, const Canvas* canvas)
{
    auto it = std::find(list.begin(), list.end(), canvas);
    if (it != list.end())
        list.erase(it);
}

// True for 0 and for any combination of known bits; a single bit outside kCanvasChannelsAll makes
// the whole mask unknown.
bool IsKnownChannelMask(int32_t mask)
{
    return (mask & ~kCanvasChannelsAll) == 0;
}

// The cast relies on the callback being registered for the Canvas class alone, as InitializeClass
// does.
void OnCanvasHierarchyChangedMessage(Object* receiver, int32_t, MessageData&)
{
    static_cast<Canvas*>(receiver)->OnHierarchyChanged();
}

// The transforms whose parent changed: each enabled canvas on them looks for its parent again.
void OnCanvasParentChanged(const TransformAccess* accesses, size_t count, TransformHierarchyChangeKind, void*)
{
    ForEachDispatchedTransform(accesses, count,
                               [](Transform& transform)
                               {
                                   GameObject* gameObject = transform.GetGameObjectPtr();
                                   if (gameObject == nullptr)
                                       return;
                                   auto* canvas = static_cast<Canvas*>(
                                       GameObjectQueryComponent(*gameObject, Canvas::GetClassRuntimeType()));
                                   // A canvas that is not enabled needs nothing here:
                                   // RegisterWithManagers looks for its parent when it is enabled.
                                   if (canvas == nullptr || !canvas->IsAddedToManager())
                                       return;
                                   // The parent comes first, because the matrix is taken from the
                                   // root canvas and a new parent can mean a new root.
                                   canvas->ResolveParent();
                                   canvas->RefreshRootWorldToLocal();
                                   canvas->SetDirty();
                               });
}

// The canvas's transform's interest in the parent, global-TRS and sibling-order systems.
void SetTransformChangeInterest(Canvas& canvas, bool interested)
{
    // Interest is stored per hierarchy slot, so a canvas whose transform has no hierarchy yet has
    // nowhere to record it.
    Transform* transform = TransformOfCanvas(canvas);
    if (transform == nullptr || transform->GetHierarchyInternal() == nullptr)
        return;
    TransformHierarchy* hierarchy = transform->GetHierarchyInternal();
    const int32_t slot = transform->GetSlotInternal();
    // Two dispatchers are involved. A parent change calls back at once, while global-TRS and
    // sibling-order changes stay pending as bits until UpdateCanvas takes them.
    if (s_ParentChangeSystem >= 0)
        TransformHierarchyChangeDispatch::SetSystemInterested(hierarchy, slot, s_ParentChangeSystem,
                                                              interested);
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    for (int32_t system : {s_GlobalTRSChangeSystem, s_SiblingChangeSystem})
        if (system >= 0)
            dispatch.SetSystemInterested(hierarchy, slot, system, interested);
}

bool HasPendingChange(const Transform& transform, int32_t system)
{
    const TransformHierarchy* hierarchy = transform.GetHierarchyInternal();
    const int32_t slot = transform.GetSlotInternal();
    if (system < 0 || !TransformHierarchyIsValidSlot(hierarchy, slot))
        return false;
    // The one is widened to 64 bits before the shift, so that system indices above 31 select the
    // right bit of the slot's mask.
    return (hierarchy->changedMasks[slot] & (uint64_t(1) << system)) != 0;
}

Canvas* EnabledCanvasOn(Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    auto* canvas = static_cast<Canvas*>(GameObjectQueryComponent(*gameObject, Canvas::GetClassRuntimeType()));
    return canvas != nullptr && canvas->IsAddedToManager() ? canvas : nullptr;
}

// Takes over every pending change of one of the canvas systems and hands each enabled canvas on a
// changed transform to fn.
template <class Fn>
void TakeCanvasTransformChanges(int32_t system, Fn&& fn)
{
    if (system < 0)
        return;
    // The pending changes are cleared as they are fetched. A change skipped below, because its
    // slot is empty or its canvas is not enabled, is gone and will not be reported again.
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    GetTransformChangeDispatch().GetAndClearChangedTransforms(system, changed);
    for (const TransformAccess& access : changed)
    {
        if (!TransformHierarchyIsValidSlot(access.hierarchy, access.index))
            continue;
        if (Transform* transform = access.hierarchy->transforms[access.index])
            if (Canvas* canvas = EnabledCanvasOn(*transform))
                fn(*canvas);
    }
}

bool RegisterCanvasEngineClass()
{
    return Canvas::RegisterCanvasClass();
}

// Height of the camera's view, in world units, at the distance in front of it.
float ViewHeightAtDistance(const Camera& camera, float distance)
{
    // An orthographic view has the same height at any distance: size 5 gives 10 units.
    if (camera.GetOrthographic())
        return camera.GetOrthographicSize() * 2.0f;
    // The field of view is halved and converted from degrees to radians. With 60 degrees at
    // distance 100 the height is 2 * 100 * tan(30 degrees), about 115.5 units.
    const float halfFov = CameraGetFieldOfView(camera) * 0.5f * static_cast<float>(M_PI) / 180.0f;
    return 2.0f * distance * std::tan(halfFov);
}

// The camera-space direction to the centre of its view at distance 1.
Vector3f ViewCentreDirection(const Camera& camera)
{
    // Only a perspective camera with physical properties can have its view centre off the forward
    // axis.
    if (!camera.GetUsePhysicalProperties() || camera.GetOrthographic())
        return Vector3f(0.0f, 0.0f, 1.0f);
    const float height = ViewHeightAtDistance(camera, 1.0f);
    const float width = height * CameraGetAspect(camera);
    const Vector2f& shift = camera.GetLensShift();
    // The shift is a fraction of the view's size. At a height of 1.2, an aspect of 2 and a shift
    // of (0.1, 0), the result is (0.24, 0, 1). z stays 1, so multiplying by the plane distance
    // gives a point at exactly that depth.
    return Vector3f(shift.x * width, shift.y * height, 1.0f);
}
} // namespace

REGISTER_ENGINE_CLASS("Canvas", kEngineClassOrderBehaviours + 9, &RegisterCanvasEngineClass);

IMPLEMENT_OBJECT_CLASS(Canvas, kCanvasClassID, "UI", kObjectClassSealed)

void InstallCanvasManagerHooks(const CanvasManagerHooks* hooks)
{
    s_ManagerHooks.store(hooks, std::memory_order_release);
}

void InstallCanvasBatchHooks(const CanvasBatchHooks* hooks)
{
    s_BatchHooks.store(hooks, std::memory_order_release);
}

const MessageIdentifier& GetOnCanvasHierarchyChangedMessage()
{
    return s_OnCanvasHierarchyChanged;
}

Canvas::Canvas(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // Both matrices are identity until first computed, so a reader never sees uninitialised
    // values.
    Matrix4x4fSetIdentity(m_OverlayProjection);
    Matrix4x4fSetIdentity(m_CanvasData.rootWorldToLocal);
}

Canvas::~Canvas() = default;

template <class TransferFunction>
void Canvas::TransferFields(TransferFunction& transfer)
{
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera");
    // The remap pass ends here, since m_Camera is the only object reference among the canvas's own
    // fields.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect", kFlagMetaFlags);
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents", kFlagMetaFlags);
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting", kFlagMetaFlags);
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect", kFlagMetaFlags);
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    transfer.Transfer(m_AdditionalShaderChannelsFlag, "m_AdditionalShaderChannelsFlag");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kSortingLayerMetaFlags);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kFlagMetaFlags);
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", kFlagMetaFlags);
}

template <class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version must be raised together with a format change; Transfer compares against it to
    // recognise older data.
    transfer.SetVersion(kCanvasVersion);
    TransferFields(transfer);
    // Restricted to real reads, so that writing leaves the live value as it is. The replacement
    // follows TransferFields, because otherwise the field transfer could overwrite it.
    if constexpr (TransferFunction::IsReading() && !TransferFunction::IsRemapPPtrTransfer())
    {
        // Files written before the channels were stored carry the legacy channel set.
        if (transfer.IsVersionSmallerOrEqual(2))
            m_AdditionalShaderChannelsFlag = kCanvasLegacyShaderChannels;
    }
}

IMPLEMENT_OBJECT_TRANSFER(Canvas)

bool Canvas::RegisterCanvasClass()
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &Canvas::InitializeClass;
    extras.cleanup = &Canvas::CleanupClass;
    return RegisterClass("UI", extras);
}

void Canvas::InitializeClass()
{
    // Without a message number there is nothing to register. RegisterWithManagers does not depend
    // on the message and resolves its parent directly as well.
    if (s_OnCanvasHierarchyChanged.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(GetMessageHandler(), GetClassRuntimeType(), s_OnCanvasHierarchyChanged,
                                &OnCanvasHierarchyChangedMessage, nullptr);
    // The index test keeps a repeated initialisation from registering a second system under the
    // same name.
    if (s_ParentChangeSystem == kTransformHierarchyChangeSystemNone)
        s_ParentChangeSystem = GetTransformHierarchyChangeDispatch().RegisterSystem(
            "gParentHierarchyChangeSystem", TransformHierarchyChangeKind::kParent, &OnCanvasParentChanged,
            nullptr);
    CreateCanvasManager();
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    if (s_GlobalTRSChangeSystem == kTransformChangeSystemNone)
        s_GlobalTRSChangeSystem = dispatch.RegisterSystem("gTransformGlobalTRSChangeSystem",
                                                          TransformChangeMask::kWorldPosition |
                                                              TransformChangeMask::kWorldRotation |
                                                              TransformChangeMask::kWorldScale);
    if (s_SiblingChangeSystem == kTransformChangeSystemNone)
        s_SiblingChangeSystem =
            dispatch.RegisterSystem("gSiblingHierarchyChangeSystem", TransformChangeMask::kSiblingOrder);
}

uint64_t Canvas::GetDimensionsNotificationCount()
{
    return s_DimensionsNotifications;
}

void Canvas::CleanupClass()
{
    DestroyCanvasManager();
    // Unregistering sets the index back to none, so a later InitializeClass registers again and
    // code in between sees the system as absent.
    GetTransformHierarchyChangeDispatch().UnregisterSystem(&s_ParentChangeSystem);
    GetTransformChangeDispatch().UnregisterSystem(&s_GlobalTRSChangeSystem);
    GetTransformChangeDispatch().UnregisterSystem(&s_SiblingChangeSystem);
}

// ---- Effective values ----

Canvas& Canvas::GetRootCanvas()
{
    // The walk ends because parents are only ever found further up the transform tree, so the
    // links cannot form a loop.
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

const Canvas& Canvas::GetRootCanvas() const
{
    // The cast only lets both versions share one walk; the walk itself changes nothing.
    return const_cast<Canvas*>(this)->GetRootCanvas();
}

Canvas& Canvas::GetSortingRoot()
{
    Canvas* canvas = this;
    // Stops at the nearest canvas that overrides sorting, starting with this one. If C is nested
    // in B, B overrides with order 5 and the root has order 1, then C sorts with 5.
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverrideSorting)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

const Canvas& Canvas::GetSortingRoot() const
{
    return const_cast<Canvas*>(this)->GetSortingRoot();
}

RenderMode Canvas::GetRenderMode() const
{
    const Canvas& root = GetRootCanvas();
    // Camera mode without a camera counts as overlay. A caller that gets
    // kRenderModeScreenSpaceCamera can therefore use the root's camera without testing it for
    // null.
    if (root.m_RenderMode == kRenderModeScreenSpaceCamera && static_cast<Camera*>(root.m_Camera) == nullptr)
        return kRenderModeScreenSpaceOverlay;
    return static_cast<RenderMode>(root.m_RenderMode);
}

float Canvas::GetScaleFactor() const
{
    return GetRootCanvas().m_ScaleFactor;
}

float Canvas::GetReferencePixelsPerUnit() const
{
    return GetRootCanvas().m_ReferencePixelsPerUnit;
}

int32_t Canvas::GetTargetDisplay() const
{
    return GetRootCanvas().m_TargetDisplay;
}

Camera* Canvas::GetWorldCamera() const
{
    return GetRootCanvas().m_Camera;
}

float Canvas::GetSortingBucketNormalizedSize() const
{
    return GetRootCanvas().m_SortingBucketNormalizedSize;
}

int32_t Canvas::GetSortingOrder() const
{
    return GetSortingRoot().m_SortingOrder;
}

int32_t Canvas::GetSortingLayerID() const
{
    return GetSortingRoot().m_SortingLayerID;
}

int32_t Canvas::GetSortingLayerValue() const
{
    return GetSortingRoot().m_SortingLayerValue;
}

bool Canvas::GetPixelPerfect() const
{
    const Canvas* canvas = this;
    // Follows its own override flag, so the canvas that decides pixel-perfectness can differ from
    // the one that decides sorting.
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverridePixelPerfect)
        canvas = canvas->m_ParentCanvas;
    return canvas->m_PixelPerfect;
}

void Canvas::RecomputeSortingLayerValue()
{
    // The value is cached because comparisons read it often; it has to be recomputed whenever the
    // layer ID changes. Without a tag manager it is 0.
    const TagManager* tags = GetTagManager();
    m_SortingLayerValue = static_cast<int16_t>(
        tags != nullptr ? tags->FindSortingLayerByID(static_cast<uint32_t>(m_SortingLayerID)) : 0);
}

// ---- Lifecycle ----

void Canvas::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SetDirty();
    const int32_t bits = static_cast<int32_t>(mode);
    // Only an enabled canvas drives its rect transform and notifies here; a disabled one does so
    // when it is registered.
    if ((bits & (kAwakeBit1 | kAwakeBit4)) != 0 && IsAddedToManager())
    {
        UpdateCanvasRectTransform(*this, true);
        SendDimensionsChanged();
    }
    if ((bits & (kAwakeBit1 | kAwakeBit4 | kAwakeBit8)) != 0)
        RecomputeSortingLayerValue();
    // The loaded values become the baseline, so that the comparison under kAwakeBit16 reports only
    // what changes afterwards.
    if ((bits & (kAwakeBit1 | kAwakeBit2)) != 0)
    {
        m_PreviousPlaneDistance = m_PlaneDistance;
        m_PreviousPixelPerfect = m_PixelPerfect;
        m_PreviousOverrideSorting = m_OverrideSorting;
        m_PreviousSortingBucket = m_SortingBucketNormalizedSize;
    }
    // Here the fields have already been written directly, so the setters would see equal values
    // and return. The m_Previous copies reveal what changed, and the follow-up work is done from
    // them.
    if ((bits & kAwakeBit16) != 0)
    {
        if (m_PlaneDistance != m_PreviousPlaneDistance)
        {
            m_PreviousPlaneDistance = m_PlaneDistance;
            // The plane distance is read from a root when its transform is driven, so a change on
            // a nested canvas needs no reaction.
            if (m_ParentCanvas == nullptr)
            {
                ManagerResort();
                SetDirty();
            }
        }
        if (m_PixelPerfect != m_PreviousPixelPerfect)
        {
            m_PreviousPixelPerfect = m_PixelPerfect;
            SendDimensionsChanged();
        }
        if (m_OverrideSorting != m_PreviousOverrideSorting)
        {
            // The old value is put back first, because SetOverrideSorting returns when the value
            // is unchanged. For a nested canvas going from false to true, the field returns to
            // false and the setter then moves the canvas from its parent's list to the manager.
            const bool value = m_OverrideSorting;
            m_OverrideSorting = m_PreviousOverrideSorting;
            m_PreviousOverrideSorting = value;
            SetOverrideSorting(value);
        }
        // NaN is tested on the field itself, since clamp compares and comparisons with NaN are
        // false, which would let it through.
        const float bucket = std::clamp(m_SortingBucketNormalizedSize, 0.0f, 1.0f);
        m_SortingBucketNormalizedSize = std::isnan(m_SortingBucketNormalizedSize) ? 0.0f : bucket;
        if (m_SortingBucketNormalizedSize != m_PreviousSortingBucket)
        {
            m_PreviousSortingBucket = m_SortingBucketNormalizedSize;
            SetDirty();
        }
    }
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    // Values a file may hold that the canvas cannot use are refused here, before anything reads them.
    if (m_RenderMode < kRenderModeScreenSpaceOverlay || m_RenderMode > kRenderModeWorldSpace)
    {
        ErrorStringObject(GetInstanceID(), "Canvas: render mode %d is not known; the canvas is world space",
                          m_RenderMode);
        // World space is the mode in which UpdateCanvasRectTransform leaves the transform alone,
        // so a bad value does not move the canvas.
        m_RenderMode = kRenderModeWorldSpace;
    }
    if (!IsKnownChannelMask(m_AdditionalShaderChannelsFlag))
    {
        ErrorStringObject(GetInstanceID(),
                          "Canvas: additional shader channels %d are not known; none are used",
                          m_AdditionalShaderChannelsFlag);
        m_AdditionalShaderChannelsFlag = kCanvasChannelsNone;
    }
    // The negated comparison is true for NaN, which becomes 0.001, as do 0 and finite negative
    // values. Minus infinity becomes 1 here. Plus infinity passes this test and is caught by the
    // next one. The factor is a divisor later, so it must stay positive and finite.
    if (!(m_ScaleFactor >= kMinScaleFactorChecked)) // NaN as well
        m_ScaleFactor = std::isinf(m_ScaleFactor) ? 1.0f : kMinScaleFactorChecked;
    if (!std::isfinite(m_ScaleFactor))
        m_ScaleFactor = 1.0f;
    // Too small but finite values are raised to the minimum; NaN and infinities fall back to 100.
    if (!(m_ReferencePixelsPerUnit >= kMinPixelsPerUnit) || !std::isfinite(m_ReferencePixelsPerUnit))
        m_ReferencePixelsPerUnit = std::isfinite(m_ReferencePixelsPerUnit) ? kMinPixelsPerUnit : 100.0f;
    if (!std::isfinite(m_PlaneDistance))
    {
        ErrorStringObject(GetInstanceID(), "Canvas: a non-finite plane distance was refused");
        m_PlaneDistance = 100.0f;
    }
    // NaN has to go before the clamp, which would not replace it.
    if (std::isnan(m_SortingBucketNormalizedSize))
        m_SortingBucketNormalizedSize = 0.0f;
    m_SortingBucketNormalizedSize = std::clamp(m_SortingBucketNormalizedSize, 0.0f, 1.0f);

    // A canvas with a parent is either in that parent's list or, when it overrides sorting,
    // registered with the manager. Loading can change m_OverrideSorting without moving the canvas,
    // so the place is brought in line here.
    if (m_ParentCanvas != nullptr)
    {
        const bool listed = Contains(m_ParentCanvas->m_NestedCanvases, this);
        if (!listed && !m_OverrideSorting)
        {
            m_ParentCanvas->m_NestedCanvases.push_back(this);
            ManagerUnregister(*this);
        }
        else if (listed && m_OverrideSorting)
        {
            Remove(m_ParentCanvas->m_NestedCanvases, this);
            ManagerRegister(*this);
        }
    }
    if (GetRenderMode() == kRenderModeScreenSpaceOverlay)
        ManagerResort();
    // A failure is only logged: the canvas keeps working with its plain transform, and
    // UpdateCanvasRectTransform skips it because RectOfCanvas is null.
    if (GameObject* gameObject = GetGameObjectPtr(); gameObject != nullptr && RectOfCanvas(*this) == nullptr)
    {
        core::string error;
        if (AddComponent(*gameObject, RectTransform::GetClassRuntimeType(), nullptr, &error) == nullptr)
            ErrorStringObject(GetInstanceID(), "Canvas: no RectTransform could be added: %s", error.c_str());
    }
    SetDirty();
}

void Canvas::ClearRendererList()
{
    // The hook runs while the renderer list is still filled, so it can reach the renderers it has
    // to detach.
    if (const CanvasBatchHooks* hooks = Batch(); hooks != nullptr && hooks->detachRenderers != nullptr)
        hooks->detachRenderers(*this);
    m_CanvasData.renderers.clear();
    const CanvasBatchHooks* hooks = Batch();
    // The records are untyped pointers here; only the hook that belongs to the batching code knows
    // how to release them.
    for (void* record : m_CanvasData.sourceRecords)
        if (hooks != nullptr && hooks->releaseSourceRecord != nullptr)
            hooks->releaseSourceRecord(record);
    m_CanvasData.sourceRecords.clear();
    m_CanvasData.vertexCount = 0;
    m_CanvasData.indexCount = 0;
    // Pending dirty flags are dropped with the lists. A caller that wants a rebuild has to call
    // SetDirty afterwards.
    m_CanvasData.dirtyFlags = 0;
}

void Canvas::ReleaseBatchData()
{
    // A build job may still be writing the batches, so it must finish before they are released.
    SyncFence(m_BatchData.buildFence);
    if (const CanvasBatchHooks* hooks = Batch(); hooks != nullptr && hooks->releaseBatches != nullptr)
        hooks->releaseBatches(*this);
    m_BatchData.bounds = MinMaxAABB();
}

void Canvas::MainThreadCleanup()
{
    SyncFence(m_BatchData.buildFence);
    ClearRendererList();
    ReleaseBatchData();
    // Nested canvases must not keep pointing at a canvas that goes away.
    for (Canvas* nested : m_NestedCanvases)
        if (nested->m_ParentCanvas == this)
            nested->m_ParentCanvas = nullptr;
    // The list is emptied after its canvases have let go of this one, and this canvas is then
    // taken out of its own parent's list, so neither side keeps a stale pointer through these
    // lists.
    m_NestedCanvases.clear();
    if (m_ParentCanvas != nullptr)
        Remove(m_ParentCanvas->m_NestedCanvases, this);
    m_ParentCanvas = nullptr;
    // The base class cleans up last, since the steps above still use the canvas's own data.
    Super::MainThreadCleanup();
}

void Canvas::DiscardGeneratedGeometry()
{
    ReleaseBatchData();
    // Marks the canvas after the release, so that the next update builds the geometry again.
    SetDirty();
}

void Canvas::WillDestroyComponent()
{
    // The flag must be set before the message goes out. Canvases below react by running
    // ResolveParent, which passes over a candidate that is being destroyed and so does not pick
    // this one again.
    m_IsBeingDestroyed = true;
    SendHierarchyChanged();
}

void Canvas::SendHierarchyChanged()
{
    Transform* transform = TransformOfCanvas(*this);
    // Without a transform there is nobody to send to, and a message without a number cannot be
    // sent.
    if (transform == nullptr || s_OnCanvasHierarchyChanged.messageID == kMessageIDNotNumbered)
        return;
    MessageData data;
    TransformSendMessageRecursive(*transform, s_OnCanvasHierarchyChanged, data);
}

void Canvas::SendDimensionsChanged()
{
    Transform* transform = TransformOfCanvas(*this);
    const MessageIdentifier& message = GetOnRectTransformDimensionsChangeMessage();
    if (transform == nullptr || message.messageID == kMessageIDNotNumbered)
        return;
    // Counted after the early return, so that calls which send nothing do not show up.
    ++s_DimensionsNotifications;
    MessageData data;
    TransformSendMessageRecursive(*transform, message, data);
}

void Canvas::RefreshRootWorldToLocal()
{
    // The matrix of the root's transform is copied into this canvas's own data, so it must be
    // refreshed whenever the root moves or another canvas becomes the root. If the root has no
    // transform, the previous matrix stays.
    Transform* transform = TransformOfCanvas(GetRootCanvas());
    if (transform != nullptr)
        TransformGetWorldToLocalMatrix(transform->GetAccess(), m_CanvasData.rootWorldToLocal);
}

void Canvas::RegisterWithManagers()
{
    SetTransformChangeInterest(*this, true);
    // The canvas has no parent link yet and so starts with the manager as a root would. When
    // ResolveParent finds a parent, LeavePlace takes it out again and JoinPlace lists it there.
    ManagerRegister(*this);
    // Cleared before the message, because canvases below look for their parent when it arrives and
    // would reject this one otherwise.
    m_IsBeingDestroyed = false;
    SendHierarchyChanged();
    // The message reaches this canvas too when the handler is registered; without it resolve here.
    ResolveParent();
    // Needs the resolved parent: only a canvas without one has its rect transform driven. The root
    // matrix comes next, as driving can move the transform.
    UpdateCanvasRectTransform(*this, true);
    RefreshRootWorldToLocal();
    SetDirty();
    // The parent has to lay out its renderers again around the new nested canvas.
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->SetDirty();
}

void Canvas::UnregisterFromManagers()
{
    SyncFence(m_BatchData.buildFence);
    // Undoes the placement by the same rule that JoinPlace uses, so m_ParentCanvas must still be
    // set here and is cleared only further down.
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
        ManagerUnregister(*this);
    else
    {
        Remove(m_ParentCanvas->m_NestedCanvases, this);
        m_ParentCanvas->SetDirty(kCanvasDirtyRenderers);
    }
    SendHierarchyChanged();
    m_ParentCanvas = nullptr;
    // Clears the dirty flags too, so it comes after the message, whose handler can set them again.
    ClearRendererList();
    SetTransformChangeInterest(*this, false);
}

// ---- Structure ----

void Canvas::OnHierarchyChanged()
{
    // Marked even when the canvas is not enabled; the rest needs a registered canvas.
    SetDirty(kCanvasDirtyRenderers);
    if (!IsAddedToManager())
        return;
    // The parent is settled before the matrix, which depends on the root found through it.
    ResolveParent();
    RefreshRootWorldToLocal();
    SetDirty();
}

void Canvas::SetHierarchyBoundsDirtyUpwards()
{
    // An ancestor's cached bounds include those of the canvases nested below it, so a change must
    // invalidate the whole chain up to the root.
    for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
        canvas->m_HierarchyBoundsDirty = true;
}

void Canvas::LeavePlace()
{
    // An overriding canvas has a parent but is not in its list, so the manager is the place to
    // leave. m_ParentCanvas is not touched here; JoinPlace replaces it.
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        ManagerUnregister(*this);
        return;
    }
    Remove(m_ParentCanvas->m_NestedCanvases, this);
    m_ParentCanvas->SetDirty(kCanvasDirtyRenderers);
    // Only on the way out of a nested list; a canvas registered with the manager takes the branch
    // above.
    ManagerForgetChanges(*this);
}

void Canvas::JoinPlace(Canvas* parent)
{
    // The link is set for an overriding canvas as well, because its scale factor, render mode and
    // camera still come from the root. Only its place and its sorting are its own.
    m_ParentCanvas = parent;
    if (parent == nullptr || m_OverrideSorting)
    {
        ManagerRegister(*this);
        return;
    }
    // Keeps a canvas from being listed twice, which would make it update twice and leave a stale
    // entry after Remove.
    if (!Contains(parent->m_NestedCanvases, this))
        parent->m_NestedCanvases.push_back(this);
    parent->SetDirty(kCanvasDirtyRenderers);
}

void Canvas::ResolveParent()
{
    Transform* own = TransformOfCanvas(*this);
    Canvas* found = nullptr;
    // The search starts at the parent transform so that the canvas does not find itself, and the
    // loop has no step of its own: the last statement of the body moves it on.
    for (Transform* walk = own != nullptr ? own->GetParent() : nullptr; walk != nullptr;)
    {
        GameObject* gameObject = walk->GetGameObjectPtr();
        if (gameObject == nullptr)
            break;
        auto* candidate =
            static_cast<Canvas*>(GameObjectGetComponentInParents(*gameObject, Canvas::GetClassRuntimeType()));
        if (candidate == nullptr)
            break;
        GameObject* candidateObject = candidate->GetGameObjectPtr();
        // Either condition is enough: a canvas on an active object counts even before it is
        // registered, and a registered one counts even if its object is no longer active.
        const bool alive = (candidateObject != nullptr && GameObjectIsActiveInHierarchy(*candidateObject)) ||
                           candidate->IsAddedToManager();
        if (candidate != this && alive && !candidate->m_IsBeingDestroyed)
        {
            found = candidate;
            break;
        }
        // The search resumes above the rejected canvas. Going on from the same place would find
        // that canvas again without end.
        Transform* rejected = TransformOfCanvas(*candidate);
        walk = rejected != nullptr ? rejected->GetParent() : nullptr;
    }
    // The usual case. Returning here avoids leaving and rejoining the same place, which would mark
    // the parent for a needless rebuild.
    if (found == m_ParentCanvas)
        return;
    // Both chains are marked, the old one because its bounds included this canvas and the new one
    // because they now must. This happens while the old link still exists, since JoinPlace
    // overwrites it.
    m_HierarchyBoundsDirty = true;
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->SetHierarchyBoundsDirtyUpwards();
    if (found != nullptr)
        found->SetHierarchyBoundsDirtyUpwards();
    // Leaving comes first because it needs the old parent to know which list or manager entry to
    // remove.
    LeavePlace();
    JoinPlace(found);
}

const MinMaxAABB& Canvas::GetHierarchyBounds()
{
    // The cached box is valid until SetHierarchyBoundsDirtyUpwards marks it, so a clean canvas
    // answers without visiting its children.
    if (!m_HierarchyBoundsDirty)
        return m_HierarchyBounds;
    // Starts from the canvas's own batches and widens the box by each nested one: x from -1 to 1
    // joined with x from 0 to 3 gives -1 to 3. Canvases that override sorting are not in the list
    // and do not count.
    MinMaxAABB bounds = m_BatchData.bounds;
    for (Canvas* nested : m_NestedCanvases)
    {
        const MinMaxAABB& inner = nested->GetHierarchyBounds();
        bounds.min = Vector3f(std::min(bounds.min.x, inner.min.x), std::min(bounds.min.y, inner.min.y),
                              std::min(bounds.min.z, inner.min.z));
        bounds.max = Vector3f(std::max(bounds.max.x, inner.max.x), std::max(bounds.max.y, inner.max.y),
                              std::max(bounds.max.z, inner.max.z));
    }
    m_HierarchyBounds = bounds;
    m_HierarchyBoundsDirty = false;
    return m_HierarchyBounds;
}

bool CanvasNestedLess(const Canvas* a, const Canvas* b)
{
    // Sorting layers are ignored in overlay mode. The mode of a is enough for both, because
    // canvases under one root share its mode.
    if (a->GetRenderMode() != kRenderModeScreenSpaceOverlay)
    {
        const int32_t la = a->GetSortingLayerValue();
        const int32_t lb = b->GetSortingLayerValue();
        if (la != lb)
            return la < lb;
    }
    const int32_t oa = a->GetSortingOrder();
    const int32_t ob = b->GetSortingOrder();
    if (oa != ob)
        return oa < ob;
    const float sa = a->GetNestedSlot();
    const float sb = b->GetNestedSlot();
    // A slot of -1 sorts last: slots -1, 4 and 2 come out as 2, 4, -1. Testing a first makes two
    // such canvases equal, because neither is less than the other, and a sort needs that.
    if (sa == -1.0f)
        return false;
    if (sb == -1.0f)
        return true;
    return sa < sb;
}

void Canvas::SortNestedCanvases()
{
    // Stable, so canvases that compare equal keep their present order instead of changing places
    // between frames.
    std::stable_sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), &CanvasNestedLess);
}

bool Canvas::GetRenderingSize(Vector2f& size) const
{
    const Canvas& root = GetRootCanvas();
    // GetRenderMode reports camera mode only if the root has a camera, so the pointer is used
    // without a test.
    if (GetRenderMode() == kRenderModeScreenSpaceCamera)
    {
        Camera* camera = root.m_Camera;
        const Rectf pixels = CameraGetPixelRect(*camera, false, false);
        size = Vector2f(pixels.width, pixels.height);
        return true;
    }
    const ScreenManager* screen = GetScreenManagerPtr();
    // The size is left untouched when false is returned; callers set their own starting value.
    if (screen == nullptr)
        return false;
    int32_t width = screen->GetWidth();
    int32_t height = screen->GetHeight();
    // The main screen's size stays in use when the other display cannot report one.
    if (root.m_TargetDisplay > 0)
    {
        int32_t displayWidth = 0, displayHeight = 0;
        if (screen->GetExternalDisplaySize(root.m_TargetDisplay, displayWidth, displayHeight))
        {
            width = displayWidth;
            height = displayHeight;
        }
    }
    size = Vector2f(static_cast<float>(width), static_cast<float>(height));
    return true;
}

const Matrix4x4f& Canvas::ComputeOverlayProjection()
{
    Canvas& root = GetRootCanvas();
    Vector2f size(0.0f, 0.0f);
    root.GetRenderingSize(size);
    Matrix4x4f ortho;
    // World units are pixels in overlay mode. On a 1920 by 1080 screen the point (960, 540) lands
    // in the middle of the view, and depths from -1000 to 1000 are kept.
    Matrix4x4SetOrtho(ortho, 0.0f, size.x, 0.0f, size.y, -1000.0f, 1000.0f);
    Matrix4x4f localToWorld;
    Matrix4x4fSetIdentity(localToWorld);
    if (Transform* transform = TransformOfCanvas(root))
        TransformGetLocalToWorldMatrix(transform->GetAccess(), localToWorld);
    // Combined with the root's transform, the result takes points in the root's local space
    // straight to the projection.
    Matrix4x4fMultiply(ortho, localToWorld, m_OverlayProjection);
    return m_OverlayProjection;
}

float Canvas::GetInheritedAlpha() const
{
    // Recurses to the root, which starts at 1, and each level passes its result down. A level
    // looks only at the groups between its own transform and its parent canvas's, so a group is
    // not applied twice.
    const float incoming = m_ParentCanvas != nullptr ? m_ParentCanvas->GetInheritedAlpha() : 1.0f;
    Transform* own = TransformOfCanvas(*this);
    Transform* stop = m_ParentCanvas != nullptr ? TransformOfCanvas(*m_ParentCanvas) : nullptr;
    return CanvasGroupAlphaBetween(own, stop, incoming);
}

namespace
{
// Step 3 of the frame update. Sibling-order changes are taken whenever any is pending, so a nested
// canvas moved among its siblings has its parent list its renderers again before that parent's
// rebuild step.
void TakeOwnTransformChanges(Canvas& canvas)
{
    Transform* transform = TransformOfCanvas(canvas);
    // Only this canvas's own pending change starts the work, but it then takes the changes of all
    // canvases at once. Those are refreshed here as well, since their pending bits are gone
    // afterwards.
    if (transform != nullptr && HasPendingChange(*transform, s_GlobalTRSChangeSystem))
        TakeCanvasTransformChanges(s_GlobalTRSChangeSystem,
                                   [](Canvas& moved)
                                   {
                                       moved.RefreshRootWorldToLocal();
                                       moved.SetDirty();
                                   });
    // A nested canvas's place among its parent's renderers follows its sibling order.
    const uint64_t siblingBit = s_SiblingChangeSystem >= 0 ? uint64_t(1) << s_SiblingChangeSystem : 0;
    if ((GetTransformChangeDispatch().GetGlobalChangedMask() & siblingBit) != 0)
        TakeCanvasTransformChanges(s_SiblingChangeSystem,
                                   [](Canvas& reordered)
                                   {
                                       // Both lists depend on the order: the moved canvas's own
                                       // and that of its parent, where its position among the
                                       // renderers may differ now.
                                       reordered.SetDirty(kCanvasDirtyRenderers);
                                       if (Canvas* parent = reordered.GetParentCanvas())
                                           parent->SetDirty(kCanvasDirtyRenderers);
                                   });
}
} // namespace

void UpdateCanvas(Canvas& canvas, bool updateRectTransform)
{
    // The previous frame's build may still be using the data that the steps below change.
    SyncFence(canvas.m_BatchData.buildFence);
    if (updateRectTransform)
        UpdateCanvasRectTransform(canvas, true);
    TakeOwnTransformChanges(canvas);
    // Computed before batching, which uses it to decide whether any geometry is built.
    canvas.m_InheritedAlpha = canvas.GetInheritedAlpha();
    const CanvasBatchHooks* hooks = Batch();
    if (hooks != nullptr && hooks->takeRendererTransformChanges != nullptr)
        hooks->takeRendererTransformChanges(canvas);
    // Rebuilding the list makes the existing batches outdated, so this step raises the flag tested
    // further down and both run in the same update.
    if ((canvas.GetDirtyFlags() & kCanvasDirtyRenderers) != 0)
    {
        if (hooks != nullptr && hooks->rebuildRendererList != nullptr)
            hooks->rebuildRendererList(canvas);
        canvas.ClearDirty(kCanvasDirtyRenderers);
        canvas.SetDirty(kCanvasDirtyBatches);
    }
    // Runs after a possible rebuild, so that changes are applied to the current renderer list, and
    // before the batch flag is tested.
    if (hooks != nullptr && hooks->applyRendererChanges != nullptr)
        hooks->applyRendererChanges(canvas);
    if ((canvas.GetDirtyFlags() & kCanvasDirtyBatches) != 0)
    {
        CanvasBatchRequest request;
        request.screenSpace = canvas.GetRenderMode() != kRenderModeWorldSpace;
        const float bucket = canvas.GetSortingBucketNormalizedSize();
        // A bucket size of 0 is replaced by 0.1 in the request; the stored setting remains 0.
        request.sortingBucket = bucket == 0.0f ? 0.1f : bucket;
        request.shaderChannels = canvas.GetAdditionalShaderChannels();
        // A fully transparent canvas builds no geometry but keeps its renderers.
        request.records = canvas.m_InheritedAlpha > 0.0f ? &canvas.m_CanvasData.sourceRecords : nullptr;
        if (hooks != nullptr && hooks->buildBatches != nullptr)
            hooks->buildBatches(canvas, request);
        canvas.ClearDirty(kCanvasDirtyBatches);
        // New batches can have other bounds, which also invalidates the cached boxes of the
        // ancestors.
        canvas.SetHierarchyBoundsDirtyUpwards();
    }
    // Works on a copy, since updating a child can change this canvas's nested list. Children come
    // after the parent's own steps.
    dynamic_array<Canvas*> nested(canvas.GetNestedCanvases());
    for (Canvas* child : nested)
        UpdateCanvas(*child, updateRectTransform);
}

namespace
{
void NumberTree(Canvas& canvas, CanvasDepthAssign assign, void* userData, int32_t& counter)
{
    const dynamic_array<CanvasRenderer*>& renderers = canvas.GetCanvasData().renderers;
    const dynamic_array<Canvas*>& nested = canvas.GetNestedCanvases();
    size_t next = 0;
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        // Nested canvases are numbered between the renderers by their slot. With three renderers
        // and a nested canvas of two at slot 0.5, renderer 0 gets 0, the nested ones get 1 and 2,
        // and the remaining two get 3 and 4. This relies on the nested list being in the order
        // SortNestedCanvases gives.
        while (next < nested.size() && static_cast<float>(i) > nested[next]->GetNestedSlot())
            NumberTree(*nested[next++], assign, userData, counter);
        assign(renderers[i], counter++, userData);
    }
    // Nested canvases whose slot lies at or beyond the last renderer are numbered at the end.
    while (next < nested.size())
        NumberTree(*nested[next++], assign, userData, counter);
}
} // namespace

int32_t NumberAbsoluteDepths(Canvas& canvas, CanvasDepthAssign assign, void* userData)
{
    int32_t counter = 0;
    if (assign != nullptr)
        NumberTree(canvas, assign, userData, counter);
    // The number of renderers that received a depth, which is also the next free depth; 0 when
    // assign is null.
    return counter;
}

// ---- Rect transform driving ----

void UpdateCanvasRectTransform(Canvas& canvas, bool alignWithCamera)
{
    RectTransform* rect = RectOfCanvas(canvas);
    const RenderMode stored = canvas.GetStoredRenderMode();
    // Only a root is driven, and the stored mode decides: a world-space canvas keeps the transform
    // its owner gave it. The effective mode is used below, so a camera canvas without a camera is
    // placed like an overlay.
    if (rect != nullptr && canvas.GetParentCanvas() == nullptr &&
        (stored == kRenderModeScreenSpaceOverlay || stored == kRenderModeScreenSpaceCamera))
    {
        const RenderMode mode = canvas.GetRenderMode();
        Vector2f size(0.0f, 0.0f);
        const bool haveSize = canvas.GetRenderingSize(size);
        const float scaleFactor = canvas.GetStoredScaleFactor();
        float s = scaleFactor;
        // Scales the canvas so that its pixels fill the camera's view. With an orthographic size
        // of 5, a height of 1000 pixels and a factor of 2, s is 10 / 1000 * 2 = 0.02. A height of
        // 0 or NaN keeps s at the scale factor instead of dividing by it.
        if (mode == kRenderModeScreenSpaceCamera && !(size.y == 0.0f || std::isnan(size.y)))
            s = ViewHeightAtDistance(*canvas.GetWorldCamera(), canvas.GetPlaneDistance()) / size.y *
                scaleFactor;

        RectTransformSetVector2D(*rect, Vector2f(0.0f, 0.0f));
        RectTransformSetVector2E(*rect, Vector2f(0.0f, 0.0f));
        // With the pivot in the middle, placing the transform at a point centres the canvas there.
        RectTransformSetPivot(*rect, Vector2f(0.5f, 0.5f));
        if (haveSize)
        {
            // Dividing by the factor balances the scale applied below: at 1920 by 1080 and a
            // factor of 2 the rect is 960 by 540, and a scale of 2 covers the full screen again.
            const Vector2f sizeDelta(size.x / scaleFactor, size.y / scaleFactor);
            if (rect->GetSizeDelta() != sizeDelta)
                RectTransformSetVector2B(*rect, sizeDelta);
        }
        const TransformAccess access = rect->GetAccess();
        if (mode == kRenderModeScreenSpaceOverlay && haveSize)
        {
            const Vector3f centre(size.x * 0.5f, size.y * 0.5f, 0.0f);
            Vector3f local = centre;
            // The centre is given in world space, while the anchored position is relative to the
            // parent, so it is converted when there is one.
            if (Transform* parent = rect->GetParent())
                local = TransformInverseTransformPoint(parent->GetAccess(), centre);
            const Vector2f anchored = RectTransformGetAnchoredPosition(*rect);
            const float dx = local.x - anchored.x, dy = local.y - anchored.y;
            // The squared distance is compared, so offsets up to 0.0001 are ignored and rounding
            // does not cause a write each frame.
            if (dx * dx + dy * dy > 1e-8f)
                RectTransformSetVector2C(*rect, Vector2f(local.x, local.y));
            Matrix3x3f scale;
            Matrix3x3fSetIdentity(scale);
            scale.Get(0, 0) = s;
            scale.Get(1, 1) = s;
            scale.Get(2, 2) = s;
            TransformSetWorldPoseFromMatrix(access, centre, Quaternionf(), scale);
        }
        else if (mode == kRenderModeScreenSpaceCamera)
        {
            // Written only when it differs, so an unchanged canvas does not report a transform
            // change.
            if (TransformGetLocalScale(access) != Vector3f(s, s, s))
                TransformSetLocalScaleWithOptions(access, Vector3f(s, s, s), 0);
            if (alignWithCamera)
                AlignWithCamera(canvas);
        }
        TransformQueueChange(access);
    }
    // A copy: driving a nested canvas never changes this list, but stay safe against re-entry.
    dynamic_array<Canvas*> nested(canvas.GetNestedCanvases());
    // Nested canvases are not driven themselves, but the call still goes down through them.
    for (Canvas* child : nested)
        UpdateCanvasRectTransform(*child, true);
}

void AlignWithCamera(Canvas& canvas)
{
    Camera* camera = canvas.GetWorldCamera();
    Transform* own = TransformOfCanvas(canvas);
    // A nested canvas follows its root, so only a root in effective camera mode is aligned.
    if (camera == nullptr || own == nullptr || canvas.GetParentCanvas() != nullptr ||
        canvas.GetRenderMode() != kRenderModeScreenSpaceCamera)
        return;
    GameObject* cameraObject = camera->GetGameObjectPtr();
    auto* cameraTransform =
        cameraObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*cameraObject)) : nullptr;
    // If the camera hangs below the canvas, moving the canvas would move the camera too, and the
    // two would chase each other.
    if (cameraTransform == nullptr || TransformIsChildOf(*cameraTransform, *own))
        return;
    const TransformAccess access = own->GetAccess();
    const Quaternionf rotation = TransformGetRotation(cameraTransform->GetAccess());
    // The direction has a depth of 1, so the product lies at the plane distance in front of the
    // camera, shifted sideways for an off-centre view.
    const Vector3f direction = ViewCentreDirection(*camera) * canvas.GetPlaneDistance();
    const Vector3f target =
        TransformGetPosition(cameraTransform->GetAccess()) + RotateVector(rotation, direction);
    bool written = false;
    const Vector3f d = TransformGetPosition(access) - target;
    // Compares squares to avoid a root; the canvas moves only when it is more than 0.00001 units
    // from its target.
    if (d.x * d.x + d.y * d.y + d.z * d.z > 0.00001f * 0.00001f)
    {
        TransformSetPosition(access, target);
        written = true;
    }
    const Quaternionf current = TransformGetRotation(access);
    // The rotation is compared exactly, component by component, so any difference is written.
    if (!(current.x == rotation.x && current.y == rotation.y && current.z == rotation.z &&
          current.w == rotation.w))
    {
        TransformSetRotation(access, rotation);
        written = true;
    }
    TransformQueueChange(access);
    // Pending rect changes are applied at once, but only after a write; a canvas already in place
    // costs no further work.
    if (written)
        if (RectTransform* rect = RectOfCanvas(canvas))
            RectTransform::ApplyPendingChanges(*rect, true);
}

// ---- Setters ----

void Canvas::SetRenderMode(RenderMode mode)
{
    // A nested canvas takes its mode from the root, so the request is passed on to the canvas that
    // holds the effective value.
    if (m_ParentCanvas != nullptr)
    {
        GetRootCanvas().SetRenderMode(mode);
        return;
    }
    if (mode < kRenderModeScreenSpaceOverlay || mode > kRenderModeWorldSpace)
    {
        ErrorStringObject(GetInstanceID(), "Canvas: render mode %d is not known", static_cast<int32_t>(mode));
        return;
    }
    if (m_RenderMode == mode)
        return;
    m_RenderMode = mode;
    UpdateCanvasRectTransform(*this, true);
}

void Canvas::SetScaleFactor(float value)
{
    Canvas& root = GetRootCanvas();
    if (std::isnan(value))
        return;
    // The floor applies before the comparison: 0 and -3 both become 0.0001, so setting either
    // twice does nothing the second time. Plus infinity survives it and is refused by the finite
    // test.
    value = std::max(value, kMinScaleFactorSetter);
    if (!std::isfinite(value) || value == root.m_ScaleFactor)
        return;
    root.m_ScaleFactor = value;
    // The rect gets its new size before the message, so receivers that read it see the current
    // dimensions.
    UpdateCanvasRectTransform(root, true);
    root.SendDimensionsChanged();
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    // Stored on the root like the scale factor. The rect's size does not depend on it, so only the
    // notification follows.
    Canvas& root = GetRootCanvas();
    if (std::isnan(value))
        return;
    value = std::max(value, kMinPixelsPerUnit);
    if (!std::isfinite(value) || value == root.m_ReferencePixelsPerUnit)
        return;
    root.m_ReferencePixelsPerUnit = value;
    root.SendDimensionsChanged();
}

void Canvas::SetPixelPerfect(bool value)
{
    // Compares this canvas's own value; the effective one may still come from a canvas above it.
    if (value == m_PixelPerfect)
        return;
    m_PixelPerfect = value;
    SendDimensionsChanged();
}

void Canvas::SetOverridePixelPerfect(bool value)
{
    if (value == m_OverridePixelPerfect)
        return;
    m_OverridePixelPerfect = value;
    SendDimensionsChanged();
}

void Canvas::SetPlaneDistance(float value)
{
    if (!std::isfinite(value) || value == m_PlaneDistance)
        return;
    m_PlaneDistance = value;
    // A nested canvas only stores the value, which has an effect once that canvas is a root.
    if (m_ParentCanvas == nullptr)
    {
        ManagerResort();
        UpdateCanvasRectTransform(*this, true);
        SetDirty();
    }
}

void Canvas::SetOverrideSorting(bool value)
{
    // A root already sorts on its own and has no nested list to move out of, so the call is
    // ignored there.
    if (m_ParentCanvas == nullptr || value == m_OverrideSorting)
        return;
    m_OverrideSorting = value;
    // Moves the canvas between its parent's list and the manager and keeps it in just one of them.
    // The parent rebuilds its renderers either way, since it gains or loses a nested canvas.
    if (value)
    {
        Remove(m_ParentCanvas->m_NestedCanvases, this);
        m_ParentCanvas->SetDirty(kCanvasDirtyRenderers);
        ManagerRegister(*this);
    }
    else
    {
        ManagerUnregister(*this);
        if (!Contains(m_ParentCanvas->m_NestedCanvases, this))
            m_ParentCanvas->m_NestedCanvases.push_back(this);
        m_ParentCanvas->SetDirty(kCanvasDirtyRenderers);
    }
    SendHierarchyChanged();
    RefreshRootWorldToLocal();
    SetDirty();
}

void Canvas::SetSortingOrder(int32_t value)
{
    // The order of such a canvas is read from its sorting root, so a value stored here would have
    // no effect.
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    // Kept in 16 bits, so orders have to lie between -32768 and 32767.
    m_SortingOrder = static_cast<int16_t>(value);
    if (GetRenderMode() == kRenderModeScreenSpaceOverlay)
        ManagerResort();
}

void Canvas::SetSortingLayerID(int32_t value)
{
    if (GetRenderMode() == kRenderModeScreenSpaceOverlay || (m_ParentCanvas != nullptr && !m_OverrideSorting))
        return;
    const TagManager* tags = GetTagManager();
    // An unknown layer is replaced by ID 0 before the comparison, so a canvas already on that
    // layer is left alone.
    if (tags == nullptr || !tags->IsValidSortingLayerID(static_cast<uint32_t>(value)))
        value = 0;
    if (value == m_SortingLayerID)
        return;
    m_SortingLayerID = value;
    // The comparisons use the cached value rather than the ID, so it has to follow at once.
    RecomputeSortingLayerValue();
}

void Canvas::SetAdditionalShaderChannels(int32_t value)
{
    if (!IsKnownChannelMask(value))
    {
        ErrorStringObject(GetInstanceID(), "Canvas: additional shader channels %d are not known", value);
        return;
    }
    if (value == m_AdditionalShaderChannelsFlag)
        return;
    m_AdditionalShaderChannelsFlag = value;
    SetDirty();
}

void Canvas::SetTargetDisplay(int32_t value)
{
    // The range fits the 8-bit field. A refused value leaves the old display in place.
    if (value < 0 || value > 7)
    {
        ErrorStringObject(GetInstanceID(), "Canvas: target display %d is outside 0..7", value);
        return;
    }
    m_TargetDisplay = static_cast<int8_t>(value);
    if (m_ParentCanvas == nullptr)
        UpdateCanvasRectTransform(*this, true);
}

void Canvas::SetWorldCamera(Camera* camera)
{
    m_Camera = PPtr<Camera>(camera);
    // On a root, gaining or losing the camera can switch the effective mode between camera and
    // overlay, so the rect is driven again at once.
    if (m_ParentCanvas == nullptr)
        UpdateCanvasRectTransform(*this, true);
}

void Canvas::SetSortingBucketNormalizedSize(float value)
{
    // Limited before the comparison, so 1.5 on a canvas already at 1 changes nothing and causes no
    // rebuild.
    value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    if (value == m_SortingBucketNormalizedSize)
        return;
    m_SortingBucketNormalizedSize = value;
    SetDirty();
}
} // namespace UI
