#pragma once
// UI::RectTransform: the transform of user-interface objects. Besides the local pose of a Transform
// it keeps a rectangle placed relative to the parent's rectangle: two anchors as fractions of the
// parent rect, a pivot as a fraction of its own rect, the pivot's offset from the anchors (anchored
// position) and the size beyond the anchors' span (size delta). Rect and local position follow each
// other both ways: the setters below move the transform, and a transform moved by other means has
// its anchored position recomputed on the next rect update (the position change system of the
// change dispatch records which ones moved).
//
// Messages: "OnRectTransformDimensionsChange" to the game object when the rect's size or place
// changed through a notifying update; "OnRectTransformRemoved" down the hierarchy when a plain
// Transform takes the rect transform's place.
//
// Seams: the managed driven-property call and the sprite read of the defaults operation come from
// higher areas through RectTransformEngineServices; without them nothing is called and the defaults
// operation sees no sprite renderer.
//
// Threads: main thread only, like Transform. The rect update nesting counter is process-wide.

#include <cstdint>

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/EnumFlags.h"

class GameObject;

namespace UI
{
class RectTransform;

// A rect transform's rectangle (its own or in its parent's space): lower-left corner and size. Never
// stored: it is rebuilt from the anchors, pivot and offsets.
using RectTransformRect = Rectf;

// What RectTransform::UpdateRect changed.
enum class RectTransformUpdateFlags : uint32_t
{
    kNone = 0,
    kLocalPositionChanged = 1,
    kRectChanged = 2,
};
ENGINE_ENUM_FLAGS(RectTransformUpdateFlags)

// The sprite a game object's sprite renderer shows, as the defaults operation reads it.
struct RectTransformSpriteView
{
    float rectWidth = 0.0f; // pixels
    float rectHeight = 0.0f;
    float pixelsPerUnit = 0.0f;
    float boundsMinX = 0.0f; // lower-left corner of the sprite's local bounds
    float boundsMinY = 0.0f;
};

enum class RectTransformSpriteQuery : int32_t
{
    kNoSpriteRenderer = 0,
    kNoSprite = 1, // a sprite renderer without a sprite
    kSprite = 2,   // the view is filled
};

// Filled by the engine's higher areas; every entry may be null. The table stays owned by the caller
// and must outlive its installation; null removes it.
struct RectTransformEngineServices
{
    // The managed static "SendReapplyDrivenProperties" with the rect transform's wrapper; the
    // installer checks that the scripting manager exists.
    void (*sendReapplyDrivenProperties)(RectTransform& rectTransform) = nullptr;
    RectTransformSpriteQuery (*querySprite)(GameObject& gameObject, RectTransformSpriteView& out) = nullptr;
};
void InstallRectTransformEngineServices(const RectTransformEngineServices* services);
const RectTransformEngineServices* GetRectTransformEngineServices();

// Float equality of the pivot and anchor setters: floats of equal sign are equal when their bit
// patterns differ by at most 10, floats of different sign when they compare equal.
bool RectTransformFloatsNearlyEqual(float a, float b);

class RectTransform : public Transform
{
    DECLARE_OBJECT_CLASS(RectTransform, Transform)
    DECLARE_OBJECT_TRANSFER(RectTransform)
public:
    RectTransform(MemLabelId label, ObjectCreationMode mode);
    ~RectTransform() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    // The Transform reset, then the new-object values with the rect dirty.
    void Reset() override;
    // The reset with the game object known: the new-object values again, then the defaults from the
    // game object's sprite renderer.
    void PostReset() override;

    // Registers the class with its initialise (change systems, renames, message callbacks) and
    // clean-up callbacks; extras given replace neither (their callbacks run after / before ours).
    static bool RegisterRectTransformClass(const char* moduleName = "Core",
                                           RuntimeTypeCallback afterInitialize = nullptr,
                                           RuntimeTypeCallback beforeCleanup = nullptr);
    static void InitializeClass();
    static void CleanupClass();
    // -1 until registered.
    static int32_t GetGlobalTChangeSystem();
    static int32_t GetParentHierarchyChangeSystem();
    static int32_t GetReplacedHierarchyChangeSystem();
    static int32_t GetUpdateNesting();

    // Stored values (no pending changes applied).
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPositionRaw() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    const RectTransformRect& GetCachedRect() const { return m_Rect; }
    bool IsRectDirty() const { return m_RectDirty; }
    void SetRectDirty() { m_RectDirty = true; }

    // The two anchor reference points in the parent's space ((0, 0) both without a rect-transform
    // parent), the pivot's position there and the rect in the parent's space.
    void GetAnchorPoints(Vector2f& anchorMinPoint, Vector2f& anchorMaxPoint);
    Vector2f GetPivotPosition();
    RectTransformRect GetRectInParentSpace();

    RectTransformUpdateFlags UpdateRect();
    void UpdateRectAndChildren(bool notify, const RectTransformRect* newRect = nullptr);
    void UpdateAnchoredPositionFromLocal(bool notify);

    // Position changes recorded for the global change system are turned into anchored positions
    // for the transform's topmost pending ancestor's subtree; nothing inside a nested rect update.
    static void ApplyPendingChanges(RectTransform& transform, bool notify);
    // Every rect transform moved since the last call gets its anchored position back from its
    // local position ("PostLateUpdate/UpdateRectTransform", and after re-parenting).
    static void ProcessGlobalChanges();

    void GetWorldPositionAndSize(Vector3f& position, Vector2f& size);
    void SetWorldPositionAndSize(const Vector3f& position, const Vector2f& size, bool notify);

    // Internal: the nesting counter and the direct stores of the setters.
    static void EnterRectUpdate();
    static void LeaveRectUpdate();
    void StoreAnchorMin(const Vector2f& v) { m_AnchorMin = v; }
    void StoreAnchorMax(const Vector2f& v) { m_AnchorMax = v; }
    void StoreAnchoredPosition(const Vector2f& v) { m_AnchoredPosition = v; }
    void StoreSizeDelta(const Vector2f& v) { m_SizeDelta = v; }
    void StorePivot(const Vector2f& v) { m_Pivot = v; }
    // Sets this slot's bits of the rect transform's hierarchy-change systems.
    void EnsureHierarchyInterest();

private:
    void SetNewObjectValues();
    void ApplyDefaultsFromGameObject();
    // After taking a transform's place: this transform and its rect-transform children keep their
    // local positions.
    void KeepPlacesAfterTakeOver();
    // Step 1 of UpdateRect: the local position moved to the pivot position; true when it changed.
    bool MoveLocalPositionToPivot();

    RectTransformRect m_Rect;
    Vector2f m_AnchorMin{0.5f, 0.5f};
    Vector2f m_AnchorMax{0.5f, 0.5f};
    Vector2f m_AnchoredPosition{0.0f, 0.0f};
    Vector2f m_SizeDelta{100.0f, 100.0f};
    Vector2f m_Pivot{0.5f, 0.5f};
    bool m_ApplyAnchoredPosition = false;
    bool m_RectDirty = true;
    // Set by the resets, cleared by the first awake and by every read. A reset rect transform that
    // already holds a hierarchy slot at its first awake took a transform's place: it takes its
    // anchored position from the local position it found, so it stays where the transform was.
    bool m_AnchoredFromLocalPending = false;
};

// The messages; numbered at engine start-up.
const MessageIdentifier& GetOnRectTransformRemovedMessage();
const MessageIdentifier& GetOnRectTransformDimensionsChangeMessage();

// Calls the managed "SendReapplyDrivenProperties" through the installed services.
void SendReapplyDrivenProperties(RectTransform& rectTransform);

// The rect: pending changes first, then the cached rect recomputed (without messages) when dirty.
RectTransformRect RectTransformGetRect(RectTransform& rectTransform);
// The anchored position after applying pending changes.
Vector2f RectTransformGetAnchoredPosition(RectTransform& rectTransform);

// The setters: nesting counter raised, pending changes applied, the value compared with the stored
// one (pivot and anchors within 10 units in the last place count as equal) and, when different,
// stored and the rect and children updated with messages. Non-finite values are refused (logged).
void RectTransformSetPivot(RectTransform& rectTransform, const Vector2f& value);
// Anchor min.
void RectTransformSetVector2D(RectTransform& rectTransform, const Vector2f& value);
// Anchor max.
void RectTransformSetVector2E(RectTransform& rectTransform, const Vector2f& value);
// Size delta.
void RectTransformSetVector2B(RectTransform& rectTransform, const Vector2f& value);
// Anchored position.
void RectTransformSetVector2C(RectTransform& rectTransform, const Vector2f& value);

// The canvas code's driven-property records do nothing in the player.
inline RectTransform* RectTransformDrivenPropertiesAdd(RectTransform* rectTransform, Object*, int32_t)
{
    return rectTransform;
}
inline RectTransform* RectTransformDrivenPropertiesClear(RectTransform* rectTransform)
{
    return rectTransform;
}
inline Object* RectTransformDrivenPropertiesDriver(RectTransform*)
{
    return nullptr;
}
} // namespace UI
