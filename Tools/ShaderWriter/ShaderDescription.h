#pragma once
// A shader asset from a JSON description and its program text files: the parsed form (properties,
// sub-shaders, passes with tags and fixed-function state, and the variants of each pass) and the
// compiled half (platform blobs for OpenGL ES 2 (platform 5, program type 5), OpenGL ES 3 (9, type
// 4) and Metal (14, types 23 and 24)), ready for the shader writer.
//
//     { "name": "Tests/Sample", "fallback": "", "disableNoSubshadersMessage": false,
//       "properties": [ { "name": "_Color", "description": "Tint", "type": "color",
//                         "value": [1, 1, 1, 1] },
//                       { "name": "_MainTex", "type": "texture", "texture": "white",
//                         "dimension": 2 } ],
//       "subShaders": [ { "lod": 100, "tags": { "RenderType": "Opaque" },
//         "passes": [ { "name": "FORWARD", "tags": { "LightMode": "ForwardBase" },
//                       "state": { "zTest": 4, "zWrite": 1, "culling": 2 },
//                       "variants": [ { "keywords": ["FOG_LINEAR"], "channels": [[0, 0]],
//                                       "vectors": [ { "name": "_Color", "index": 0, "dimension": 4 } ],
//                                       "matrices": [ { "name": "durez_MatrixVP", "index": 0, "rows": 4 } ],
//                                       "textures": [ { "name": "_MainTex", "index": 0, "dimension": 2 } ],
//                                       "gles20": "sample-es2.glsl", "gles30": "sample-es3.glsl",
//                                       "metal": "sample.metal" } ] },
//                     { "use": "Other/Shader/PASSNAME" } ] } ] }
//
// A property "type" is "color", "vector", "float", "range" or "texture"; "value" is a number or up
// to four; "range" a [min, max] pair. The state's keys are the fixed-function values by their
// stored names ("zTest", "zWrite", "culling", "offsetFactor", "offsetUnits", "alphaToMask",
// "srcBlend", "destBlend", "blendOp", "srcBlendAlpha", "destBlendAlpha", "blendOpAlpha", "colMask" for
// render target 0, "stencilRef", "stencilReadMask", "stencilWriteMask", and "stencilComp",
// "stencilPass", "stencilFail", "stencilZFail" for both faces (a pass naming any of them starts from
// comparison always, keep and masks 255), "fogMode", "lighting"), each a number or a property name
// (string) the value is
// taken from; alpha blends with the colour's factors and operation unless its own keys are given. A variant's
// program text files are named relative to the description; each platform given adds one vertex and one
// fragment sub-program whose blob entries hold the text (GLSL with both stages, Metal with both functions).
// A variant's Metal functions read its "vectors" and "matrices" from the constant buffer "Globals"
// at buffer slot 0, each value at its "index" as a byte offset (matrices 64 bytes, array elements
// 16). Its "metalBuffers" ([ { "name": "durez_ParticleInstanceData", "index": 1 } ]) are the
// buffers its Metal functions read, each at its slot of the stage's buffer table (1 to 30, each
// slot and name once; the variant needs a "metal" program); GLSL programs declare their storage
// blocks' bindings in their text, so only the Metal sub-programs list them.
// A pass with "use" names another shader's pass; one with "grab" is a grab pass into that texture.
// A variant with "defineKeywords": true gets its keywords as "#define NAME 1" lines in its GLSL
// texts (after each "#version" line, or at the start of a text without one), so that one program
// file serves every variant of a pass; Metal texts are stored as given. A variant with
// "keywordSets": [["", "A"], ["B", "C"]] stands for one variant per choice of one entry from each
// list ("" for none; the last list changes fastest: B, C, A B, A C), each with its chosen keywords
// after its "keywords", compiled with their #define lines and, with checkGlsl, checked one by one
// (an error names the combination: "<where>.keywordSets(A C).gles30: ..."). A variant with the keyword
// "INSTANCING_ON" marks its pass as having an instancing variant, one with "PROCEDURAL_INSTANCING_ON"
// as having a procedural-instancing variant (the stored pass flags the renderers read).
//
// Everything given is checked: unknown keys, wrong kinds, files that cannot be read and counts
// past the limits below fail with "<where>: <what>". With checkGlsl each "gles20" and "gles30" file
// is also compiled by the GLSL validator (GlslProgramCheck.h): a program that does not compile
// fails with "<where>.gles20: <file>: <stage> stage, line N: <message>".

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Shaders/SerializedShader.h"
#include "Tools/ShaderWriter/ShaderBlobWriter.h"

inline constexpr size_t kShaderDescriptionMaxItems = 4096;
inline constexpr char kInstancingKeywordName[] = "INSTANCING_ON";
inline constexpr char kProceduralInstancingKeywordName[] = "PROCEDURAL_INSTANCING_ON";
inline constexpr size_t kShaderDescriptionMaxFileSize = 4u << 20;
// The slots of a Metal stage's buffer table a variant's "metalBuffers" may name.
inline constexpr int32_t kShaderMetalBufferSlots = 31;
// The constant buffer a variant's Metal functions read its values from, at slot 0.
inline constexpr char kMetalGlobalsBufferName[] = "Globals";

// Reads a file the description names; false with error when it cannot.
using ShaderFileLoader = std::function<bool(const std::string& name, std::string& bytes, std::string& error)>;

struct DescribedShaderAsset
{
    SerializedShader parsed;
    std::vector<ShaderPlatformPrograms> programs; // the platforms some variant gives, in code order
};

bool ParseShaderDescription(const std::string& json, const ShaderFileLoader& load, DescribedShaderAsset& out,
                            std::string& error, bool checkGlsl = false);

// The text with one "#define NAME 1" line per keyword after each line that starts with "#version"
// (each stage's), or before the whole text when no line does; unchanged without keywords.
std::string InsertGlslKeywordDefines(const std::string& text, const std::vector<std::string>& keywords);

// A loader of files beside a description file (names must stay inside its folder).
ShaderFileLoader ShaderFileLoaderBeside(const std::string& descriptionPath);

// The built-in shaders every data folder carries: "Internal-ErrorShader.shader" (magenta) and
// "Internal-Clear.shader" (writes the colour of its "_Color" property, no depth test).
bool BuildInternalErrorShader(DescribedShaderAsset& out, std::string& error);
bool BuildInternalClearShader(DescribedShaderAsset& out, std::string& error);
// "Internal-GUITexture.shader" ("Hidden/Internal-GUITexture"): "_MainTex" times the vertex colour,
// alpha-blended, no depth test (the splash screen's textured rectangles).
bool BuildInternalGUITextureShader(DescribedShaderAsset& out, std::string& error);
// "Internal-GUITextureClip.shader" ("Hidden/Internal-GUITextureClip"): the GUI texture shader whose
// alpha is also multiplied by "_GUIClipTexture" at the drawing's coordinates through
// "durez_GUIClipTextureMatrix" (the immediate GUI's backgrounds and images, cut at the visible clip).
bool BuildInternalGUITextureClipShader(DescribedShaderAsset& out, std::string& error);
// The immediate GUI's other shaders, cut at the visible clip like the clip shader:
// "Hidden/Internal-GUITextureBlit" ("_MainTex" times the vertex colour, converted to gamma space when
// "_ManualTex2SRGB" is set), "Hidden/Internal-GUITextureClipText" (the vertex colour at the font
// texture's alpha) and "Hidden/Internal-GUIRoundedRect" (the blit's colour inside "_Rect" with the
// corners "_CornerRadiuses" rounded and only the border "_BorderWidths" wide kept).
bool BuildInternalGUITextureBlitShader(DescribedShaderAsset& out, std::string& error);
bool BuildInternalGUITextureClipTextShader(DescribedShaderAsset& out, std::string& error);
bool BuildInternalGUIRoundedRectShader(DescribedShaderAsset& out, std::string& error);
// Graphics.Blit's built-in materials: "Hidden/BlitCopy" ("_MainTex" through "_MainTex_ST", no depth
// test) and "Hidden/VR/BlitTexArraySlice" (the slice "_ArraySliceIndex" of a 2D array "_MainTex";
// OpenGL ES 3 only).
bool BuildInternalBlitCopyShader(DescribedShaderAsset& out, std::string& error);
bool BuildInternalBlitTexArraySliceShader(DescribedShaderAsset& out, std::string& error);
// "Hidden/VR/Internal-VRDistortion", the VR mirror's distortion mode: a mesh's texture coordinates
// read "_MainTex" through "_MainTex_ST", no depth test, nothing culled.
bool BuildInternalVRDistortionShader(DescribedShaderAsset& out, std::string& error);
// "Hidden/Internal-DepthNormalsTexture", the camera's depth-normals replacement for "RenderType"
// "Opaque": the view-space normal (stereographic, RG) and the linear depth over the far plane in two
// 8-bit parts (BA).
bool BuildInternalDepthNormalsTextureShader(DescribedShaderAsset& out, std::string& error);
// The built-in skies: "Skybox/Procedural" (a tinted gradient over a hazier horizon, the ground
// colour below it and the sun disc towards "_WorldSpaceLightPos0" in "_LightColor0") and
// "Skybox/6 Sided" (six passes, one texture a cube face: "_FrontTex" +z, "_BackTex" -z, "_LeftTex" +x,
// "_RightTex" -x, "_UpTex" +y, "_DownTex" -y, times "_Tint" x 2 x "_Exposure"). Their texts are
// Tools/Shaders/skybox-*, compiled in (SkyboxShaderTexts, by file name).
bool BuildInternalSkyboxProceduralShader(DescribedShaderAsset& out, std::string& error);
bool BuildInternalSkybox6SidedShader(DescribedShaderAsset& out, std::string& error);
std::map<std::string, std::string> SkyboxShaderTexts();
// "Hidden/Internal-ScreenSpaceShadows": a directional light's screen-space shadow mask from the
// camera's depth texture and the light's cascaded map; pass 0 hard, the others tagged
// "ShadowmapFilter" = "PCF_SOFT", "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS" and
// "HardShadow_FORCE_INV_PROJECTION_IN_PS".
bool BuildInternalScreenSpaceShadowsShader(DescribedShaderAsset& out, std::string& error);
// The default interface shaders: "UI/Default" ("_MainTex" plus "_TextureSampleAdd" times the vertex
// colour) and "UI/DefaultETC1" (the same with the alpha from "_AlphaTex"'s red), blended over what is
// there, depth-tested by the global "durez_GUIZTestMode"; with "DUREZ_UI_CLIP_RECT" a fragment outside
// "_ClipRect" (minimum x, y, maximum x, y in the mesh's own space) is transparent. Their texts are
// Tools/Shaders/ui-default*, compiled in (UIShaderTexts, by file name).
bool BuildInternalUIDefaultShader(DescribedShaderAsset& out, std::string& error);
bool BuildInternalUIDefaultETC1Shader(DescribedShaderAsset& out, std::string& error);
// The text shader "Vantorel/Text": vertex colour with its alpha times the texture's alpha, blended.
bool BuildInternalTextShader(DescribedShaderAsset& out, std::string& error);
std::map<std::string, std::string> UIShaderTexts();
// "Hidden/Internal-MotionVectors": pass 0 an object's own motion (tagged "MotionVectors"), passes 1
// and 2 the camera's motion over a full-screen quad from the camera's depth (2 also into the target's
// own depth). checkGlsl compiles its programs with the GLSL validator.
bool BuildInternalMotionVectorsShader(DescribedShaderAsset& out, std::string& error, bool checkGlsl = false);
// A built-in description whose program files are the texts of `files` by name (a name not there
// fails as "\"<name>\" is not a built-in program").
bool ParseBuiltinShaderDescription(const std::string& json, const std::map<std::string, std::string>& files,
                                   DescribedShaderAsset& out, std::string& error, bool checkGlsl);
// The deferred shading loop's built-in shaders: "Hidden/Internal-DeferredShading" (pass 0 one light
// over the G-buffer, blended by "_SrcBlend" and "_DstBlend"; pass 1 the light buffer's final copy),
// "Hidden/Internal-DeferredReflections" (pass 0 one probe; pass 1 the composite into the light
// buffer), "Hidden/Internal-StencilWrite" (the light volumes' stencil pre-pass) and
// "Hidden/Internal-CombineDepthNormals" (the depth-normals texture from the depth and the G-buffer).
bool BuildInternalDeferredShadingShader(DescribedShaderAsset& out, std::string& error);
bool BuildInternalDeferredReflectionsShader(DescribedShaderAsset& out, std::string& error);
bool BuildInternalStencilWriteShader(DescribedShaderAsset& out, std::string& error);
bool BuildInternalCombineDepthNormalsShader(DescribedShaderAsset& out, std::string& error);
// The legacy deferred light pass's "Hidden/Internal-PrePassLighting": pass 0 one light into an LDR
// light buffer, pass 1 into an HDR one, both read "Deferred NormalsSpec" as "_CameraNormalsTexture".
bool BuildInternalPrePassLightingShader(DescribedShaderAsset& out, std::string& error);
// Their GLSL ES programs compiled by the GLSL validator; false with the first failure.
bool CheckDeferredShaderPrograms(std::string& error);
// The text of one of their program files ("deferred-light-es3.glsl", "stencil-write-es3.glsl", ...,
// both stages); empty for another name.
std::string DeferredShaderProgramText(const std::string& file);
// Every built-in shader's GLSL ES programs compiled by the GLSL validator (as checkGlsl does for a
// description's); false with the first failure.
bool CheckBuiltinShaderPrograms(std::string& error);
