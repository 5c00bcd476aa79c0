#include <metal_stdlib>
using namespace metal;
// The distance-field text shader's four variants. Every value takes one 16-byte slot of the
// constant buffer, in the order of the variant's bindings; the variants share the first fifteen.
#define TEXT_GLOBALS_BASE                                                                          \
    float4x4 durez_ObjectToWorld; float4x4 durez_MatrixVP; float4 _FaceTint; float4 _OutlineTint; \
    float4 _ClipRect; float4 _FaceDilation; float4 _OutlineThickness; float4 _OutlineBlur;        \
    float4 _DilationRegular; float4 _DilationBold; float4 _FieldSpread; float4 _RatioA;           \
    float4 _AtlasWidth; float4 _ScreenParams; float4 _PerspectiveSharpen;
#define TEXT_GLOBALS_UNDERLAY                                                                      \
    float4 _UnderlayTint; float4 _UnderlayShiftX; float4 _UnderlayShiftY; float4 _UnderlayDilation; \
    float4 _UnderlayBlur; float4 _RatioC;
#define TEXT_GLOBALS_SOFT float4 _ClipSoftnessX; float4 _ClipSoftnessY;
struct Globals { TEXT_GLOBALS_BASE };
struct GlobalsUnderlay { TEXT_GLOBALS_BASE TEXT_GLOBALS_UNDERLAY };
struct GlobalsSoft { TEXT_GLOBALS_BASE TEXT_GLOBALS_SOFT };
struct GlobalsUnderlaySoft { TEXT_GLOBALS_BASE TEXT_GLOBALS_UNDERLAY TEXT_GLOBALS_SOFT };
struct VertexIn
{
    float4 position [[attribute(0)]];
    float4 color [[attribute(1)]];
    float4 uv0 [[attribute(3)]];
    float4 uv1 [[attribute(4)]];
};
struct VertexOut
{
    float4 position [[position]];
    float4 color;
    float2 uv;
    float2 local;
    float bold;
    float scale;
    float texels;
};
// Screen pixels per world unit at the clip position: the clip y's change over a world unit, over w,
// times half the screen height (1 for a canvas drawn in pixels; 1 without the screen's size).
static float PixelsPerUnit(float4 clip, constant Globals& g)
{
    if (g._ScreenParams.y <= 0.0 || clip.w <= 0.0)
        return 1.0;
    float3 row = float3(g.durez_MatrixVP[0][1], g.durez_MatrixVP[1][1], g.durez_MatrixVP[2][1]);
    return length(row) * 0.5 * g._ScreenParams.y / clip.w;
}
// A text seen at a slant is squeezed on screen along one of its axes, where a field edge as sharp
// as the scale asks would alias: the sharpness is eased by up to the perspective filter amount, as
// far as the text is squeezed. The squeeze is the shorter over the longer screen length of the
// text's unit axes (each over its world length): 1 facing the camera, 0 edge-on. 1 (no easing)
// without the screen's size.
static float SlantEasing(float4 clip, constant Globals& g)
{
    float amount = clamp(g._PerspectiveSharpen.x, 0.0, 1.0);
    if (amount <= 0.0 || g._ScreenParams.x <= 0.0 || g._ScreenParams.y <= 0.0 || clip.w <= 0.0)
        return 1.0;
    float4x4 toClip = g.durez_MatrixVP * g.durez_ObjectToWorld;
    float2 halfSize = g._ScreenParams.xy * 0.5;
    float2 sx = (toClip[0].xy * clip.w - clip.xy * toClip[0].w) / (clip.w * clip.w) * halfSize;
    float2 sy = (toClip[1].xy * clip.w - clip.xy * toClip[1].w) / (clip.w * clip.w) * halfSize;
    float wx = length(g.durez_ObjectToWorld[0].xyz);
    float wy = length(g.durez_ObjectToWorld[1].xyz);
    if (wx <= 0.0 || wy <= 0.0)
        return 1.0;
    float lx = length(sx) / wx;
    float ly = length(sy) / wy;
    float longer = max(lx, ly);
    if (longer <= 0.0)
        return 1.0;
    return mix(1.0 - amount, 1.0, min(lx, ly) / longer);
}
vertex VertexOut vertexMain(VertexIn in [[stage_in]], constant Globals& g [[buffer(0)]])
{
    VertexOut out;
    out.color = in.color;
    out.uv = in.uv0.xy;
    out.local = in.position.xy;
    // The second UV's y is the text's scale, negative for the bold weight.
    out.bold = in.uv1.y < 0.0 ? 1.0 : 0.0;
    out.texels = max(g._AtlasWidth.x, 1.0);
    out.position = g.durez_MatrixVP * (g.durez_ObjectToWorld * in.position);
    // The scale is the text's units per atlas texel; the field's sharpness needs screen pixels.
    out.scale = abs(in.uv1.y) * g._RatioA.x * PixelsPerUnit(out.position, g) * SlantEasing(out.position, g);
    return out;
}
// The atlas holds 0.5 on the outline, falling by 0.5 over the field's spread in texels: scaled by
// twice the spread and the screen pixels per texel, the distance becomes pixels from the edge.
static float Coverage(float d, float bias, float pixels, float softness)
{
    return clamp((d - 0.5 + bias) * pixels / (1.0 + softness * pixels) + 0.5, 0.0, 1.0);
}
template <class G>
static float4 FaceAndOutline(VertexOut in, constant G& g, float d, thread float& pixels)
{
    pixels = 2.0 * g._FieldSpread.x * in.scale;
    float weight = (in.bold > 0.5 ? g._DilationBold.x : g._DilationRegular.x) * 0.25;
    float bias = (g._FaceDilation.x * g._RatioA.x + weight) * 0.5;
    float outline = g._OutlineThickness.x * g._RatioA.x * 0.5;
    float face = Coverage(d, bias - outline, pixels, 0.0);
    float outer = Coverage(d, bias + outline, pixels, g._OutlineBlur.x * g._RatioA.x);
    // Premultiplied: the face where it covers, the outline in the ring between face and outer edge.
    float4 faceColor = g._FaceTint * in.color;
    return float4(faceColor.rgb * faceColor.a, faceColor.a) * face +
           float4(g._OutlineTint.rgb * g._OutlineTint.a, g._OutlineTint.a) * max(outer - face, 0.0);
}
template <class G>
static float4 Underlay(VertexOut in, constant G& g, texture2d<float> atlas, sampler s, float pixels, float4 color)
{
    float2 shift = float2(g._UnderlayShiftX.x, g._UnderlayShiftY.x) * g._RatioC.x / (2.0 * g._FieldSpread.x * in.texels);
    float du = atlas.sample(s, in.uv - shift).a;
    float under = Coverage(du, g._UnderlayDilation.x * g._RatioC.x * 0.5, pixels, g._UnderlayBlur.x * g._RatioC.x);
    float4 underColor = float4(g._UnderlayTint.rgb * g._UnderlayTint.a, g._UnderlayTint.a) * under;
    return color + underColor * (1.0 - color.a);
}
// The clip rectangle is always tested; the default one clips nothing.
static float HardClip(float2 local, float4 rect)
{
    float2 inside = step(rect.xy, local) * step(local, rect.zw);
    return inside.x * inside.y;
}
template <class G>
static float SoftClip(float2 local, constant G& g)
{
    float2 soft = max(float2(g._ClipSoftnessX.x, g._ClipSoftnessY.x), float2(0.0001));
    float2 inside = clamp((local - g._ClipRect.xy) / soft, 0.0, 1.0) * clamp((g._ClipRect.zw - local) / soft, 0.0, 1.0);
    return inside.x * inside.y;
}
fragment half4 fragmentMain(VertexOut in [[stage_in]], constant Globals& g [[buffer(0)]],
                            texture2d<float> _MainTex [[texture(0)]], sampler s [[sampler(0)]])
{
    float pixels;
    float4 color = FaceAndOutline(in, g, _MainTex.sample(s, in.uv).a, pixels);
    return half4(color * HardClip(in.local, g._ClipRect));
}
fragment half4 fragmentUnderlay(VertexOut in [[stage_in]], constant GlobalsUnderlay& g [[buffer(0)]],
                                texture2d<float> _MainTex [[texture(0)]], sampler s [[sampler(0)]])
{
    float pixels;
    float4 color = FaceAndOutline(in, g, _MainTex.sample(s, in.uv).a, pixels);
    color = Underlay(in, g, _MainTex, s, pixels, color);
    return half4(color * HardClip(in.local, g._ClipRect));
}
fragment half4 fragmentSoft(VertexOut in [[stage_in]], constant GlobalsSoft& g [[buffer(0)]],
                            texture2d<float> _MainTex [[texture(0)]], sampler s [[sampler(0)]])
{
    float pixels;
    float4 color = FaceAndOutline(in, g, _MainTex.sample(s, in.uv).a, pixels);
    return half4(color * SoftClip(in.local, g));
}
fragment half4 fragmentUnderlaySoft(VertexOut in [[stage_in]], constant GlobalsUnderlaySoft& g [[buffer(0)]],
                                    texture2d<float> _MainTex [[texture(0)]], sampler s [[sampler(0)]])
{
    float pixels;
    float4 color = FaceAndOutline(in, g, _MainTex.sample(s, in.uv).a, pixels);
    color = Underlay(in, g, _MainTex, s, pixels, color);
    return half4(color * SoftClip(in.local, g));
}
