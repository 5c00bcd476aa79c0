// The built-in shaders every data folder carries, as descriptions with their program texts.
#include <map>
#include <string>

#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
const char kErrorShaderJson[] = R"({
  "name": "Hidden/InternalErrorShader",
  "subShaders": [ { "passes": [ {
    "state": { "zTest": 4, "zWrite": 1, "culling": 2 },
    "variants": [ { "channels": [[0, 0]],
                    "matrices": [ { "name": "durez_ObjectToWorld", "index": 0, "rows": 4 },
                                  { "name": "durez_MatrixVP", "index": 64, "rows": 4 } ],
                    "gles20": "error-es2.glsl", "gles30": "error-es3.glsl", "metal": "error.metal" } ] } ] } ]
})";

const char kErrorEs2[] = "#ifdef VERTEX\n"
                         "attribute vec4 _glesVertex;\n"
                         "uniform highp mat4 durez_ObjectToWorld;\n"
                         "uniform highp mat4 durez_MatrixVP;\n"
                         "void main() { gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex); }\n"
                         "#endif\n"
                         "#ifdef FRAGMENT\n"
                         "void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n"
                         "#endif\n";

const char kErrorEs3[] = "#ifdef VERTEX\n"
                         "#version 300 es\n"
                         "in highp vec4 in_POSITION0;\n"
                         "uniform highp mat4 durez_ObjectToWorld;\n"
                         "uniform highp mat4 durez_MatrixVP;\n"
                         "void main() { gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0); }\n"
                         "#endif\n"
                         "#ifdef FRAGMENT\n"
                         "#version 300 es\n"
                         "layout(location = 0) out mediump vec4 SV_Target0;\n"
                         "void main() { SV_Target0 = vec4(1.0, 0.0, 1.0, 1.0); }\n"
                         "#endif\n";

const char kErrorMetal[] = "#include <metal_stdlib>\n"
                           "using namespace metal;\n"
                           "struct Globals { float4x4 durez_ObjectToWorld; float4x4 durez_MatrixVP; };\n"
                           "struct VertexIn { float4 position [[attribute(0)]]; };\n"
                           "vertex float4 vertexMain(VertexIn in [[stage_in]], constant Globals& g [[buffer(0)]])\n"
                           "{ return g.durez_MatrixVP * (g.durez_ObjectToWorld * in.position); }\n"
                           "fragment half4 fragmentMain() { return half4(1.0h, 0.0h, 1.0h, 1.0h); }\n";

const char kClearShaderJson[] = R"({
  "name": "Hidden/InternalClear",
  "properties": [ { "name": "_Color", "type": "color", "value": [0, 0, 0, 0] } ],
  "subShaders": [ { "passes": [ {
    "state": { "zTest": 8, "zWrite": 0, "culling": 0 },
    "variants": [ { "channels": [[0, 0]],
                    "vectors": [ { "name": "_Color", "index": 0, "dimension": 4 } ],
                    "gles20": "clear-es2.glsl", "gles30": "clear-es3.glsl", "metal": "clear.metal" } ] } ] } ]
})";

const char kClearEs2[] = "#ifdef VERTEX\n"
                         "attribute vec4 _glesVertex;\n"
                         "void main() { gl_Position = _glesVertex; }\n"
                         "#endif\n"
                         "#ifdef FRAGMENT\n"
                         "uniform lowp vec4 _Color;\n"
                         "void main() { gl_FragColor = _Color; }\n"
                         "#endif\n";

const char kClearEs3[] = "#ifdef VERTEX\n"
                         "#version 300 es\n"
                         "in highp vec4 in_POSITION0;\n"
                         "void main() { gl_Position = in_POSITION0; }\n"
                         "#endif\n"
                         "#ifdef FRAGMENT\n"
                         "#version 300 es\n"
                         "uniform lowp vec4 _Color;\n"
                         "layout(location = 0) out mediump vec4 SV_Target0;\n"
                         "void main() { SV_Target0 = _Color; }\n"
                         "#endif\n";

const char kClearMetal[] = "#include <metal_stdlib>\n"
                           "using namespace metal;\n"
                           "struct VertexIn { float4 position [[attribute(0)]]; };\n"
                           "vertex float4 vertexMain(VertexIn in [[stage_in]]) { return in.position; }\n"
                           "fragment half4 fragmentMain(constant float4& _Color [[buffer(0)]]) { return half4(_Color); }\n";

// The splash screen's and the immediate GUI's textured rectangles: the texture times the vertex
// colour, blended by alpha, over everything.
const char kGUITextureShaderJson[] = R"({
  "name": "Hidden/Internal-GUITexture",
  "properties": [ { "name": "_MainTex", "type": "texture", "texture": "white", "dimension": 2 } ],
  "subShaders": [ { "passes": [ {
    "state": { "zTest": 8, "zWrite": 0, "culling": 0, "srcBlend": 5, "destBlend": 10 },
    "variants": [ { "channels": [[0, 0], [3, 3], [4, 4]],
                    "matrices": [ { "name": "durez_ObjectToWorld", "index": 0, "rows": 4 },
                                  { "name": "durez_MatrixVP", "index": 64, "rows": 4 } ],
                    "textures": [ { "name": "_MainTex", "index": 0, "dimension": 2 } ],
                    "gles20": "gui-texture-es2.glsl", "gles30": "gui-texture-es3.glsl" } ] } ] } ]
})";

const char kGUITextureEs2[] = "#ifdef VERTEX\n"
                              "attribute vec4 _glesVertex;\n"
                              "attribute vec4 _glesColor;\n"
                              "attribute vec4 _glesMultiTexCoord0;\n"
                              "uniform highp mat4 durez_ObjectToWorld;\n"
                              "uniform highp mat4 durez_MatrixVP;\n"
                              "varying lowp vec4 v_Color;\n"
                              "varying highp vec2 v_UV;\n"
                              "void main() {\n"
                              "  gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);\n"
                              "  v_Color = _glesColor;\n"
                              "  v_UV = _glesMultiTexCoord0.xy;\n"
                              "}\n"
                              "#endif\n"
                              "#ifdef FRAGMENT\n"
                              "uniform lowp sampler2D _MainTex;\n"
                              "varying lowp vec4 v_Color;\n"
                              "varying highp vec2 v_UV;\n"
                              "void main() { gl_FragColor = texture2D(_MainTex, v_UV) * v_Color; }\n"
                              "#endif\n";

const char kGUITextureEs3[] = "#ifdef VERTEX\n"
                              "#version 300 es\n"
                              "in highp vec4 in_POSITION0;\n"
                              "in lowp vec4 in_COLOR0;\n"
                              "in highp vec4 in_TEXCOORD0;\n"
                              "uniform highp mat4 durez_ObjectToWorld;\n"
                              "uniform highp mat4 durez_MatrixVP;\n"
                              "out lowp vec4 v_Color;\n"
                              "out highp vec2 v_UV;\n"
                              "void main() {\n"
                              "  gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);\n"
                              "  v_Color = in_COLOR0;\n"
                              "  v_UV = in_TEXCOORD0.xy;\n"
                              "}\n"
                              "#endif\n"
                              "#ifdef FRAGMENT\n"
                              "#version 300 es\n"
                              "uniform lowp sampler2D _MainTex;\n"
                              "in lowp vec4 v_Color;\n"
                              "in highp vec2 v_UV;\n"
                              "layout(location = 0) out mediump vec4 SV_Target0;\n"
                              "void main() { SV_Target0 = texture(_MainTex, v_UV) * v_Color; }\n"
                              "#endif\n";

// Graphics.Blit's copy: "_MainTex" through its scale and offset, written as it is, over everything.
const char kBlitCopyShaderJson[] = R"({
  "name": "Hidden/BlitCopy",
  "properties": [ { "name": "_MainTex", "type": "texture", "texture": "white", "dimension": 2 } ],
  "subShaders": [ { "passes": [ {
    "state": { "zTest": 8, "zWrite": 0, "culling": 0 },
    "variants": [ { "channels": [[0, 0], [4, 4]],
                    "vectors": [ { "name": "_MainTex_ST", "index": 128, "dimension": 4 } ],
                    "matrices": [ { "name": "durez_ObjectToWorld", "index": 0, "rows": 4 },
                                  { "name": "durez_MatrixVP", "index": 64, "rows": 4 } ],
                    "textures": [ { "name": "_MainTex", "index": 0, "dimension": 2 } ],
                    "gles20": "blit-copy-es2.glsl", "gles30": "blit-copy-es3.glsl" } ] } ] } ]
})";

const char kBlitCopyEs2[] = "#ifdef VERTEX\n"
                            "attribute vec4 _glesVertex;\n"
                            "attribute vec4 _glesMultiTexCoord0;\n"
                            "uniform highp mat4 durez_ObjectToWorld;\n"
                            "uniform highp mat4 durez_MatrixVP;\n"
                            "uniform highp vec4 _MainTex_ST;\n"
                            "varying highp vec2 v_UV;\n"
                            "void main() {\n"
                            "  v_UV = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;\n"
                            "  gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);\n"
                            "}\n"
                            "#endif\n"
                            "#ifdef FRAGMENT\n"
                            "uniform lowp sampler2D _MainTex;\n"
                            "varying highp vec2 v_UV;\n"
                            "void main() { gl_FragColor = texture2D(_MainTex, v_UV); }\n"
                            "#endif\n";

// The OpenGL ES 3 vertex stage both blits share, and each one's fragment stage.
const char kBlitVertexEs3[] = "#ifdef VERTEX\n"
                              "#version 300 es\n"
                              "in highp vec4 in_POSITION0;\n"
                              "in highp vec4 in_TEXCOORD0;\n"
                              "uniform highp mat4 durez_ObjectToWorld;\n"
                              "uniform highp mat4 durez_MatrixVP;\n"
                              "uniform highp vec4 _MainTex_ST;\n"
                              "out highp vec2 v_UV;\n"
                              "void main() {\n"
                              "  v_UV = in_TEXCOORD0.xy * _MainTex_ST.xy + _MainTex_ST.zw;\n"
                              "  gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);\n"
                              "}\n"
                              "#endif\n";

const char kBlitCopyFragmentEs3[] = "#ifdef FRAGMENT\n"
                                    "#version 300 es\n"
                                    "uniform lowp sampler2D _MainTex;\n"
                                    "in highp vec2 v_UV;\n"
                                    "layout(location = 0) out mediump vec4 SV_Target0;\n"
                                    "void main() { SV_Target0 = texture(_MainTex, v_UV); }\n"
                                    "#endif\n";

// Graphics.Blit's copy of one slice ("_ArraySliceIndex") of a 2D array; OpenGL ES 3 only (ES 2 has
// no arrays of textures).
const char kBlitTexArraySliceShaderJson[] = R"({
  "name": "Hidden/VR/BlitTexArraySlice",
  "properties": [ { "name": "_MainTex", "type": "texture", "texture": "white", "dimension": 5 },
                  { "name": "_ArraySliceIndex", "type": "float", "value": 0 } ],
  "subShaders": [ { "passes": [ {
    "state": { "zTest": 8, "zWrite": 0, "culling": 0 },
    "variants": [ { "channels": [[0, 0], [4, 4]],
                    "vectors": [ { "name": "_MainTex_ST", "index": 128, "dimension": 4 },
                                 { "name": "_ArraySliceIndex", "index": 144, "dimension": 1 } ],
                    "matrices": [ { "name": "durez_ObjectToWorld", "index": 0, "rows": 4 },
                                  { "name": "durez_MatrixVP", "index": 64, "rows": 4 } ],
                    "textures": [ { "name": "_MainTex", "index": 0, "dimension": 5 } ],
                    "gles30": "blit-array-slice-es3.glsl" } ] } ] } ]
})";

const char kBlitTexArraySliceFragmentEs3[] =
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform lowp sampler2DArray _MainTex;\n"
    "uniform highp float _ArraySliceIndex;\n"
    "in highp vec2 v_UV;\n"
    "layout(location = 0) out mediump vec4 SV_Target0;\n"
    "void main() { SV_Target0 = texture(_MainTex, vec3(v_UV, _ArraySliceIndex)); }\n"
    "#endif\n";

// The camera's depth-normals texture, drawn as a replacement by "RenderType": each opaque object's
// view-space normal in RG (stereographic, scaled by 1 / 1.7777 into 0..1) and its linear depth
// (distance along the view axis over the far plane, 0..1) in BA as two 8-bit parts.
const char kDepthNormalsShaderJson[] = R"({
  "name": "Hidden/Internal-DepthNormalsTexture",
  "subShaders": [ { "tags": { "RenderType": "Opaque" }, "passes": [ {
    "state": { "zTest": 4, "zWrite": 1, "culling": 2 },
    "variants": [ { "channels": [[0, 0], [1, 2]],
                    "vectors": [ { "name": "_ProjectionParams", "index": 256, "dimension": 4 } ],
                    "matrices": [ { "name": "durez_ObjectToWorld", "index": 0, "rows": 4 },
                                  { "name": "durez_WorldToObject", "index": 64, "rows": 4 },
                                  { "name": "durez_MatrixV", "index": 128, "rows": 4 },
                                  { "name": "durez_MatrixVP", "index": 192, "rows": 4 } ],
                    "gles20": "depth-normals-es2.glsl", "gles30": "depth-normals-es3.glsl" } ] } ] } ]
})";

const char kDepthNormalsEs2[] =
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec3 _glesNormal;\n"
    "uniform highp mat4 durez_ObjectToWorld;\n"
    "uniform highp mat4 durez_WorldToObject;\n"
    "uniform highp mat4 durez_MatrixV;\n"
    "uniform highp mat4 durez_MatrixVP;\n"
    "uniform highp vec4 _ProjectionParams;\n"
    "varying highp vec4 v_NormalDepth;\n"
    "void main() {\n"
    "  highp vec4 world = durez_ObjectToWorld * _glesVertex;\n"
    "  gl_Position = durez_MatrixVP * world;\n"
    "  highp vec3 normal = normalize((vec4(_glesNormal, 0.0) * durez_WorldToObject).xyz);\n"
    "  v_NormalDepth.xyz = (durez_MatrixV * vec4(normal, 0.0)).xyz;\n"
    "  v_NormalDepth.w = -(durez_MatrixV * world).z * _ProjectionParams.w;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "varying highp vec4 v_NormalDepth;\n"
    "void main() {\n"
    "  highp vec3 n = normalize(v_NormalDepth.xyz);\n"
    "  highp vec2 normal = n.xy / (max(n.z, -0.999) + 1.0) / 1.7777 * 0.5 + 0.5;\n"
    "  highp vec2 depth = fract(vec2(1.0, 255.0) * clamp(v_NormalDepth.w, 0.0, 0.999));\n"
    "  depth.x -= depth.y / 255.0;\n"
    "  gl_FragColor = vec4(normal, depth);\n"
    "}\n"
    "#endif\n";

const char kDepthNormalsEs3[] =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "in highp vec4 in_POSITION0;\n"
    "in highp vec3 in_NORMAL0;\n"
    "uniform highp mat4 durez_ObjectToWorld;\n"
    "uniform highp mat4 durez_WorldToObject;\n"
    "uniform highp mat4 durez_MatrixV;\n"
    "uniform highp mat4 durez_MatrixVP;\n"
    "uniform highp vec4 _ProjectionParams;\n"
    "out highp vec4 v_NormalDepth;\n"
    "void main() {\n"
    "  highp vec4 world = durez_ObjectToWorld * in_POSITION0;\n"
    "  gl_Position = durez_MatrixVP * world;\n"
    "  highp vec3 normal = normalize((vec4(in_NORMAL0, 0.0) * durez_WorldToObject).xyz);\n"
    "  v_NormalDepth.xyz = (durez_MatrixV * vec4(normal, 0.0)).xyz;\n"
    "  v_NormalDepth.w = -(durez_MatrixV * world).z * _ProjectionParams.w;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "in highp vec4 v_NormalDepth;\n"
    "layout(location = 0) out mediump vec4 SV_Target0;\n"
    "void main() {\n"
    "  highp vec3 n = normalize(v_NormalDepth.xyz);\n"
    "  highp vec2 normal = n.xy / (max(n.z, -0.999) + 1.0) / 1.7777 * 0.5 + 0.5;\n"
    "  highp vec2 depth = fract(vec2(1.0, 255.0) * clamp(v_NormalDepth.w, 0.0, 0.999));\n"
    "  depth.x -= depth.y / 255.0;\n"
    "  SV_Target0 = vec4(normal, depth);\n"
    "}\n"
    "#endif\n";

bool BuildFrom(const char* json, const std::map<std::string, std::string>& files, DescribedShaderAsset& out,
               std::string& error, bool checkGlsl = false)
{
    const ShaderFileLoader load = [&files](const std::string& name, std::string& bytes, std::string& loadError) {
        const auto found = files.find(name);
        if (found == files.end())
        {
            loadError = "\"" + name + "\" is not a built-in program";
            return false;
        }
        bytes = found->second;
        return true;
    };
    return ParseShaderDescription(json, load, out, error, checkGlsl);
}

// The built-in programs' texts, by the file names their descriptions give.
std::map<std::string, std::string> BuiltinProgramFiles()
{
    return {
        {"error-es2.glsl", kErrorEs2},
        {"error-es3.glsl", kErrorEs3},
        {"error.metal", kErrorMetal},
        {"clear-es2.glsl", kClearEs2},
        {"clear-es3.glsl", kClearEs3},
        {"clear.metal", kClearMetal},
        {"gui-texture-es2.glsl", kGUITextureEs2},
        {"gui-texture-es3.glsl", kGUITextureEs3},
        {"blit-copy-es2.glsl", kBlitCopyEs2},
        {"blit-copy-es3.glsl", std::string(kBlitVertexEs3) + kBlitCopyFragmentEs3},
        {"blit-array-slice-es3.glsl", std::string(kBlitVertexEs3) + kBlitTexArraySliceFragmentEs3},
        {"depth-normals-es2.glsl", kDepthNormalsEs2},
        {"depth-normals-es3.glsl", kDepthNormalsEs3},
    };
}

bool BuildBuiltin(const char* json, DescribedShaderAsset& out, std::string& error, bool checkGlsl = false)
{
    return BuildFrom(json, BuiltinProgramFiles(), out, error, checkGlsl);
}
} // namespace

bool BuildInternalErrorShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildBuiltin(kErrorShaderJson, out, error);
}

bool BuildInternalClearShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildBuiltin(kClearShaderJson, out, error);
}

bool BuildInternalGUITextureShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildBuiltin(kGUITextureShaderJson, out, error);
}

bool BuildInternalBlitCopyShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildBuiltin(kBlitCopyShaderJson, out, error);
}

bool BuildInternalBlitTexArraySliceShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildBuiltin(kBlitTexArraySliceShaderJson, out, error);
}

bool BuildInternalDepthNormalsTextureShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildBuiltin(kDepthNormalsShaderJson, out, error);
}

namespace
{
bool BuildSky(const char* descriptionFile, DescribedShaderAsset& out, std::string& error,
              bool checkGlsl = false)
{
    const std::map<std::string, std::string> texts = SkyboxShaderTexts();
    const auto description = texts.find(descriptionFile);
    if (description == texts.end())
    {
        error = std::string(descriptionFile) + ": not a built-in sky";
        return false;
    }
    return BuildFrom(description->second.c_str(), texts, out, error, checkGlsl);
}
} // namespace

bool BuildInternalSkyboxProceduralShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildSky("skybox-procedural.json", out, error);
}

bool BuildInternalSkybox6SidedShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildSky("skybox-6sided.json", out, error);
}

bool CheckBuiltinShaderPrograms(std::string& error)
{
    for (const char* json : {kErrorShaderJson, kClearShaderJson, kGUITextureShaderJson, kBlitCopyShaderJson,
                             kBlitTexArraySliceShaderJson, kDepthNormalsShaderJson})
    {
        DescribedShaderAsset asset;
        if (!BuildBuiltin(json, asset, error, true))
            return false;
    }
    for (const char* sky : {"skybox-procedural.json", "skybox-6sided.json"})
    {
        DescribedShaderAsset asset;
        if (!BuildSky(sky, asset, error, true))
            return false;
    }
    return true;
}
