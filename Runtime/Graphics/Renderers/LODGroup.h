#pragma once
// LODGroup: the component that groups renderers into levels of detail. Each LOD names the
// screen-relative height below which it gives way to the next one, the width of its cross-fade
// transition and its renderers; the LOD group manager (Runtime/Camera/LODGroupManager.h) chooses,
// per camera, which LODs are drawn and with what fade, and culling and node preparation read that
// choice through the registry nodes of the group's renderers.
//
// Membership: while the component is on an active game object it has a record in the default
// manager (its index in GetLODGroupIndex, 0 while it has none) and every renderer it lists points
// back to it (Renderer::SetLODGroup), so their registry nodes carry their LOD mask, the group's fade
// mode and its index. Deactivation and destruction take the record out again (the manager's last
// record moves into its place and its group's renderers are told), and the renderers forget the
// group. Changing the LODs, the size, the reference point or the fade settings refreshes the record.
// A renderer that is destroyed leaves the group itself (Renderer::MainThreadCleanup).
//
// The group's transform reports its moves to the manager's transform-change systems; the culling
// pass brings the record's world reference point and world size up to date before the cameras
// choose (UpdateLODGroupTransforms).
//
// Stored form: after the component's fields, "m_LocalReferencePoint" (Vector3f), "m_Size" (float),
// "m_FadeMode" (int: 0 none, 1 cross-fade, 2 interpolated; others read as none), "m_AnimateCrossFading"
// (bool), align, then "m_LODs": an array of "LOD" records, each "screenRelativeHeight" (float),
// "fadeTransitionWidth" (float) and "renderers", an array of "LODRenderer" records holding
// "renderer" (PPtr<Renderer>). The array counts are checked against the bytes left by the transfer.
//
// Threads: main thread, like every component.

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class Renderer;

inline constexpr int32_t kLODGroupClassID = 205;

// One renderer of a LOD, as stored.
struct LODRenderer
{
    PPtr<Renderer> renderer;

    static const char* GetTypeString() { return "LODRenderer"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
    }
};

// One LOD, as stored.
struct LOD
{
    LOD() {}
    float screenRelativeHeight = 0.0f;
    float fadeTransitionWidth = 0.0f;
    dynamic_array<LODRenderer> renderers{kMemRenderer};

    static const char* GetTypeString() { return "LOD"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
        transfer.Transfer(renderers, "renderers");
    }
};

class LODGroup : public Component
{
    DECLARE_OBJECT_CLASS(LODGroup, Component)
    DECLARE_OBJECT_TRANSFER(LODGroup)
public:
    LODGroup(MemLabelId label, ObjectCreationMode mode);
    ~LODGroup() override;

    // Joins the manager when the game object is active in the hierarchy (else leaves it).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivationMode mode) override;
    void MainThreadCleanup() override;

    // The stored values; each setter refreshes the manager's record while the group has one.
    const dynamic_array<LOD>& GetLODs() const { return m_LODs; }
    void SetLODs(const dynamic_array<LOD>& lods);
    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetLocalReferencePoint(const Vector3f& point);
    float GetSize() const { return m_Size; }
    void SetSize(float size);
    LODFadeMode GetFadeMode() const { return m_FadeMode; }
    void SetFadeMode(LODFadeMode mode);
    bool GetAnimateCrossFading() const { return m_AnimateCrossFading; }
    void SetAnimateCrossFading(bool animate);
    // Shows LOD `index` for every camera (-1 lets the cameras choose again); an index outside the
    // evaluated LODs is refused with an error.
    void ForceLOD(int32_t index);

    // The group's index in the default manager (0 while it is not in it).
    int32_t GetLODGroupIndex() const { return m_Data.lodGroupIndex; }
    // What the manager reads of the group (the LODs resolved into renderers).
    const LODGroupData& GetData() const { return m_Data; }
    // The group's world reference point and world size from its transform now.
    Vector3f GetWorldReferencePoint() const;
    float GetWorldSize() const;

private:
    bool ShouldBeInManager() const;
    void UpdateMembership();
    void AddToManager();
    void RemoveFromManager();
    // Rebuilds m_Data from the stored values, pointing the listed renderers at the group.
    void ResolveRenderers();
    void ReleaseRenderers();
    // The manager's record from the stored values and the transform.
    void RefreshRecord();

    Vector3f m_LocalReferencePoint;
    float m_Size = 1.0f;
    LODFadeMode m_FadeMode = LODFadeMode::kNone;
    bool m_AnimateCrossFading = false;
    dynamic_array<LOD> m_LODs;
    // ForceLOD's mask (0: the cameras choose); not stored.
    uint8_t m_ForcedMask = 0;
    LODGroupData m_Data;
    // The manager holding the group's record (null while none does).
    LODGroupManager* m_Manager = nullptr;
};
