/*
 * Keeps a material's serialized state (shader reference, saved textures, floats and colours,
 * keyword string) and derives from it the record that drawing reads. MaterialBuildProperties is
 * the centre: it starts from the shader's default sheet, lays the saved values over it and
 * computes the state hashes. Getters and setters build on first use through MaterialEnsureBuilt. A
 * record is reference counted and may be shared, so a write calls MaterialUnshareData first and
 * then reads material.sharedData again, because the record may have been replaced. Changes to
 * state only raise a dirty flag, which MaterialUpdateShaderState later turns into new hashes.
 */
#include "Runtime/Shaders/Material.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ConstantBufferPool.h"
#include "Runtime/Shaders/MaterialServices.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

IMPLEMENT_OBJECT_CLASS(Material, kMaterialClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(Material)

namespace
{
constexpr float kIdentityTiling[4] = {1.0f, 1.0f, 0.0f, 0.0f};

// Null when the reference resolves to no shader; there is no fallback here. Code that must have
// something to draw with calls MaterialGetShaderOrError instead, while code that asks whether the
// material's own shader is present uses this.
Shader* ResolvedShader(const Material& material)
{
    return material.m_Shader;
}

// Null both for a null shader and for a shader without a compiled form, so callers need just one
// test.
IntShader* CompiledFormOf(Shader* shader)
{
    return shader != nullptr ? shader->GetCompiledForm() : nullptr;
}

TexturePropertyName TextureKey(int32_t nameID)
{
    return TexturePropertyName{nameID, -1, -1, -1};
}

// The texture's tiling vector in the sheet; false when the sheet has no such texture. A texture
// without a tiling companion answers the identity tiling.
bool SheetTiling(const ShaderPropertySheet& sheet, int32_t nameID, float out[4])
{
    const ShaderPropertyTexture* record = sheet.GetTexture(nameID);
    if (record == nullptr)
        return false;
    std::memcpy(out, kIdentityTiling, sizeof(kIdentityTiling));
    if (record->scaleOffsetIndex >= 0)
    {
        // The companion index counts from the start of the vector range, so adding floats before
        // that range does not invalidate it. With GetBound(1) = 4 and GetBound(2) = 7, companion 2
        // reads vector 6, while companion 3 gives 7, which is out of range and leaves the identity
        // tiling.
        const int index = sheet.GetBound(1) + record->scaleOffsetIndex;
        if (index < sheet.GetBound(2))
            sheet.GetVector(index, out);
    }
    return true;
}

// Logs a missing property only for a material whose shader resolves and is supported.
bool ShouldReportMissing(const Material& material)
{
    const Shader* shader = ResolvedShader(material);
    return shader != nullptr && shader->IsSupported();
}

// The record's index made current for its sheet (and, withShader, for the shader the record was
// built from). The shader half is filled only when that shader is the material's resolved one.
void RefreshIndex(const Material& material, SharedMaterialData& data, bool withShader)
{
    if (data.index.IsCurrent(data.properties) &&
        (!withShader || data.index.ShaderIsCurrent(data.shader.GetInstanceID())))
        return;
    Shader* shader = ResolvedShader(material);
    const int32_t shaderID = data.shader.GetInstanceID();
    const bool own = shader != nullptr && shader->GetInstanceID() == shaderID;
    // The ID is recorded even when no form is passed, so an index can match the shader ID and
    // still know nothing of the shader's state properties. SetFloatThroughIndex therefore also
    // asks HasShaderForm.
    data.index.Rebuild(data.properties, own ? shader->GetCompiledForm() : nullptr, shaderID);
}

// The pointer is cleared because a record can pass through here more than once:
// MaterialUnshareData calls this and then Release, which calls it again for the last reference.
// Without the clearing the same buffer would go back to the pool twice.
void ReleaseConstantBuffer(SharedMaterialData& data)
{
    ConstantBufferPoolRelease(static_cast<GfxBuffer*>(data.constantBuffer));
    data.constantBuffer = nullptr;
}

size_t ServiceTextureCount(const Object& object)
{
    return static_cast<const Material&>(object).m_SavedProperties.m_TexEnvs.size();
}

// Answers an instance ID, or 0 past the end. The index follows the iteration order of the saved
// texture map, so it is meaningful only while entries are neither added nor removed.
int32_t ServiceTextureAt(const Object& object, size_t index)
{
    const auto& envs = static_cast<const Material&>(object).m_SavedProperties.m_TexEnvs;
    if (index >= envs.size())
        return 0;
    auto at = envs.begin();
    std::advance(at, ptrdiff_t(index));
    return at->second.m_Texture.GetInstanceID();
}

int32_t ServiceShader(const Object& object)
{
    // The ID of the serialized reference, not of the error shader that may stand in for it when
    // drawing.
    return static_cast<const Material&>(object).m_Shader.GetInstanceID();
}

// Static storage, since SetMaterialServices is given its address; RemoveServices withdraws that
// address at cleanup.
MaterialServices g_Services;

void InstallServices()
{
    g_Services.type = Material::GetClassRuntimeType();
    g_Services.getShader = &ServiceShader;
    g_Services.getTextureCount = &ServiceTextureCount;
    g_Services.getTextureAt = &ServiceTextureAt;
    SetMaterialServices(&g_Services);
}

// The engine's own materials, held by instance ID: one destroyed with the other objects resolves to
// nothing and is made again on next use.
PPtr<Material> g_HiddenDefaultMaterial;
PPtr<Material> g_StandardMaterial;
PPtr<Material> g_StencilWriteMaterial;

// Declared ahead of its definition because RemoveServices has to name the same function that
// RegisterMaterialClass registered as a callback.
void CreateHiddenDefaultMaterial();

void RemoveServices()
{
    // Withdraws the table only while it is still the installed one, so a table set later by other
    // code stays in place.
    if (GetMaterialServices() == &g_Services)
        SetMaterialServices(nullptr);
    GlobalCallbacksGet()[kGlobalCallbackEngineGraphicsInitialized].UnregisterWith(
        &CreateHiddenDefaultMaterial);
    g_HiddenDefaultMaterial = PPtr<Material>();
    g_StandardMaterial = PPtr<Material>();
    g_StencilWriteMaterial = PPtr<Material>();
}

// The common start of every material made in this code. Reset gives the object its record and
// AwakeFromLoad builds it, so the result may already be built with the error shader; callers that
// then assign a shader must build again explicitly. Null, after logging, when the object cannot be
// produced.
Material* NewMaterial()
{
    Object* object = ProduceObjectFromType(Material::GetClassRuntimeType(), Material::GetClassRuntimeType(),
                                           0, kMemMaterial, kCreateObjectDefault);
    if (object == nullptr)
    {
        ErrorString("A material could not be created");
        return nullptr;
    }
    Material* material = static_cast<Material*>(object);
    material->Reset();
    material->AwakeFromLoad(kAwakeFromCode);
    return material;
}

// Runs at the end of the engine's graphics start-up.
void CreateHiddenDefaultMaterial()
{
    // The callback may run again while the material is alive; the existing one is then kept. The
    // reference resolves to null once the material has been destroyed, and a new one is made.
    if (static_cast<Material*>(g_HiddenDefaultMaterial) != nullptr)
        return;
    Material* material = NewMaterial();
    if (material == nullptr)
        return;
    material->SetHideFlags(kMaterialInternalHideFlags);
    g_HiddenDefaultMaterial = material;
}

// The kept material of the named shader (the error shader when none has that name), made on first use.
Material* BuiltinMaterialOfShader(PPtr<Material>& kept, const char* shaderName)
{
    // Resolving the reference on each call is what lets a destroyed material be replaced: it then
    // reads as null and the code below fills the slot again.
    if (Material* material = kept)
        return material;
    Shader* shader = ScriptMapperFindShader(GetScriptMapper(), core::string(shaderName));
    if (shader == nullptr)
        shader = GetCachedErrorShader();
    Material* material = MaterialCreateWithShader(shader, kMaterialInternalHideFlags);
    kept = material;
    return material;
}

// Writes the keyword set back to the serialized string. AwakeFromLoad and
// MaterialResetToShaderDefaults parse the set from that string again, so a keyword changed without
// this step would be lost at the next of those calls.
void SyncKeywordString(Material& material)
{
    ShaderKeywordSetToString(material.EnsureSharedData().keywords, material.m_ShaderKeywords);
}
} // namespace

namespace
{
// The sort identifier of a material's shared data: 12 bits from the material's instance ID, so that
// the render queues keep the draws of one material together (the upper part of their material sort
// key). A multiplicative hash spreads neighbouring IDs; two materials sharing a value only sort less
// tightly.
uint16_t SortIDForInstanceID(int32_t instanceID)
{
    // The product wraps at 32 bits and the shift keeps its top 12, giving 0 to 4095. ID 1 gives
    // 2654435761 >> 20 = 2531; ID 2 wraps to 1013904226 and gives 966, so neighbours land far
    // apart.
    return uint16_t((uint32_t(instanceID) * 2654435761u) >> 20);
}
} // namespace

// ---- SharedMaterialData ----

SharedMaterialData::SharedMaterialData(const SharedMaterialData& source)
    : label(source.label), shader(source.shader), properties(source.properties, source.label),
      keywords(source.keywords), variantStateCache(source.variantStateCache),
      stateValuesHash(source.stateValuesHash), flags(source.flags), sortID(source.sortID),
      builtByInstanceID(source.builtByInstanceID), disabledPasses(source.disabledPasses), tags(source.tags)
{
}

// fetch_sub answers the count before the subtraction, so 1 means this was the last reference. The
// acquire-release order makes writes done by the other holders visible before the record is
// deleted. The caller must not touch the record afterwards.
void SharedMaterialData::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        ReleaseConstantBuffer(*this);
        DeleteWithLabel(this, kMemMaterial);
    }
}

// Keeps the tags sorted by key with one entry per key. With keys 3 and 9 present, setting 5
// inserts between them, and setting 9 only replaces its value. The binary searches here and in
// RemoveTag depend on that order, so nothing should append to the vector directly.
void SharedMaterialData::SetTag(int32_t key, int32_t value)
{
    auto at =
        std::lower_bound(tags.begin(), tags.end(), key,
                         [](const std::pair<int32_t, int32_t>& entry, int32_t k) { return entry.first < k; });
    if (at != tags.end() && at->first == key)
        at->second = value;
    else
        tags.insert(at, std::make_pair(key, value));
}

// Does nothing when the key is absent, so callers can remove a tag without looking for it first.
void SharedMaterialData::RemoveTag(int32_t key)
{
    auto at =
        std::lower_bound(tags.begin(), tags.end(), key,
                         [](const std::pair<int32_t, int32_t>& entry, int32_t k) { return entry.first < k; });
    if (at != tags.end() && at->first == key)
        tags.erase(at);
}

// Answers -1 for an absent key.
int32_t SharedMaterialData::FindTag(int32_t key) const
{
    for (const auto& [k, v] : tags)
        if (k == key)
            return v;
    return -1;
}

// ---- Material ----

Material::Material(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

Material::~Material()
{
    if (sharedData != nullptr)
    {
        sharedData->ClearBuilt();
        ReleaseConstantBuffer(*sharedData);
        sharedData->Release();
        sharedData = nullptr;
    }
}

bool Material::RegisterMaterialClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.cleanup = &RemoveServices;
    if (!RegisterClass(moduleName, extras))
        return false;
    // Follows the class registration because the services table stores the class's runtime type.
    // When registration fails, neither the table nor the graphics callback is installed.
    InstallServices();
    GlobalCallbacksGet()[kGlobalCallbackEngineGraphicsInitialized].RegisterWith(&CreateHiddenDefaultMaterial);
    return true;
}

// Creates an empty, unbuilt record on first use; it never builds one. The reference answered is
// good only until the next MaterialUnshareData, which can put another record in its place.
SharedMaterialData& Material::EnsureSharedData()
{
    if (sharedData == nullptr)
        sharedData = NEW_WITH_LABEL(SharedMaterialData, kMemMaterial)();
    return *sharedData;
}

void Material::Reset()
{
    Super::Reset();
    EnsureSharedData();
    // Made private before it is cleared, as the record may be shared and the other materials must
    // keep their values.
    MaterialUnshareData(*this);
    sharedData->properties.Clear();
    sharedData->ClearBuilt();
    // The saved maps are emptied before the build at the end, which can then fill them from the
    // shader's defaults instead of laying old values over them. The shader reference and the
    // keyword string are not cleared here.
    m_SavedProperties.m_TexEnvs.clear();
    m_SavedProperties.m_Floats.clear();
    m_SavedProperties.m_Colors.clear();
    Shader* shader = MaterialGetShaderOrError(*this);
    sharedData->SetShader(shader);
    // Reached only when the material's shader does not resolve and there is no error shader
    // either; the material then stays unbuilt.
    if (shader == nullptr)
        return;
    m_DoubleSidedGI = false;
    m_EnableInstancingVariants = false;
    MaterialResetToShaderDefaults(*this);
}

void Material::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    EnsureSharedData();
    MaterialUnshareData(*this);
    // The record's keywords and instancing flag are derived from the serialized fields. Both must
    // be in place before MaterialBuildProperties below, because the build hashes them into the
    // variant state.
    sharedData->keywords = ShaderKeywordStringToSet(m_ShaderKeywords.c_str());
    sharedData->properties.Clear();
    sharedData->ClearBuilt();
    if (m_EnableInstancingVariants)
        sharedData->flags |= kSharedMaterialInstancingVariants;
    else
        sharedData->flags &= uint8_t(~kSharedMaterialInstancingVariants);
    MaterialBuildProperties(*this);
}

// Counts the sheet only when it is built. A value capacity of 1024 and a name capacity of 10 add
// 1024 + 80 + 96 = 1200 to the base size.
size_t Material::GetRuntimeMemorySize() const
{
    size_t size = NamedObject::GetRuntimeMemorySize();
    if (sharedData != nullptr && sharedData->IsBuilt())
        size += sharedData->properties.GetValues().capacity() +
                sharedData->properties.GetNames().capacity() * 8 + 96;
    return size;
}

template <class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remap pass is only interested in object references, and those sit in the shader field and
    // in the saved textures; everything else is skipped.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Shader, "m_Shader");
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
        return;
    }
    else
    {
        if constexpr (TransferFunction::IsWriting())
        {
            // A material never built is written complete: the shader's missing defaults are added.
            if ((sharedData == nullptr || !sharedData->IsBuilt()))
                if (IntShader* form = CompiledFormOf(ResolvedShader(*this)))
                    m_SavedProperties.UpdateFromSheet(form->defaultProperties);
        }
        transfer.Transfer(m_Shader, "m_Shader");
        transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
        // Alignment follows the string and, below, the group of flags, so the next field starts on
        // an aligned position. The order of the transfers and alignments is the stored layout:
        // moving one changes how existing data is read.
        transfer.Align();
        transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
        transfer.Transfer(m_EnableInstancingVariants, "m_EnableInstancingVariants");
        transfer.Transfer(m_DoubleSidedGI, "m_DoubleSidedGI");
        transfer.Align();
        transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");

        // Tags and disabled passes are stored by name and turned back into ids on reading. The
        // ordered map writes tags sorted by name, so the output does not depend on the order of
        // the ids.
        std::map<core::string, core::string> tagNames;
        dynamic_array<core::string> passNames(kMemTempAlloc);
        if constexpr (!TransferFunction::IsReading())
        {
            if (sharedData != nullptr)
            {
                for (const auto& [key, value] : sharedData->tags)
                    tagNames.emplace(ShaderTagToString(key), ShaderTagToString(value));
                for (int32_t pass : sharedData->disabledPasses)
                    passNames.push_back(ShaderTagToString(pass));
            }
        }
        TransferStringTagMap(transfer, tagNames, "stringTagMap");
        transfer.Transfer(passNames, "disabledShaderPasses");
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
        if constexpr (TransferFunction::IsReading())
        {
            SharedMaterialData& data = EnsureSharedData();
            MaterialUnshareData(*this);
            data.tags.clear();
            // The map yields the tags in name order, which need not be id order. Inserting through
            // SetTag restores the key order that the record's searches rely on.
            for (const auto& [key, value] : tagNames)
                sharedData->SetTag(ShaderTagFromString(key), ShaderTagFromString(value));
            sharedData->disabledPasses.clear();
            for (const core::string& pass : passNames)
                sharedData->disabledPasses.push_back(ShaderTagFromString(pass));
        }
    }
}

// ---- Creation and copies ----

Material* MaterialCreateWithShader(Shader* shader, uint32_t hideFlags)
{
    Material* material = NewMaterial();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    if (shader != nullptr)
        material->SetName(shader->GetName());
    // The reference must be set before the next line, since MaterialGetShaderOrError reads it. A
    // null shader is allowed: the record then gets the error shader while the reference stays
    // empty.
    material->m_Shader = shader;
    material->EnsureSharedData().SetShader(MaterialGetShaderOrError(*material));
    // Called directly rather than through MaterialEnsureBuilt, which would do nothing if
    // NewMaterial has already built the record with the error shader.
    MaterialBuildProperties(*material);
    return material;
}

Material* MaterialCreateFromMaterial(Material* source, uint32_t hideFlags)
{
    if (source == nullptr)
    {
        ErrorString("MaterialCreateFromMaterial: no source material");
        return nullptr;
    }
    Material* material = NewMaterial();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source->GetName());
    material->m_Shader = source->m_Shader;
    material->EnsureSharedData().SetShader(MaterialGetShaderOrError(*material));
    // Copied before the build, which lays the saved values over the shader's defaults. Keywords,
    // tags, queue and flags are not part of the saved values and follow through
    // MaterialCopyStateFrom.
    material->m_SavedProperties = source->m_SavedProperties;
    MaterialBuildProperties(*material);
    MaterialCopyStateFrom(*material, *source);
    return material;
}

// Copies what is neither a property nor the shader: keywords, tags, disabled passes, queue,
// lightmap flags and the instancing and double-sided settings. It does not raise the state-dirty
// flag; MaterialCopyPropertiesFromMaterial does that itself afterwards.
void MaterialCopyStateFrom(Material& destination, Material& source)
{
    MaterialEnsureBuilt(destination);
    destination.m_ShaderKeywords = source.m_ShaderKeywords;
    destination.m_EnableInstancingVariants = source.m_EnableInstancingVariants;
    destination.m_DoubleSidedGI = source.m_DoubleSidedGI;
    destination.m_CustomRenderQueue = source.m_CustomRenderQueue;
    destination.m_LightmapFlags = source.m_LightmapFlags;
    destination.EnsureSharedData();
    MaterialUnshareData(destination);
    const SharedMaterialData& from = source.EnsureSharedData();
    SharedMaterialData& to = *destination.sharedData;
    // The destination's record is private by now, so the two can be equal only when destination
    // and source are the same material.
    if (&from == &to)
        return;
    to.keywords = from.keywords;
    to.tags = from.tags;
    to.disabledPasses = from.disabledPasses;
    // Only the instancing bit is taken over. The built and dirty bits describe the destination's
    // own sheet and must stay: with the bit set in the source alone, the destination gains it and
    // keeps its other bits.
    to.flags = uint8_t((to.flags & ~kSharedMaterialInstancingVariants) |
                       (from.flags & kSharedMaterialInstancingVariants));
}

// The destination keeps its own shader and receives the source's saved values and its whole sheet,
// including values that have no saved entry.
void MaterialCopyPropertiesFromMaterial(Material& destination, Material& source)
{
    if (&destination == &source)
        return;
    destination.m_SavedProperties = source.m_SavedProperties;
    destination.EnsureSharedData();
    MaterialUnshareData(destination);
    MaterialEnsureBuilt(source);
    destination.sharedData->properties = source.EnsureSharedData().properties;
    // Must come before MaterialCopyStateFrom, which calls MaterialEnsureBuilt on the destination.
    // Without the flag that call would rebuild the sheet from the shader's defaults and lose the
    // values just copied that have no saved entry.
    destination.sharedData->flags |= kSharedMaterialPropertiesBuilt;
    MaterialCopyStateFrom(destination, source);
    MaterialMarkStateChanged(destination);
}

// Gives a renderer a material of its own. The first call copies the source, or the default
// material when none is given; passing that instance in again for the same renderer answers it
// unchanged, so repeated access does not pile up copies. Passing it in for another renderer makes
// a new copy.
Material* MaterialInstanceForRenderer(Material* material, const Object& renderer, bool silent)
{
    Material* source = material != nullptr ? material : MaterialGetDefault();
    if (source == nullptr)
        return nullptr;
    if (source->ownerInstanceID == renderer.GetInstanceID())
        return source;
    if (!silent && !IsPlaying())
        LogStringWithMode(
            kLogModeWarning, __LINE__, renderer.GetInstanceID(), "%s",
            "Instantiating material due to calling renderer.material during edit mode. This will leak "
            "materials into the scene. You most likely want to use renderer.sharedMaterial instead.");
    // Built before copying so that the new record takes over a complete sheet together with its
    // built flag, and the instance need not be built from its own saved values.
    MaterialEnsureBuilt(*source);
    Material* instance = NewMaterial();
    if (instance == nullptr)
        return nullptr;
    core::string name(source->GetName());
    name += " (Instance)";
    instance->SetName(name.c_str());
    instance->m_Shader = source->m_Shader;
    instance->ownerInstanceID = renderer.GetInstanceID();
    // NewMaterial has already given the instance a record; that reference is dropped before the
    // copy takes its place, otherwise it would leak.
    if (instance->sharedData != nullptr)
        instance->sharedData->Release();
    instance->sharedData = NEW_WITH_LABEL(SharedMaterialData, kMemMaterial)(source->EnsureSharedData());
    // The copy constructor carries over the source's builder and sort ID. Both are replaced so
    // that the instance's draws are grouped under its own ID and not with the source's.
    instance->sharedData->builtByInstanceID = instance->GetInstanceID();
    instance->sharedData->sortID = SortIDForInstanceID(instance->GetInstanceID());
    MaterialCopyStateFrom(*instance, *source);
    instance->m_SavedProperties = source->m_SavedProperties;
    return instance;
}

// ---- Shader, queue, flags ----

void MaterialSetShader(Material& material, Shader* shader)
{
    // The saved values are not cleared, so a property that both shaders know keeps its value
    // across the change. The custom queue and the RenderType tag do not survive:
    // MaterialResetToShaderDefaults, which also does the rebuild, drops them.
    material.m_Shader = shader;
    material.EnsureSharedData();
    MaterialUnshareData(material);
    material.sharedData->SetShader(MaterialGetShaderOrError(material));
    material.sharedData->ClearBuilt();
    MaterialResetToShaderDefaults(material);
}

Shader* MaterialGetShaderOrError(const Material& material)
{
    if (Shader* shader = ResolvedShader(material))
        return shader;
    return GetCachedErrorShader();
}

int32_t MaterialGetRenderQueue(const Material& material)
{
    // The material's own queue wins when it is 0 or more; -1 means it has none. Then comes the
    // active sub-shader's queue, if not negative, and last the shader's. With -1 on the material
    // and 3000 on the sub-shader the answer is 3000.
    if (material.m_CustomRenderQueue >= 0)
        return material.m_CustomRenderQueue;
    const IntShader* form = CompiledFormOf(MaterialGetShaderOrError(material));
    // Reached when neither the material's shader nor the error shader offers a compiled form.
    if (form == nullptr)
        return 2000;
    if (form->activeSubShader >= 0 && size_t(form->activeSubShader) < form->subShaders.size())
    {
        const int32_t queue = form->subShaders[size_t(form->activeSubShader)]->queue;
        if (queue >= 0)
            return queue;
    }
    return form->renderQueue;
}

void MaterialSetCustomRenderQueue(Material& material, int32_t queue)
{
    if (material.m_CustomRenderQueue != queue)
        material.m_CustomRenderQueue = queue;
}

void MaterialSetLightmapFlags(Material& material, uint32_t flags)
{
    if (material.m_LightmapFlags != flags)
        material.m_LightmapFlags = flags;
}

void MaterialResetToShaderDefaults(Material& material)
{
    material.m_CustomRenderQueue = -1;
    SharedMaterialData& data = material.EnsureSharedData();
    // The record can be replaced here, so the lines below go through material.sharedData and not
    // through the reference taken above.
    MaterialUnshareData(material);
    material.sharedData->RemoveTag(ShaderTagFromString("RenderType"));
    (void)data;
    // The set is parsed from the serialized string again before the build, whose variant hash
    // depends on it.
    material.sharedData->keywords = ShaderKeywordStringToSet(material.m_ShaderKeywords.c_str());
    MaterialBuildProperties(material);
}

// A checksum over the shader's ID, the keywords and the saved textures, floats and colours. Shader
// and textures count by instance ID, not by content. The queue, tags, disabled passes and lightmap
// flags are left out, so two materials differing only in those give the same value. Floats are
// hashed as bytes: 0.0 and -0.0 differ.
uint32_t MaterialComputeCRC(const Material& material)
{
    uint32_t crc = kCrc32InitialValue;
    const int32_t shaderID = material.m_Shader.GetInstanceID();
    crc = UpdateCrc32(crc, &shaderID, 4);
    const ShaderKeywordSet keywords =
        material.sharedData != nullptr ? material.sharedData->keywords : ShaderKeywordSet();
    crc = UpdateCrc32(crc, keywords.words, sizeof(keywords.words));
    for (const auto& [id, env] : material.m_SavedProperties.m_TexEnvs)
    {
        const int32_t texture = env.m_Texture.GetInstanceID();
        crc = UpdateCrc32(crc, &id, 4);
        crc = UpdateCrc32(crc, &env.m_Scale.x, 4);
        crc = UpdateCrc32(crc, &env.m_Scale.y, 4);
        crc = UpdateCrc32(crc, &env.m_Offset.x, 4);
        crc = UpdateCrc32(crc, &env.m_Offset.y, 4);
        crc = UpdateCrc32(crc, &texture, 4);
    }
    for (const auto& [id, value] : material.m_SavedProperties.m_Floats)
    {
        crc = UpdateCrc32(crc, &id, 4);
        crc = UpdateCrc32(crc, &value, 4);
    }
    for (const auto& [id, colour] : material.m_SavedProperties.m_Colors)
    {
        const float values[4] = {colour.r, colour.g, colour.b, colour.a};
        crc = UpdateCrc32(crc, &id, 4);
        crc = UpdateCrc32(crc, values, 16);
    }
    return FinishCrc32(crc);
}

void MaterialOnShaderDestroyed(const Shader& shader)
{
    const int32_t destroyed = shader.GetInstanceID();
    dynamic_array<Object*> materials(kMemTempAlloc);
    FindAllObjectsOfType(Material::GetClassRuntimeType(), materials, ObjectSortMode::kUnsorted);
    for (Object* object : materials)
    {
        Material& material = *static_cast<Material*>(object);
        // Compares the shader the record was set up with and not m_Shader, because the record is
        // what still names the destroyed shader.
        if (material.sharedData == nullptr || material.sharedData->shader.GetInstanceID() != destroyed)
            continue;
        // Materials sharing one record are visited one at a time: each gets a private copy until
        // the last holder has the record alone, so every one of them is moved to the error shader.
        MaterialUnshareData(material);
        material.sharedData->SetShader(GetCachedErrorShader());
    }
}

Material* MaterialGetDefault()
{
    if (Object* pipelineDefault = GetBuiltinDefaultMaterial(BuiltinMaterialKind::kDefault))
        if (pipelineDefault->GetRuntimeType() == Material::GetClassRuntimeType())
            return static_cast<Material*>(pipelineDefault);
    return MaterialGetStandard();
}

Material* MaterialGetStandard()
{
    return BuiltinMaterialOfShader(g_StandardMaterial, "Standard");
}

Material* MaterialGetStencilWrite()
{
    return BuiltinMaterialOfShader(g_StencilWriteMaterial, "Hidden/Internal-StencilWrite");
}

Material* MaterialGetHiddenDefault()
{
    // Null until graphics start-up has created it, and after it has been destroyed; unlike the
    // other built-in materials it is not made on demand here.
    return g_HiddenDefaultMaterial;
}

// ---- Sharing and building ----

void MaterialUnshareData(Material& material)
{
    // Gives the material a record no other material holds. A count of 1 means it is private
    // already and nothing happens; at 2 or more the record is copied and one reference to the old
    // one is dropped. Pointers and references into the old record must not be used for this
    // material afterwards.
    SharedMaterialData* old = material.sharedData;
    if (old == nullptr || old->refCount.load(std::memory_order_acquire) == 1)
        return;
    SharedMaterialData* copy = NEW_WITH_LABEL(SharedMaterialData, kMemMaterial)(*old);
    ReleaseConstantBuffer(*old);
    old->Release();
    material.sharedData = copy;
}

// Not a guarantee: when there is no compiled form, not even the error shader's, the build returns
// early and the record may still be missing or unbuilt. Callers check for that.
void MaterialEnsureBuilt(Material& material)
{
    if (material.sharedData == nullptr || !material.sharedData->IsBuilt())
        MaterialBuildProperties(material);
}

// Rebuilds the whole sheet. Values that were written to the sheet alone and have no saved entry
// are replaced by the shader's defaults.
void MaterialBuildProperties(Material& material)
{
    Shader* shader = MaterialGetShaderOrError(material);
    IntShader* form = CompiledFormOf(shader);
    if (form == nullptr)
        return;
    material.EnsureSharedData();
    MaterialUnshareData(material);
    material.SetDirty();
    SharedMaterialData& data = *material.sharedData;
    // The order decides which value wins. The sheet starts as the defaults, the saved maps gain
    // entries for defaults they lack, and the saved values are then written over the sheet. With a
    // default of 0.5 and a saved 0.8 the sheet ends at 0.8; with nothing saved, both hold 0.5.
    data.properties = form->defaultProperties;
    material.m_SavedProperties.UpdateFromSheet(form->defaultProperties);
    material.m_SavedProperties.ApplyToSheet(data.properties);
    data.SetShader(shader);
    // Set before the state update, which gives up on an unbuilt record, and before the texture
    // loop, whose setter calls MaterialEnsureBuilt and would otherwise start this build again
    // without end.
    data.flags |= kSharedMaterialPropertiesBuilt;
    data.builtByInstanceID = material.GetInstanceID();
    data.sortID = SortIDForInstanceID(material.GetInstanceID());
    MaterialUpdateShaderState(material, true);
    // Applied last, so the shader's non-modifiable textures override whatever the saved values
    // hold under those names.
    for (const auto& [name, texture] : shader->GetNonModifiableTextures())
        MaterialSetTextureProperty(material, FastPropertyNameFromString(name.c_str()), texture);
    // The record is read from the material again, since the setter in the loop unshares and may
    // have replaced it. The index is refreshed last, when the sheet has its final layout.
    if (material.sharedData != nullptr && material.sharedData->IsBuilt())
        RefreshIndex(material, *material.sharedData, true);
}

// Drops the sheet but keeps the saved values; the next getter or setter that needs the sheet
// builds it again from them.
void MaterialInvalidateProperties(Material& material)
{
    material.EnsureSharedData();
    MaterialUnshareData(material);
    material.SetDirty();
    material.sharedData->properties.Clear();
    material.sharedData->ClearBuilt();
}

void MaterialOnPropertyChanged(Material& material, int32_t nameID)
{
    Shader* shader = ResolvedShader(material);
    // An unbuilt material needs no note of the change: its next build computes the state anyway.
    if (shader == nullptr || material.sharedData == nullptr || !material.sharedData->IsBuilt())
        return;
    MaterialUnshareData(material);
    material.SetDirty();
    if (material.sharedData->shader.GetInstanceID() != shader->GetInstanceID())
        material.sharedData->SetShader(shader);
    const IntShader* form = shader->GetCompiledForm();
    // Only properties the shader's render state reads make the hashes stale. Other changes leave
    // the dirty flag alone and spare the recomputation.
    if (form != nullptr && IntShaderIsStateProperty(*form, nameID))
        material.sharedData->flags |= kSharedMaterialStateDirty;
}

void MaterialMarkStateChanged(Material& material)
{
    if (material.sharedData == nullptr)
        return;
    MaterialUnshareData(material);
    material.SetDirty();
    material.sharedData->flags |= kSharedMaterialStateDirty;
}

// Recomputes the two state hashes when the dirty flag is set or force is given. It writes to the
// record without unsharing it, so the result is seen by every material holding that record.
void MaterialUpdateShaderState(Material& material, bool force)
{
    SharedMaterialData* data = material.sharedData;
    if (data == nullptr || (!force && (data->flags & kSharedMaterialStateDirty) == 0))
        return;
    data->flags &= uint8_t(~kSharedMaterialStateDirty);
    // Zeroed first, so a material without a usable active sub-shader ends with both hashes 0 and
    // not with values from an earlier shader.
    data->variantStateCache = 0;
    data->stateValuesHash = 0;
    Shader* shader = ResolvedShader(material);
    const IntShader* form = CompiledFormOf(shader);
    if (form == nullptr || !data->IsBuilt() || form->subShaders.empty() || form->activeSubShader < 0 ||
        size_t(form->activeSubShader) >= form->subShaders.size())
        return;
    const ShaderScript::SubShader& subShader = *form->subShaders[size_t(form->activeSubShader)];
    // A copy, because the instancing keywords added below belong to the hash only and must not
    // show up among the material's own keywords.
    ShaderKeywordSet keywords = data->keywords;
    if (GetGraphicsCaps().hasInstancing)
    {
        bool instancing = false, procedural = false;
        for (const ShaderScript::Pass* pass : subShader.passes)
        {
            instancing |= pass->hasInstancingVariant;
            procedural |= pass->hasProceduralInstancingVariant;
        }
        // Instancing needs both the material's setting and a pass with such a variant. Otherwise
        // procedural instancing is enabled if some pass has it, whatever the material's setting.
        // At most one of the two is added here.
        if ((data->flags & kSharedMaterialInstancingVariants) != 0 && instancing)
            ShaderKeywordSetEnable(keywords, kShaderKeywordInstancingOn);
        else if (procedural)
            ShaderKeywordSetEnable(keywords, kShaderKeywordProceduralInstancingOn);
    }
    // The variant state: the active sub-shader under the effective keywords.
    uint32_t crc = UpdateCrc32(kCrc32InitialValue, &form->activeSubShader, 4);
    data->variantStateCache = FinishCrc32(UpdateCrc32(crc, keywords.words, sizeof(keywords.words)));
    // The key of the values the render state reads, in ascending property order.
    data->stateValuesHash =
        StateKeyForProperties(form->stateProperties, &data->properties, &GetGlobalShaderProperties());
}

// ---- Setters ----

namespace
{
// The common start of every setter: built, private, the dirty flag set.
SharedMaterialData& BeginSet(Material& material, bool textures)
{
    // The build may stop without creating a record when there is no compiled form, hence the
    // EnsureSharedData that follows; the unsharing comes last so that the returned record is
    // private to the material.
    MaterialEnsureBuilt(material);
    material.EnsureSharedData();
    MaterialUnshareData(material);
    if (textures)
        material.textureBindingsDirty = true;
    else
        material.constantBufferDirty = true;
    return *material.sharedData;
}
} // namespace

namespace
{
// A private, built record whose index knows the material's shader and holds nameID as a plain
// float: the write the general setter would make, without its searches. False when any of that
// does not hold.
bool SetFloatThroughIndex(Material& material, int32_t nameID, float value)
{
    SharedMaterialData* data = material.sharedData;
    // A count above 1 means other materials read the same sheet, and a write in place would change
    // them too. The general setter, which unshares first, takes over in that case.
    if (data == nullptr || !data->IsBuilt() || data->refCount.load(std::memory_order_acquire) != 1)
        return false;
    const MaterialPropertyIndex::Entry* entry = data->index.Find(data->properties, nameID);
    if (entry == nullptr || (entry->flags & MaterialPropertyIndex::kFloatPlain) == 0)
        return false;
    const int32_t shaderID = material.m_Shader.GetInstanceID();
    if (data->shader.GetInstanceID() != shaderID || !data->index.ShaderIsCurrent(shaderID) ||
        !data->index.HasShaderForm())
        return false;
    // The saved entry, through the index while it is bound to this material's saved map as it is.
    DurezPropertySheet::FloatMap& saved = material.m_SavedProperties.m_Floats;
    // The index keeps direct access to the saved floats, which is valid only for the map it was
    // bound to; after a change to that map it is bound again before use.
    if (!data->index.SavedIsCurrent(saved))
        data->index.BindSaved(saved);
    if (float* savedValue = data->index.SavedFloatOf(*entry))
        *savedValue = value;
    // Overwrites the value where it lies. The sheet's layout stays the same, so the index remains
    // current and the next write can take this path as well.
    std::memcpy(data->properties.ValueAtOffset(entry->floatOffset), &value, sizeof(value));
    material.SetDirty();
    if ((entry->flags & MaterialPropertyIndex::kStateAffecting) != 0)
        data->flags |= kSharedMaterialStateDirty;
    return true;
}
} // namespace

void MaterialSetFloatPropertySlow(Material& material, int32_t nameID, float value)
{
    // The fast path updates the saved entry itself; it declines before changing anything.
    if (SetFloatThroughIndex(material, nameID, value))
        return;
    if (auto found = material.m_SavedProperties.m_Floats.find(nameID);
        found != material.m_SavedProperties.m_Floats.end())
        found->second = value;
    BeginSet(material, false).properties.SetFloat(nameID, value, kShaderPropertyNoFlags);
    MaterialOnPropertyChanged(material, nameID);
    // Brings the index up to date after a write that may have changed the sheet's layout, so the
    // next call for this property can go through SetFloatThroughIndex.
    if (material.sharedData != nullptr && material.sharedData->IsBuilt())
        RefreshIndex(material, *material.sharedData, true);
}

// A saved colour is changed only where an entry exists; none is added here. The sheet receives the
// four components as a plain vector, with no flags.
void MaterialSetColor(Material& material, int32_t nameID, const ColorRGBAf& colour)
{
    if (auto found = material.m_SavedProperties.m_Colors.find(nameID);
        found != material.m_SavedProperties.m_Colors.end())
        found->second = colour;
    const float v[4] = {colour.r, colour.g, colour.b, colour.a};
    BeginSet(material, false).properties.SetVector(nameID, v, kShaderPropertyNoFlags);
    MaterialOnPropertyChanged(material, nameID);
}

void MaterialSetColorComponent(Material& material, int32_t nameID, int component, float value)
{
    if (component < 0 || component > 3)
    {
        ErrorStringMsg("MaterialSetColorComponent: component %d is not 0 to 3", component);
        return;
    }
    // A colour the sheet does not hold yet starts from the saved colour, else from zero.
    float start[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (auto found = material.m_SavedProperties.m_Colors.find(nameID);
        found != material.m_SavedProperties.m_Colors.end())
    {
        (&found->second.r)[component] = value;
        // Read after the component has been replaced, so the start vector already holds the new
        // value. With a saved (1, 0.5, 0, 1), component 1 and value 0.2, it is (1, 0.2, 0, 1).
        start[0] = found->second.r;
        start[1] = found->second.g;
        start[2] = found->second.b;
        start[3] = found->second.a;
    }
    BeginSet(material, false)
        .properties.SetVectorComponent(nameID, component, value, start, kShaderPropertyNoFlags);
    MaterialOnPropertyChanged(material, nameID);
}

void MaterialSetVector(Material& material, int32_t nameID, const float vector[4])
{
    BeginSet(material, false).properties.SetVector(nameID, vector, kShaderPropertyNoFlags);
    MaterialOnPropertyChanged(material, nameID);
}

void MaterialSetMatrix(Material& material, int32_t nameID, const float matrix[16])
{
    // Goes to the sheet only, as there is no saved map for matrices; the value lasts until the
    // next build replaces the sheet. The same holds for arrays.
    BeginSet(material, false).properties.SetMatrix(nameID, matrix, kShaderPropertyNoFlags);
    MaterialOnPropertyChanged(material, nameID);
}

void MaterialSetArray(Material& material, int32_t nameID, ShaderPropertyKind kind, const void* values,
                      int count)
{
    // Checked before BeginSet, so a refused call neither builds nor unshares the material.
    if (kind != ShaderPropertyKind::Float && kind != ShaderPropertyKind::Vector &&
        kind != ShaderPropertyKind::Matrix)
    {
        ErrorStringMsg("MaterialSetArray: kind %d is not an array kind", int(kind));
        return;
    }
    BeginSet(material, false).properties.SetArray(nameID, kind, values, count);
    MaterialOnPropertyChanged(material, nameID);
}

void MaterialSetTextureScaleAndOffset(Material& material, int32_t nameID, const Vector2f& scale,
                                      const Vector2f& offset)
{
    if (auto found = material.m_SavedProperties.m_TexEnvs.find(nameID);
        found != material.m_SavedProperties.m_TexEnvs.end())
    {
        found->second.m_Scale = scale;
        found->second.m_Offset = offset;
    }
    const float s[2] = {scale.x, scale.y};
    const float o[2] = {offset.x, offset.y};
    BeginSet(material, false).properties.SetTextureScaleOffset(TextureKey(nameID), s, o);
    MaterialOnPropertyChanged(material, nameID);
}

void MaterialSetTextureScaleOffsetComponent(Material& material, int32_t nameID, int component, float value)
{
    if (component < 0 || component > 3)
    {
        ErrorStringMsg("MaterialSetTextureScaleOffsetComponent: component %d is not 0 to 3", component);
        return;
    }
    if (auto found = material.m_SavedProperties.m_TexEnvs.find(nameID);
        found != material.m_SavedProperties.m_TexEnvs.end())
    {
        // Components 0 and 1 are the scale's x and y, 2 and 3 the offset's x and y, the same order
        // as the tiling vector. Component 2 with value 0.25 therefore shifts the texture in x and
        // leaves the rest alone.
        float* parts[4] = {&found->second.m_Scale.x, &found->second.m_Scale.y, &found->second.m_Offset.x,
                           &found->second.m_Offset.y};
        *parts[component] = value;
    }
    BeginSet(material, false).properties.SetScaleOffsetComponent(TextureKey(nameID), component, value);
    MaterialOnPropertyChanged(material, nameID);
}

void MaterialSetTextureProperty(Material& material, int32_t nameID, Texture* texture)
{
    if (auto found = material.m_SavedProperties.m_TexEnvs.find(nameID);
        found != material.m_SavedProperties.m_TexEnvs.end())
        found->second.m_Texture = texture;
    // Passing true marks the texture bindings dirty and leaves the constant buffer's flag as it
    // is.
    SharedMaterialData& data = BeginSet(material, true);
    if (CompiledFormOf(ResolvedShader(material)) != nullptr)
        data.properties.SetTexture(TextureKey(nameID), texture);
    MaterialOnPropertyChanged(material, nameID);
}

void MaterialSetTextureOffset(Material& material, int32_t nameID, const Vector2f& offset)
{
    float current[4];
    // The setter takes scale and offset together, so the current scale is read first and written
    // back. For a texture that is not known it is the identity scale (1, 1), and the getter logs
    // the missing property if the shader is supported.
    MaterialGetTextureScaleAndOffset(material, nameID, current);
    MaterialSetTextureScaleAndOffset(material, nameID, Vector2f{current[0], current[1]}, offset);
}

void MaterialSetTextureScale(Material& material, int32_t nameID, const Vector2f& scale)
{
    float current[4];
    MaterialGetTextureScaleAndOffset(material, nameID, current);
    MaterialSetTextureScaleAndOffset(material, nameID, scale, Vector2f{current[2], current[3]});
}

// ---- Getters ----

namespace
{
// The built record of a material, or null when it has none.
SharedMaterialData* BuiltData(Material& material)
{
    MaterialEnsureBuilt(material);
    return material.sharedData;
}

// Kept out of line so that the rare logging path does not weigh on the getter. The answer is 0
// whether or not the message is logged.
__attribute__((noinline)) float MissingFloat(const Material& material, int32_t nameID)
{
    if (ShouldReportMissing(material))
        ErrorStringObject(material.GetInstanceID(), "Material doesn't have a float or range property '%s'",
                          FastPropertyNameGetName(FastPropertyName{nameID}));
    return 0.0f;
}
} // namespace

float MaterialGetFloatSlow(Material& material, int32_t nameID)
{
    SharedMaterialData* data = BuiltData(material);
    if (data == nullptr)
        return MissingFloat(material, nameID);
    // Reading needs only the positions of the sheet's values, so the shader half of the index may
    // be out of date here; writes ask for both.
    RefreshIndex(material, *data, false);
    const MaterialPropertyIndex::Entry* entry = data->index.Find(data->properties, nameID);
    if (entry == nullptr || (entry->flags & MaterialPropertyIndex::kHasFloat) == 0)
        return MissingFloat(material, nameID);
    return data->properties.GetFloat(data->index.IndicesOf(*entry).floatIndex);
}

ColorRGBAf MaterialGetColor(Material& material, int32_t nameID)
{
    MaterialEnsureBuilt(material);
    SharedMaterialData* data = material.sharedData;
    const MaterialPropertyIndex::Entry* entry = nullptr;
    if (data != nullptr)
    {
        RefreshIndex(material, *data, false);
        entry = data->index.Find(data->properties, nameID);
    }
    if (entry != nullptr && (entry->flags & MaterialPropertyIndex::kHasVector) != 0)
    {
        float v[4];
        // A plain vector's four floats are copied straight from the value bytes. One that is not
        // plain must go through the sheet's own accessor.
        if ((entry->flags & MaterialPropertyIndex::kVectorPlain) != 0)
            std::memcpy(v, data->properties.GetValues().data() + entry->vectorOffset, sizeof(v));
        else
            data->properties.GetVector(data->index.IndicesOf(*entry).vectorIndex, v);
        return ColorRGBAf(v[0], v[1], v[2], v[3]);
    }
    if (ShouldReportMissing(material))
        ErrorStringObject(material.GetInstanceID(), "Material doesn't have a color property '%s'",
                          FastPropertyNameGetName(FastPropertyName{nameID}));
    return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
}

Texture* MaterialGetTexture(Material& material, int32_t nameID)
{
    MaterialEnsureBuilt(material);
    // Answered from the saved entries, not from the sheet. An entry whose texture does not resolve
    // gives null without a message; only a name with no entry is reported.
    if (const DurezTexEnv* env = material.m_SavedProperties.FindTexEnv(nameID))
        return env->m_Texture;
    if (ShouldReportMissing(material))
        ErrorStringObject(material.GetInstanceID(), "Material doesn't have a texture property '%s'",
                          FastPropertyNameGetName(FastPropertyName{nameID}));
    return nullptr;
}

void MaterialGetTextureScaleAndOffset(Material& material, int32_t nameID, float out[4])
{
    MaterialEnsureBuilt(material);
    // The sheet is asked first, as it holds the values used for drawing; the saved entry serves
    // when the sheet has no such texture. Failing both, the identity tiling is answered, so out is
    // filled on every path.
    if (material.sharedData != nullptr && SheetTiling(material.sharedData->properties, nameID, out))
        return;
    if (const DurezTexEnv* env = material.m_SavedProperties.FindTexEnv(nameID))
    {
        out[0] = env->m_Scale.x;
        out[1] = env->m_Scale.y;
        out[2] = env->m_Offset.x;
        out[3] = env->m_Offset.y;
        return;
    }
    std::memcpy(out, kIdentityTiling, sizeof(kIdentityTiling));
    if (ShouldReportMissing(material))
        ErrorStringObject(material.GetInstanceID(), "Material doesn't have a texture property '%s'",
                          FastPropertyNameGetName(FastPropertyName{nameID}));
}

bool MaterialHasProperty(Material& material, int32_t nameID)
{
    MaterialEnsureBuilt(material);
    return material.sharedData != nullptr && material.sharedData->properties.HasProperty(nameID);
}

// ---- Keywords ----

void MaterialEnableKeyword(Material& material, const char* name)
{
    const int32_t index = ShaderKeywordGetOrCreate(name);
    // Tested on the record as it is, before any unsharing: enabling a keyword that is already on
    // copies nothing and leaves the state clean.
    if (index < 0 || ShaderKeywordSetIsEnabled(material.EnsureSharedData().keywords, index))
        return;
    MaterialUnshareData(material);
    ShaderKeywordSetEnable(material.sharedData->keywords, index);
    SyncKeywordString(material);
    // Keywords are part of the variant hash, so it must be computed again. The same applies to the
    // other two keyword setters.
    MaterialMarkStateChanged(material);
}

void MaterialDisableKeyword(Material& material, const char* name)
{
    const int32_t index = ShaderKeywordGetOrCreate(name);
    if (index < 0 || !ShaderKeywordSetIsEnabled(material.EnsureSharedData().keywords, index))
        return;
    MaterialUnshareData(material);
    ShaderKeywordSetDisable(material.sharedData->keywords, index);
    SyncKeywordString(material);
    MaterialMarkStateChanged(material);
}

bool MaterialIsKeywordEnabled(Material& material, const char* name)
{
    const int32_t index = ShaderKeywordGetOrCreate(name);
    return index >= 0 && ShaderKeywordSetIsEnabled(material.EnsureSharedData().keywords, index);
}

// Replaces the whole set: keywords not in the list are switched off, empty names are skipped and
// repeated ones count once. The state is marked changed even when the new set equals the old.
void MaterialSetShaderKeywords(Material& material, const std::vector<core::string>& names)
{
    material.EnsureSharedData();
    MaterialUnshareData(material);
    ShaderKeywordSet set;
    for (const core::string& name : names)
        if (!name.empty())
            ShaderKeywordSetEnable(set, ShaderKeywordGetOrCreate(name.c_str()));
    material.sharedData->keywords = set;
    SyncKeywordString(material);
    MaterialMarkStateChanged(material);
}

// Empty when the material has no record yet; asking does not create one.
std::vector<core::string> MaterialGetShaderKeywords(const Material& material)
{
    std::vector<core::string> names;
    if (material.sharedData != nullptr)
        ShaderKeywordSetToNames(material.sharedData->keywords, names);
    return names;
}

// ---- Pending entries ----

void PropertySheetFlushPending(dynamic_array<int32_t>& names, dynamic_array<uint32_t>& descriptors,
                               int32_t bounds[kShaderPropertyKindCount + 1],
                               dynamic_array<PendingSheetEntry>& pending)
{
    // Merges pending entries into a sheet whose names and descriptors lie grouped by kind, kind k
    // filling bounds[k] up to bounds[k + 1]. Names F F V with bounds 0, 2, 3 and one pending float
    // and vector become F F F V V with bounds 0, 3, 5. Both arrays must have the same length on
    // entry.
    constexpr int kPendingKinds = 3;
    int32_t counts[kPendingKinds] = {};
    for (const PendingSheetEntry& entry : pending)
    {
        const int kind = int(entry.kind);
        if (kind >= kPendingKinds)
            ErrorStringMsg("A pending sheet entry of kind %d is dropped (float, vector or matrix only)",
                           kind);
        else
            ++counts[kind];
    }
    const int32_t added = counts[0] + counts[1] + counts[2];
    if (added == 0)
    {
        pending.clear();
        return;
    }
    const size_t oldSize = names.size();
    if (!names.resize_uninitialized(oldSize + size_t(added)) ||
        !descriptors.resize_uninitialized(oldSize + size_t(added)))
    {
        ErrorString("The pending sheet entries could not be added");
        // Either array may have grown before the other failed, so both return to the old length.
        // The bounds have not been touched yet and still fit; the pending entries are dropped.
        names.resize_uninitialized(oldSize);
        descriptors.resize_uninitialized(oldSize);
        pending.clear();
        return;
    }
    // Shift each kind's range up by the entries pending for it and the kinds before it; last first.
    int32_t shifts[kShaderPropertyKindCount + 1] = {};
    for (int kind = 1; kind <= kShaderPropertyKindCount; ++kind)
        shifts[kind] = shifts[kind - 1] + (kind - 1 < kPendingKinds ? counts[kind - 1] : 0);
    // The highest kind moves first and each range is walked from its end, because old and new
    // places overlap. Going upwards would overwrite entries that have not been moved. Kind 0
    // starts at the front and never moves.
    for (int kind = kShaderPropertyKindCount - 1; kind >= 1; --kind)
    {
        if (shifts[kind] == 0)
            continue;
        for (int32_t i = bounds[kind + 1]; i-- > bounds[kind];)
        {
            names[size_t(i + shifts[kind])] = names[size_t(i)];
            descriptors[size_t(i + shifts[kind])] = descriptors[size_t(i)];
        }
    }
    // The first free slot behind each kind's moved entries, taken from the old bounds and
    // therefore computed before they are updated. In the example the float goes to 2 + 0 = 2 and
    // the vector to 3 + 1 = 4.
    int32_t next[kPendingKinds];
    for (int kind = 0; kind < kPendingKinds; ++kind)
        next[kind] = bounds[kind + 1] + shifts[kind];
    for (int kind = 1; kind <= kShaderPropertyKindCount; ++kind)
        bounds[kind] += shifts[kind];
    for (const PendingSheetEntry& entry : pending)
    {
        const int kind = int(entry.kind);
        if (kind >= kPendingKinds)
            continue;
        // Entries of one kind keep their pending order. Names are not compared with those already
        // in the sheet, so avoiding duplicates is up to whoever queues the entries.
        names[size_t(next[kind])] = entry.nameID;
        descriptors[size_t(next[kind])] = entry.descriptor;
        ++next[kind];
    }
    pending.clear();
}

// Both name and kind must match, since one name can be pending under several kinds. Answers the
// first match's position, or -1. The position holds only until the list changes, and
// PropertySheetFlushPending empties it.
int PropertySheetFindPending(const dynamic_array<PendingSheetEntry>& pending, int32_t nameID,
                             ShaderPropertyKind kind)
{
    for (size_t i = 0; i < pending.size(); ++i)
        if (pending[i].nameID == nameID && pending[i].kind == kind)
            return int(i);
    return -1;
}
