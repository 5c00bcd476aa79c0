#pragma once
// UI::CanvasRenderer: the component through which an interface graphic hands its mesh, materials,
// textures, colour and clipping to the canvas above it. It never draws by itself: every change is
// recorded in the change bits and reported to the canvas manager, and the canvas applies the changes
// into the renderer's source records (the main draw and, with a pop instruction, the pop draw) during
// its per-frame update, after its build fence was waited on.
//
// The renderer's transform carries three change systems: world position/rotation/scale, parent and
// sibling order. Their changes are taken over at the start of each canvas update and by
// GetHasMoved; a moved renderer recomputes its matrix and bounds, a re-parented one looks for its
// canvas again, a reordered one makes its canvas list its renderers again.
//
// Stored form: the component's fields, then "m_CullTransparentMesh" (bool).
//
// Threads: main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/UI/CanvasBatch.h"
#include "Runtime/Utilities/DynamicArray.h"

class Material;
class Mesh;
class Texture;
struct SharedMeshData;

inline constexpr int32_t kCanvasRendererClassID = 222;

namespace UI
{
class Canvas;

// What changed since the canvas last applied the renderer's state.
enum CanvasRendererChange : uint16_t
{
    kRendererChangeBounds = 0x001,
    kRendererChangeTransform = 0x002,
    kRendererChangeLocalBounds = 0x004,
    kRendererChangeMaterials = 0x008,
    kRendererChangeClipping = 0x010,
    kRendererChangeMesh = 0x020,
    kRendererChangeColor = 0x040,
    kRendererChangeInheritedAlpha = 0x080,
    kRendererChangeRecordIndex = 0x100,
    kRendererChangeCull = 0x200,
    kRendererChangeEvenInactive = 0x400,
    kRendererChangeBatches = 0x800,
};

// The renderer takes at most this many sub-meshes of a mesh.
inline constexpr int kCanvasRendererMaxSubMeshes = kCanvasMaxSubMeshes;

class CanvasRenderer : public Component
{
    DECLARE_OBJECT_CLASS(CanvasRenderer, Component)
    DECLARE_OBJECT_TRANSFER(CanvasRenderer)
public:
    CanvasRenderer(MemLabelId label, ObjectCreationMode mode);
    ~CanvasRenderer() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void WillDestroyComponent() override;
    void Deactivate(DeactivationMode mode) override;

    static bool RegisterCanvasRendererClass();
    static void InitializeClass();
    static void CleanupClass();

    // ---- State (the managed calls' behaviour) ----
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void EnableRectClipping(const Vector4f& rect);
    void DisableRectClipping();
    bool GetClipping() const { return m_Clipping; }
    const Vector4f& GetClipRect() const { return m_ClipRect; }
    void SetHasPopInstruction(bool value);
    bool GetHasPopInstruction() const { return m_HasPopInstruction; }
    int32_t GetMaterialCount() const { return int32_t(m_Materials.size()); }
    void SetMaterialCount(int32_t count);
    int32_t GetPopMaterialCount() const { return int32_t(m_PopMaterials.size()); }
    void SetPopMaterialCount(int32_t count);
    // False (logged) for an index outside the count; nothing is stored then.
    bool SetMaterial(Material* material, int32_t index);
    bool SetPopMaterial(Material* material, int32_t index);
    // The material's instance ID at index, 0 outside the count or for none.
    int32_t GetMaterialID(int32_t index) const;
    int32_t GetPopMaterialID(int32_t index) const;
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    int32_t GetMainTextureID() const { return m_MainTexture; }
    int32_t GetAlphaTextureID() const { return m_AlphaTexture; }
    const Vector4f& GetTexelSize() const { return m_TexelSize; }
    bool GetAlphaOnlyTexture() const { return m_AlphaOnly; }
    void SetMesh(Mesh* mesh);
    const SharedMeshData* GetMeshData() const { return m_MeshData; }
    const MinMaxAABB& GetLocalBounds() const { return m_LocalBounds; }
    void Clear();
    void SetCull(bool value);
    bool GetCull() const { return m_Cull; }
    bool GetCullTransparentMesh() const { return m_CullTransparentMesh; }
    void SetCullTransparentMesh(bool value);
    // The main draw's absolute depth, -1 while it is on no canvas.
    int32_t GetAbsoluteDepth() const { return m_MainReference.absoluteDepth; }
    // Takes over every renderer's pending transform changes, then whether this one moved.
    bool GetHasMoved();

    // ---- The canvas side ----
    // The canvas this renderer draws into; null once that canvas is gone.
    Canvas* GetCanvas() const { return LiveCanvas(); }
    uint16_t GetChangeBits() const { return m_ChangeBits; }
    CanvasRendererReference& GetReference(bool pop) { return pop ? m_PopReference : m_MainReference; }
    const CanvasRendererTotals& GetTotals() const { return m_Totals; }
    bool IsListening() const { return m_Listening; }

    // Applies the recorded changes into the renderer's records (the canvas manager calls this).
    void ApplyChanges();
    // "OnCanvasGroupChanged": the inherited alpha must be computed again.
    void OnCanvasGroupChanged();
    // "OnCanvasHierarchyChanged": the canvas is looked up again when its list is rebuilt.
    void OnCanvasHierarchyChanged();

    // Internal to the unit; public for its static helpers.
    void MarkChanged(uint16_t bits);
    void ResolveCanvas();
    void TakeParentChange();
    void TakeSiblingChange();
    void TakeTransformChange();
    void LeaveCanvas(CanvasData& previous);

private:
    friend struct CanvasRendererRegistration;
    void Report();
    void SetCanvas(Canvas* canvas);
    Canvas* LiveCanvas() const;
    void StartListening();
    void StopListening();
    void ReleaseMesh();
    void SetMaterialCountOf(dynamic_array<int32_t>& materials, int32_t count);
    bool SetMaterialOf(dynamic_array<int32_t>& materials, Material* material, int32_t index);
    void ApplyToRecord(CanvasSourceRecord& record, bool pop, uint16_t bits);

    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    SharedMeshData* m_MeshData = nullptr;
    MinMaxAABB m_LocalBounds;
    dynamic_array<int32_t> m_Materials;
    dynamic_array<int32_t> m_PopMaterials;
    int32_t m_MainTexture = 0;
    int32_t m_AlphaTexture = 0;
    Vector4f m_TexelSize{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_AlphaOnly = false;
    uint16_t m_ChangeBits = 0;
    bool m_Cull = false;
    bool m_CullTransparentMesh = false;
    bool m_Clipping = false;
    Vector4f m_ClipRect{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_HasPopInstruction = false;
    Canvas* m_Canvas = nullptr;
    int32_t m_CanvasID = 0; // m_Canvas is used only while this ID still names it
    CanvasRendererTotals m_Totals;
    bool m_Listening = false;
    CanvasRendererReference m_MainReference;
    CanvasRendererReference m_PopReference;
};

// Hands the renderer side's steps to the batching code (done when the class starts; tests that
// replaced them put them back with this).
void InstallCanvasRendererHooks();
// Applies one renderer's changes (the function the canvas manager's apply step is given).
void ApplyCanvasRendererChanges(CanvasRenderer& renderer);
// Takes over the pending transform changes of all canvas renderers (start of each canvas update).
void TakeCanvasRendererTransformChanges();

} // namespace UI
