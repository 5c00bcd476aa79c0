#pragma once
// SpriteRenderer: the renderer kind (type 3) that draws one sprite at its game object's transform.
// Simple mode draws the sprite's own mesh; sliced and tiled modes draw nine-slice geometry of m_Size
// that the renderer generates into a render data of its own (SpriteTiling.h), only when the sprite,
// the size or the mode changes. The renderer flips, tints and masks the sprite, keeps its local
// bounds, tells the game object's components its tiling parameters ("OnSpriteTilingPropertyChange")
// and is a user of its sprite, which tells it when its render data changed or it goes away.
//
// Each frame it becomes one render node whose custom data (SpriteRenderNodeData, from the queue's
// page memory) holds references to the chosen render data's records, so the node draws what the
// sprite held when the node was made. The node's drawing is SpriteRenderNodes.h's.
//
// Stored form: the renderer's fields, then "m_Sprite", "m_Color", "m_FlipX", "m_FlipY" (align),
// "m_DrawMode", "m_Size", "m_AdaptiveModeThreshold", "m_SpriteTileMode", "m_WasSpriteAssigned"
// (align), "m_MaskInteraction", "m_SpriteSortPoint". A stored draw mode outside 0..2 draws as simple
// (no nine-slice geometry is made for it).
//
// Threads: main thread; the transform update of the kind runs where the update table runs it and
// writes only the renderers behind its transforms. Nine-slice generation runs as a job whose fence
// is completed before its result is read.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Graphics/Renderers/RendererUpdateTable.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteTiling.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/DynamicArray.h"

struct GfxBuffer;
class ShaderPropertySheet;
struct MessageIdentifier;

inline constexpr int32_t kSpriteRendererClassID = 212;

extern MessageIdentifier kSpriteTilingPropertyChangeMessage; // "OnSpriteTilingPropertyChange"
extern MessageIdentifier kSetPolygon2DMessage;               // "OnSetPolygon2D"

enum class SpriteMaskInteraction : int32_t
{
    kNone = 0,
    kVisibleInsideMask = 1,
    kVisibleOutsideMask = 2,
};
inline constexpr int kSpriteMaskInteractionCount = 3;

enum class SpriteTileMode : int32_t
{
    kContinuous = 0,
    kAdaptive = 1,
};

// The payload of "OnSpriteTilingPropertyChange" (and what 2D colliders read for auto-tiling).
struct SpriteTilingProperty
{
    Vector4f border{0, 0, 0, 0}; // left, bottom, right, top, in units
    Vector2f pivot{0, 0};        // normalised
    Vector2f oldSize{0, 0};      // the sprite's rect in units
    Vector2f newSize{0, 0};      // the renderer's size
    int32_t drawMode = 0;
    bool adaptiveTiling = false;
    float adaptiveTilingThreshold = 0.0f;
};

class SpriteRenderer : public Renderer, public SpriteUser
{
    DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer)
    DECLARE_OBJECT_TRANSFER(SpriteRenderer)
public:
    SpriteRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    // The renderer's check, then a material list of any other length than one is made one long.
    void CheckConsistency() override;
    // Draw mode, previous draw mode and tile mode 0, threshold 0.5, size (1, 1), mask interaction 0.
    void Reset() override;
    // The editor's reset of a new component: one material (the default sprite material), simple
    // mode (rescaling the transform when the mode changes), the sprite's size and sort point 0.
    void SmartReset();

    // SpriteUser.
    void OnSpriteDestroyed(Sprite& sprite) override;
    void OnSpriteRenderDataChanged(Sprite& sprite) override;
    // Links the renderer into the user list of the sprite m_Sprite resolves to (when it differs from
    // the one it is linked with), recomputing the local bounds first when updateBounds is set.
    void RefreshSpriteRegistration(bool updateBounds);

    // Managed members.
    // Nothing when equal; the first live sprite after none sets the size to the sprite's in units.
    void SetSprite(PPtr<Sprite> sprite);
    PPtr<Sprite> GetSprite() const { return m_Sprite; }
    Sprite* GetRegisteredSprite() const { return m_RegisteredSprite; }
    void SetSize(const Vector2f& size);
    const Vector2f& GetSize() const { return m_Size; }
    void SetFlipX(bool flip);
    void SetFlipY(bool flip);
    bool GetFlipX() const { return m_FlipX; }
    bool GetFlipY() const { return m_FlipY; }
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    // The stored values, as they are (a draw mode outside 0..2 draws as simple).
    int32_t GetDrawMode() const { return m_DrawMode; }
    void SetDrawMode(int32_t mode) { m_DrawMode = mode; }
    int32_t GetPreviousDrawMode() const { return m_PreviousDrawMode; }
    int32_t GetSpriteTileMode() const { return m_SpriteTileMode; }
    void SetSpriteTileMode(int32_t mode) { m_SpriteTileMode = mode; }
    float GetAdaptiveModeThreshold() const { return m_AdaptiveModeThreshold; }
    void SetAdaptiveModeThreshold(float threshold) { m_AdaptiveModeThreshold = threshold; }
    int32_t GetMaskInteraction() const { return m_MaskInteraction; }
    void SetMaskInteraction(int32_t interaction) { m_MaskInteraction = interaction; }
    int32_t GetSpriteSortPoint() const { return m_SpriteSortPoint; }
    void SetSpriteSortPoint(int32_t point) { m_SpriteSortPoint = point; }
    bool GetWasSpriteAssigned() const { return m_WasSpriteAssigned; }

    // The draw mode geometry is made for: sliced or tiled, else simple.
    SpriteDrawMode GetEffectiveDrawMode() const;
    // The local bounds of a draw mode (custom bounds when set, zero without a live sprite).
    AABB ComputeLocalBounds(SpriteDrawMode mode) const;
    AABB GetLocalBounds() const override { return m_TransformInfo.localAABB; }
    // The base update without the odd-negative-scale bit, which sprites do not need; the kind uses
    // the default transform update of the renderer update table.
    void UpdateTransformInfo() override;
    void SetCustomLocalBounds(const AABB& bounds, bool use);

    // Regenerates the nine-slice geometry (sliced or tiled, with a live texture), the local bounds and
    // the tiling message; without a live texture the generated geometry is dropped. resize rescales
    // the transform so the sprite keeps its world size (KeepWorldSize).
    void UpdateRenderData(bool resize);
    // The transform's local scale times old extent / new extent per axis of x and y; an axis whose new
    // extent is 0 keeps its scale. Nothing without a live sprite or with non-finite local bounds.
    void KeepWorldSize();
    // "_MainTex", "_MainTex_TexelSize" and "_MaskInteractionEnabled" of the renderer's own sheet.
    void UpdateMaterialProperties();
    // The renderer's property sheet (made by UpdateMaterialProperties); null before.
    const ShaderPropertySheet* GetCustomProperties() const { return m_CustomProperties; }
    void GetTilingProperty(SpriteTilingProperty& out) const;

    // query: whether the geometry the renderer draws is on the device; otherwise prepares it (uploads)
    // and answers whether it is ready then.
    bool IsGeometryReady() const;
    bool PrepareGeometry();

    // The render data a node draws: the nine-slice data when the mode uses it and it holds one
    // sub-mesh with indices, else the sprite's own; null without a registered sprite.
    SpriteRenderData* ChooseRenderData();
    SpriteRenderData* GetNineSliceRenderData() const { return m_NineSliceRenderData; }
    JobFence& GetNineSliceFence() { return m_NineSliceFence; }
    GfxBuffer* GetDeformableBuffer() const { return m_DeformableBuffer; }
    // Deletes the deformable buffer through the current device (no buffer exists without one).
    void ReleaseDeformableBuffer();

    // The single-renderer node build: -1 with more than one material (logged), without drawable
    // geometry or when no page could be had.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup) override;

private:
    // What a sprite change runs: material properties, registration (with bounds), render data.
    void SpriteChanged();
    // Bounds recomputed for the current mode and the change reported.
    void UpdateLocalBoundsNow();
    void SendTilingChange();
    void ReplaceNineSliceRenderData();

    // SpriteUser part: the sprite whose user list holds m_UserNode.
    Sprite* m_RegisteredSprite = nullptr;
    SpriteUserNode m_UserNode;
    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_FlipX = false;
    bool m_FlipY = false;
    int32_t m_MaskInteraction = 0;
    int32_t m_SpriteSortPoint = 0;
    GfxBuffer* m_DeformableBuffer = nullptr;
    JobFence m_DeformationFence;
    dynamic_array<uint8_t> m_DeformedVertices{kMemDynamicArray};
    AABB m_CustomLocalBounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    bool m_UseCustomLocalBounds = false;
    bool m_DeformedVerticesUploaded = false;
    JobFence m_NineSliceFence;
    SpriteRenderData* m_NineSliceRenderData = nullptr;
    Vector2f m_Size{1.0f, 1.0f};
    int32_t m_DrawMode = 0;
    float m_AdaptiveModeThreshold = 0.5f;
    int32_t m_SpriteTileMode = 0;
    int32_t m_PreviousDrawMode = 0;
    bool m_WasSpriteAssigned = false;
    ShaderPropertySheet* m_CustomProperties = nullptr;
};

// The nine-slice render data of every sprite renderer (for the device's release); main thread.
const dynamic_array<SpriteRenderData*>& GetSpriteNineSliceRegistry();
