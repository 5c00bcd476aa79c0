// The built-in shaders every data folder carries, as descriptions with their program texts.
#include <map>
#include <string>

#include "Tools/ShaderWriter/ShaderDescription.h"

namespace
{
// The indices are byte offsets: a 4 by 4 float matrix takes 64 bytes, so the second matrix starts
// at 64. They must agree with the member order of Globals in kErrorMetal. The three program names
// are looked up in BuiltinProgramFiles, so renaming a file here without renaming its key there
// makes the load fail.
const char kErrorShaderJson[] = R"({
  "name": "Hidden/InternalErrorShader",
  "subShaders": [ { "passes": [ {
    "state": { "zTest": 4, "zWrite": 1, "culling": 2 },
    "variants": [ { "channels": [[0, 0]],
                    "matrices": [ { "name": "durez_ObjectToWorld", "index": 0, "rows": 4 },
                                  { "name": "durez_MatrixVP", "index": 64, "rows": 4 } ],
                    "gles20": "error-es2.glsl", "gles30": "error-es3.glsl", "metal": "error.metal" } ] } ] } ]
})";

// The fragment stage declares no variables, so it needs no precision of its own, and it reads no
// texture or property: an object drawn with it is plain magenta (1, 0, 1) whatever its material
// holds. The vertex stage still applies both matrices, so the object keeps its place and shape on
// the screen.
const char kErrorEs2[] = "#ifdef VERTEX\n"
                         "attribute vec4 _glesVertex;\n"
                         "uniform highp mat4 durez_ObjectToWorld;\n"
                         "uniform highp mat4 durez_MatrixVP;\n"
                         "void main() { gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex); }\n"
                         "#endif\n"
                         "#ifdef FRAGMENT\n"
                         "void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n"
                         "#endif\n";

// Each stage carries its own "#version 300 es" because the stages are cut apart and compiled
// alone. The line has to stay directly below the "#ifdef", since GLSL ES 3.00 wants the version
// ahead of everything else in a stage. The fragment output must be declared here, as gl_FragColor
// does not exist in this version.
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

// Globals is laid out by member order: durez_ObjectToWorld at byte 0 and durez_MatrixVP at byte
// 64, the offsets kErrorShaderJson gives. Swapping the members, or putting one before them, would
// feed the matrices to the wrong names without a compile error.
const char kErrorMetal[] = "#include <metal_stdlib>\n"
                           "using namespace metal;\n"
                           "struct Globals { float4x4 durez_ObjectToWorld; float4x4 durez_MatrixVP; };\n"
                           "struct VertexIn { float4 position [[attribute(0)]]; };\n"
                           "vertex float4 vertexMain(VertexIn in [[stage_in]], constant Globals& g [[buffer(0)]])\n"
                           "{ return g.durez_MatrixVP * (g.durez_ObjectToWorld * in.position); }\n"
                           "fragment half4 fragmentMain() { return half4(1.0h, 0.0h, 1.0h, 1.0h); }\n";

// No matrices are bound, because the programs use the positions as they come. The one uniform,
// "_Color", therefore sits at offset 0, where the Metal fragment function reads it. The default of
// four zeros applies until a colour is set.
const char kClearShaderJson[] = R"({
  "name": "Hidden/InternalClear",
  "properties": [ { "name": "_Color", "type": "color", "value": [0, 0, 0, 0] } ],
  "subShaders": [ { "passes": [ {
    "state": { "zTest": 8, "zWrite": 0, "culling": 0 },
    "variants": [ { "channels": [[0, 0]],
                    "vectors": [ { "name": "_Color", "index": 0, "dimension": 4 } ],
                    "gles20": "clear-es2.glsl", "gles30": "clear-es3.glsl", "metal": "clear.metal" } ] } ] } ]
})";

// The position goes out untransformed, so the mesh must already be in clip space: a quad from (-1,
// -1) to (1, 1) with w 1 covers the viewport. An object or camera matrix has no effect on this
// shader.
const char kClearEs2[] = "#ifdef VERTEX\n"
                         "attribute vec4 _glesVertex;\n"
                         "void main() { gl_Position = _glesVertex; }\n"
                         "#endif\n"
                         "#ifdef FRAGMENT\n"
                         "uniform lowp vec4 _Color;\n"
                         "void main() { gl_FragColor = _Color; }\n"
                         "#endif\n";

// The same two steps as the ES 2 text, under the ES 3 names. The uniform is spelled "_Color" in
// both, as one description entry serves both programs.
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

// "_Color" is bound directly as a float4 at buffer 0 of the fragment stage, with no struct around
// it, which matches its offset 0 in the description. A second uniform would need a struct like the
// error shader's Globals, and an offset of 16 or more in kClearShaderJson.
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

// The position takes two matrix by vector products, object to world first, then view and
// projection. The three attributes answer the description's three channel pairs. The varyings are
// written in one stage and read in the other, so a change of name or type must be made in both, or
// the program does not link. v_UV stays highp so that texel positions hold on large textures.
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

// The ES 3 twin of kGUITextureEs2, with the same arithmetic: a change to one belongs in the other,
// or the two levels draw differently. The inputs have no layout location, so the names
// in_POSITION0, in_COLOR0 and in_TEXCOORD0 are what identifies them.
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

// The immediate GUI's backgrounds and images: the texture times the vertex colour, blended by alpha,
// cut off where "_GUIClipTexture" (through the clip-texture matrix, from the drawing's coordinates)
// is transparent, so nothing shows outside the visible part of the innermost clip.
// A shader of the immediate GUI's clipped drawing: `name`, one pass reading "_MainTex" and "_GUIClipTexture"
// through the clip-texture matrix, its programs "<program>-es2.glsl" and "<program>-es3.glsl".
std::string GUIClippedShaderJson(const char* name, const char* program)
{
    // The text is glued from raw strings around the two arguments, with `program` used twice:
    // "gui-clip-text" gives "gui-clip-text-es2.glsl" and "gui-clip-text-es3.glsl", and both must
    // be keys of BuiltinProgramFiles. The arguments go in unescaped, so they must hold no quote or
    // backslash. The clip matrix follows the other two at offset 128, and the clip texture takes
    // the second texture slot.
    return std::string(R"({
  "name": ")") +
           name + R"(",
  "properties": [ { "name": "_MainTex", "type": "texture", "texture": "white", "dimension": 2 } ],
  "subShaders": [ { "passes": [ {
    "state": { "zTest": 8, "zWrite": 0, "culling": 0, "srcBlend": 5, "destBlend": 10 },
    "variants": [ { "channels": [[0, 0], [3, 3], [4, 4]],
                    "matrices": [ { "name": "durez_ObjectToWorld", "index": 0, "rows": 4 },
                                  { "name": "durez_MatrixVP", "index": 64, "rows": 4 },
                                  { "name": "durez_GUIClipTextureMatrix", "index": 128, "rows": 4 } ],
                    "textures": [ { "name": "_MainTex", "index": 0, "dimension": 2 },
                                  { "name": "_GUIClipTexture", "index": 1, "dimension": 2 } ],
                    "gles20": ")" +
           program + R"(-es2.glsl", "gles30": ")" + program + R"(-es3.glsl" } ] } ] } ]
})";
}

// The clip lookup starts from `world`, the position before view and projection, so the clip matrix
// has to map GUI coordinates to the clip texture's 0..1 range whatever the camera is. Only alpha
// is scaled by it: a texture alpha of 0.8 under a vertex alpha of 0.5 gives 0.4, and a clip alpha
// of 0 makes that 0, which the alpha blend leaves invisible. The colour channels stay as they
// were.
const char kGUITextureClipEs2[] = "#ifdef VERTEX\n"
                                  "attribute vec4 _glesVertex;\n"
                                  "attribute vec4 _glesColor;\n"
                                  "attribute vec4 _glesMultiTexCoord0;\n"
                                  "uniform highp mat4 durez_ObjectToWorld;\n"
                                  "uniform highp mat4 durez_MatrixVP;\n"
                                  "uniform highp mat4 durez_GUIClipTextureMatrix;\n"
                                  "varying lowp vec4 v_Color;\n"
                                  "varying highp vec2 v_UV;\n"
                                  "varying highp vec2 v_ClipUV;\n"
                                  "void main() {\n"
                                  "  highp vec4 world = durez_ObjectToWorld * _glesVertex;\n"
                                  "  gl_Position = durez_MatrixVP * world;\n"
                                  "  v_Color = _glesColor;\n"
                                  "  v_UV = _glesMultiTexCoord0.xy;\n"
                                  "  v_ClipUV = (durez_GUIClipTextureMatrix * world).xy;\n"
                                  "}\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "uniform lowp sampler2D _MainTex;\n"
                                  "uniform lowp sampler2D _GUIClipTexture;\n"
                                  "varying lowp vec4 v_Color;\n"
                                  "varying highp vec2 v_UV;\n"
                                  "varying highp vec2 v_ClipUV;\n"
                                  "void main() {\n"
                                  "  lowp vec4 color = texture2D(_MainTex, v_UV) * v_Color;\n"
                                  "  color.a *= texture2D(_GUIClipTexture, v_ClipUV).a;\n"
                                  "  gl_FragColor = color;\n"
                                  "}\n"
                                  "#endif\n";

// Kept in step with the ES 2 text by hand, unlike the later GUI shaders, whose two levels come out
// of one body. `world` is computed once and used for both the screen position and the clip
// coordinates, so the cut stays fixed to the drawn geometry.
const char kGUITextureClipEs3[] = "#ifdef VERTEX\n"
                                  "#version 300 es\n"
                                  "in highp vec4 in_POSITION0;\n"
                                  "in lowp vec4 in_COLOR0;\n"
                                  "in highp vec4 in_TEXCOORD0;\n"
                                  "uniform highp mat4 durez_ObjectToWorld;\n"
                                  "uniform highp mat4 durez_MatrixVP;\n"
                                  "uniform highp mat4 durez_GUIClipTextureMatrix;\n"
                                  "out lowp vec4 v_Color;\n"
                                  "out highp vec2 v_UV;\n"
                                  "out highp vec2 v_ClipUV;\n"
                                  "void main() {\n"
                                  "  highp vec4 world = durez_ObjectToWorld * in_POSITION0;\n"
                                  "  gl_Position = durez_MatrixVP * world;\n"
                                  "  v_Color = in_COLOR0;\n"
                                  "  v_UV = in_TEXCOORD0.xy;\n"
                                  "  v_ClipUV = (durez_GUIClipTextureMatrix * world).xy;\n"
                                  "}\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "#version 300 es\n"
                                  "uniform lowp sampler2D _MainTex;\n"
                                  "uniform lowp sampler2D _GUIClipTexture;\n"
                                  "in lowp vec4 v_Color;\n"
                                  "in highp vec2 v_UV;\n"
                                  "in highp vec2 v_ClipUV;\n"
                                  "layout(location = 0) out mediump vec4 SV_Target0;\n"
                                  "void main() {\n"
                                  "  lowp vec4 color = texture(_MainTex, v_UV) * v_Color;\n"
                                  "  color.a *= texture(_GUIClipTexture, v_ClipUV).a;\n"
                                  "  SV_Target0 = color;\n"
                                  "}\n"
                                  "#endif\n";

// ---- The immediate GUI's blit, text and rounded-rect shaders ----
// All three draw GUI-space geometry (positions in GUI points through durez_ObjectToWorld), alpha-blended
// without depth, and are cut where "_GUIClipTexture" is transparent, like the clip shader above. The
// sources are put together for both languages from one body: GuiProgram(es3, declarations, body).

const char kGUIBlitShaderJson[] = R"({
  "name": "Hidden/Internal-GUITextureBlit",
  "properties": [ { "name": "_MainTex", "type": "texture", "texture": "white", "dimension": 2 },
                  { "name": "_ManualTex2SRGB", "type": "float", "value": 0 } ],
  "subShaders": [ { "passes": [ {
    "state": { "zTest": 8, "zWrite": 0, "culling": 0, "srcBlend": 5, "destBlend": 10 },
    "variants": [ { "channels": [[0, 0], [3, 3], [4, 4]],
                    "vectors": [ { "name": "_ManualTex2SRGB", "index": 192, "dimension": 1 } ],
                    "matrices": [ { "name": "durez_ObjectToWorld", "index": 0, "rows": 4 },
                                  { "name": "durez_MatrixVP", "index": 64, "rows": 4 },
                                  { "name": "durez_GUIClipTextureMatrix", "index": 128, "rows": 4 } ],
                    "textures": [ { "name": "_MainTex", "index": 0, "dimension": 2 },
                                  { "name": "_GUIClipTexture", "index": 1, "dimension": 2 } ],
                    "gles20": "gui-blit-es2.glsl", "gles30": "gui-blit-es3.glsl" } ] } ] } ]
})";

// The four uniforms follow the three matrices: 3 times 64 is 192, then 16 bytes for each
// four-component vector, giving 192, 208, 224 and 240. "_ManualTex2SRGB" sits at 240 here but at
// 192 in the blit's description, since offsets belong to a variant and not to a name. "_Rect" is
// the corner (x, y) followed by the size (z, w), and "_BorderWidths" holds the borders at the low
// x, low y, high x and high y sides.
const char kGUIRoundedRectShaderJson[] = R"({
  "name": "Hidden/Internal-GUIRoundedRect",
  "properties": [ { "name": "_MainTex", "type": "texture", "texture": "white", "dimension": 2 },
                  { "name": "_ManualTex2SRGB", "type": "float", "value": 0 } ],
  "subShaders": [ { "passes": [ {
    "state": { "zTest": 8, "zWrite": 0, "culling": 0, "srcBlend": 5, "destBlend": 10 },
    "variants": [ { "channels": [[0, 0], [3, 3], [4, 4]],
                    "vectors": [ { "name": "_Rect", "index": 192, "dimension": 4 },
                                 { "name": "_CornerRadiuses", "index": 208, "dimension": 4 },
                                 { "name": "_BorderWidths", "index": 224, "dimension": 4 },
                                 { "name": "_ManualTex2SRGB", "index": 240, "dimension": 1 } ],
                    "matrices": [ { "name": "durez_ObjectToWorld", "index": 0, "rows": 4 },
                                  { "name": "durez_MatrixVP", "index": 64, "rows": 4 },
                                  { "name": "durez_GUIClipTextureMatrix", "index": 128, "rows": 4 } ],
                    "textures": [ { "name": "_MainTex", "index": 0, "dimension": 2 },
                                  { "name": "_GUIClipTexture", "index": 1, "dimension": 2 } ],
                    "gles20": "gui-rounded-rect-es2.glsl", "gles30": "gui-rounded-rect-es3.glsl" } ] } ] } ]
})";

// The vertex stage every GUI shader here shares: clip coordinates, the colour, the texture
// coordinates, the clip texture's coordinates and the GUI position.
std::string GuiVertex(bool es3)
{
    // The trailing space belongs to the word, because the pieces are joined directly to the
    // precision that follows: without it the text would read "inhighp".
    const std::string in = es3 ? "in " : "attribute ";
    // In ES 2 both stages say "varying", while in ES 3 this stage says "out" and the fragment
    // stage says "in". That is why GuiFragment picks its own word rather than sharing this one.
    const std::string out = es3 ? "out " : "varying ";
    // The version line comes straight after the "#ifdef", where ES 3 requires it, and is left out
    // for ES 2. v_Pos carries the untransformed x and y of `world`, so the rounded rectangle can
    // measure distances in GUI points. The blit and text bodies do not read it, but the varyings
    // are declared for them too, so that one vertex stage fits all three. A new varying has to be
    // added here and in GuiFragment together.
    return std::string("#ifdef VERTEX\n") + (es3 ? "#version 300 es\n" : "") + in + "highp vec4 " +
           (es3 ? "in_POSITION0" : "_glesVertex") + ";\n" + in + "lowp vec4 " +
           (es3 ? "in_COLOR0" : "_glesColor") + ";\n" + in + "highp vec4 " +
           (es3 ? "in_TEXCOORD0" : "_glesMultiTexCoord0") +
           ";\n"
           "uniform highp mat4 durez_ObjectToWorld;\n"
           "uniform highp mat4 durez_MatrixVP;\n"
           "uniform highp mat4 durez_GUIClipTextureMatrix;\n" +
           out + "lowp vec4 v_Color;\n" + out + "highp vec2 v_UV;\n" + out + "highp vec2 v_ClipUV;\n" + out +
           "highp vec2 v_Pos;\n"
           "void main() {\n"
           "  highp vec4 world = durez_ObjectToWorld * " +
           (es3 ? "in_POSITION0" : "_glesVertex") +
           ";\n"
           "  gl_Position = durez_MatrixVP * world;\n"
           "  v_Color = " +
           (es3 ? "in_COLOR0" : "_glesColor") +
           ";\n  v_UV = " + (es3 ? "in_TEXCOORD0" : "_glesMultiTexCoord0") +
           ".xy;\n"
           "  v_ClipUV = (durez_GUIClipTextureMatrix * world).xy;\n"
           "  v_Pos = world.xy;\n"
           "}\n"
           "#endif\n";
}

// The fragment stage around a body that sets `color` from `tex` (the sampled "_MainTex") and v_Color;
// the clip texture's alpha is applied after it.
std::string GuiFragment(bool es3, const char* declarations, const char* body)
{
    // These inputs repeat the four varyings GuiVertex writes, with the same names and types, which
    // the link of the two stages depends on.
    const std::string in = es3 ? "in " : "varying ";
    // `tex` is sampled before the body so that the body may change it, as the gamma conversion
    // does. `color` has no value until the body sets it, so a body must assign it on every path.
    // The clip alpha is multiplied in afterwards, which keeps a body from having to know of the
    // clip. `declarations` lands ahead of main, so its functions can be called from the body; it
    // may be empty, as for the text shader. Both inserts must end in a newline.
    return std::string("#ifdef FRAGMENT\n") + (es3 ? "#version 300 es\n" : "") +
           "uniform lowp sampler2D _MainTex;\n"
           "uniform lowp sampler2D _GUIClipTexture;\n" +
           in + "lowp vec4 v_Color;\n" + in + "highp vec2 v_UV;\n" + in + "highp vec2 v_ClipUV;\n" + in +
           "highp vec2 v_Pos;\n" + (es3 ? "layout(location = 0) out mediump vec4 SV_Target0;\n" : "") +
           declarations + "void main() {\n  lowp vec4 tex = " + (es3 ? "texture" : "texture2D") +
           "(_MainTex, v_UV);\n  mediump vec4 color;\n" + body +
           "  color.a *= " + (es3 ? "texture" : "texture2D") + "(_GUIClipTexture, v_ClipUV).a;\n  " +
           (es3 ? "SV_Target0" : "gl_FragColor") +
           " = color;\n"
           "}\n"
           "#endif\n";
}

// Makes one text with both stage regions from a single body, so the ES 2 and ES 3 programs of a
// shader cannot drift apart. `declarations` and `body` must use only syntax both languages accept:
// a texture read inside them would need "texture2D" in one and "texture" in the other.
std::string GuiProgram(bool es3, const char* declarations, const char* body)
{
    // The same `es3` goes to both halves, since a vertex stage of one version does not link with a
    // fragment stage of the other.
    return GuiVertex(es3) + GuiFragment(es3, declarations, body);
}

// Linear texture data shown in gamma space, for projects in linear colour space.
const char kGUIManualConversion[] =
    "uniform mediump float _ManualTex2SRGB;\n"
    "mediump vec3 LinearToGamma(mediump vec3 c) {\n"
    "  return max(1.055 * pow(max(c, vec3(0.0)), vec3(0.416666667)) - 0.055, vec3(0.0));\n"
    "}\n";
// A float uniform serves as a switch, and the test against 0.5 separates its values 0 and 1. The
// conversion comes before the product, so the vertex colour is taken as it is. LinearToGamma turns
// 0.5 into 1.055 * 0.749 - 0.055, about 0.735. For 0 the formula gives -0.055, which its outer max
// brings back to 0. Alpha is not converted. The body needs kGUIManualConversion among its
// declarations.
const char kGUIBlitBody[] = "  if (_ManualTex2SRGB > 0.5) tex.rgb = LinearToGamma(tex.rgb);\n"
                            "  color = tex * v_Color;\n";
// Font textures hold coverage in alpha; the colour is the vertex colour.
const char kGUIClipTextBody[] = "  color = vec4(v_Color.rgb, v_Color.a * tex.a);\n";
// Coverage of the rounded rectangle (each corner's radius in its quadrant) less that of the rectangle
// inside the borders, one GUI point of smoothing at the edges.
const char kGUIRoundedRectDeclarations[] =
    "uniform highp vec4 _Rect;\n"
    "uniform highp vec4 _CornerRadiuses;\n"
    "uniform highp vec4 _BorderWidths;\n"
    "highp float RoundedBox(highp vec2 p, highp vec2 center, highp vec2 halfSize, highp float r) {\n"
    "  highp vec2 q = abs(p - center) - halfSize + vec2(r);\n"
    "  return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;\n"
    "}\n";
// Coverage is 0.5 minus the distance to the edge, clamped. Take a rectangle of 100 by 40 at the
// origin, radius 8 and borders of 2. At (50, 0), on the edge, the outer distance is 0 and the
// inner one 2, so outer is 0.5, inner 0 and alpha is halved. At the centre both coverages are 1
// and alpha becomes 0: the middle is hollow. Borders that meet leave innerHalf at or below 0, so
// inner stays 0 and the shape is solid. The inner radius shrinks by the widest border, here to 6.
const char kGUIRoundedRectBody[] =
    "  if (_ManualTex2SRGB > 0.5) tex.rgb = LinearToGamma(tex.rgb);\n"
    "  highp vec2 halfSize = _Rect.zw * 0.5;\n"
    "  highp vec2 center = _Rect.xy + halfSize;\n"
    "  highp vec2 rel = v_Pos - center;\n"
    "  highp float r = rel.x < 0.0 ? (rel.y < 0.0 ? _CornerRadiuses.x : _CornerRadiuses.w)\n"
    "                              : (rel.y < 0.0 ? _CornerRadiuses.y : _CornerRadiuses.z);\n"
    "  highp float outer = clamp(0.5 - RoundedBox(v_Pos, center, halfSize, r), 0.0, 1.0);\n"
    "  highp vec2 innerMin = _Rect.xy + _BorderWidths.xy;\n"
    "  highp vec2 innerMax = _Rect.xy + _Rect.zw - _BorderWidths.zw;\n"
    "  highp vec2 innerHalf = (innerMax - innerMin) * 0.5;\n"
    "  highp float widest = max(max(_BorderWidths.x, _BorderWidths.y), max(_BorderWidths.z, "
    "_BorderWidths.w));\n"
    "  highp float inner = 0.0;\n"
    "  if (innerHalf.x > 0.0 && innerHalf.y > 0.0)\n"
    "    inner = clamp(0.5 - RoundedBox(v_Pos, innerMin + innerHalf, innerHalf, max(r - widest, 0.0)), 0.0, "
    "1.0);\n"
    "  color = tex * v_Color;\n"
    "  color.a *= outer * (1.0 - inner);\n";

// Joins the gamma conversion with a shader's further declarations, since GuiProgram takes a single
// block. Both parts must come out at file scope in the GLSL, ahead of main.
std::string ManualConversionAnd(const char* more)
{
    // The result is a new string. Callers that pass its c_str() on must use it within the same
    // expression, as BuiltinProgramFiles does, because the string is gone after that.
    return std::string(kGUIManualConversion) + more;
}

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

// A fragment region by itself, not a program: BuiltinProgramFiles puts kBlitVertexEs3 in front of
// it. The input v_UV must keep the name and type that vertex stage writes.
const char kBlitCopyFragmentEs3[] = "#ifdef FRAGMENT\n"
                                    "#version 300 es\n"
                                    "uniform lowp sampler2D _MainTex;\n"
                                    "in highp vec2 v_UV;\n"
                                    "layout(location = 0) out mediump vec4 SV_Target0;\n"
                                    "void main() { SV_Target0 = texture(_MainTex, v_UV); }\n"
                                    "#endif\n";

// The VR mirror's distortion mode: each eye's distortion mesh drawn with its eye texture "_MainTex"
// through "_MainTex_ST" (a flipped eye texture is read through a scale of -1 and an offset of 1 in v),
// over everything. The copy's programs: the mesh carries positions and texture coordinates only.
const char kVRDistortionShaderJson[] = R"({
  "name": "Hidden/VR/Internal-VRDistortion",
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

// The slice goes in as the third texture coordinate, which GLSL rounds to the nearest layer and
// clamps to the layers there are: 2.0 and 2.4 both read slice 2, with no blend between slices. The
// precision on sampler2DArray has to stay, because ES 3.00 gives that type no default. The sampler
// type also has to match the "dimension" of 5 in the description, which differs from the 2 of the
// plain copy.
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

// The normal stands on the left of durez_WorldToObject, which multiplies by its transpose, so
// normals stay perpendicular to the surface under uneven scaling. Its w of 0 keeps translation
// out. The view matrix looks along negative z, hence the minus sign that makes depth grow with
// distance; _ProjectionParams.w must be one over the far distance for the result to run from 0 to
// 1. The normal is made unit length again in the fragment stage, because interpolation shortens
// it.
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

// The packing, the same in both texts. A depth of 0.5 splits into fract(0.5) = 0.5 and
// fract(127.5) = 0.5; taking 0.5 / 255 off the first leaves 127 / 255, an exact 8-bit step, and a
// reader gets 0.5 back from x + y / 255. The limit of 0.999 matters because fract(1.0) is 0, which
// would put the far plane at the camera. A normal facing the camera becomes (0.5, 0.5), and the
// floor of -0.999 on n.z avoids a division by zero for one facing straight away.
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
// The screen-space shadow mask of a directional light's cascaded map: one full-screen quad whose
// texture coordinate 0 is the screen position and 1 the view ray to the far plane (camera space,
// z forwards). Each pixel's world position comes from the camera's depth texture along the ray, or
// (the "FORCE_INV" passes, for projections the corner rays cannot describe) from the inverse
// projection; its cascade from the split distances, or the split spheres with
// "SHADOWS_SPLIT_SPHERES". The mask holds the light's attenuation: 1 lit, 1 - strength shadowed,
// faded out towards the shadow distance. Pass 0 is hard; the others are named by their
// "ShadowmapFilter" tag.
// The inputs every variant of the mask's passes binds.
const char kScreenSpaceShadowsBindings[] = R"("channels": [[0, 0], [4, 4], [5, 5]],
  "vectors": [ { "name": "_ZBufferParams", "index": 512, "dimension": 4 },
    { "name": "_LightSplitsNear", "index": 528, "dimension": 4 },
    { "name": "_LightSplitsFar", "index": 544, "dimension": 4 },
    { "name": "durez_ShadowSplitSpheres0", "index": 560, "dimension": 4 },
    { "name": "durez_ShadowSplitSpheres1", "index": 576, "dimension": 4 },
    { "name": "durez_ShadowSplitSpheres2", "index": 592, "dimension": 4 },
    { "name": "durez_ShadowSplitSpheres3", "index": 608, "dimension": 4 },
    { "name": "durez_ShadowSplitSqRadii", "index": 624, "dimension": 4 },
    { "name": "_LightShadowData", "index": 640, "dimension": 4 },
    { "name": "_ShadowOffsets0", "index": 656, "dimension": 4 },
    { "name": "_ShadowOffsets1", "index": 672, "dimension": 4 },
    { "name": "_ShadowOffsets2", "index": 688, "dimension": 4 },
    { "name": "_ShadowOffsets3", "index": 704, "dimension": 4 } ],
  "matrices": [ { "name": "durez_ObjectToWorld", "index": 0, "rows": 4 },
    { "name": "durez_MatrixVP", "index": 64, "rows": 4 },
    { "name": "durez_CameraToWorld", "index": 128, "rows": 4 },
    { "name": "durez_CameraInvProjection", "index": 192, "rows": 4 },
    { "name": "durez_WorldToShadow0", "index": 256, "rows": 4 },
    { "name": "durez_WorldToShadow1", "index": 320, "rows": 4 },
    { "name": "durez_WorldToShadow2", "index": 384, "rows": 4 },
    { "name": "durez_WorldToShadow3", "index": 448, "rows": 4 } ],
  "textures": [ { "name": "_CameraDepthTexture", "index": 0, "dimension": 2 },
    { "name": "_ShadowMapTexture", "index": 1, "dimension": 2 } ])";

// One variant of a mask pass: its keywords (a JSON array) over the program of that name.
std::string ScreenSpaceShadowsVariant(const char* keywords, const char* program)
{
    // `keywords` is pasted in as JSON, so it must be a whole array, "[]" when there are none. The
    // variants of a pass name the same pair of files and bindings, so what they compile to differs
    // only through the "#ifdef"s on those keywords. In the bindings, eight matrices of 64 bytes
    // fill offsets 0 to 511, and the thirteen vectors follow in steps of 16 from 512 to 704. A new
    // matrix would therefore have to go after the vectors, or move them.
    return std::string(R"({ "keywords": )") + keywords + R"(, "defineKeywords": true, )" +
           kScreenSpaceShadowsBindings + R"(, "gles20": "screenspace-shadows-)" + program +
           R"(-es2.glsl", "gles30": "screenspace-shadows-)" + program + R"(-es3.glsl" })";
}

// A mask pass, tagged with its "ShadowmapFilter" (none for the hard pass 0), with and without
// "SHADOWS_SPLIT_SPHERES", each also reading a map of depth packed into colour
// ("SHADOWS_PACKED_DEPTH", the shadow code's map on devices without depth textures).
std::string ScreenSpaceShadowsPass(const char* filter, const char* program)
{
    // The pass is built as text from left to right, so each piece has to bring its own separators.
    std::string pass = "{ ";
    // A null `filter` leaves out the whole "tags" object, rather than writing an empty filter
    // name. The piece ends in a comma because the state follows in both cases.
    if (filter != nullptr)
        pass += std::string(R"("tags": { "ShadowmapFilter": ")") + filter + R"(" }, )";
    // The two keywords are independent, which makes four variants, starting with the one that has
    // none. A third keyword would double the list. The variants are joined by commas with none
    // after the last, as JSON demands.
    return pass + R"("state": { "zTest": 8, "zWrite": 0, "culling": 0 }, "variants": [ )" +
           ScreenSpaceShadowsVariant("[]", program) + ", " +
           ScreenSpaceShadowsVariant(R"(["SHADOWS_SPLIT_SPHERES"])", program) + ", " +
           ScreenSpaceShadowsVariant(R"(["SHADOWS_PACKED_DEPTH"])", program) + ", " +
           ScreenSpaceShadowsVariant(R"(["SHADOWS_SPLIT_SPHERES", "SHADOWS_PACKED_DEPTH"])", program) + " ] }";
}

// Made on each use (the shader writer builds it once per data folder), so nothing outlives the build.
std::string ScreenSpaceShadowsShaderJson()
{
    // The order of the passes is their index: hard is 0 and carries no tag, then soft, soft with
    // the inverse projection, and hard with the inverse projection. Moving the hard pass would
    // break callers that take it by number. The second argument becomes the middle of a file name:
    // "soft-inv" leads to "screenspace-shadows-soft-inv-es2.glsl" and its ES 3 fellow, which
    // BuiltinProgramFiles must hold.
    return std::string(R"({ "name": "Hidden/Internal-ScreenSpaceShadows",
  "properties": [ { "name": "_ShadowMapTexture", "type": "texture", "texture": "white", "dimension": 2 } ],
  "subShaders": [ { "passes": [ )") +
           ScreenSpaceShadowsPass(nullptr, "hard") + ", " + ScreenSpaceShadowsPass("PCF_SOFT", "soft") +
           ", " + ScreenSpaceShadowsPass("PCF_SOFT_FORCE_INV_PROJECTION_IN_PS", "soft-inv") + ", " +
           ScreenSpaceShadowsPass("HardShadow_FORCE_INV_PROJECTION_IN_PS", "hard-inv") + " ] } ] }";
}

// The mask's program; the passes differ by COLLECT_SOFT (four comparison taps at "_ShadowOffsets0-3")
// and COLLECT_FORCE_INV (the position from the inverse projection).
const char kScreenSpaceShadowsVertexEs3[] = R"(#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD0;
in highp vec4 in_TEXCOORD1;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
out highp vec2 vUV;
out highp vec3 vRay;
void main()
{
    vUV = in_TEXCOORD0.xy;
    vRay = in_TEXCOORD1.xyz;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
}
#endif
)";

// The quad's corners carry the rays in the second texture coordinate, and interpolation gives each
// pixel its own. The ray must not be normalised here or later: its length to the far plane is what
// lets a linear depth of 0 to 1 scale it to the pixel's position. Both varyings must match the
// declarations in ScreenSpaceShadowsEs2.
const char kScreenSpaceShadowsVertexEs2[] = R"(#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec4 _glesMultiTexCoord0;
attribute highp vec4 _glesMultiTexCoord1;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
varying highp vec2 vUV;
varying highp vec3 vRay;
void main()
{
    vUV = _glesMultiTexCoord0.xy;
    vRay = _glesMultiTexCoord1.xyz;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
}
#endif
)";

// What both levels' fragment stages share after their declarations: the position, the cascade
// and the attenuation. SampleShadow(coord) is each level's comparison.
const char kScreenSpaceShadowsCollect[] = R"(
// Camera-space position (z forwards) of the pixel.
highp vec3 ViewPosition(highp float depth)
{
#ifdef COLLECT_FORCE_INV
    highp vec4 view = durez_CameraInvProjection * vec4(vUV * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    view.xyz /= view.w;
    return vec3(view.xy, -view.z);
#else
    return vRay * (1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y));
#endif
}
// One weight per cascade: exactly one is 1 inside the cascades.
highp vec4 CascadeWeights(highp vec3 world, highp float z)
{
#ifdef SHADOWS_SPLIT_SPHERES
    highp vec3 d0 = world - durez_ShadowSplitSpheres0.xyz;
    highp vec3 d1 = world - durez_ShadowSplitSpheres1.xyz;
    highp vec3 d2 = world - durez_ShadowSplitSpheres2.xyz;
    highp vec3 d3 = world - durez_ShadowSplitSpheres3.xyz;
    highp vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), durez_ShadowSplitSqRadii));
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    return inside;
#else
    return vec4(greaterThanEqual(vec4(z), _LightSplitsNear)) * vec4(lessThan(vec4(z), _LightSplitsFar));
#endif
}
highp vec4 MaskValue(highp float depth)
{
    highp vec3 view = ViewPosition(depth);
    highp vec4 world = durez_CameraToWorld * vec4(view, 1.0);
    highp vec4 weights = CascadeWeights(world.xyz, view.z);
    highp vec4 coord = (durez_WorldToShadow0 * world) * weights.x + (durez_WorldToShadow1 * world) * weights.y +
                       (durez_WorldToShadow2 * world) * weights.z + (durez_WorldToShadow3 * world) * weights.w;
#ifdef COLLECT_SOFT
    highp float lit = 0.25 * (SampleShadow(coord.xyz + _ShadowOffsets0.xyz) + SampleShadow(coord.xyz + _ShadowOffsets1.xyz) +
                              SampleShadow(coord.xyz + _ShadowOffsets2.xyz) + SampleShadow(coord.xyz + _ShadowOffsets3.xyz));
#else
    highp float lit = SampleShadow(coord.xyz);
#endif
    highp float shadow = mix(_LightShadowData.x, 1.0, lit);
    // Faded out towards the shadow distance (a light without a fade band keeps its shadow).
    highp float fade = _LightShadowData.z > 0.0 ? clamp(view.z * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0) : 0.0;
    return vec4(clamp(shadow + fade, 0.0, 1.0));
}
)";

// Used by the code in kScreenSpaceShadowsCollect. With split distances, near is included and far
// is not, so a pixel on a shared border falls in one cascade. With spheres, a pixel inside the
// last three gives (0, 1, 1, 1), and subtracting each neighbour leaves (0, 1, 0, 0), the smallest
// sphere that holds it. For the mask, a _LightShadowData.x of 0.3 with two of four taps lit gives
// 0.3 + 0.7 * 0.5 = 0.65, and a fade of 0.2 lifts it to 0.85. The names must match
// kScreenSpaceShadowsBindings.
const char kScreenSpaceShadowsUniforms[] = R"(uniform highp vec4 _ZBufferParams;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 durez_ShadowSplitSpheres0;
uniform highp vec4 durez_ShadowSplitSpheres1;
uniform highp vec4 durez_ShadowSplitSpheres2;
uniform highp vec4 durez_ShadowSplitSpheres3;
uniform highp vec4 durez_ShadowSplitSqRadii;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ShadowOffsets0;
uniform highp vec4 _ShadowOffsets1;
uniform highp vec4 _ShadowOffsets2;
uniform highp vec4 _ShadowOffsets3;
uniform highp mat4 durez_CameraToWorld;
uniform highp mat4 durez_CameraInvProjection;
uniform highp mat4 durez_WorldToShadow0;
uniform highp mat4 durez_WorldToShadow1;
uniform highp mat4 durez_WorldToShadow2;
uniform highp mat4 durez_WorldToShadow3;
)";

// A map of depth packed into four 8-bit channels, compared here (`fetch` is the level's 2D read).
std::string ScreenSpaceShadowsPackedSample(const char* fetch)
{
    // The weights are 1, 1/255, 1/255² and 1/255³, so each channel refines the one before: (0.5,
    // 0.2, 0, 0) stands for about 0.5008. step gives 1, lit, when the stored depth is at or beyond
    // coord.z: 0.5 is lit against that value and 0.51 is shadowed. The map must be written with
    // the same weights, and filtering between texels would mix packed values.
    return std::string("highp float SampleShadow(highp vec3 coord) {\n"
                       "    highp vec4 channels = ") +
           fetch +
           "(_ShadowMapTexture, coord.xy);\n"
           "    return step(coord.z, dot(channels, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)));\n"
           "}\n";
}

// Builds the base text for the four ES 3 mask programs. It defines none of the COLLECT names
// itself: as it stands it is the hard pass, and BuiltinProgramFiles inserts the defines for the
// others.
std::string ScreenSpaceShadowsEs3()
{
    // The order of the pieces counts. The version comes first in the stage, then the default
    // precision, then the uniforms. SampleShadow must stand before kScreenSpaceShadowsCollect,
    // which calls it, as GLSL has no use before declaration. Both branches of the "#ifdef" define
    // it with the same signature, so the shared code does not know which kind of map it reads. In
    // the second branch the sampler itself compares, with coord.z as the reference.
    return std::string(kScreenSpaceShadowsVertexEs3) +
           "#ifdef FRAGMENT\n#version 300 es\nprecision highp float;\n" + kScreenSpaceShadowsUniforms +
           "uniform highp sampler2D _CameraDepthTexture;\n"
           "in highp vec2 vUV;\n"
           "in highp vec3 vRay;\n"
           "layout(location = 0) out mediump vec4 SV_Target0;\n"
           "#ifdef SHADOWS_PACKED_DEPTH\n"
           "uniform highp sampler2D _ShadowMapTexture;\n" +
           ScreenSpaceShadowsPackedSample("texture") +
           "#else\n"
           "uniform highp sampler2DShadow _ShadowMapTexture;\n"
           "highp float SampleShadow(highp vec3 coord) { return texture(_ShadowMapTexture, coord); }\n"
           "#endif\n" +
           kScreenSpaceShadowsCollect +
           "void main() { SV_Target0 = MaskValue(texture(_CameraDepthTexture, vUV).r); }\n"
           "#endif\n";
}

// OpenGL ES 2 compares in the sampler where the context can (the map is then a shadow-map texture)
// and reads a plain depth texture otherwise, as the shadow code makes it. Both levels unpack a map of
// depth in colour under "SHADOWS_PACKED_DEPTH".
std::string ScreenSpaceShadowsEs2()
{
    // "#extension" has to precede the first real statement, so it stands above the precision line
    // and apart from the sampler that needs it. Its condition and the later chain must select the
    // same case: packed depth first, then the extension, then a plain depth texture. If they
    // disagreed, sampler2DShadow could be used without the extension being enabled. The plain
    // branch compares with step, as the packed one does, so equal depths count as lit there as
    // well.
    return std::string(kScreenSpaceShadowsVertexEs2) +
           "#ifdef FRAGMENT\n"
           "#if defined(GL_EXT_shadow_samplers) && !defined(SHADOWS_PACKED_DEPTH)\n"
           "#extension GL_EXT_shadow_samplers : enable\n"
           "#endif\n"
           "precision highp float;\n" +
           kScreenSpaceShadowsUniforms +
           "uniform highp sampler2D _CameraDepthTexture;\n"
           "varying highp vec2 vUV;\n"
           "varying highp vec3 vRay;\n"
           "#if defined(SHADOWS_PACKED_DEPTH)\n"
           "uniform highp sampler2D _ShadowMapTexture;\n" +
           ScreenSpaceShadowsPackedSample("texture2D") +
           "#elif defined(GL_EXT_shadow_samplers)\n"
           "uniform lowp sampler2DShadow _ShadowMapTexture;\n"
           "highp float SampleShadow(highp vec3 coord) { return shadow2DEXT(_ShadowMapTexture, coord); }\n"
           "#else\n"
           "uniform highp sampler2D _ShadowMapTexture;\n"
           "highp float SampleShadow(highp vec3 coord) { return step(coord.z, texture2D(_ShadowMapTexture, "
           "coord.xy).r); }\n"
           "#endif\n" +
           kScreenSpaceShadowsCollect +
           "void main() { gl_FragColor = MaskValue(texture2D(_CameraDepthTexture, vUV).r); }\n"
           "#endif\n";
}

// The common end of BuildBuiltin, BuildSky and BuildUI. `json` must not be null, since it is
// turned into a std::string for the call. `checkGlsl` is false unless asked for, so building a
// shader does not by itself ask for its programs to be checked.
bool BuildFrom(const char* json, const std::map<std::string, std::string>& files, DescribedShaderAsset& out,
               std::string& error, bool checkGlsl = false)
{
    return ParseBuiltinShaderDescription(json, files, out, error, checkGlsl);
}

// The built-in programs' texts, by the file names their descriptions give.
std::map<std::string, std::string> BuiltinProgramFiles()
{
    // Builds the texts anew on each call. A program named in a description needs a key here; of
    // two equal keys the map would keep the first. The strings from ManualConversionAnd last until
    // GuiProgram has returned, so their c_str() is valid for the call. The mask's files are one
    // base text per level, told apart by the inserted defines: none for hard, COLLECT_SOFT for
    // soft, COLLECT_FORCE_INV for the "inv" files, and both for "soft-inv".
    return {
        {"error-es2.glsl", kErrorEs2},
        {"error-es3.glsl", kErrorEs3},
        {"error.metal", kErrorMetal},
        {"clear-es2.glsl", kClearEs2},
        {"clear-es3.glsl", kClearEs3},
        {"clear.metal", kClearMetal},
        {"gui-texture-es2.glsl", kGUITextureEs2},
        {"gui-texture-es3.glsl", kGUITextureEs3},
        {"gui-texture-clip-es2.glsl", kGUITextureClipEs2},
        {"gui-texture-clip-es3.glsl", kGUITextureClipEs3},
        {"gui-blit-es2.glsl", GuiProgram(false, kGUIManualConversion, kGUIBlitBody)},
        {"gui-blit-es3.glsl", GuiProgram(true, kGUIManualConversion, kGUIBlitBody)},
        {"gui-clip-text-es2.glsl", GuiProgram(false, "", kGUIClipTextBody)},
        {"gui-clip-text-es3.glsl", GuiProgram(true, "", kGUIClipTextBody)},
        {"gui-rounded-rect-es2.glsl",
         GuiProgram(false, ManualConversionAnd(kGUIRoundedRectDeclarations).c_str(), kGUIRoundedRectBody)},
        {"gui-rounded-rect-es3.glsl",
         GuiProgram(true, ManualConversionAnd(kGUIRoundedRectDeclarations).c_str(), kGUIRoundedRectBody)},
        {"blit-copy-es2.glsl", kBlitCopyEs2},
        {"blit-copy-es3.glsl", std::string(kBlitVertexEs3) + kBlitCopyFragmentEs3},
        {"blit-array-slice-es3.glsl", std::string(kBlitVertexEs3) + kBlitTexArraySliceFragmentEs3},
        {"depth-normals-es2.glsl", kDepthNormalsEs2},
        {"depth-normals-es3.glsl", kDepthNormalsEs3},
        {"screenspace-shadows-hard-es2.glsl", ScreenSpaceShadowsEs2()},
        {"screenspace-shadows-hard-es3.glsl", ScreenSpaceShadowsEs3()},
        {"screenspace-shadows-soft-es2.glsl",
         InsertGlslKeywordDefines(ScreenSpaceShadowsEs2(), {"COLLECT_SOFT"})},
        {"screenspace-shadows-soft-es3.glsl",
         InsertGlslKeywordDefines(ScreenSpaceShadowsEs3(), {"COLLECT_SOFT"})},
        {"screenspace-shadows-soft-inv-es2.glsl",
         InsertGlslKeywordDefines(ScreenSpaceShadowsEs2(), {"COLLECT_SOFT", "COLLECT_FORCE_INV"})},
        {"screenspace-shadows-soft-inv-es3.glsl",
         InsertGlslKeywordDefines(ScreenSpaceShadowsEs3(), {"COLLECT_SOFT", "COLLECT_FORCE_INV"})},
        {"screenspace-shadows-hard-inv-es2.glsl",
         InsertGlslKeywordDefines(ScreenSpaceShadowsEs2(), {"COLLECT_FORCE_INV"})},
        {"screenspace-shadows-hard-inv-es3.glsl",
         InsertGlslKeywordDefines(ScreenSpaceShadowsEs3(), {"COLLECT_FORCE_INV"})},
    };
}

// For descriptions whose programs are in BuiltinProgramFiles. Skies and interface shaders keep
// theirs in other maps and go through BuildSky and BuildUI instead.
bool BuildBuiltin(const char* json, DescribedShaderAsset& out, std::string& error, bool checkGlsl = false)
{
    // The map is a temporary that lives until BuildFrom returns, which covers the lookups made
    // during the parse.
    return BuildFrom(json, BuiltinProgramFiles(), out, error, checkGlsl);
}
} // namespace

// Like the other Build functions below, it parses its description into `out` and returns false
// with the reason in `error`.
bool BuildInternalErrorShader(DescribedShaderAsset& out, std::string& error)
{
    // The programs are not checked on this path. CheckBuiltinShaderPrograms does that for the
    // whole set, so a change to a text shows its GLSL errors there and not here.
    return BuildBuiltin(kErrorShaderJson, out, error);
}

// With the error shader, one of the two descriptions above that also name a Metal program. A
// change to the clear has to be made in three languages.
bool BuildInternalClearShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildBuiltin(kClearShaderJson, out, error);
}

// The unclipped GUI shader: it binds neither the clip matrix nor the clip texture, so it can be
// drawn where no clip has been set up.
bool BuildInternalGUITextureShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildBuiltin(kGUITextureShaderJson, out, error);
}

// Differs from the plain GUI texture shader by a third matrix and a second texture, which the
// drawing code has to set along with the usual ones.
bool BuildInternalGUITextureClipShader(DescribedShaderAsset& out, std::string& error)
{
    // The string made here lives to the end of the full expression, so its c_str() holds while
    // BuildBuiltin runs. Keeping the pointer in a variable for later use would leave it dangling.
    // The same pair of names appears in CheckBuiltinShaderPrograms and must be changed there too.
    return BuildBuiltin(GUIClippedShaderJson("Hidden/Internal-GUITextureClip", "gui-texture-clip").c_str(),
                        out, error);
}

// Adds the gamma switch to the clipped shader. Its default of 0 leaves the texture's colour as it
// is, so the conversion takes effect only when a caller sets the property.
bool BuildInternalGUITextureBlitShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildBuiltin(kGUIBlitShaderJson, out, error);
}

// Takes its description from the same function as the clipped texture shader, so the bindings are
// equal and the two differ in name and programs. A binding added for one reaches both.
bool BuildInternalGUITextureClipTextShader(DescribedShaderAsset& out, std::string& error)
{
    // The program stem "gui-clip-text" is shorter than the shader's name. It has to equal the file
    // keys, not the name.
    return BuildBuiltin(GUIClippedShaderJson("Hidden/Internal-GUITextureClipText", "gui-clip-text").c_str(),
                        out, error);
}

// Its four extra uniforms describe one rectangle, so rectangles that differ in size, corners or
// borders need different uniform values. Only the gamma switch has a default in the description;
// the other three must be set by the drawing code.
bool BuildInternalGUIRoundedRectShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildBuiltin(kGUIRoundedRectShaderJson, out, error);
}

// The mesh needs positions and one set of texture coordinates, with no colours. "_MainTex_ST" is
// not listed among the properties, so it is bound as a vector without a default of its own in the
// description.
bool BuildInternalBlitCopyShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildBuiltin(kBlitCopyShaderJson, out, error);
}

// The description gives no "gles20" program, so there is nothing to build for that level. Its ES 3
// text shares the vertex region of the plain copy, and with it the use of "_MainTex_ST".
bool BuildInternalBlitTexArraySliceShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildBuiltin(kBlitTexArraySliceShaderJson, out, error);
}

// Separate from the blit copy in name alone: the state, bindings and program files are the same.
// Should the distortion need a step of its own, it needs new file names first, or the plain copy
// changes with it.
bool BuildInternalVRDistortionShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildBuiltin(kVRDistortionShaderJson, out, error);
}

// The subshader has the tag "RenderType" with the value "Opaque" and is the only one, so objects
// with another value have no matching subshader in the replacement. Depth is tested and written
// here, unlike in the full-screen shaders, so that the nearest surface is the one kept.
bool BuildInternalDepthNormalsTextureShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildBuiltin(kDepthNormalsShaderJson, out, error);
}

namespace
{
// `descriptionFile` is a key such as "skybox-6sided.json", not a path on disk.
bool BuildSky(const char* descriptionFile, DescribedShaderAsset& out, std::string& error,
              bool checkGlsl = false)
{
    // One map holds the descriptions and the programs they name. It is kept in a local because the
    // iterator and the c_str() below point into it, and it must outlive the call to BuildFrom.
    const std::map<std::string, std::string> texts = SkyboxShaderTexts();
    const auto description = texts.find(descriptionFile);
    // An unknown key is turned down before anything is parsed, so `out` is untouched in this case.
    if (description == texts.end())
    {
        // The message leads with the key, for example "x.json: not a built-in sky", which tells a
        // mistyped name from an error inside a description.
        error = std::string(descriptionFile) + ": not a built-in sky";
        return false;
    }
    // The whole map is handed on as the files, so a sky's program names are resolved among the sky
    // texts and not in BuiltinProgramFiles.
    return BuildFrom(description->second.c_str(), texts, out, error, checkGlsl);
}
} // namespace

// The key must be spelled as SkyboxShaderTexts has it. CheckBuiltinShaderPrograms repeats it, so a
// renamed description needs both places changed.
bool BuildInternalSkyboxProceduralShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildSky("skybox-procedural.json", out, error);
}

bool BuildInternalSkybox6SidedShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildSky("skybox-6sided.json", out, error);
}

// Its description names eight files, two levels for each of four passes, and each pass has four
// variants, so this is the largest of the shaders built from the descriptions above.
bool BuildInternalScreenSpaceShadowsShader(DescribedShaderAsset& out, std::string& error)
{
    // The description is assembled for this call and freed at the end of the statement, after the
    // parse has finished with it.
    return BuildBuiltin(ScreenSpaceShadowsShaderJson().c_str(), out, error);
}

namespace
{
// The counterpart of BuildSky over the interface texts. Having its own map and message keeps a
// sky's key from being accepted here.
bool BuildUI(const char* descriptionFile, DescribedShaderAsset& out, std::string& error,
             bool checkGlsl = false)
{
    // Held in a local for the same reason as in BuildSky: the description's pointer must stay
    // valid through BuildFrom.
    const std::map<std::string, std::string> texts = UIShaderTexts();
    const auto description = texts.find(descriptionFile);
    // A missing key ends the build with an error instead of falling back to another interface
    // shader.
    if (description == texts.end())
    {
        error = std::string(descriptionFile) + ": not a built-in interface shader";
        return false;
    }
    // Programs are looked up in the same map the description came from.
    return BuildFrom(description->second.c_str(), texts, out, error, checkGlsl);
}
} // namespace

// The three interface builders differ by their key alone, so work they should have in common
// belongs in BuildUI.
bool BuildInternalUIDefaultShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildUI("ui-default.json", out, error);
}

bool BuildInternalUIDefaultETC1Shader(DescribedShaderAsset& out, std::string& error)
{
    return BuildUI("ui-default-etc1.json", out, error);
}

// Although it draws text, it takes its description from the interface texts, and has nothing to do
// with the immediate GUI's "gui-clip-text" programs.
bool BuildInternalTextShader(DescribedShaderAsset& out, std::string& error)
{
    return BuildUI("text.json", out, error);
}

// Builds each shader of the lists below with checking turned on and stops at the first failure,
// leaving that shader's message in `error`. A shader that gets a Build function must also be added
// to one of these lists, or its programs go unchecked.
bool CheckBuiltinShaderPrograms(std::string& error)
{
    // The three assembled descriptions are named locals because the loop goes over raw pointers. A
    // c_str() taken from a temporary inside the list would dangle by the time the loop body runs.
    const std::string screenSpaceShadows = ScreenSpaceShadowsShaderJson();
    // The arguments repeat those in BuildInternalGUITextureClipShader. If the two came apart, the
    // check would cover other programs than the ones that are built.
    const std::string guiClip = GUIClippedShaderJson("Hidden/Internal-GUITextureClip", "gui-texture-clip");
    const std::string guiClipText =
        GUIClippedShaderJson("Hidden/Internal-GUITextureClipText", "gui-clip-text");
    // The order decides which error is reported when several programs are broken, since later
    // entries are not reached. BuildBuiltin makes the full program map again on each turn, which
    // costs time but leaves no state between shaders.
    for (const char* json :
         {kErrorShaderJson, kClearShaderJson, kGUITextureShaderJson, guiClip.c_str(), kGUIBlitShaderJson,
          guiClipText.c_str(), kGUIRoundedRectShaderJson, kBlitCopyShaderJson, kBlitTexArraySliceShaderJson,
          kVRDistortionShaderJson, kDepthNormalsShaderJson, screenSpaceShadows.c_str()})
    {
        // A new asset for each turn, dropped at its end: the result of the parse is wanted here,
        // not the shader, and nothing of one description can leak into the next.
        DescribedShaderAsset asset;
        if (!BuildBuiltin(json, asset, error, true))
            return false;
    }
    // The skies go through BuildSky because their texts are not in BuiltinProgramFiles.
    // BuildBuiltin would not find their programs.
    for (const char* sky : {"skybox-procedural.json", "skybox-6sided.json"})
    {
        DescribedShaderAsset asset;
        if (!BuildSky(sky, asset, error, true))
            return false;
    }
    // Both interface keys and the text key have to be in this list, matching the three BuildUI
    // callers above.
    for (const char* ui : {"ui-default.json", "ui-default-etc1.json", "text.json"})
    {
        DescribedShaderAsset asset;
        if (!BuildUI(ui, asset, error, true))
            return false;
    }
    // Reached when the shaders above have passed. The deferred programs have their own check, and
    // its result and message become those of the whole function.
    return CheckDeferredShaderPrograms(error);
}

// Lets built-in shaders go through the same parser as a description that loads its programs by
// name, with a map lookup standing in for the file read. Errors in a built-in description are thus
// found by the same rules.
bool ParseBuiltinShaderDescription(const std::string& json, const std::map<std::string, std::string>& files,
                                   DescribedShaderAsset& out, std::string& error, bool checkGlsl)
{
    // The loader keeps a reference to `files` and not a copy, so it is good for this call only.
    // The map must not change or go away while the parse runs.
    const ShaderFileLoader load =
        [&files](const std::string& name, std::string& bytes, std::string& loadError)
    {
        // The name has to match a key exactly, letter case and extension included. No folder is
        // added or removed, so "./clear-es2.glsl" would not find "clear-es2.glsl".
        const auto found = files.find(name);
        if (found == files.end())
        {
            // The quoted name is the one the description gave, which points to the entry to
            // correct. `bytes` is left as it was.
            loadError = "\"" + name + "\" is not a built-in program";
            return false;
        }
        // The text is copied, so whatever the parser does to it, such as inserting keyword
        // defines, leaves the map's text as it was for the next variant that names the same file.
        bytes = found->second;
        return true;
    };
    // The parser's result is returned as it is, and with `checkGlsl` true a program that does not
    // compile also makes the call fail.
    return ParseShaderDescription(json, load, out, error, checkGlsl);
}
