/*
 * Lays out rectangles in a transform hierarchy: anchors given as fractions of the parent's rect,
 * an offset, a size delta and a pivot yield a local position and a cached, pivot-relative rect.
 * Data flows both ways. A changed layout value moves the local position and travels down to the
 * rect children, while a local position changed from elsewhere is noticed through a bit in the
 * change masks and turned back into an anchored position. Setters and the rect getter apply such
 * pending moves first, so neither direction overwrites the other. A global nesting count limits
 * that pending work to the outermost operation.
 */
#include "Runtime/Transform/RectTransform.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace UI
{
namespace
{
MessageIdentifier s_OnRectTransformRemoved("OnRectTransformRemoved", kMessageSendToScripts);
MessageIdentifier s_OnRectTransformDimensionsChange("OnRectTransformDimensionsChange", kMessageSendToScripts);

// Null until a table is installed; both users of the table test it and the entry they need before
// calling.
std::atomic<const RectTransformEngineServices*> s_EngineServices{nullptr};
// The three system ids are negative while unregistered, so code that uses one as a bit number or
// an index tests for >= 0 first.
int32_t s_GlobalTChangeSystem = kTransformChangeSystemNone;
int32_t s_ParentHierarchyChangeSystem = kTransformHierarchyChangeSystemNone;
int32_t s_ReplacedHierarchyChangeSystem = kTransformHierarchyChangeSystemNone;
// Depth of rect operations now running. ApplyPendingChanges does its work at depth 0 or 1 and
// returns at 2 or more.
int32_t s_UpdateNesting = 0;
RuntimeTypeCallback s_AfterInitialize = nullptr;
RuntimeTypeCallback s_BeforeCleanup = nullptr;

// Awake-mode bits that keep the awake from updating the rect.
constexpr int32_t kAwakeNoRectUpdateBits = 1 | 4 | 8;

// Copies the bytes instead of casting the pointer, which would break the aliasing rules.
uint32_t BitsOf(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

bool IsFiniteValue(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool NearlyEqual(const Vector2f& a, const Vector2f& b)
{
    return RectTransformFloatsNearlyEqual(a.x, b.x) && RectTransformFloatsNearlyEqual(a.y, b.y);
}

// The filter used on objects and slots throughout: null and plain transforms both come back as
// null, so callers need a single test.
RectTransform* AsRect(Object* object)
{
    return object != nullptr && object->Is<RectTransform>() ? static_cast<RectTransform*>(object) : nullptr;
}

// The mask bit of the position-change system, or 0 while it is unregistered, since shifting by a
// negative id is undefined. With 0, MoveLocalPositionToPivot excludes no system and
// ApplyPendingChanges skips its walk.
uint64_t GlobalSystemBit()
{
    return s_GlobalTChangeSystem >= 0 ? uint64_t(1) << s_GlobalTChangeSystem : 0;
}

// Holds one level of the nesting count for a scope, so early returns release it too.
struct NestingScope
{
    NestingScope() { RectTransform::EnterRectUpdate(); }
    ~NestingScope() { RectTransform::LeaveRectUpdate(); }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
};

// The rect transforms among the instance IDs, looked up again one by one: the work done for one of
// them may send messages whose handlers destroy or move the others.
template <class Visit>
void ForEachLiveRect(const dynamic_array<int32_t>& ids, Visit visit)
{
    for (int32_t id : ids)
        if (RectTransform* rect = AsRect(InstanceIDMapFind(id)))
            visit(*rect);
}

// Kind 4: the parent of each pair changed.
void OnParentChanged(const TransformAccess* accesses, size_t count, TransformHierarchyChangeKind, void*)
{
    // The accesses are turned into instance IDs before any update runs, because a message handler
    // may rearrange the hierarchy and leave a slot index pointing at another transform.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        if (RectTransform* rect = AsRect(accesses[i].hierarchy->transforms[accesses[i].index]))
            ids.push_back(rect->GetInstanceID());
    ForEachLiveRect(ids,
                    [](RectTransform& rect)
                    {
                        NestingScope nesting;
                        // The anchored position is kept and the local position follows from it, so
                        // after a parent change the rect sits at the same offset from the new
                        // parent's anchor points.
                        rect.UpdateRectAndChildren(true);
                    });
}

// Kind 16: the transform component of a slot was replaced. A rect transform that took a transform's
// place, and the rect transforms below it, keep their local positions: their anchored positions are
// recomputed from them. A plain transform found in a rect transform's slot means the rect transform
// was removed: the removal message goes down its hierarchy, the slot leaves the systems, then the
// rect children are told to reapply their driven properties.
void OnComponentReplaced(const TransformAccess* accesses, size_t count, TransformHierarchyChangeKind, void*)
{
    dynamic_array<int32_t> rects(kMemTempAlloc);
    dynamic_array<int32_t> removed(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        TransformHierarchy* h = accesses[i].hierarchy;
        const int32_t slot = accesses[i].index;
        Transform* t = h->transforms[slot];
        if (t == nullptr)
            continue;
        if (RectTransform* rect = AsRect(t))
        {
            rects.push_back(rect->GetInstanceID());
            continue;
        }
        // A plain transform has no use for these notifications; without this its slot would go on
        // reporting to the rect systems.
        for (int32_t system : {s_ParentHierarchyChangeSystem, s_ReplacedHierarchyChangeSystem})
            if (system >= 0)
                TransformHierarchyChangeDispatch::SetSystemInterested(h, slot, system, false);
        removed.push_back(t->GetInstanceID());
    }
    for (int32_t id : removed)
    {
        Object* object = InstanceIDMapFind(id);
        if (object != nullptr && object->Is<Transform>())
        {
            MessageData data;
            TransformSendMessageRecursive(*static_cast<Transform*>(object), s_OnRectTransformRemoved, data);
        }
    }
    // The removed rect transform no longer exists to be told about, so the managed driven-property
    // reapply goes to the rect transforms it leaves behind: its direct rect children, whose anchors
    // referred to it. Collected after the messages, since their handlers may destroy objects.
    dynamic_array<int32_t> orphans(kMemTempAlloc);
    for (int32_t id : removed)
    {
        Object* object = InstanceIDMapFind(id);
        if (object == nullptr || !object->Is<Transform>())
            continue;
        for (Transform* child : static_cast<Transform*>(object)->GetChildrenInternal())
            if (RectTransform* rect = AsRect(child))
                orphans.push_back(rect->GetInstanceID());
    }
    // Rects that replaced a transform are handled last, after the removals of the same batch have
    // been announced.
    ForEachLiveRect(orphans, [](RectTransform& rect) { SendReapplyDrivenProperties(rect); });
    // The anchored position is stored without notification and the rect is only marked dirty, so
    // its size is worked out at the next read or update.
    ForEachLiveRect(rects,
                    [](RectTransform& rect)
                    {
                        rect.UpdateAnchoredPositionFromLocal(false);
                        rect.SetRectDirty();
                    });
}

// After re-parenting (the transform code's "OnTransformParentChanged"). A slot whose parent-change
// bit was lost (a hierarchy rebuilt from the links keeps no system bits) missed the kind-4 call:
// its rect is updated here instead.
void OnTransformParentChangedMessage(Object* receiver, int32_t, MessageData&)
{
    // Moves still pending are turned into anchored positions before the update below, which writes
    // local positions from anchored ones and would otherwise undo them.
    RectTransform::ProcessGlobalChanges();
    RectTransform* rect = AsRect(receiver);
    if (rect == nullptr || s_ParentHierarchyChangeSystem < 0)
        return;
    TransformHierarchy* h = rect->GetHierarchyInternal();
    const bool followed = h != nullptr && TransformHierarchyChangeDispatch::GetSystemInterested(
                                              h, rect->GetSlotInternal(), s_ParentHierarchyChangeSystem);
    // A slot that still has the bit is served by OnParentChanged; updating it here as well would
    // repeat the work.
    if (followed)
        return;
    // Raises the lost bits again, so the next parent change of this slot goes through the
    // dispatch.
    rect->EnsureHierarchyInterest();
    NestingScope nesting;
    rect->UpdateRectAndChildren(true);
}

// Each system is registered only while its id is still the "none" value, so calling this again
// does not register a system twice.
void RegisterSystems()
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    if (s_GlobalTChangeSystem == kTransformChangeSystemNone)
        s_GlobalTChangeSystem = dispatch.RegisterTypeBoundSystem("gRectTransformGlobalTChangeSystem",
                                                                 RectTransform::GetClassRuntimeType(),
                                                                 TransformChangeMask::kWorldPosition);
    TransformHierarchyChangeDispatch& hierarchy = GetTransformHierarchyChangeDispatch();
    if (s_ParentHierarchyChangeSystem == kTransformHierarchyChangeSystemNone)
        s_ParentHierarchyChangeSystem =
            hierarchy.RegisterSystem("gRectTransformParentHierarchyChangeSystem",
                                     TransformHierarchyChangeKind::kParent, &OnParentChanged, nullptr);
    if (s_ReplacedHierarchyChangeSystem == kTransformHierarchyChangeSystemNone)
        s_ReplacedHierarchyChangeSystem = hierarchy.RegisterSystem(
            "gRectTransformReplacedHierarchyChangeSystem", TransformHierarchyChangeKind::kComponentReplaced,
            &OnComponentReplaced, nullptr);
}
} // namespace

IMPLEMENT_OBJECT_CLASS(RectTransform, kRectTransformClassID, "UI", kObjectClassSealed)

void InstallRectTransformEngineServices(const RectTransformEngineServices* services)
{
    // Only the pointer is kept, so the table has to outlive its use. The release store pairs with
    // the acquire load in the getter: a thread that sees the pointer also sees the table's
    // contents as filled in before this call.
    s_EngineServices.store(services, std::memory_order_release);
}

const RectTransformEngineServices* GetRectTransformEngineServices()
{
    return s_EngineServices.load(std::memory_order_acquire);
}

// Compares by distance in representable floats, so the tolerance scales with the magnitude. Near 1
// ten steps are about 0.0000012; near 100 they are about 0.000076, so 100.00005 equals 100 while
// 100.0001 does not.
bool RectTransformFloatsNearlyEqual(float a, float b)
{
    const uint32_t ba = BitsOf(a);
    const uint32_t bb = BitsOf(b);
    // Bit patterns of opposite sign are far apart even for values around zero, so these compare by
    // value: +0 and -0 are equal, while a tiny positive and a tiny negative number are not.
    if ((ba ^ bb) & 0x80000000u)
        return a == b;
    // Subtracts the smaller from the larger, as the unsigned difference would wrap around
    // otherwise.
    const uint32_t difference = ba > bb ? ba - bb : bb - ba;
    return difference <= 10u;
}

const MessageIdentifier& GetOnRectTransformRemovedMessage()
{
    return s_OnRectTransformRemoved;
}

const MessageIdentifier& GetOnRectTransformDimensionsChangeMessage()
{
    return s_OnRectTransformDimensionsChange;
}

// Does nothing when no services are installed or the table leaves this entry null.
void SendReapplyDrivenProperties(RectTransform& rectTransform)
{
    const RectTransformEngineServices* services = GetRectTransformEngineServices();
    if (services != nullptr && services->sendReapplyDrivenProperties != nullptr)
        services->sendReapplyDrivenProperties(rectTransform);
}

// ---- Class ----

RectTransform::RectTransform(MemLabelId label, ObjectCreationMode mode) : Transform(label, mode) {}

RectTransform::~RectTransform() = default;

// The callbacks are stored before the class is registered because InitializeClass and CleanupClass
// read them from the statics. Either may be null.
bool RectTransform::RegisterRectTransformClass(const char* moduleName, RuntimeTypeCallback afterInitialize,
                                               RuntimeTypeCallback beforeCleanup)
{
    s_AfterInitialize = afterInitialize;
    s_BeforeCleanup = beforeCleanup;
    ObjectClassRegistrationExtras extras;
    extras.initialize = &RectTransform::InitializeClass;
    extras.cleanup = &RectTransform::CleanupClass;
    return RegisterClass(moduleName, extras);
}

void RectTransform::InitializeClass()
{
    RegisterSystems();
    // Data saved with the field name m_Position is read into m_AnchoredPosition.
    RegisterRenamedField(kClassName, "m_Position", "m_AnchoredPosition");
    // Only once the messages are numbered (engine start-up numbers them before this runs).
    const MessageIdentifier& parentChanged = GetOnTransformParentChangedMessage();
    if (parentChanged.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(GetMessageHandler(), GetClassRuntimeType(), parentChanged,
                                &OnTransformParentChangedMessage, nullptr);
    // Runs last, so the callback finds the systems and the renamed field already registered.
    if (s_AfterInitialize != nullptr)
        s_AfterInitialize();
}

void RectTransform::CleanupClass()
{
    // The mirror of InitializeClass: the callback runs first, while the system ids are still
    // valid.
    if (s_BeforeCleanup != nullptr)
        s_BeforeCleanup();
    GetTransformChangeDispatch().UnregisterSystem(&s_GlobalTChangeSystem);
    TransformHierarchyChangeDispatch& hierarchy = GetTransformHierarchyChangeDispatch();
    hierarchy.UnregisterSystem(&s_ParentHierarchyChangeSystem);
    hierarchy.UnregisterSystem(&s_ReplacedHierarchyChangeSystem);
    s_UpdateNesting = 0;
}

int32_t RectTransform::GetGlobalTChangeSystem()
{
    return s_GlobalTChangeSystem;
}

int32_t RectTransform::GetParentHierarchyChangeSystem()
{
    return s_ParentHierarchyChangeSystem;
}

int32_t RectTransform::GetReplacedHierarchyChangeSystem()
{
    return s_ReplacedHierarchyChangeSystem;
}

int32_t RectTransform::GetUpdateNesting()
{
    return s_UpdateNesting;
}

void RectTransform::EnterRectUpdate()
{
    ++s_UpdateNesting;
}

void RectTransform::LeaveRectUpdate()
{
    // The floor matters when a scope closes after CleanupClass has set the count to 0: a negative
    // count would let nested calls pass as outermost ones.
    if (s_UpdateNesting > 0)
        --s_UpdateNesting;
}

void RectTransform::SetNewObjectValues()
{
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_Rect = RectTransformRect();
    m_RectDirty = true;
    // Tells the first awake that the anchored position is a default and not loaded data. If the
    // object already holds a slot by then, its local position takes precedence.
    m_AnchoredFromLocalPending = true;
}

void RectTransform::Reset()
{
    Super::Reset();
    SetNewObjectValues();
}

void RectTransform::PostReset()
{
    Super::PostReset();
    SetNewObjectValues();
    ApplyDefaultsFromGameObject();
}

// Fits the size and pivot to the sprite on the same game object. Without a game object, the
// service or a sprite renderer the defaults stay; a renderer without a sprite gives a size of 1 by
// 1.
void RectTransform::ApplyDefaultsFromGameObject()
{
    GameObject* go = GetGameObjectPtr();
    const RectTransformEngineServices* services = GetRectTransformEngineServices();
    if (go == nullptr || services == nullptr || services->querySprite == nullptr)
        return;
    RectTransformSpriteView sprite;
    const RectTransformSpriteQuery query = services->querySprite(*go, sprite);
    if (query == RectTransformSpriteQuery::kNoSpriteRenderer)
        return;
    if (query == RectTransformSpriteQuery::kNoSprite)
    {
        m_SizeDelta = Vector2f(1.0f, 1.0f);
        return;
    }
    // Written as a negated comparison so that a NaN fails it as well as zero and negative values.
    if (!(sprite.pixelsPerUnit > 0.0f) || !std::isfinite(sprite.pixelsPerUnit) ||
        !IsFiniteValue(Vector2f(sprite.rectWidth, sprite.rectHeight)) ||
        !IsFiniteValue(Vector2f(sprite.boundsMinX, sprite.boundsMinY)))
    {
        ErrorStringObject(GetInstanceID(),
                          "RectTransform defaults: the sprite's pixels per unit must be positive and its "
                          "rect and bounds finite; the defaults were kept");
        return;
    }
    // Pixels become units: a 200 by 100 sprite rect at 100 pixels per unit gives a size of 2 by 1.
    // With bounds starting at (-1, -0.5) the pivot below becomes (1 / 2, 0.5 / 1) = (0.5, 0.5).
    const Vector2f size(sprite.rectWidth / sprite.pixelsPerUnit, sprite.rectHeight / sprite.pixelsPerUnit);
    m_SizeDelta = size;
    // A zero extent would divide by zero, so the pivot then stays at its default.
    if (size.x != 0.0f && size.y != 0.0f)
        RectTransformSetPivot(*this, Vector2f(-sprite.boundsMinX / size.x, -sprite.boundsMinY / size.y));
}

// Asks for parent-change and replacement notifications for this slot. The interest is stored per
// slot in the hierarchy, so it has to be raised again whenever the slot's bits are lost; without a
// hierarchy there is nothing to mark.
void RectTransform::EnsureHierarchyInterest()
{
    TransformHierarchy* h = GetHierarchyInternal();
    if (h == nullptr)
        return;
    for (int32_t system : {s_ParentHierarchyChangeSystem, s_ReplacedHierarchyChangeSystem})
        if (system >= 0)
            TransformHierarchyChangeDispatch::SetSystemInterested(h, GetSlotInternal(), system, true);
}

void RectTransform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // A reset rect transform that holds a slot before its first awake took a transform's place.
    const bool tookOverSlot = m_AnchoredFromLocalPending && GetHierarchyInternal() != nullptr;
    // Cleared at once, so a later awake does not derive the anchored position from the local one
    // again unless a reset comes in between.
    m_AnchoredFromLocalPending = false;
    Super::AwakeFromLoad(mode);
    EnsureHierarchyInterest();
    NestingScope nesting;
    // Positions changed while the object was inactive are taken over before the update below,
    // which writes the local position from the anchored one.
    if ((mode & kAwakeOnActivation) != 0)
        ApplyPendingChanges(*this, true);
    if (tookOverSlot)
        KeepPlacesAfterTakeOver();
    // While this is set, the stored anchored position wins: UpdateAnchoredPositionFromLocal, if
    // reached during the update, first moves the local position to the pivot and only then reads
    // it back.
    m_ApplyAnchoredPosition = true;
    // Any one of the three bits holds the update back: modes 0 and 2 update, mode 5 does not.
    const bool updates = (mode & kAwakeNoRectUpdateBits) == 0;
    if (updates)
        UpdateRectAndChildren(true);
    m_ApplyAnchoredPosition = false;
    // An activation mode by itself sends the reapply even if its rect update was held back;
    // combined with other bits it depends on the update.
    if (mode == kAwakeOnActivation || updates)
        SendReapplyDrivenProperties(*this);
}

void RectTransform::KeepPlacesAfterTakeOver()
{
    // Has to come first: the rect computed below would otherwise move this transform to its
    // default anchored position.
    UpdateAnchoredPositionFromLocal(false);
    // The children's anchors now refer to this rect: their anchored positions are taken from where
    // they are. The cached rect is put back so that the next update still reports the change.
    const RectTransformRect previous = m_Rect;
    // Brings the cached rect up to date, since the children's anchor points are computed from it
    // in the loop.
    UpdateRect();
    for (Transform* child : GetChildrenInternal())
        if (RectTransform* rect = AsRect(child))
            rect->UpdateAnchoredPositionFromLocal(false);
    m_Rect = previous;
    m_RectDirty = true;
}

void RectTransform::CheckConsistency()
{
    Super::CheckConsistency();
    bool repaired = false;
    for (Vector2f* v : {&m_AnchorMin, &m_AnchorMax, &m_AnchoredPosition, &m_SizeDelta, &m_Pivot})
        for (float* f : {&v->x, &v->y})
            if (!std::isfinite(*f))
            {
                *f = 0.0f;
                repaired = true;
            }
    if (repaired)
    {
        ErrorStringObject(GetInstanceID(), "RectTransform: non-finite stored values were set to 0");
        // The cached rect may have been computed from the values just replaced.
        m_RectDirty = true;
    }
}

// The field names are the keys of the saved data, so renaming one needs an entry like the one in
// InitializeClass.
template <class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
    if constexpr (TransferFunction::IsReading())
    {
        m_RectDirty = true;
        // Loaded data carries its own anchored position, which the awake must not replace with one
        // taken from the local position.
        m_AnchoredFromLocalPending = false;
    }
}

IMPLEMENT_OBJECT_TRANSFER(RectTransform)

// ---- Rect math ----

void RectTransform::GetAnchorPoints(Vector2f& anchorMinPoint, Vector2f& anchorMaxPoint)
{
    // Without a rect transform as parent both points stay at the parent's origin, so the anchors
    // have no effect and the size is the size delta alone.
    anchorMinPoint = anchorMaxPoint = Vector2f(0.0f, 0.0f);
    RectTransform* parent = AsRect(GetParent());
    if (parent == nullptr)
        return;
    // A dirty parent is computed on demand, and its own UpdateRect asks its parent in the same
    // way, so the chain of dirty ancestors is settled from the top down.
    if (parent->m_RectDirty)
        parent->UpdateRect();
    const RectTransformRect& r = parent->m_Rect;
    // Anchors are fractions of the parent's rect. For a parent rect at (-100, -50) sized 200 by
    // 100, anchors (0, 0) and (1, 1) give the points (-100, -50) and (100, 50); both at (0.5, 0.5)
    // give (0, 0).
    anchorMinPoint = Vector2f(r.x + r.width * m_AnchorMin.x, r.y + r.height * m_AnchorMin.y);
    anchorMaxPoint = Vector2f(r.x + r.width * m_AnchorMax.x, r.y + r.height * m_AnchorMax.y);
}

// The pivot in parent space, which is where the local position belongs. With anchor points -100
// and 100, pivot 0.5 and anchored position 10, x is -100 + 10 + 200 * 0.5 = 10.
Vector2f RectTransform::GetPivotPosition()
{
    Vector2f amin, amax;
    GetAnchorPoints(amin, amax);
    return Vector2f(amin.x + m_AnchoredPosition.x + (amax.x - amin.x) * m_Pivot.x,
                    amin.y + m_AnchoredPosition.y + (amax.y - amin.y) * m_Pivot.y);
}

// Agrees with GetPivotPosition: x + width * pivot is the same point. With anchor points -100 and
// 100, anchored position 10, size delta -20 and pivot 0.5, x is -100 + 10 + 10 = -80 and the width
// is -20 + 200 = 180, so the pivot lies at -80 + 90 = 10.
RectTransformRect RectTransform::GetRectInParentSpace()
{
    Vector2f amin, amax;
    GetAnchorPoints(amin, amax);
    RectTransformRect r;
    r.x = amin.x + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x;
    r.y = amin.y + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y;
    r.width = m_SizeDelta.x + (amax.x - amin.x);
    r.height = m_SizeDelta.y + (amax.y - amin.y);
    return r;
}

bool RectTransform::MoveLocalPositionToPivot()
{
    const TransformAccess access = GetAccess();
    if (access.hierarchy == nullptr)
        return false;
    const Vector2f pivot = GetPivotPosition();
    const Vector3f p = TransformGetLocalPosition(access);
    // An exact comparison, so that even the smallest difference is written and an unchanged
    // position queues nothing.
    if (p.x == pivot.x && p.y == pivot.y)
        return false;
    // The write leaves out this class's own change bit. Otherwise the next ApplyPendingChanges
    // would take it for an outside move and recompute the anchored position it came from. The z
    // coordinate is not part of the layout and is kept.
    TransformSetLocalPositionExcluding(access, Vector3f(pivot.x, pivot.y, p.z), GlobalSystemBit());
    TransformQueueChange(access);
    return true;
}

// Recomputes this transform only and reports what changed; passing a change on to the children is
// left to UpdateRectAndChildren.
RectTransformUpdateFlags RectTransform::UpdateRect()
{
    RectTransformUpdateFlags flags = RectTransformUpdateFlags::kNone;
    if (MoveLocalPositionToPivot())
        flags |= RectTransformUpdateFlags::kLocalPositionChanged;
    const RectTransformRect parentSpace = GetRectInParentSpace();
    RectTransformRect own;
    // The cached rect is relative to the pivot: width 180 with pivot 0.5 starts at -90. A pure
    // move therefore leaves it equal, and the children need no update.
    own.x = -parentSpace.width * m_Pivot.x;
    own.y = -parentSpace.height * m_Pivot.y;
    own.width = parentSpace.width;
    own.height = parentSpace.height;
    if (own != m_Rect)
    {
        m_Rect = own;
        flags |= RectTransformUpdateFlags::kRectChanged;
    }
    m_RectDirty = false;
    return flags;
}

// Updates this rect and, if it changed, its rect children. A given rect is stored as it is,
// without computing the layout or moving the local position. An unchanged rect ends the descent,
// as the children's anchor points depend on nothing else here.
void RectTransform::UpdateRectAndChildren(bool notify, const RectTransformRect* newRect)
{
    if (newRect != nullptr)
    {
        if (*newRect == m_Rect)
            return;
        m_Rect = *newRect;
    }
    else if (!HasFlag(UpdateRect(), RectTransformUpdateFlags::kRectChanged))
        return;
    // Children by instance ID: a dimension message below may restructure the tree.
    dynamic_array<int32_t> children(kMemTempAlloc);
    for (Transform* child : GetChildrenInternal())
        if (RectTransform* rect = AsRect(child))
            children.push_back(rect->GetInstanceID());
    const int32_t self = GetInstanceID();
    // Children finish before this transform sends its own message, so dimension messages arrive
    // from the bottom of the tree upwards.
    ForEachLiveRect(children, [notify](RectTransform& child) { child.UpdateRectAndChildren(notify); });
    // A child's handler may have destroyed this object, so it is looked up again before any member
    // is used.
    if (notify && InstanceIDMapFind(self) == this)
    {
        MessageData data;
        ComponentSendMessage(this, s_OnRectTransformDimensionsChange, data);
    }
}

// The inverse of GetPivotPosition: with local x 10, anchor points -100 and 100 and pivot 0.5, the
// anchored x is 10 - (-100 + 100) = 10.
void RectTransform::UpdateAnchoredPositionFromLocal(bool notify)
{
    if (m_ApplyAnchoredPosition)
    {
        MoveLocalPositionToPivot();
        m_ApplyAnchoredPosition = false;
    }
    const TransformAccess access = GetAccess();
    if (access.hierarchy == nullptr)
        return;
    Vector2f amin, amax;
    GetAnchorPoints(amin, amax);
    const Vector3f p = TransformGetLocalPosition(access);
    const Vector2f anchored(p.x - (amin.x + (amax.x - amin.x) * m_Pivot.x),
                            p.y - (amin.y + (amax.y - amin.y) * m_Pivot.y));
    // The notifying form goes through the setter, which ignores nearly equal values and updates
    // the rect and its children. The other form only stores the value and leaves the cached rect
    // and its dirty flag to the caller.
    if (notify)
        RectTransformSetVector2C(*this, anchored);
    else
        m_AnchoredPosition = anchored;
}

// Turns local positions changed from outside into anchored positions for the given transform, its
// marked ancestors and everything below them.
void RectTransform::ApplyPendingChanges(RectTransform& transform, bool notify)
{
    // The caller's own NestingScope counts as 1. At 2 or more an outer operation is still halfway
    // through its update, and taking over positions now would mix old and new layout.
    if (s_UpdateNesting > 1)
        return;
    const TransformAccess access = transform.GetAccess();
    TransformHierarchy* h = access.hierarchy;
    if (h == nullptr)
        return;
    const uint64_t bit = GlobalSystemBit();
    bool ranUpdates = false;
    // Every bit set in a slot's changed mask is also set in the hierarchy's combined mask, so when
    // the combined mask lacks the bit no slot of the subtree carries it and the walk would find
    // nothing to clear or update.
    if (bit != 0 && (h->combinedChangedMask & bit) != 0)
    {
        int32_t top = access.index;
        // Climbs while the direct parent carries the bit. With A above B above C and a request for
        // C, marked A and B make A the top; if B is unmarked, the climb stops at C even when A is
        // marked.
        for (int32_t p = h->parentIndices[top]; p >= 0 && (h->changedMasks[p] & bit) != 0;
             p = h->parentIndices[top])
            top = p;
        dynamic_array<int32_t> pending(kMemTempAlloc);
        int32_t s = top;
        const uint32_t count = h->subtreeSizes[top];
        for (uint32_t n = 0; n < count && s >= 0; ++n, s = h->nextIndices[s])
        {
            const bool was = (h->changedMasks[s] & bit) != 0;
            // All bits are cleared before any update runs, so a nested or later call does not
            // process the same move twice.
            h->changedMasks[s] &= ~bit;
            if (was)
                if (RectTransform* rect = AsRect(h->transforms[s]))
                    pending.push_back(rect->GetInstanceID());
        }
        ranUpdates = !pending.empty();
        ForEachLiveRect(pending,
                        [notify](RectTransform& rect) { rect.UpdateAnchoredPositionFromLocal(notify); });
    }
    // Only the updates above can run code that destroys this transform; with none run it is still
    // alive and need not be looked up again.
    if ((!ranUpdates || InstanceIDMapFind(transform.GetInstanceID()) == &transform) &&
        transform.GetHierarchyInternal() != nullptr)
        TransformQueueChange(TransformGetTransformAccess(transform));
}

// Takes over the changed positions of every hierarchy the dispatch reports, not of one subtree as
// ApplyPendingChanges does.
void RectTransform::ProcessGlobalChanges()
{
    if (s_GlobalTChangeSystem < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    if (GetTransformChangeDispatch().GetAndClearChangedTransforms(s_GlobalTChangeSystem, changed) == 0)
        return;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (const TransformAccess& access : changed)
        if (RectTransform* rect = AsRect(access.hierarchy->transforms[access.index]))
            ids.push_back(rect->GetInstanceID());
    ForEachLiveRect(ids,
                    [](RectTransform& rect)
                    {
                        rect.UpdateAnchoredPositionFromLocal(true);
                        if (rect.GetHierarchyInternal() != nullptr)
                            TransformQueueChange(TransformGetTransformAccess(rect));
                    });
}

void RectTransform::GetWorldPositionAndSize(Vector3f& position, Vector2f& size)
{
    ApplyPendingChanges(*this, true);
    // The rect is fetched before the position because updating a dirty rect may move the local
    // position.
    const RectTransformRect rect = RectTransformGetRect(*this);
    size = Vector2f(rect.width, rect.height);
    position = TransformGetPosition(GetAccess());
}

void RectTransform::SetWorldPositionAndSize(const Vector3f& position, const Vector2f& size, bool notify)
{
    if (!IsFiniteValue(size) || !std::isfinite(position.x) || !std::isfinite(position.y) ||
        !std::isfinite(position.z))
    {
        ErrorStringObject(GetInstanceID(), "RectTransform: a non-finite world position or size was refused");
        return;
    }
    ApplyPendingChanges(*this, notify);
    const RectTransformRect parentSpace = GetRectInParentSpace();
    // The size is the anchor span plus the size delta, so only the difference is added: at width
    // 180 with size delta -20, a requested width of 200 gives a size delta of 0.
    m_SizeDelta = m_SizeDelta + Vector2f(size.x - parentSpace.width, size.y - parentSpace.height);
    UpdateRect();
    const Vector3f d = position - TransformGetPosition(GetAccess());
    Transform* basis = GetParent() != nullptr ? GetParent() : this;
    Matrix4x4f worldToLocal;
    TransformGetWorldToLocalMatrix(basis->GetAccess(), worldToLocal);
    const Vector3f local = worldToLocal.MultiplyVector3(d);
    m_AnchoredPosition = m_AnchoredPosition + Vector2f(local.x, local.y);
    UpdateRectAndChildren(notify);
}

// ---- Getters and setters ----

RectTransformRect RectTransformGetRect(RectTransform& rectTransform)
{
    NestingScope nesting;
    RectTransform::ApplyPendingChanges(rectTransform, true);
    // A read refreshes a dirty rect without sending dimension messages for that refresh.
    if (rectTransform.IsRectDirty())
        rectTransform.UpdateRectAndChildren(false);
    return rectTransform.GetCachedRect();
}

Vector2f RectTransformGetAnchoredPosition(RectTransform& rectTransform)
{
    NestingScope nesting;
    // Without this step the result would miss a move made through the plain transform position.
    RectTransform::ApplyPendingChanges(rectTransform, true);
    return rectTransform.GetAnchoredPositionRaw();
}

namespace
{
using Getter = const Vector2f& (RectTransform::*)() const;
using Store = void (RectTransform::*)(const Vector2f&);

// The setters' common pattern; values within 10 units in the last place of the stored one count as equal.
void SetRectValue(RectTransform& rect, const Vector2f& value, Getter get, Store store, const char* what)
{
    // Refused before anything is touched, because a NaN or infinity would spread through the rects
    // of all children.
    if (!IsFiniteValue(value))
    {
        ErrorStringObject(rect.GetInstanceID(), "RectTransform: a non-finite %s was refused", what);
        return;
    }
    NestingScope nesting;
    RectTransform::ApplyPendingChanges(rect, true);
    // Read after the pending changes, which may have just replaced the stored anchored position.
    const Vector2f& current = (rect.*get)();
    if (NearlyEqual(current, value))
        return;
    (rect.*store)(value);
    rect.UpdateRectAndChildren(true);
}
} // namespace

void RectTransformSetPivot(RectTransform& rectTransform, const Vector2f& value)
{
    SetRectValue(rectTransform, value, &RectTransform::GetPivot, &RectTransform::StorePivot, "pivot");
}

void RectTransformSetVector2D(RectTransform& rectTransform, const Vector2f& value)
{
    SetRectValue(rectTransform, value, &RectTransform::GetAnchorMin, &RectTransform::StoreAnchorMin,
                 "anchor min");
}

void RectTransformSetVector2E(RectTransform& rectTransform, const Vector2f& value)
{
    SetRectValue(rectTransform, value, &RectTransform::GetAnchorMax, &RectTransform::StoreAnchorMax,
                 "anchor max");
}

void RectTransformSetVector2B(RectTransform& rectTransform, const Vector2f& value)
{
    SetRectValue(rectTransform, value, &RectTransform::GetSizeDelta, &RectTransform::StoreSizeDelta,
                 "size delta");
}

void RectTransformSetVector2C(RectTransform& rectTransform, const Vector2f& value)
{
    SetRectValue(rectTransform, value, &RectTransform::GetAnchoredPositionRaw,
                 &RectTransform::StoreAnchoredPosition, "anchored position");
}
} // namespace UI
