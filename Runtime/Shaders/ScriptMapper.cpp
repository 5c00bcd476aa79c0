/*
 * Resolves shader names to shader objects through a stored registry, with a fixed table of old
 * names as the fallback. A search goes to the registry first; when that yields nothing, the name
 * is translated once through the table and the registry is searched again under the translated
 * name. Both searches share one rule for choosing among several shaders of the same name. The
 * table holds only text, so a translated name still finds nothing unless a shader is registered
 * under it. The rest ties the registry to its manager object: storing it, destroying it and
 * fetching the manager from the context.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include <cstring>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_OBJECT_CLASS(ScriptMapper, kScriptMapperClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(ScriptMapper)

namespace
{
// One translation row. Both pointers refer to string literals, so they stay valid for the whole
// run and nobody frees them.
struct LegacyName
{
    const char* oldName;
    const char* currentName;
};

// A row whose current name is the old one under "Legacy Shaders/".
#define LEGACY_PREFIXED(oldName) {oldName, "Legacy Shaders/" oldName}

// Several old names may share one current name: "Diffuse" and " Diffuse" with a leading space both
// give "Legacy Shaders/Diffuse". The leading spaces are part of the names, so trimming them would
// break those rows. The macro joins adjacent literals, so its argument must itself be a string
// literal.
constexpr LegacyName kLegacyNames[] = {
    LEGACY_PREFIXED("Diffuse"),
    LEGACY_PREFIXED("Bumped Specular"),
    LEGACY_PREFIXED("Bumped Diffuse"),
    LEGACY_PREFIXED("VertexLit"),
    LEGACY_PREFIXED("Parallax Specular"),
    LEGACY_PREFIXED("Parallax Diffuse"),
    LEGACY_PREFIXED("Specular"),
    LEGACY_PREFIXED("Diffuse Detail"),
    LEGACY_PREFIXED("Decal"),
    LEGACY_PREFIXED("Reflective/Bumped Diffuse"),
    LEGACY_PREFIXED("Reflective/VertexLit"),
    LEGACY_PREFIXED("Reflective/Parallax Specular"),
    LEGACY_PREFIXED("Reflective/Parallax Diffuse"),
    LEGACY_PREFIXED("Reflective/Specular"),
    LEGACY_PREFIXED("Reflective/Diffuse"),
    LEGACY_PREFIXED("Reflective/Bumped VertexLit"),
    LEGACY_PREFIXED("Reflective/Bumped Specular"),
    LEGACY_PREFIXED("Reflective/Bumped Unlit"),
    LEGACY_PREFIXED("Self-Illumin/Bumped Diffuse"),
    LEGACY_PREFIXED("Self-Illumin/Parallax Specular"),
    LEGACY_PREFIXED("Self-Illumin/Parallax Diffuse"),
    LEGACY_PREFIXED("Self-Illumin/Specular"),
    LEGACY_PREFIXED("Self-Illumin/Diffuse"),
    LEGACY_PREFIXED("Self-Illumin/Bumped Specular"),
    LEGACY_PREFIXED("Self-Illumin/VertexLit"),
    LEGACY_PREFIXED("Transparent/Bumped Diffuse"),
    LEGACY_PREFIXED("Transparent/VertexLit"),
    LEGACY_PREFIXED("Transparent/Parallax Specular"),
    LEGACY_PREFIXED("Transparent/Parallax Diffuse"),
    LEGACY_PREFIXED("Transparent/Specular"),
    LEGACY_PREFIXED("Transparent/Diffuse"),
    LEGACY_PREFIXED("Transparent/Bumped Specular"),
    LEGACY_PREFIXED("Transparent/Cutout/VertexLit"),
    LEGACY_PREFIXED("Transparent/Cutout/Soft Edge Unlit"),
    LEGACY_PREFIXED("Transparent/Cutout/Specular"),
    LEGACY_PREFIXED("Transparent/Cutout/Diffuse"),
    LEGACY_PREFIXED("Transparent/Cutout/Bumped Specular"),
    LEGACY_PREFIXED("Transparent/Cutout/Bumped Diffuse"),
    LEGACY_PREFIXED("Lightmapped/VertexLit"),
    LEGACY_PREFIXED("Lightmapped/Diffuse"),
    LEGACY_PREFIXED("Lightmapped/Specular"),
    LEGACY_PREFIXED("Lightmapped/Bumped Diffuse"),
    LEGACY_PREFIXED("Lightmapped/Bumped Specular"),
    LEGACY_PREFIXED("Diffuse Fast"),
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};
#undef LEGACY_PREFIXED
// Adding or removing a row stops the build until this count is changed with it, which catches a
// row lost by accident.
static_assert(sizeof(kLegacyNames) / sizeof(kLegacyNames[0]) == 78, "the legacy table has 78 rows");

// Walks every entry of the name rather than stopping at the first. With entries hidden A, visible
// B, hidden C, A is taken first, B replaces it and C is passed over, so B is the answer. With
// hidden entries alone, the first that resolves stays.
Shader* RegistryLookup(const ShaderNameRegistry& registry, const core::string& name)
{
    Shader* answer = nullptr;
    const NameToObjectMap::Range range = NameToObjectMapEqualRange(registry, name);
    for (auto it = range.first; it != range.second; ++it)
    {
        Shader* shader = it->second.Get();
        // An entry whose object does not resolve is skipped, so it neither ends the search nor
        // clears an answer already found.
        if (shader == nullptr)
            continue;
        // All the bits of 61 must be set: flags of 60 lack the lowest bit and count as visible,
        // while 63 counts as hidden.
        const bool hidden = (shader->GetHideFlags() & kScriptMapperHiddenFlags) == kScriptMapperHiddenFlags;
        if (hidden && answer != nullptr)
            continue;
        answer = shader;
    }
    return answer;
}
} // namespace

ScriptMapper::~ScriptMapper()
{
    // Runs in the destructor's body, while the member is still alive; the member's own destructor
    // follows.
    NameToObjectMapDestroy(m_Shaders);
}

bool ScriptMapper::RegisterScriptMapperClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

template <class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The flag is tested before the transfer below can overwrite it, so when reading, the value
    // from before the read decides. Swapping the two transfers would change both that decision and
    // the stored order.
    if (!transfer.HasOption(kTransferSkipUnpreloadedShaders) || m_PreloadShaders)
        transfer.Transfer(m_Shaders, "m_Shaders");
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}

ScriptMapper* GetScriptMapper()
{
    Object* manager = GetManagerPtrFromContext(kManagerScriptMapper);
    // The type is checked before the downcast, so an object of another class in the slot gives
    // null instead of a wrongly typed pointer.
    return manager != nullptr && manager->Is<ScriptMapper>() ? static_cast<ScriptMapper*>(manager) : nullptr;
}

Shader* ScriptMapperFindShader(const ScriptMapper* mapper, const core::string& name)
{
    if (mapper == nullptr)
        return nullptr;
    // The registry comes first, so a shader registered as "Diffuse" wins over the table's
    // translation of that name. A name whose entries all fail to resolve goes on to the table too.
    if (Shader* shader = RegistryLookup(mapper->GetShaders(), name))
        return shader;
    const char* current = ShaderLegacyNameLookup(name.c_str());
    // For example, an unregistered "Alpha/Glossy" is searched again as "Legacy
    // Shaders/Transparent/Specular". The result is not translated a second time, so a row must
    // give the final name directly.
    return current != nullptr ? RegistryLookup(mapper->GetShaders(), core::string(current)) : nullptr;
}

// A linear scan in which the first matching row decides. The search above reaches it only after
// the registry has failed, so names found directly never pay for it.
const char* ShaderLegacyNameLookup(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (size_t row = 0; row < sizeof(kLegacyNames) / sizeof(kLegacyNames[0]); ++row)
    {
        if (std::strcmp(kLegacyNames[row].oldName, name) == 0)
            return kLegacyNames[row].currentName;
    }
    return nullptr;
}
