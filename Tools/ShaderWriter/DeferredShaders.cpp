// The deferred shading loop's built-in shaders, as descriptions with their program texts:
// "Hidden/Internal-DeferredShading" (pass 0 one light over the G-buffer, pass 1 the final copy),
// "Hidden/Internal-DeferredReflections" (pass 0 one probe over the G-buffer, pass 1 the composite),
// "Hidden/Internal-StencilWrite" (the light volumes' stencil pre-pass) and
// "Hidden/Internal-CombineDepthNormals" (depth and G-buffer normals into the depth-normals texture);
// and the legacy deferred light pass's "Hidden/Internal-PrePassLighting" (pass 0 one light into an
// LDR light buffer, pass 1 into an HDR one), which lights from "Deferred NormalsSpec" with the same
// light code.
//
// The programs share their lighting with "Vantorel/Sample Lit": Lambert and a Blinn-Phong highlight
// of exponent 128 x shininess, in the gamma space the forward passes light in. In LDR the light
// buffer holds exp2(-light): each light multiplies it (blend DstColor, Zero) and the final copy takes
// -log2 of it. The quad a light or probe is drawn as carries, in texture coordinate 0, the camera-space
// ray (z forwards) of each corner; a volume's ray comes from its vertices.
#include <map>
#include <string>
#include <vector>

#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
// Level preludes: the ES 3.00 and ES 1.00 spellings of attributes, varyings, samplers and outputs.
const char kVertexEs3[] = "#version 300 es\n"
                          "#define ATTRIBUTE in\n"
                          "#define VARYING out\n"
                          "#define POSITION in_POSITION0\n"
                          "#define TEXCOORD0 in_TEXCOORD0\n";
const char kVertexEs2[] = "#define ATTRIBUTE attribute\n"
                          "#define VARYING varying\n"
                          "#define POSITION _glesVertex\n"
                          "#define TEXCOORD0 _glesMultiTexCoord0\n";
const char kFragmentEs3[] = "#version 300 es\n"
                            "precision highp float;\n"
                            "#define VARYING in\n"
                            "#define TEX2D texture\n"
                            "#define TEXCUBE texture\n"
                            "layout(location = 0) out mediump vec4 SV_Target0;\n"
                            "#define FRAG_OUT SV_Target0\n";
const char kFragmentEs2[] = "precision highp float;\n"
                            "#define VARYING varying\n"
                            "#define TEX2D texture2D\n"
                            "#define TEXCUBE textureCube\n"
                            "#define FRAG_OUT gl_FragColor\n";

// The light and probe passes: a volume's or a quad's vertices, the screen position and the ray.
const char kVolumeVertex[] = R"(ATTRIBUTE highp vec4 POSITION;
ATTRIBUTE highp vec4 TEXCOORD0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
uniform highp mat4 durez_MatrixV;
uniform highp float _LightAsQuad;
VARYING highp vec4 vScreen;
VARYING highp vec3 vRay;
void main()
{
    highp vec4 world = durez_ObjectToWorld * POSITION;
    gl_Position = durez_MatrixVP * world;
    vScreen = vec4((gl_Position.xy + gl_Position.w) * 0.5, 0.0, gl_Position.w);
    highp vec3 view = (durez_MatrixV * world).xyz * vec3(1.0, 1.0, -1.0);
    vRay = mix(view, TEXCOORD0.xyz, _LightAsQuad);
}
)";

// Where the light and probe passes find the pixel: its screen position and world position from the
// depth along the ray.
const char kPositionRead[] = R"(uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp vec3 _WorldSpaceCameraPos;
uniform highp mat4 durez_CameraToWorld;
uniform highp sampler2D _CameraDepthTexture;
VARYING highp vec4 vScreen;
VARYING highp vec3 vRay;
struct Surface
{
    highp vec2 uv;
    highp vec3 world;
    mediump vec3 albedo;
    mediump vec3 specular;
    mediump float shininess;
    mediump vec3 normal;
};
Surface ReadPosition()
{
    Surface s;
    s.uv = vScreen.xy / vScreen.w;
    highp float depth = TEX2D(_CameraDepthTexture, s.uv).r;
    highp vec3 ray = vRay * (_ProjectionParams.z / max(vRay.z, 0.000001));
    highp vec3 view = ray / (_ZBufferParams.x * depth + _ZBufferParams.y);
    s.world = (durez_CameraToWorld * vec4(view, 1.0)).xyz;
    return s;
}
)";

// What the deferred shading passes read of the G-buffer: the pixel's surface.
const char kGBufferRead[] = R"(uniform lowp sampler2D _CameraGBufferTexture0;
uniform lowp sampler2D _CameraGBufferTexture1;
uniform mediump sampler2D _CameraGBufferTexture2;
Surface ReadSurface()
{
    Surface s = ReadPosition();
    s.albedo = TEX2D(_CameraGBufferTexture0, s.uv).rgb;
    mediump vec4 spec = TEX2D(_CameraGBufferTexture1, s.uv);
    s.specular = spec.rgb;
    s.shininess = spec.a;
    s.normal = normalize(TEX2D(_CameraGBufferTexture2, s.uv).rgb * 2.0 - 1.0);
    return s;
}
)";

// What the legacy deferred light pass reads of "Deferred NormalsSpec": the world normal and the
// shininess; the colours come in the objects' final pass.
const char kNormalsRead[] = R"(uniform mediump sampler2D _CameraNormalsTexture;
Surface ReadSurface()
{
    Surface s = ReadPosition();
    mediump vec4 normalSpec = TEX2D(_CameraNormalsTexture, s.uv);
    s.albedo = vec3(1.0);
    s.specular = vec3(1.0);
    s.shininess = normalSpec.a;
    s.normal = normalize(normalSpec.rgb * 2.0 - 1.0);
    return s;
}
)";

// One light. DIRECTIONAL, POINT or SPOT (with or without cookies); SHADOWS_SCREEN for a
// directional light's screen-space mask, SHADOWS_DEPTH and SHADOWS_CUBE for local lights' maps.
const char kLightFragment[] = R"(uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform mediump vec4 _LightColor;
uniform highp mat4 durez_WorldToLight;
uniform mediump sampler2D _LightTexture0;
uniform mediump sampler2D _LightTextureB0;
#if defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform mediump sampler2D _ShadowMapTexture;
#endif
#ifdef SHADOWS_DEPTH
uniform highp mat4 durez_WorldToShadow0;
#endif
#if defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)
uniform highp vec4 _LightShadowData;
#endif
#ifdef SHADOWS_CUBE
// A point light's cube map: on ES 3.00 a depth cube map with comparison sampling, the faces' depth
// from the light's projection values; on ES 1.00 the distance to the light over its range in a
// float colour channel, compared a little short of the point's (the projection values' w).
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightProjectionParams;
#if __VERSION__ >= 300
uniform highp samplerCubeShadow _ShadowMapTexture;
#else
uniform highp samplerCube _ShadowMapTexture;
#endif
#endif
mediump float Shadow(const Surface s)
{
#if defined(SHADOWS_SCREEN)
    return TEX2D(_ShadowMapTexture, s.uv).r;
#elif defined(SHADOWS_DEPTH)
    // The map's depth compared by hand (the level may have no comparison samplers).
    highp vec4 coord = durez_WorldToShadow0 * vec4(s.world, 1.0);
    coord.xyz /= coord.w;
    return mix(_LightShadowData.x, 1.0, step(coord.z, TEX2D(_ShadowMapTexture, coord.xy).r));
#elif defined(SHADOWS_CUBE)
    highp vec3 toPoint = s.world - _LightPositionRange.xyz;
#if __VERSION__ >= 300
    highp vec3 a = abs(toPoint);
    highp float axis = max(max(a.x, a.y), a.z);
    highp float depth = -_LightProjectionParams.x + _LightProjectionParams.y / max(axis, 0.000001);
    mediump float lit = texture(_ShadowMapTexture, vec4(toPoint, depth));
#else
    highp float distance = length(toPoint) * _LightPositionRange.w * _LightProjectionParams.w;
    mediump float lit = step(distance, textureCube(_ShadowMapTexture, toPoint).r);
#endif
    return mix(_LightShadowData.x, 1.0, lit);
#else
    return 1.0;
#endif
}
// The direction towards the light and its attenuation (falloff and cookie) at the surface.
mediump vec3 LightAt(const Surface s, out mediump float attenuation)
{
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    mediump vec3 l = -_LightDir.xyz;
    attenuation = 1.0;
#ifdef DIRECTIONAL_COOKIE
    attenuation = TEX2D(_LightTexture0, (durez_WorldToLight * vec4(s.world, 1.0)).xy).a;
#endif
#else
    highp vec3 toLight = _LightPos.xyz - s.world;
    mediump vec3 l = normalize(toLight);
    attenuation = TEX2D(_LightTextureB0, vec2(dot(toLight, toLight) * _LightPos.w)).r;
#ifdef SPOT
    highp vec4 cookie = durez_WorldToLight * vec4(s.world, 1.0);
    attenuation *= step(0.0, cookie.w) * TEX2D(_LightTexture0, cookie.xy / max(cookie.w, 0.000001)).a;
#endif
#endif
    return l;
}
// Lambert and the highlight of the surface under the light (shadowed), each before the colours.
struct Lit
{
    mediump vec3 light;
    mediump float ndotl;
    mediump float highlight;
};
Lit LightSurface(const Surface s)
{
    Lit lit;
    mediump float attenuation;
    mediump vec3 l = LightAt(s, attenuation);
    mediump vec3 v = normalize(_WorldSpaceCameraPos - s.world);
    lit.ndotl = max(0.0, dot(s.normal, l));
    lit.highlight = pow(max(0.0, dot(s.normal, normalize(l + v))), s.shininess * 128.0) * step(0.0001, lit.ndotl);
    lit.light = _LightColor.rgb * attenuation * Shadow(s);
    return lit;
}
)";

const char kDeferredLightMain[] = R"(void main()
{
    Surface s = ReadSurface();
    Lit lit = LightSurface(s);
    mediump vec3 color = lit.light * (s.albedo * lit.ndotl + s.specular * lit.highlight);
#ifdef DUREZ_HDR_ON
    FRAG_OUT = vec4(color, 0.0);
#else
    FRAG_OUT = exp2(-vec4(color, 0.0));
#endif
}
)";

// The legacy light buffer: the diffuse light in RGB, the highlight times the light's luminance in A;
// the LDR buffer holds exp2(-light) as the deferred shading one does, the HDR buffer adds.
const char kPrePassLightMain[] = R"(void main()
{
    Surface s = ReadSurface();
    Lit lit = LightSurface(s);
    mediump vec4 light = vec4(lit.light * lit.ndotl, dot(lit.light, vec3(0.22, 0.707, 0.071)) * lit.highlight);
#ifdef LIGHT_BUFFER_HDR
    FRAG_OUT = light;
#else
    FRAG_OUT = exp2(-light);
#endif
}
)";

// The final copy: the light buffer decoded into the camera's target.
const char kCopyVertex[] = R"(ATTRIBUTE highp vec4 POSITION;
ATTRIBUTE highp vec4 TEXCOORD0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
VARYING highp vec2 vUV;
void main()
{
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * POSITION);
    vUV = TEXCOORD0.xy;
}
)";
const char kFinalFragment[] = R"(uniform mediump sampler2D _LightBuffer;
VARYING highp vec2 vUV;
void main()
{
    FRAG_OUT = vec4(-log2(max(TEX2D(_LightBuffer, vUV).rgb, vec3(0.000001))), 1.0);
}
)";

// One reflection probe over the G-buffer: its cube map along the reflected view ray, box-projected
// when the probe asks for it, faded over its blend distance.
const char kProbeFragment[] = R"(uniform mediump samplerCube durez_SpecCube0;
uniform mediump vec4 durez_SpecCube0_HDR;
uniform highp vec4 durez_SpecCube0_BoxMax;
uniform highp vec4 durez_SpecCube0_BoxMin;
uniform highp vec4 durez_SpecCube0_ProbePosition;
uniform highp vec4 durez_SpecCube1_ProbePosition;
void main()
{
    Surface s = ReadSurface();
    highp vec3 r = reflect(normalize(s.world - _WorldSpaceCameraPos), s.normal);
    if (durez_SpecCube0_ProbePosition.w > 0.0)
    {
        highp vec3 far = (mix(durez_SpecCube0_BoxMin.xyz, durez_SpecCube0_BoxMax.xyz, step(0.0, r)) - s.world) / r;
        r = s.world + r * min(min(far.x, far.y), far.z) - durez_SpecCube0_ProbePosition.xyz;
    }
    mediump vec4 probe = TEXCUBE(durez_SpecCube0, r);
    mediump vec3 reflection = probe.rgb * durez_SpecCube0_HDR.x * s.specular;
    highp vec3 outside = max(max(durez_SpecCube0_BoxMin.xyz - s.world, s.world - durez_SpecCube0_BoxMax.xyz), 0.0);
    mediump float weight = clamp(1.0 - length(outside) / durez_SpecCube1_ProbePosition.w, 0.0, 1.0);
    FRAG_OUT = vec4(reflection, weight);
}
)";
// Into an LDR light buffer (exp2 of minus the light, multiplied in) or, with DUREZ_HDR_ON, into an
// HDR one (the light itself, added).
const char kCompositeFragment[] = R"(uniform mediump sampler2D _CameraReflectionsTexture;
VARYING highp vec2 vUV;
void main()
{
    mediump vec3 reflection = TEX2D(_CameraReflectionsTexture, vUV).rgb;
#ifdef DUREZ_HDR_ON
    FRAG_OUT = vec4(reflection, 0.0);
#else
    FRAG_OUT = exp2(-vec4(reflection, 0.0));
#endif
}
)";

// The stencil pre-pass draws only depth-tested faces; the colour is masked off by the loop.
const char kStencilVertex[] = R"(ATTRIBUTE highp vec4 POSITION;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
void main()
{
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * POSITION);
}
)";
const char kStencilFragment[] = R"(void main()
{
    FRAG_OUT = vec4(0.0);
}
)";

// The depth-normals texture from the depth and the G-buffer's world normals: the view-space normal
// stereographically in RG and the linear depth in two 8-bit parts in BA.
const char kCombineFragment[] = R"(uniform highp vec4 _ZBufferParams;
uniform highp mat4 durez_WorldToCamera;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraGBufferTexture2;
VARYING highp vec2 vUV;
// The quad is drawn with an identity view, so the normal goes into view space through the camera's
// own matrix (z forwards there: turned back to the view's z towards the viewer).
void main()
{
    highp float raw = TEX2D(_CameraDepthTexture, vUV).r;
    // Nothing drawn: the clear of the forward path's texture (a normal towards the viewer, far away).
    if (raw >= 1.0)
    {
        FRAG_OUT = vec4(0.5, 0.5, 1.0, 1.0);
        return;
    }
    highp float depth = 1.0 / (_ZBufferParams.x * raw + _ZBufferParams.y);
    highp vec3 world = TEX2D(_CameraGBufferTexture2, vUV).rgb * 2.0 - 1.0;
    highp vec3 n = normalize((durez_WorldToCamera * vec4(world, 0.0)).xyz * vec3(1.0, 1.0, -1.0));
    highp vec2 normal = n.xy / (max(n.z, -0.999) + 1.0) / 1.7777 * 0.5 + 0.5;
    highp vec2 encoded = fract(vec2(1.0, 255.0) * clamp(depth, 0.0, 0.999));
    encoded.x -= encoded.y / 255.0;
    FRAG_OUT = vec4(normal, encoded);
}
)";

std::string Program(const char* vertex, const std::vector<const char*>& fragment, bool es3)
{
    std::string text = "#ifdef VERTEX\n";
    text += es3 ? kVertexEs3 : kVertexEs2;
    text += vertex;
    text += "#endif\n#ifdef FRAGMENT\n";
    text += es3 ? kFragmentEs3 : kFragmentEs2;
    for (const char* part : fragment)
        text += part;
    return text + "#endif\n";
}

std::map<std::string, std::string> DeferredProgramFiles()
{
    std::map<std::string, std::string> files;
    for (bool es3 : {false, true})
    {
        const std::string level = es3 ? "-es3.glsl" : "-es2.glsl";
        files["deferred-light" + level] =
            Program(kVolumeVertex, {kPositionRead, kGBufferRead, kLightFragment, kDeferredLightMain}, es3);
        files["deferred-light-hdr" + level] = Program(
            kVolumeVertex,
            {"#define DUREZ_HDR_ON 1\n", kPositionRead, kGBufferRead, kLightFragment, kDeferredLightMain}, es3);
        files["prepass-light" + level] =
            Program(kVolumeVertex, {kPositionRead, kNormalsRead, kLightFragment, kPrePassLightMain}, es3);
        files["prepass-light-hdr" + level] = Program(
            kVolumeVertex,
            {"#define LIGHT_BUFFER_HDR 1\n", kPositionRead, kNormalsRead, kLightFragment, kPrePassLightMain},
            es3);
        files["deferred-final" + level] = Program(kCopyVertex, {kFinalFragment}, es3);
        files["deferred-probe" + level] =
            Program(kVolumeVertex, {kPositionRead, kGBufferRead, kProbeFragment}, es3);
        files["deferred-composite" + level] = Program(kCopyVertex, {kCompositeFragment}, es3);
        files["deferred-composite-hdr" + level] =
            Program(kCopyVertex, {"#define DUREZ_HDR_ON 1\n", kCompositeFragment}, es3);
        files["stencil-write" + level] = Program(kStencilVertex, {kStencilFragment}, es3);
        files["combine-depth-normals" + level] = Program(kCopyVertex, {kCombineFragment}, es3);
    }
    return files;
}

// Uniform records with packed offsets (16 bytes a vector, 64 a matrix), textures numbered in order.
struct Bindings
{
    std::vector<const char*> vectors;
    std::vector<const char*> matrices;
    std::vector<std::pair<const char*, int>> textures;
};

std::string BindingsJson(const Bindings& b)
{
    std::string json = R"("channels": [[0, 0], [4, 4]], "matrices": [)";
    int offset = 0;
    for (size_t i = 0; i < b.matrices.size(); ++i, offset += 64)
        json += std::string(i ? ", " : " ") + R"({ "name": ")" + b.matrices[i] + R"(", "index": )" +
                std::to_string(offset) + R"(, "rows": 4 })";
    json += R"( ], "vectors": [)";
    for (size_t i = 0; i < b.vectors.size(); ++i, offset += 16)
        json += std::string(i ? ", " : " ") + R"({ "name": ")" + b.vectors[i] + R"(", "index": )" +
                std::to_string(offset) + R"(, "dimension": 4 })";
    json += R"( ], "textures": [)";
    for (size_t i = 0; i < b.textures.size(); ++i)
        json += std::string(i ? ", " : " ") + R"({ "name": ")" + b.textures[i].first + R"(", "index": )" +
                std::to_string(i) + R"(, "dimension": )" + std::to_string(b.textures[i].second) + " }";
    return json + " ]";
}

std::string Variant(const std::vector<const char*>& keywords, const Bindings& bindings, const char* program)
{
    std::string json = R"({ "keywords": [)";
    for (size_t i = 0; i < keywords.size(); ++i)
        json += std::string(i ? ", \"" : "\"") + keywords[i] + "\"";
    return json + R"(], "defineKeywords": true, )" + BindingsJson(bindings) + R"(, "gles20": ")" + program +
           R"(-es2.glsl", "gles30": ")" + program + R"(-es3.glsl" })";
}

// What a light or probe pass reads to find its pixel, then the deferred shading G-buffer or the legacy
// path's normals.
Bindings PositionBindings()
{
    Bindings b;
    b.matrices = {"durez_ObjectToWorld", "durez_MatrixVP", "durez_MatrixV", "durez_CameraToWorld"};
    b.vectors = {"_LightAsQuad", "_ZBufferParams", "_ProjectionParams", "_WorldSpaceCameraPos"};
    b.textures = {{"_CameraDepthTexture", 2}};
    return b;
}

Bindings GBufferBindings()
{
    Bindings b = PositionBindings();
    for (const char* texture : {"_CameraGBufferTexture0", "_CameraGBufferTexture1", "_CameraGBufferTexture2"})
        b.textures.push_back({texture, 2});
    return b;
}

Bindings NormalsBindings()
{
    Bindings b = PositionBindings();
    b.textures.push_back({"_CameraNormalsTexture", 2});
    return b;
}

// The texture dimension of a cube map in the variants' bindings.
constexpr int kCubeDimension = 4;

std::string LightVariant(const std::vector<const char*>& keywords, bool shadowMap, bool shadowMatrix,
                         const Bindings& surface = GBufferBindings(), const char* program = "deferred-light",
                         bool shadowCube = false)
{
    Bindings b = surface;
    b.matrices.push_back("durez_WorldToLight");
    for (const char* v : {"_LightPos", "_LightDir", "_LightColor"})
        b.vectors.push_back(v);
    b.textures.push_back({"_LightTexture0", 2});
    b.textures.push_back({"_LightTextureB0", 2});
    if (shadowMap)
        b.textures.push_back({"_ShadowMapTexture", 2});
    if (shadowMatrix)
    {
        b.matrices.push_back("durez_WorldToShadow0");
        b.vectors.push_back("_LightShadowData");
    }
    if (shadowCube)
    {
        for (const char* v : {"_LightShadowData", "_LightPositionRange", "_LightProjectionParams"})
            b.vectors.push_back(v);
        b.textures.push_back({"_ShadowMapTexture", kCubeDimension});
    }
    return Variant(keywords, b, program);
}

// Every light kind with the shadows it can have: without, a directional light's screen-space mask,
// a spot light's map and a point light's cube map.
std::string LightVariants(const Bindings& surface, const char* program,
                          const std::vector<const char*>& extra = {})
{
    const auto with = [&](std::vector<const char*> keywords)
    {
        keywords.insert(keywords.end(), extra.begin(), extra.end());
        return keywords;
    };
    std::string lights;
    const std::vector<std::vector<const char*>> plain = {
        {"DIRECTIONAL"}, {"DIRECTIONAL_COOKIE"}, {"POINT"}, {"POINT_COOKIE"}, {"SPOT"}};
    for (const std::vector<const char*>& keywords : plain)
        lights += LightVariant(with(keywords), false, false, surface, program) + ", ";
    lights += LightVariant(with({"DIRECTIONAL", "SHADOWS_SCREEN"}), true, false, surface, program) + ", ";
    lights += LightVariant(with({"DIRECTIONAL_COOKIE", "SHADOWS_SCREEN"}), true, false, surface, program) + ", ";
    lights += LightVariant(with({"SPOT", "SHADOWS_DEPTH"}), true, true, surface, program) + ", ";
    lights += LightVariant(with({"POINT", "SHADOWS_CUBE"}), false, false, surface, program, true);
    return lights;
}

std::string CopyVariant(const char* texture, const char* program, bool combine = false,
                        const std::vector<const char*>& keywords = {})
{
    Bindings b;
    b.matrices = {"durez_ObjectToWorld", "durez_MatrixVP"};
    if (combine)
    {
        b.matrices.push_back("durez_WorldToCamera");
        b.vectors = {"_ZBufferParams"};
        b.textures = {{"_CameraDepthTexture", 2}};
    }
    b.textures.push_back({texture, 2});
    return Variant(keywords, b, program);
}

// A light or probe pass's state: the loop sets depth, culling and stencil itself; the blend comes
// from the material's "_SrcBlend" and "_DstBlend".
const char kLoopState[] =
    R"("state": { "zTest": 4, "zWrite": 0, "culling": 2, "srcBlend": "_SrcBlend", "destBlend": "_DstBlend" })";
const char kCopyState[] = R"("state": { "zTest": 8, "zWrite": 0, "culling": 0 })";

// "_ShadowMapTexture" holds a spot light's map, a directional light's screen-space mask or a point
// light's cube map, so its property takes a texture of any dimension (1).
std::string DeferredShadingJson()
{
    // Into an LDR light buffer, then (DUREZ_HDR_ON) into an HDR one.
    const std::string lights = LightVariants(GBufferBindings(), "deferred-light") + ", " +
                               LightVariants(GBufferBindings(), "deferred-light-hdr", {"DUREZ_HDR_ON"});
    return std::string(R"({ "name": "Hidden/Internal-DeferredShading",
  "properties": [ { "name": "_LightTexture0", "type": "texture", "texture": "white", "dimension": 2 },
    { "name": "_LightTextureB0", "type": "texture", "texture": "white", "dimension": 2 },
    { "name": "_ShadowMapTexture", "type": "texture", "texture": "white", "dimension": 1 },
    { "name": "_SrcBlend", "type": "float", "value": 1 },
    { "name": "_DstBlend", "type": "float", "value": 1 } ],
  "subShaders": [ { "passes": [ { )") +
           kLoopState + R"(, "variants": [ )" + lights + " ] }, { " + kCopyState + R"(, "variants": [ )" +
           CopyVariant("_LightBuffer", "deferred-final") + " ] } ] } ] }";
}

// Pass 0 a light into an LDR light buffer (multiplying its exp2(-light)), pass 1 into an HDR one
// (adding).
std::string PrePassLightingJson()
{
    const char* const light =
        R"("properties": [ { "name": "_LightTexture0", "type": "texture", "texture": "white", "dimension": 2 },
    { "name": "_LightTextureB0", "type": "texture", "texture": "white", "dimension": 2 },
    { "name": "_ShadowMapTexture", "type": "texture", "texture": "white", "dimension": 1 } ],)";
    return std::string(R"({ "name": "Hidden/Internal-PrePassLighting", )") + light +
           R"( "subShaders": [ { "passes": [ { "state": { "zTest": 4, "zWrite": 0, "culling": 2, "srcBlend": 2, "destBlend": 0 }, "variants": [ )" +
           LightVariants(NormalsBindings(), "prepass-light") +
           R"( ] }, { "state": { "zTest": 4, "zWrite": 0, "culling": 2, "srcBlend": 1, "destBlend": 1 }, "variants": [ )" +
           LightVariants(NormalsBindings(), "prepass-light-hdr") + " ] } ] } ] }";
}

std::string DeferredReflectionsJson()
{
    Bindings probe = GBufferBindings();
    for (const char* v : {"durez_SpecCube0_HDR", "durez_SpecCube0_BoxMax", "durez_SpecCube0_BoxMin",
                          "durez_SpecCube0_ProbePosition", "durez_SpecCube1_ProbePosition"})
        probe.vectors.push_back(v);
    probe.textures.push_back({"durez_SpecCube0", 4});
    return std::string(R"({ "name": "Hidden/Internal-DeferredReflections",
  "properties": [ { "name": "_SrcBlend", "type": "float", "value": 1 },
    { "name": "_DstBlend", "type": "float", "value": 0 } ],
  "subShaders": [ { "passes": [ { )") +
           kLoopState + R"(, "variants": [ )" + Variant({}, probe, "deferred-probe") + " ] }, { " +
           R"("state": { "zTest": 8, "zWrite": 0, "culling": 0, "srcBlend": "_SrcBlend", "destBlend": "_DstBlend" }, )" +
           R"("variants": [ )" + CopyVariant("_CameraReflectionsTexture", "deferred-composite") + ", " +
           CopyVariant("_CameraReflectionsTexture", "deferred-composite-hdr", false, {"DUREZ_HDR_ON"}) +
           " ] } ] } ] }";
}

std::string StencilWriteJson()
{
    Bindings b;
    b.matrices = {"durez_ObjectToWorld", "durez_MatrixVP"};
    return std::string(R"({ "name": "Hidden/Internal-StencilWrite",
  "subShaders": [ { "passes": [ { "state": { "zTest": 4, "zWrite": 0, "culling": 0, "colMask": 0 }, "variants": [ )") +
           Variant({}, b, "stencil-write") + " ] } ] } ] }";
}

std::string CombineDepthNormalsJson()
{
    return std::string(R"({ "name": "Hidden/Internal-CombineDepthNormals",
  "subShaders": [ { "passes": [ { )") +
           kCopyState + R"(, "variants": [ )" +
           CopyVariant("_CameraGBufferTexture2", "combine-depth-normals", true) + " ] } ] } ] }";
}

bool BuildDeferred(const std::string& json, DescribedShaderAsset& out, std::string& error, bool checkGlsl)
{
    return ParseBuiltinShaderDescription(json, DeferredProgramFiles(), out, error, checkGlsl);
}
} // namespace

bool BuildInternalDeferredShadingShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildDeferred(DeferredShadingJson(), out, error, false);
}

bool BuildInternalDeferredReflectionsShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildDeferred(DeferredReflectionsJson(), out, error, false);
}

bool BuildInternalPrePassLightingShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildDeferred(PrePassLightingJson(), out, error, false);
}

bool BuildInternalStencilWriteShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildDeferred(StencilWriteJson(), out, error, false);
}

bool BuildInternalCombineDepthNormalsShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildDeferred(CombineDepthNormalsJson(), out, error, false);
}

bool CheckDeferredShaderPrograms(std::string& error)
{
    for (const std::string& json : {DeferredShadingJson(), DeferredReflectionsJson(), StencilWriteJson(),
                                    CombineDepthNormalsJson(), PrePassLightingJson()})
    {
        DescribedShaderAsset asset;
        if (!BuildDeferred(json, asset, error, true))
            return false;
    }
    return true;
}

std::string DeferredShaderProgramText(const std::string& file)
{
    const std::map<std::string, std::string> files = DeferredProgramFiles();
    const auto found = files.find(file);
    return found != files.end() ? found->second : std::string();
}
