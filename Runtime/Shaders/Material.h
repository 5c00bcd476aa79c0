#pragma once
// Material: a shader paired with values for its properties, keywords, a render-queue override,
// lighting flags, tag overrides and disabled passes.
//
// The stored values are m_SavedProperties (what the author chose); drawing reads the runtime sheet
// of the material's SharedMaterialData, built from the shader's declared defaults with the saved
// values applied (MaterialBuildProperties). Copies of a material (per-renderer instances) start by
// sharing one record; every change first gives the changing material a private copy
// (MaterialUnshareData), so a change through one copy is never seen by another.
//
// The record names its shader by instance ID, so a destroyed shader is never reached through it (it
// resolves to nothing and the error shader stands in).
//
// Threads: everything runs on the main thread; record reference counts are atomic so that drawing
// code elsewhere may hold a record it added a reference to.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Shaders/DurezPropertySheet.h"
#include "Runtime/Shaders/MaterialPropertyIndex.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr int32_t kMaterialClassID = 21;
// The hide flags of materials the engine makes for itself.
inline constexpr uint32_t kMaterialInternalHideFlags = 61;
inline constexpr int32_t kMaterialTextureSlotCount = 64;

enum SharedMaterialFlags : uint8_t
{
    kSharedMaterialPropertiesBuilt = 1,
    kSharedMaterialInstancingVariants = 2,
    kSharedMaterialStateDirty = 4,
};

// The runtime state of one or more materials.
struct SharedMaterialData
{
    SharedMaterialData() = default;
    // Copies everything but the reference count (1) and the draw caches (texture table, buffer).
    SharedMaterialData(const SharedMaterialData& source);
    SharedMaterialData& operator=(const SharedMaterialData&) = delete;
    virtual bool IsPrivate() const { return refCount.load(std::memory_order_relaxed) == 1; }
    virtual ~SharedMaterialData() = default;

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the record at zero.
    void Release();

    MemLabelId label = kMemMaterial;
    std::atomic<int32_t> refCount{1};
    PPtr<Shader> shader;
    ShaderPropertySheet properties{kMemMaterial};
    ShaderKeywordSet keywords;
    uint32_t variantStateCache = 0;
    uint32_t stateValuesHash = 0;
    uint8_t flags = 0;
    // Groups materials in the render queues' sort keys (the upper 12 bits of an entry's material
    // key); 0 for every material until something assigns them.
    uint16_t sortID = 0;
    int32_t builtByInstanceID = 0;
    dynamic_array<int32_t> disabledPasses{kMemMaterial};
    // Tag overrides (key tag ID, value tag ID), ascending by key, each key once.
    dynamic_array<std::pair<int32_t, int32_t>> tags{kMemMaterial};
    int32_t textureIDs[kMaterialTextureSlotCount] = {};
    void* constantBuffer = nullptr; // the pooled per-material buffer (a GfxBuffer, ConstantBufferPool.h)
    // Name ID to the sheet's floats and vectors and whether the shader's render state reads them;
    // rebuilt when the sheet's layout or the shader changes (not copied: a copy starts stale).
    MaterialPropertyIndex index;

    bool IsBuilt() const { return (flags & kSharedMaterialPropertiesBuilt) != 0; }
    // Clears the built flag; the index's float-setter path is disarmed with it.
    void ClearBuilt()
    {
        flags &= uint8_t(~kSharedMaterialPropertiesBuilt);
        index.Disarm();
    }
    // Every change of shader goes through here, disarming the index's float-setter path.
    void SetShader(Shader* newShader)
    {
        shader = newShader;
        index.Disarm();
    }
    void SetTag(int32_t key, int32_t value);
    void RemoveTag(int32_t key);
    // The override's value ID, or -1.
    int32_t FindTag(int32_t key) const;
};

class Material : public NamedObject
{
    DECLARE_OBJECT_CLASS(Material, NamedObject)
    DECLARE_OBJECT_TRANSFER(Material)
public:
    Material(MemLabelId label, ObjectCreationMode mode);
    ~Material() override;

    // Registers the class and installs the material services.
    static bool RegisterMaterialClass(const char* moduleName);

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    size_t GetRuntimeMemorySize() const override;

    PPtr<Shader> m_Shader;
    int32_t m_CustomRenderQueue = -1;
    int32_t ownerInstanceID = 0;
    DurezPropertySheet m_SavedProperties;
    core::string m_ShaderKeywords{kMemMaterial};
    bool m_EnableInstancingVariants = false;
    bool m_DoubleSidedGI = false;
    uint32_t m_LightmapFlags = 4;
    bool textureBindingsDirty = true;
    bool constantBufferDirty = true;
    SharedMaterialData* sharedData = nullptr;

    // A record exists afterwards (created with count 1 when missing).
    SharedMaterialData& EnsureSharedData();
    void SetDirty()
    {
        textureBindingsDirty = true;
        constantBufferDirty = true;
    }
};

// ---- Creation and copies ----
Material* MaterialCreateWithShader(Shader* shader, uint32_t hideFlags);
Material* MaterialCreateFromMaterial(Material* source, uint32_t hideFlags);
void MaterialCopyStateFrom(Material& destination, Material& source);
void MaterialCopyPropertiesFromMaterial(Material& destination, Material& source);
// The renderer's own instance of material (null: the default material): the material itself when it
// already is; else a new copy named "<name> (Instance)". In edit mode a warning is logged unless
// silent.
Material* MaterialInstanceForRenderer(Material* material, const Object& renderer, bool silent);

// ---- Shader, queue, flags ----
void MaterialSetShader(Material& material, Shader* shader);
// The resolved shader, or the error shader (null when neither exists).
Shader* MaterialGetShaderOrError(const Material& material);
int32_t MaterialGetRenderQueue(const Material& material);
void MaterialSetCustomRenderQueue(Material& material, int32_t queue);
void MaterialSetLightmapFlags(Material& material, uint32_t flags);
void MaterialResetToShaderDefaults(Material& material);
uint32_t MaterialComputeCRC(const Material& material);
void MaterialOnShaderDestroyed(const Shader& shader);
// The render pipeline's default material when it has one, else MaterialGetStandard.
Material* MaterialGetDefault();
// The hidden built-in materials of the shaders "Standard" and "Hidden/Internal-StencilWrite" (the
// error shader when the shader is not found), made on first use and kept.
Material* MaterialGetStandard();
Material* MaterialGetStencilWrite();
// The shaderless material the engine makes at the end of its graphics start-up; null before.
Material* MaterialGetHiddenDefault();

// ---- Sharing and building ----
void MaterialUnshareData(Material& material);
void MaterialBuildProperties(Material& material);
void MaterialEnsureBuilt(Material& material);
void MaterialInvalidateProperties(Material& material);
void MaterialOnPropertyChanged(Material& material, int32_t nameID);
void MaterialMarkStateChanged(Material& material);
// Recomputes the cached shader state when flag bit 2 asks for it (or always when forced).
void MaterialUpdateShaderState(Material& material, bool force);

// ---- Setters ----
// Inline for the common case (a private, built record whose index knows the material's shader and
// holds nameID as a plain float, its saved half bound to the saved map as it is: see
// MaterialPropertyIndex::SetFloat); the rest, with the same outcome, goes through
// MaterialSetFloatPropertySlow.
inline void MaterialSetFloatProperty(Material& material, int32_t nameID, float value);
[[gnu::cold]] void MaterialSetFloatPropertySlow(Material& material, int32_t nameID, float value);
void MaterialSetColor(Material& material, int32_t nameID, const ColorRGBAf& colour);
void MaterialSetColorComponent(Material& material, int32_t nameID, int component, float value);
void MaterialSetVector(Material& material, int32_t nameID, const float vector[4]);
void MaterialSetMatrix(Material& material, int32_t nameID, const float matrix[16]);
// kind: float, vector or matrix.
void MaterialSetArray(Material& material, int32_t nameID, ShaderPropertyKind kind, const void* values, int count);
void MaterialSetTextureScaleAndOffset(Material& material, int32_t nameID, const Vector2f& scale,
                                      const Vector2f& offset);
void MaterialSetTextureScaleOffsetComponent(Material& material, int32_t nameID, int component, float value);
void MaterialSetTextureProperty(Material& material, int32_t nameID, Texture* texture);
void MaterialSetTextureOffset(Material& material, int32_t nameID, const Vector2f& offset);
void MaterialSetTextureScale(Material& material, int32_t nameID, const Vector2f& scale);

// ---- Getters ----
// The float's value; 0 (with the missing-property message) when the sheet has none. Inline for the
// common case of a built material and a plain value; the rest goes through MaterialGetFloatSlow.
inline float MaterialGetFloat(Material& material, int32_t nameID);
// Cold: the callers' loops keep their registers for the common case.
[[gnu::cold]] float MaterialGetFloatSlow(Material& material, int32_t nameID);
ColorRGBAf MaterialGetColor(Material& material, int32_t nameID);
Texture* MaterialGetTexture(Material& material, int32_t nameID);
// Scale x, y then offset x, y.
void MaterialGetTextureScaleAndOffset(Material& material, int32_t nameID, float out[4]);
bool MaterialHasProperty(Material& material, int32_t nameID);

// ---- Keywords ----
void MaterialEnableKeyword(Material& material, const char* name);
void MaterialDisableKeyword(Material& material, const char* name);
bool MaterialIsKeywordEnabled(Material& material, const char* name);
// Replaces the keywords by the names given (empty names skipped).
void MaterialSetShaderKeywords(Material& material, const std::vector<core::string>& names);
std::vector<core::string> MaterialGetShaderKeywords(const Material& material);

// ---- Pending entries of a property sheet ----
struct PendingSheetEntry
{
    ShaderPropertyKind kind = ShaderPropertyKind::Float; // float, vector or matrix
    int32_t nameID = -1;
    uint32_t descriptor = 0;
};
// Moves the pending entries into the names and descriptors arrays (grouped by kind, starts updated
// in bounds), each at the end of its kind's range in pending order; empties pending. Entries of
// another kind than float, vector or matrix are refused (logged) and dropped.
void PropertySheetFlushPending(dynamic_array<int32_t>& names, dynamic_array<uint32_t>& descriptors,
                               int32_t bounds[kShaderPropertyKindCount + 1],
                               dynamic_array<PendingSheetEntry>& pending);
int PropertySheetFindPending(const dynamic_array<PendingSheetEntry>& pending, int32_t nameID, ShaderPropertyKind kind);

inline float MaterialGetFloat(Material& material, int32_t nameID)
{
    const SharedMaterialData* data = material.sharedData;
    if (data != nullptr && data->IsBuilt())
    {
        const ShaderPropertySheet& sheet = data->properties;
        const MaterialPropertyIndex::Entry* entry = data->index.Find(sheet, nameID);
        if (entry != nullptr && (entry->flags & MaterialPropertyIndex::kFloatPlain) != 0)
        {
            float value;
            std::memcpy(&value, sheet.GetValues().data() + entry->floatOffset, sizeof(value));
            return value;
        }
    }
    return MaterialGetFloatSlow(material, nameID);
}

inline void MaterialSetFloatProperty(Material& material, int32_t nameID, float value)
{
    SharedMaterialData* data = material.sharedData;
    if (data != nullptr && data->refCount.load(std::memory_order_acquire) == 1)
    {
        // The index is disarmed whenever the record stops being built or changes shader.
        const uint8_t flags =
            data->index.SetFloat(data->properties, nameID, material.m_Shader.GetInstanceID(),
                                 material.m_SavedProperties.m_Floats.GetVersion(), value);
        if (flags != 0)
        {
            material.SetDirty();
            if ((flags & MaterialPropertyIndex::kStateAffecting) != 0)
                data->flags |= kSharedMaterialStateDirty;
            return;
        }
    }
    MaterialSetFloatPropertySlow(material, nameID, value);
}
