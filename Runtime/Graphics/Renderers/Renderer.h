#pragma once
// Renderer: the component base of every drawable component kind. It joins the Component part (the
// game object) with the BaseRenderer part (the data block culling and the render loops read) and
// keeps what every drawable shares: the enabled switch, the shadow, motion-vector and probe modes,
// the material list, the baked lightmap index and scale-offset, the static-batch information, the
// sorting layer and order, the probe anchor and the light-probe volume override.
//
// Scene membership: a renderer is in the renderer registry exactly while it is enabled, its
// visibility switch is on and its game object is active in the hierarchy (UpdateSceneMembership,
// run by the awake hook, set-enabled and set-visibility-switch). Entering gives the registry node
// its layer, shadow mode, occlusion flag and the transform-change interest of the renderer's kind,
// so the renderer update table (RendererTypeUpdateTable.h) computes its matrices and bounds before they
// are read. Deactivation leaves (or cancels a pending entry); destruction leaves as well.
//
// Visibility: the registry reports a renderer that became visible to some camera this frame and one
// that was visible last frame and no longer is (BecameVisible, BecameInvisible: flag bit 12, the
// object's event listeners and the messages "OnBecameVisible" and "OnBecameInvisible"). A renderer
// that leaves the scene while visible becomes invisible after it left.
//
// Property overrides: one renderer-wide sheet, and optionally one sheet per material that its
// submesh draws with instead (the list follows the material count). The node of every kind gets
// them through SetNodeCustomProperties; sheets are reference counted and never changed while shared.
//
// Culling: the class registration installs the cull results' hooks ("OnWillRenderObject" sent to the
// game object, the renderer update before the cull's end) and keeps node flag 28 equal to whether
// the game object's components handle "OnWillRenderObject".
//
// Stored form: after the component's fields, the fields listed in Renderer.cpp in their order; the
// six mode bytes are masked to their widths when read (cast shadows and motion vectors 2 bits,
// receive shadows and dynamic occludee 1, light probe usage 3, reflection probe usage 2), and the
// material list's count is checked against the bytes left by the transfer.
//
// The class is abstract; its kinds (and the test kind of the tests) derive from it and pass their
// renderer type. The class registration installs the scene runtime's RendererServices table.
//
// Threads: main thread, like every component; node-building jobs call AddAsRenderNode (it only
// reads the renderer and writes the probe hint).

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Graphics/MeshRendererServices.h" // kRendererMaxMaterialSlots
#include "Runtime/Streaming/TextureStreamingManager.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class GameObject;
struct LODGroupData;
class Material;
class Mesh;
class ShaderPropertySheet;
class Transform;
struct MessageIdentifier;

extern MessageIdentifier kBecameVisibleMessage;    // "OnBecameVisible"
extern MessageIdentifier kBecameInvisibleMessage;  // "OnBecameInvisible"
extern MessageIdentifier kWillRenderObjectMessage; // "OnWillRenderObject", in the component message mask

inline constexpr int32_t kRendererClassID = 25;
// The defaults the renderer constructor adds to the base renderer's (motion vectors 1, reflection
// probe usage 1, light probe usage 1): a new renderer of type t holds t | 0x4A540.
inline constexpr uint32_t kRendererConstructorClearedBits = 0x3EC00u; // bits 10-11 and 13-17
inline constexpr uint32_t kRendererConstructorDefaultBits = 0xA400u;
// The name and hide flags of the run-time game object whose transform statically batched renderers
// draw with when their batch root is missing.
inline constexpr char kRendererIdentityTransformName[] = "InternalIdentityTransform";
inline constexpr uint32_t kRendererIdentityTransformHideFlags = 125;

class Renderer : public Component, public BaseRenderer, public TextureStreamingRenderer
{
    DECLARE_OBJECT_CLASS(Renderer, Component)
    DECLARE_OBJECT_TRANSFER(Renderer)
public:
    Renderer(MemLabelId label, ObjectCreationMode mode, RendererType type);
    ~Renderer() override;

    // The class record, the services table, the update table and the player-loop slot.
    static bool RegisterRendererClass(const char* moduleName = "Core");

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    // The component's check, then the static-batch count bounded by the material count.
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivationMode mode) override;
    bool CanBeEnabled() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    // Node flag 28 follows the game object's new message mask while in the scene.
    void OnMessageMaskChanged(uint32_t newMask) override;
    void SetEnabled(bool value) override;
    void SetVisibilitySwitch(bool value);
    bool GetVisibilitySwitch() const { return m_Visible != 0; }

    // The base renderer's node fill: the node's own words, materials, probe data (when the frame
    // fills it) and per-material data, then the kind block zeroed. -1 (references released) when no
    // page could be had.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeSetup& setup) override;
    // The game object's layer (0 while detached).
    uint32_t GetLayer() const override;
    int32_t GetMaterialCount() const override { return int32_t(m_Materials.size()); }
    PPtr<Material> GetMaterial(int32_t index) const override;

    // The local bounds the kind draws within; the update computes the world bounds from them.
    virtual AABB GetLocalBounds() const = 0;
    // Recomputes the matrices, transform type and world bounds from the transform to draw with and
    // writes the world bounds into the registry node. The default update of every kind.
    virtual void UpdateTransformInfo();

    // The material list: new slots are 0; the static-batch count is bounded by the new count. A count
    // past kRendererMaxMaterialSlots is refused with an error (false); a negative one counts as 0.
    bool SetMaterialCount(int32_t count);
    // Stores the material at a slot below the count; a slot at or past kRendererMaxMaterialSlots is
    // refused with an error, another slot outside the list is ignored (both false).
    bool SetMaterialAt(PPtr<Material> material, int32_t index);
    // The renderer's own instance of material `index` (a copy named "<name> (Instance)" the first
    // time), stored back at that slot; the list grows to index + 1 when the slot is past its end.
    // Null (logged) for a negative slot or one at or past kRendererMaxMaterialSlots.
    Material* GetMaterialInstance(int32_t index);
    const dynamic_array<PPtr<Material>>& GetMaterials() const { return m_Materials; }

    // Sets flag bit 12, tells the object's event listeners (event 0), then sends "OnBecameVisible".
    virtual void BecameVisible();
    // Clears flag bit 12, sends "OnBecameInvisible", then tells the event listeners (event 1).
    virtual void BecameInvisible();
    bool IsVisible() const { return (m_Flags & kRendererFlagsVisible) != 0; }

    bool IsInScene() const { return GetSceneHandle() != -1; }
    // Hooks of the kinds: after the scene entry is complete, and after the renderer left the scene
    // (before it is told it became invisible).
    virtual void OnAddedToScene() {}
    virtual void OnRemovedFromScene() {}
    // The rest of the entry once the registry added the node (its entered-scene hook): LOD fields,
    // scene mask, the previous-matrix stamp and the kind's transform interest.
    void CompleteSceneEntry();
    // The transform the renderer draws with: its game object's (0 while detached); for a statically
    // batched renderer the batch root, or the internal identity transform when the root is 0 or not
    // loaded.
    Transform* GetTransformToDrawWith() const;
    // The internal identity transform ("InternalIdentityTransform", hide flags 125), made on first
    // use on the main thread and kept for the run; null elsewhere before it exists.
    static Transform* GetIdentityTransform();

    // Mip streaming: a renderer in the scene is registered with the texture streaming manager and
    // leaves it when it leaves the scene. It is active while enabled on an active game object; its
    // textures are its materials' and its lightmap's, measured with the kind's mesh.
    bool IsStreamingActive() const override;
    AABB GetStreamingWorldBounds() const override { return m_TransformInfo.worldAABB; }
    void GatherStreamingTextures(dynamic_array<TextureStreamingTextureUse>& uses) const override;
    // The mesh the kind draws, whose texel density measures its textures (null: nothing to stream).
    virtual Mesh* GetStreamingMesh() const { return nullptr; }

    // The placement the renderer draws with (world matrix, world bounds, local bounds), each after
    // bringing the renderer's pending transform update up to date.
    Matrix4x4f GetUpdatedWorldMatrix();
    AABB GetUpdatedWorldBounds();
    AABB GetUpdatedLocalBounds();

    // Static batching: clearing marks the transform changed while in the scene; setting is a store.
    void ClearStaticBatchInfo();
    void SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount);
    bool IsPartOfStaticBatch() const { return m_RendererData.staticBatchSubMeshCount != 0; }

    // Probe anchor: while in the scene the reference moves from the old anchor to the new one.
    void SetProbeAnchor(PPtr<Transform> anchor);
    // One reference for m_ProbeAnchor in the probe-anchor services (ProbeAnchorServices.h), taken on
    // entering the scene and dropped on leaving it. The renderer remembers the anchor it holds the
    // reference for, so a read that names another anchor moves the reference in the awake hook and
    // every anchor's count returns to 0 once its renderers left.
    virtual void RegisterProbeAnchor();
    virtual void UnregisterProbeAnchor();
    int32_t GetRegisteredProbeAnchorID() const { return m_RegisteredProbeAnchor; }
    // The anchor held before the last streamed read (0 once the awake hook moved the reference).
    int32_t GetPreviousProbeAnchorID() const { return m_PreviousProbeAnchor; }
    // The frame of the last transform update (-1 before one since entering the scene).
    int32_t GetPreviousMatrixFrame() const { return m_PreviousMatrixFrame; }
    void SetPreviousMatrixFrame(int32_t frame) { m_PreviousMatrixFrame = frame; }

    // Flag-word fields (each masked to its width).
    void SetCastShadows(uint32_t mode);
    uint32_t GetCastShadows() const { return RendererCastShadowsFromFlags(m_Flags); }
    void SetLightProbeUsage(uint32_t usage);
    uint32_t GetLightProbeUsage() const { return uint32_t(LightProbeUsageFromFlags(m_Flags)); }
    void SetReceiveShadows(bool value);
    bool GetReceiveShadows() const { return (m_Flags & (1u << 8)) != 0; }
    void SetMotionVectors(uint32_t mode);
    uint32_t GetMotionVectors() const;
    void SetReflectionProbeUsage(uint32_t usage);
    uint32_t GetReflectionProbeUsage() const;

    // Lightmap index: which 0 the baked index, 1 the real-time one (others are ignored). -1 stores
    // none (0xFFFF), 0 to 65535 are kept as they are (65535 reads back as none); any other value
    // stores none with the error "Lightmap index must be less than 65535".
    void SetLightmapIndex(int32_t value, int32_t which);

    // Sorting: the sorting key is (layer value + 32768) << 16 + (order + 32768).
    void SetSortingOrder(int16_t order);
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    // The sorting layer's value: its position in the tag manager's list minus the default layer's.
    int16_t GetSortingLayer() const { return m_SortingLayer; }
    // A valid unique id (0, or one of the tag manager's sorting layers) sets the layer value and the
    // key; another id logs an error and changes nothing. The stored id is left as it was read.
    void SetSortingLayerID(int32_t uniqueID);
    // The unique id of the layer whose value the renderer has (0 outside the list).
    int32_t GetSortingLayerID() const;
    // The stored unique id, as the stored form holds it.
    int32_t GetStoredSortingLayerID() const { return m_SortingLayerID; }
    // The name of the renderer's layer ("<unknown layer>" outside the list).
    core::string GetSortingLayerName() const;
    // The layer of that name (an empty or unknown name: the default layer), set by id.
    void SetSortingLayerName(const core::string& name);
    // Recomputes the key from the layer value and order; a renderer in a sorting group has the group
    // sorted again.
    virtual void UpdateSortingKey();

    // The renderer-wide property overrides (null for none). The renderer holds one reference.
    const ShaderPropertySheet* GetCustomProperties() const { return m_CustomPropertySheet; }
    // The sheet ready to be changed: the renderer's own when it is the only holder, a copy when the
    // sheet is shared (the renderer's reference to the old one is released), a new empty sheet when
    // there is none. Null only when no sheet could be made.
    ShaderPropertySheet* GetCustomPropertiesForWriting();
    // Drops the renderer's reference (null clears the overrides) and takes one on sheet.
    void SetCustomProperties(ShaderPropertySheet* sheet);

    // Per-material overrides: the sheet material `materialIndex` draws with in place of the
    // renderer-wide one. Setting one makes the list one entry per material (null entries fall back to
    // the renderer-wide sheet); null clears that material's, and clearing the last one empties the
    // list. The renderer takes its own reference and releases the one it drops; it never changes such
    // a sheet. An index outside the material list is refused with an error (false).
    bool SetMaterialCustomProperties(int32_t materialIndex, ShaderPropertySheet* sheet);
    // Material `materialIndex`'s own sheet (null for none, and outside the list).
    const ShaderPropertySheet* GetMaterialCustomProperties(int32_t materialIndex) const;
    // Whether any material has a sheet of its own.
    bool HasMaterialCustomProperties() const { return !m_MaterialCustomProperties.empty(); }
    // Drops every per-material sheet.
    void ClearMaterialCustomProperties();
    // The node's sheets (build step of every kind): without per-material sheets the renderer-wide
    // sheet alone; with them one per material (the renderer-wide sheet where a material has none).
    // False when the node's page memory could not be had.
    bool SetNodeCustomProperties(PagedBuffer& pages, RenderNode& node) const;

    // The registry node follows the game object: its layer, and its scene-cull mask (the game
    // object's scene, the scene-move callback for a moved hierarchy). Nothing outside the scene.
    void UpdateNodeLayer();
    void UpdateNodeSceneMask();

    // The hierarchy-change system that clears the sorting-group assignment of the renderers of a
    // re-parented game object ("Renderer::kSystemParentHierarchy"; -1 before the class started).
    static int32_t GetParentHierarchySystem();
    // Renderers of the game object in the scene (0 for none); the parent-hierarchy interest is set
    // on its transform while this is above 0.
    static int32_t GetSceneRendererCount(int32_t gameObjectInstanceID);

    // The LOD group that lists this renderer (null for none); set and cleared by the group
    // (LODGroup.h). While in the scene the registry node carries the renderer's LOD mask, the
    // group's fade mode and its index (UpdateNodeLOD); destruction takes the renderer out of the
    // group.
    void SetLODGroup(LODGroupData* group);
    LODGroupData* GetLODGroup() const { return m_LODGroup; }
    // Rewrites the registry node's LOD fields from the group (all 0 without one); nothing outside
    // the scene.
    void UpdateNodeLOD();
    // A render node's LOD fields: the group's fade mode and this renderer's LOD mask in it (both 0
    // without a group).
    void SetRenderNodeLOD(RenderNode& node) const;
    // The light-probe tetrahedron last found for this renderer, handed to the probe lookup of its
    // next node as the place to start (-1 for none); the node builders update it in place.
    int32_t* GetLightProbeSearchHint() { return &m_LightProbeHint; }

    PPtr<Transform> m_StaticBatchRoot;
    PPtr<Transform> m_ProbeAnchor;
    PPtr<GameObject> m_LightProbeVolumeOverride;

private:
    void UpdateSceneMembership();
    void EnterScene();
    void LeaveScene();
    bool ShouldBeInScene();

    void AddGameObjectRendererCount();
    void RemoveGameObjectRendererCount();
    // Keeps a non-empty per-material list at one entry per material: sheets past count are
    // released, new entries are null.
    void ResizeMaterialCustomProperties(size_t count);

    dynamic_array<PPtr<Material>> m_Materials;
    // Empty, or one entry per material; each non-null entry holds one reference.
    dynamic_array<ShaderPropertySheet*> m_MaterialCustomProperties;
    int32_t m_PreviousProbeAnchor = 0;
    int32_t m_RegisteredProbeAnchor = 0;
    ShaderPropertySheet* m_CustomPropertySheet = nullptr;
    LODGroupData* m_LODGroup = nullptr;
    int32_t m_LightProbeHint = -1;
    int32_t m_PreviousMatrixFrame = -1;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayer = 0;
    uint8_t m_Enabled = 1;
    uint8_t m_Visible = 1;
};

// The world bounds the renderer draws within, after its pending transform update.
AABB RendererGetWorldBounds(Renderer& renderer);
// The local bounds of the game object's renderer; false (out untouched) when it has none.
bool GameObjectGetRendererBounds(const GameObject& gameObject, AABB& out);
