#include "Tools/PlayerDataBuilder/PlayerDataShaders.h"

#include <utility>

#include "Runtime/Camera/Component/CameraRenderTextures.h"
#include "Runtime/Graphics/BlitMaterials.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Reads the description file, then parses it with its files beside it.
template <class Asset, class Parse>
bool LoadDescribed(const PlayerDataDescription& description, const DescribedShader& shader, Asset& out,
                   std::string& error, Parse parse)
{
    const std::string& base = shader.folder.empty() ? description.baseFolder : shader.folder;
    const std::string folder = base.empty() ? std::string(".") : base;
    std::string json, loadError;
    if (!ShaderFileLoaderBeside(folder + "/description")(shader.file, json, loadError))
    {
        error = shader.where + ".file: " + loadError;
        return false;
    }
    std::string parseError;
    if (!parse(json, ShaderFileLoaderBeside(folder + "/" + shader.file), out, parseError))
    {
        error = shader.where + ": " + shader.file + ": " + parseError;
        return false;
    }
    return true;
}
} // namespace

bool LoadDescribedShaderAsset(const PlayerDataDescription& description, const DescribedShader& shader,
                              DescribedShaderAsset& out, std::string& error)
{
    return LoadDescribed(description, shader, out, error,
                         [&](const std::string& json, const ShaderFileLoader& load, DescribedShaderAsset& asset,
                             std::string& parseError)
                         { return ParseShaderDescription(json, load, asset, parseError, description.checkGlsl); });
}

bool LoadDescribedComputeShaderAsset(const PlayerDataDescription& description, const DescribedComputeShader& shader,
                                     DescribedComputeShaderAsset& out, std::string& error)
{
    return LoadDescribed(description, shader, out, error,
                         [&](const std::string& json, const ShaderFileLoader& load, DescribedComputeShaderAsset& asset,
                             std::string& parseError)
                         { return ParseComputeShaderDescription(json, load, asset, parseError, description.checkGlsl); });
}

void RegisterBuiltinSkyShaders(ScriptMapper& mapper)
{
    for (const PlayerDataBuiltinSky& sky : kPlayerDataBuiltinSkies)
        NameToObjectMapInsert(
            mapper.GetShaders(),
            PPtr<Shader>::FromInstanceID(
                GetPersistentManager().GetInstanceIDFromPathAndPathID(kDefaultResourcesPath, sky.pathID)),
            core::string(sky.name));
    NameToObjectMapRebuild(mapper.GetShaders());
}

void RegisterBuiltinBlitShaders(ScriptMapper& mapper)
{
    const std::pair<int64_t, BlitMaterialKind> shaders[] = {
        {kPlayerDataBlitCopyShaderPathID, BlitMaterialKind::kCopy},
        {kPlayerDataBlitTexArraySliceShaderPathID, BlitMaterialKind::kTexArraySlice}};
    for (const auto& [pathID, kind] : shaders)
        NameToObjectMapInsert(mapper.GetShaders(),
                              PPtr<Shader>::FromInstanceID(
                                  GetPersistentManager().GetInstanceIDFromPathAndPathID(kDefaultResourcesPath, pathID)),
                              core::string(GetBlitShaderName(kind)));
    NameToObjectMapInsert(mapper.GetShaders(),
                          PPtr<Shader>::FromInstanceID(GetPersistentManager().GetInstanceIDFromPathAndPathID(
                              kDefaultResourcesPath, kPlayerDataVRDistortionShaderPathID)),
                          core::string(kPlayerDataVRDistortionShaderName));
    NameToObjectMapInsert(mapper.GetShaders(),
                          PPtr<Shader>::FromInstanceID(GetPersistentManager().GetInstanceIDFromPathAndPathID(
                              kDefaultResourcesPath, kPlayerDataScreenSpaceShadowsShaderPathID)),
                          core::string(kPlayerDataScreenSpaceShadowsShaderName));
    for (const auto& [pathID, name] : kPlayerDataGUIShaders)
        NameToObjectMapInsert(
            mapper.GetShaders(),
            PPtr<Shader>::FromInstanceID(
                GetPersistentManager().GetInstanceIDFromPathAndPathID(kDefaultResourcesPath, pathID)),
            core::string(name));
    NameToObjectMapRebuild(mapper.GetShaders());
}

void RegisterBuiltinUIShaders(ScriptMapper& mapper)
{
    const std::pair<int64_t, const char*> shaders[] = {
        {kPlayerDataUIDefaultShaderPathID, kPlayerDataUIDefaultShaderName},
        {kPlayerDataUIDefaultETC1ShaderPathID, kPlayerDataUIDefaultETC1ShaderName}};
    for (const auto& [pathID, name] : shaders)
        NameToObjectMapInsert(
            mapper.GetShaders(),
            PPtr<Shader>::FromInstanceID(
                GetPersistentManager().GetInstanceIDFromPathAndPathID(kDefaultResourcesPath, pathID)),
            core::string(name));
    NameToObjectMapRebuild(mapper.GetShaders());
}

void RegisterBuiltinCameraShaders(ScriptMapper& mapper)
{
    NameToObjectMapInsert(mapper.GetShaders(),
                          PPtr<Shader>::FromInstanceID(GetPersistentManager().GetInstanceIDFromPathAndPathID(
                              kDefaultResourcesPath, kPlayerDataDepthNormalsShaderPathID)),
                          core::string(kDepthNormalsTextureShaderName));
    NameToObjectMapInsert(mapper.GetShaders(),
                          PPtr<Shader>::FromInstanceID(GetPersistentManager().GetInstanceIDFromPathAndPathID(
                              kDefaultResourcesPath, kPlayerDataMotionVectorsShaderPathID)),
                          core::string(kPlayerDataMotionVectorsShaderName));
    for (const PlayerDataBuiltinDeferredShader& shader : kPlayerDataDeferredShaders)
        NameToObjectMapInsert(
            mapper.GetShaders(),
            PPtr<Shader>::FromInstanceID(
                GetPersistentManager().GetInstanceIDFromPathAndPathID(kDefaultResourcesPath, shader.pathID)),
            core::string(shader.name));
    NameToObjectMapRebuild(mapper.GetShaders());
}
