#ifdef VERTEX
#version 300 es
// The screen triangle is given in clip space: (-1,-1), (-1,3), (3,-1).
uniform highp vec4 _UvTransform;
in highp vec4 in_POSITION0;
out highp vec2 vUV;
void main()
{
    highp vec2 uv = in_POSITION0.xy * 0.5 + 0.5;
    vUV = uv * _UvTransform.xy + _UvTransform.zw;
    gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
// The built-in stack in one pass: each effect the layer ran this frame enabled its keyword and
// left its values. GRAIN: the baked grain lookup tiled over the frame (_GrainParams2: tiling xy,
// offset zw) scaled by strength (_GrainParams1.y) and, through _GrainParams1.x, less in bright
// areas. COLOR_GRADING_LDR_2D / _HDR_2D / _HDR_3D: each pixel through the grading lookup (the
// HDR lookups are addressed by the log-encoded, post-exposed colour), before grain. FINALPASS: this is the frame's last pass; otherwise _LumaInAlpha above 0.5 stores the
// frame's luma in alpha.
uniform lowp sampler2D _MainTex;
uniform mediump float _LumaInAlpha;
#if defined(COLOR_GRADING_LDR_2D) || defined(COLOR_GRADING_HDR_2D)
uniform highp sampler2D _Lut2D;
uniform highp vec4 _Lut2DParams;
#endif
#if defined(COLOR_GRADING_HDR_2D) || defined(COLOR_GRADING_HDR_3D)
uniform highp float _PostExposure;
#endif
#ifdef COLOR_GRADING_HDR_3D
uniform highp sampler3D _GradingLut3d;
uniform highp vec4 _Lut3DParams;
#endif
#if defined(COLOR_GRADING_HDR_2D) || defined(COLOR_GRADING_HDR_3D)
highp vec3 GradingLogC(highp vec3 x)
{
    highp vec3 high = 0.244161 * log2(5.555556 * x + 0.047996) * 0.30102999566 + 0.386036;
    highp vec3 low = 5.301883 * x + 0.092819;
    return clamp(vec3(x.r > 0.011361 ? high.r : low.r, x.g > 0.011361 ? high.g : low.g,
                      x.b > 0.011361 ? high.b : low.b), 0.0, 1.0);
}
#endif
#if defined(COLOR_GRADING_LDR_2D) || defined(COLOR_GRADING_HDR_2D)
// The strip (_Lut2DParams: 1 / width, 1 / height, height - 1) at colour uvw in 0..1, blending the two
// nearest slices.
highp vec3 GradingStrip(highp vec3 uvw)
{
    uvw.z *= _Lut2DParams.z;
    highp float shift = floor(uvw.z);
    highp vec2 uv = uvw.xy * _Lut2DParams.z * _Lut2DParams.xy + _Lut2DParams.xy * 0.5;
    uv.x += shift * _Lut2DParams.y;
    return mix(texture(_Lut2D, uv).rgb, texture(_Lut2D, uv + vec2(_Lut2DParams.y, 0.0)).rgb, uvw.z - shift);
}
#endif
#ifdef GRAIN
uniform mediump sampler2D _GrainTexture;
uniform highp vec4 _GrainParams1;
uniform highp vec4 _GrainParams2;
#endif
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    mediump vec4 color = texture(_MainTex, vUV);
    // Colour grading: the lookup the grading effect baked (or the user's 3D lookup).
#if defined(COLOR_GRADING_LDR_2D)
    color.rgb = GradingStrip(clamp(color.rgb, 0.0, 1.0));
#elif defined(COLOR_GRADING_HDR_2D)
    color.rgb = GradingStrip(GradingLogC(color.rgb * _PostExposure));
#elif defined(COLOR_GRADING_HDR_3D)
    highp vec3 uvw = GradingLogC(color.rgb * _PostExposure);
    color.rgb = texture(_GradingLut3d, uvw * _Lut3DParams.y * _Lut3DParams.x + _Lut3DParams.x * 0.5).rgb;
#endif
#ifdef GRAIN
    mediump vec3 grain = texture(_GrainTexture, vUV * _GrainParams2.xy + _GrainParams2.zw).rgb;
    grain = (grain - 0.5) * 2.0;
    mediump float luma = dot(clamp(color.rgb, 0.0, 1.0), vec3(0.2126, 0.7152, 0.0722));
    mediump float response = mix(1.0, 1.0 - sqrt(luma), _GrainParams1.x);
    color.rgb += color.rgb * grain * _GrainParams1.y * response * 0.05;
#endif
#ifdef FINALPASS
    color.rgb = clamp(color.rgb, 0.0, 1.0);
#else
    // For the final pass's edge smoothing, which reads luma from alpha when asked to.
    if (_LumaInAlpha > 0.5)
        color.a = dot(clamp(color.rgb, 0.0, 1.0), vec3(0.299, 0.587, 0.114));
#endif
    SV_Target0 = color;
}
#endif
