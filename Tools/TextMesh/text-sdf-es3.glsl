#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec4 in_TEXCOORD0;
in highp vec4 in_TEXCOORD1;
out lowp vec4 vColor;
out highp vec2 vUV;
out highp vec2 vLocal;
out highp float vBold;
out highp float vScale;
out highp float vTexels;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
uniform highp float _RatioA;
uniform highp float _AtlasWidth;
uniform highp vec4 _ScreenParams;
uniform highp float _PerspectiveSharpen;
// Screen pixels per world unit at the clip position: the clip y's change over a world unit, over w,
// times half the screen height (1 for a canvas drawn in pixels; 1 without the screen's size).
highp float PixelsPerUnit(highp vec4 clip)
{
    if (_ScreenParams.y <= 0.0 || clip.w <= 0.0)
        return 1.0;
    highp vec3 row = vec3(durez_MatrixVP[0][1], durez_MatrixVP[1][1], durez_MatrixVP[2][1]);
    return length(row) * 0.5 * _ScreenParams.y / clip.w;
}
// A text seen at a slant is squeezed on screen along one of its axes, where a field edge as sharp
// as the scale asks would alias: the sharpness is eased by up to the perspective filter amount, as
// far as the text is squeezed. The squeeze is the shorter over the longer screen length of the
// text's unit axes (each over its world length, so a text scaled unevenly is not taken for one at a
// slant): 1 facing the camera, 0 edge-on. 1 (no easing) without the screen's size.
highp float SlantEasing(highp vec4 clip)
{
    highp float amount = clamp(_PerspectiveSharpen, 0.0, 1.0);
    if (amount <= 0.0 || _ScreenParams.x <= 0.0 || _ScreenParams.y <= 0.0 || clip.w <= 0.0)
        return 1.0;
    highp mat4 toClip = durez_MatrixVP * durez_ObjectToWorld;
    highp vec2 halfSize = _ScreenParams.xy * 0.5;
    // The screen change of a unit step along local x and y: the quotient rule on clip.xy / clip.w.
    highp vec2 sx = (toClip[0].xy * clip.w - clip.xy * toClip[0].w) / (clip.w * clip.w) * halfSize;
    highp vec2 sy = (toClip[1].xy * clip.w - clip.xy * toClip[1].w) / (clip.w * clip.w) * halfSize;
    highp float wx = length(durez_ObjectToWorld[0].xyz);
    highp float wy = length(durez_ObjectToWorld[1].xyz);
    if (wx <= 0.0 || wy <= 0.0)
        return 1.0;
    highp float lx = length(sx) / wx;
    highp float ly = length(sy) / wy;
    highp float longer = max(lx, ly);
    if (longer <= 0.0)
        return 1.0;
    return mix(1.0 - amount, 1.0, min(lx, ly) / longer);
}
void main()
{
    vColor = in_COLOR0;
    vUV = in_TEXCOORD0.xy;
    vLocal = in_POSITION0.xy;
    // The second UV's y is the text's scale, negative for the bold weight.
    vBold = in_TEXCOORD1.y < 0.0 ? 1.0 : 0.0;
    vTexels = max(_AtlasWidth, 1.0);
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
    // The scale is the text's units per atlas texel; the field's sharpness needs screen pixels.
    vScale = abs(in_TEXCOORD1.y) * _RatioA * PixelsPerUnit(gl_Position) * SlantEasing(gl_Position);
}
#endif
#ifdef FRAGMENT
#version 300 es
#define SAMPLE texture
in lowp vec4 vColor;
in highp vec2 vUV;
in highp vec2 vLocal;
in highp float vBold;
in highp float vScale;
in highp float vTexels;
layout(location = 0) out mediump vec4 SV_Target0;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _FaceTint;
uniform lowp vec4 _OutlineTint;
uniform highp float _FaceDilation;
uniform highp float _OutlineThickness;
uniform highp float _OutlineBlur;
uniform highp float _DilationRegular;
uniform highp float _DilationBold;
uniform highp float _FieldSpread;
uniform highp float _RatioA;
uniform highp vec4 _ClipRect;
#ifdef TEXT_UNDERLAY_ON
uniform lowp vec4 _UnderlayTint;
uniform highp float _UnderlayShiftX;
uniform highp float _UnderlayShiftY;
uniform highp float _UnderlayDilation;
uniform highp float _UnderlayBlur;
uniform highp float _RatioC;
#endif
#ifdef TEXT_CLIP_SOFT
uniform highp float _ClipSoftnessX;
uniform highp float _ClipSoftnessY;
#endif
// The atlas holds 0.5 on the outline, falling by 0.5 over the field's spread in texels: scaled by
// twice the spread and the screen pixels per texel, the distance becomes pixels from the edge.
highp float Coverage(highp float d, highp float bias, highp float pixels, highp float softness)
{
    return clamp((d - 0.5 + bias) * pixels / (1.0 + softness * pixels) + 0.5, 0.0, 1.0);
}
lowp vec4 Shade()
{
    highp float pixels = 2.0 * _FieldSpread * vScale;
    highp float weight = (vBold > 0.5 ? _DilationBold : _DilationRegular) * 0.25;
    highp float bias = (_FaceDilation * _RatioA + weight) * 0.5;
    highp float outline = _OutlineThickness * _RatioA * 0.5;
    highp float d = SAMPLE(_MainTex, vUV).a;
    highp float face = Coverage(d, bias - outline, pixels, 0.0);
    highp float outer = Coverage(d, bias + outline, pixels, _OutlineBlur * _RatioA);
    // Premultiplied: the face where it covers, the outline in the ring between face and outer edge.
    lowp vec4 faceColor = _FaceTint * vColor;
    lowp vec4 color = vec4(faceColor.rgb * faceColor.a, faceColor.a) * face +
                      vec4(_OutlineTint.rgb * _OutlineTint.a, _OutlineTint.a) * max(outer - face, 0.0);
#ifdef TEXT_UNDERLAY_ON
    highp vec2 shift = vec2(_UnderlayShiftX, _UnderlayShiftY) * _RatioC / (2.0 * _FieldSpread * vTexels);
    highp float du = SAMPLE(_MainTex, vUV - shift).a;
    highp float under = Coverage(du, _UnderlayDilation * _RatioC * 0.5, pixels, _UnderlayBlur * _RatioC);
    lowp vec4 underColor = vec4(_UnderlayTint.rgb * _UnderlayTint.a, _UnderlayTint.a) * under;
    color += underColor * (1.0 - color.a);
#endif
    // The clip rectangle is always tested; the default one clips nothing.
#ifdef TEXT_CLIP_SOFT
    highp vec2 soft = max(vec2(_ClipSoftnessX, _ClipSoftnessY), vec2(0.0001));
    highp vec2 inside = clamp((vLocal - _ClipRect.xy) / soft, 0.0, 1.0) *
                        clamp((_ClipRect.zw - vLocal) / soft, 0.0, 1.0);
#else
    highp vec2 inside = step(_ClipRect.xy, vLocal) * step(vLocal, _ClipRect.zw);
#endif
    return color * (inside.x * inside.y);
}
void main() { SV_Target0 = Shade(); }
#endif
