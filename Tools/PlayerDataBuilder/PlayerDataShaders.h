#pragma once
// The shader assets of a player data build: each described shader's own description read from its
// file (relative to the data description's folder, its program files relative to its own), and the
// built-in shaders of the default resources ("Internal-ErrorShader.shader" at local identifier 17,
// "Internal-Clear.shader" at 68, the built-in resource table's identifiers).
//
// Main thread, with the engine brought up (the property-name and keyword registries exist).

#include <cstdint>
#include <string>
#include <utility>

#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/ShaderWriter/ComputeShaderDescription.h"
#include "Tools/ShaderWriter/ShaderDescription.h"

inline constexpr char kPlayerDataDefaultResourcesName[] = "durez default resources";
inline constexpr int64_t kPlayerDataErrorShaderPathID = 17;
inline constexpr int64_t kPlayerDataClearShaderPathID = 68;
// Graphics.Blit's built-in shaders ("Hidden/BlitCopy", "Hidden/VR/BlitTexArraySlice") in the default
// resources, found by name through the script mapper.
inline constexpr int64_t kPlayerDataBlitCopyShaderPathID = 9010;
inline constexpr int64_t kPlayerDataBlitTexArraySliceShaderPathID = 9011;
// The VR mirror's distortion shader ("Hidden/VR/Internal-VRDistortion"), found by name.
inline constexpr int64_t kPlayerDataVRDistortionShaderPathID = 9023;
inline constexpr char kPlayerDataVRDistortionShaderName[] = "Hidden/VR/Internal-VRDistortion";
// The camera's built-in depth-normals shader ("Hidden/Internal-DepthNormalsTexture"), found by name.
inline constexpr int64_t kPlayerDataDepthNormalsShaderPathID = 9012;

// The built-in skies in the default resources, found by name through the script mapper; a described
// material may name one of them as its shader.
inline constexpr int64_t kPlayerDataSkyboxProceduralShaderPathID = 9013;
inline constexpr int64_t kPlayerDataSkybox6SidedShaderPathID = 9014;
struct PlayerDataBuiltinSky
{
    const char* name;
    int64_t pathID;
};
inline constexpr PlayerDataBuiltinSky kPlayerDataBuiltinSkies[] = {
    {"Skybox/Procedural", kPlayerDataSkyboxProceduralShaderPathID},
    {"Skybox/6 Sided", kPlayerDataSkybox6SidedShaderPathID},
};
// The default resources' path ID of the built-in sky of that name, 0 when none is.
inline int64_t FindBuiltinSkyShaderPathID(const std::string& name)
{
    for (const PlayerDataBuiltinSky& sky : kPlayerDataBuiltinSkies)
        if (name == sky.name)
            return sky.pathID;
    return 0;
}

// The screen-space shadow mask's shader ("Hidden/Internal-ScreenSpaceShadows"), found by name.
inline constexpr int64_t kPlayerDataScreenSpaceShadowsShaderPathID = 9015;
inline constexpr char kPlayerDataScreenSpaceShadowsShaderName[] = "Hidden/Internal-ScreenSpaceShadows";
// The immediate GUI's clip material's shader ("Hidden/Internal-GUITextureClip"), found by name.
inline constexpr int64_t kPlayerDataGUITextureClipShaderPathID = 9018;
inline constexpr char kPlayerDataGUITextureClipShaderName[] = "Hidden/Internal-GUITextureClip";
// The immediate GUI's other built-in shaders, found by name: the rounded rectangles of the texture
// drawing, the blit material's and the text's.
inline constexpr int64_t kPlayerDataGUIRoundedRectShaderPathID = 9026;
inline constexpr int64_t kPlayerDataGUITextureBlitShaderPathID = 9027;
inline constexpr int64_t kPlayerDataGUITextureClipTextShaderPathID = 9028;
inline constexpr std::pair<int64_t, const char*> kPlayerDataGUIShaders[] = {
    {kPlayerDataGUITextureClipShaderPathID, kPlayerDataGUITextureClipShaderName},
    {kPlayerDataGUIRoundedRectShaderPathID, "Hidden/Internal-GUIRoundedRect"},
    {kPlayerDataGUITextureBlitShaderPathID, "Hidden/Internal-GUITextureBlit"},
    {kPlayerDataGUITextureClipTextShaderPathID, "Hidden/Internal-GUITextureClipText"}};

// The camera's built-in motion-vector shader ("Hidden/Internal-MotionVectors"), found by name; the
// graphics settings' motion-vector setting names it when it names no other.
inline constexpr int64_t kPlayerDataMotionVectorsShaderPathID = 9025;
inline constexpr char kPlayerDataMotionVectorsShaderName[] = "Hidden/Internal-MotionVectors";
// The deferred shading loop's shaders, found by name; the graphics settings' built-in deferred and
// deferred-reflection settings name the first two.
inline constexpr int64_t kPlayerDataDeferredShadingShaderPathID = 9019;
inline constexpr int64_t kPlayerDataDeferredReflectionsShaderPathID = 9020;
inline constexpr int64_t kPlayerDataStencilWriteShaderPathID = 9021;
inline constexpr int64_t kPlayerDataCombineDepthNormalsShaderPathID = 9022;
// The legacy deferred light pass's shader; the graphics settings' legacy deferred setting names it.
inline constexpr int64_t kPlayerDataPrePassLightingShaderPathID = 9029;
struct PlayerDataBuiltinDeferredShader
{
    const char* name;
    const char* file;
    int64_t pathID;
};
inline constexpr PlayerDataBuiltinDeferredShader kPlayerDataDeferredShaders[] = {
    {"Hidden/Internal-DeferredShading", "Internal-DeferredShading", kPlayerDataDeferredShadingShaderPathID},
    {"Hidden/Internal-DeferredReflections", "Internal-DeferredReflections",
     kPlayerDataDeferredReflectionsShaderPathID},
    {"Hidden/Internal-StencilWrite", "Internal-StencilWrite", kPlayerDataStencilWriteShaderPathID},
    {"Hidden/Internal-CombineDepthNormals", "Internal-CombineDepthNormals",
     kPlayerDataCombineDepthNormalsShaderPathID},
    {"Hidden/Internal-PrePassLighting", "Internal-PrePassLighting", kPlayerDataPrePassLightingShaderPathID},
};

// The default interface shaders ("UI/Default", "UI/DefaultETC1"), found by name: the canvases' default
// materials are made over them.
inline constexpr int64_t kPlayerDataUIDefaultShaderPathID = 9016;
inline constexpr int64_t kPlayerDataUIDefaultETC1ShaderPathID = 9017;
inline constexpr char kPlayerDataUIDefaultShaderName[] = "UI/Default";
inline constexpr char kPlayerDataUIDefaultETC1ShaderName[] = "UI/DefaultETC1";

class ScriptMapper;

// Names Graphics.Blit's built-in shaders, the VR mirror's distortion shader, the screen-space shadow
// shader and the GUI's clip shader of the default resources in the script mapper.
void RegisterBuiltinBlitShaders(ScriptMapper& mapper);
// Names the camera's built-in shaders of the default resources (depth-normals, motion vectors and the
// deferred loop's) in the script mapper.
void RegisterBuiltinCameraShaders(ScriptMapper& mapper);
// Names the built-in skies of the default resources in the script mapper.
void RegisterBuiltinSkyShaders(ScriptMapper& mapper);
// Names the default interface shaders of the default resources in the script mapper.
void RegisterBuiltinUIShaders(ScriptMapper& mapper);

// Reads and checks the shader's description and program files, the GLSL ES ones compiled by the GLSL
// validator unless the description's checkGlsl is off; false with "<where>: <what>".
bool LoadDescribedShaderAsset(const PlayerDataDescription& description, const DescribedShader& shader,
                              DescribedShaderAsset& out, std::string& error);

// The same for a compute shader's description and its kernel files.
bool LoadDescribedComputeShaderAsset(const PlayerDataDescription& description, const DescribedComputeShader& shader,
                                     DescribedComputeShaderAsset& out, std::string& error);
