#ifdef VERTEX
// The screen triangle is given in clip space: (-1,-1), (-1,3), (3,-1).
uniform highp vec4 _UvTransform;
attribute vec4 _glesVertex;
varying highp vec2 vUV;
void main()
{
    highp vec2 uv = _glesVertex.xy * 0.5 + 0.5;
    vUV = uv * _UvTransform.xy + _UvTransform.zw;
    gl_Position = vec4(_glesVertex.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
// The built-in stack in one pass (see the ES 3.0 form for the keywords and values).
// COLOR_GRADING_HDR_3D has no volume textures here and leaves the colour as it is.
uniform lowp sampler2D _MainTex;
uniform mediump float _LumaInAlpha;
#if defined(COLOR_GRADING_LDR_2D) || defined(COLOR_GRADING_HDR_2D)
uniform highp sampler2D _Lut2D;
uniform highp vec4 _Lut2DParams;
#endif
#if defined(COLOR_GRADING_HDR_2D) || defined(COLOR_GRADING_HDR_3D)
uniform highp float _PostExposure;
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
    return mix(texture2D(_Lut2D, uv).rgb, texture2D(_Lut2D, uv + vec2(_Lut2DParams.y, 0.0)).rgb, uvw.z - shift);
}
#endif
#ifdef GRAIN
uniform mediump sampler2D _GrainTexture;
uniform highp vec4 _GrainParams1;
uniform highp vec4 _GrainParams2;
#endif
varying highp vec2 vUV;
void main()
{
    mediump vec4 color = texture2D(_MainTex, vUV);
    // Colour grading: the lookup the grading effect baked (or the user's 3D lookup).
#if defined(COLOR_GRADING_LDR_2D)
    color.rgb = GradingStrip(clamp(color.rgb, 0.0, 1.0));
#elif defined(COLOR_GRADING_HDR_2D)
    color.rgb = GradingStrip(GradingLogC(color.rgb * _PostExposure));
#endif
#ifdef GRAIN
    mediump vec3 grain = texture2D(_GrainTexture, vUV * _GrainParams2.xy + _GrainParams2.zw).rgb;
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
    gl_FragColor = color;
}
#endif
