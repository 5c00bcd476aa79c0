#pragma once
// UI::CanvasGroup: fades and gates a whole subtree of interface objects. Its alpha multiplies the
// colour of every renderer below it; its interactable and blocks-raycasts flags are read by the
// managed interface framework when it routes input. The native side keeps the values (alpha always
// within 0..1) and tells the objects below when something changed: "OnCanvasGroupChanged" goes to
// the group's transform and all of its children while the game object is active in the hierarchy.
//
// Stored form, after the behaviour's fields: "m_Alpha" (float), "m_Interactable", "m_BlocksRaycasts",
// "m_IgnoreParentGroups" (bool each), then alignment to 4 bytes. An alpha read from data is clamped
// by the consistency check, so a crafted file cannot store a value outside 0..1.
//
// Threads: main thread only.

#include <cstdint>

#include "Runtime/GameCode/Behaviour.h"

struct MessageIdentifier;
class Transform;

inline constexpr int32_t kCanvasGroupClassID = 225;

namespace UI
{
class CanvasGroup : public Behaviour
{
    DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour)
    DECLARE_OBJECT_TRANSFER(CanvasGroup)
public:
    CanvasGroup(MemLabelId label, ObjectCreationMode mode);

    // The behaviour's awake, then a notification unless the mode carries both bits 1 and 4.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Clamps the alpha into 0..1.
    void CheckConsistency() override;

    float GetAlpha() const { return m_Alpha; }
    bool GetInteractable() const { return m_Interactable; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }

    // Each stores a changed value (alpha clamped to 0..1; NaN counts as 0) and notifies when the
    // behaviour is active and enabled; an unchanged value does nothing.
    void SetAlpha(float alpha);
    void SetInteractable(bool value);
    void SetBlocksRaycasts(bool value);
    // From serialized data and tests only (the managed side has no setter).
    void SetIgnoreParentGroupsForData(bool value) { m_IgnoreParentGroups = value; }

    // Sends "OnCanvasGroupChanged" down from the group's transform when its game object is active in
    // the hierarchy.
    void NotifyChanged();
    // Enabled and its game object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    static bool RegisterCanvasGroupClass();
    static void InitializeClass();
    static void CleanupClass() {}

    // Number of notifications sent since start-up (for tests).
    static uint64_t GetNotificationCount();

protected:
    void RegisterWithManagers() override { NotifyChanged(); }
    void UnregisterFromManagers() override { NotifyChanged(); }

private:
    float m_Alpha = 1.0f;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};

const MessageIdentifier& GetOnCanvasGroupChangedMessage();

// The product of the alphas of the active and enabled groups from `start` up the parent chain,
// stopping before `stop` (or at the top), times `incoming`. A group with ignore-parent-groups ends
// the walk at once and its product is returned without `incoming`.
float CanvasGroupAlphaBetween(Transform* start, Transform* stop, float incoming);

} // namespace UI
