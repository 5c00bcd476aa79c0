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
// areas. FINALPASS: this is the frame's last pass; otherwise _LumaInAlpha above 0.5 stores the
// frame's luma in alpha.
uniform lowp sampler2D _MainTex;
uniform mediump float _LumaInAlpha;
#ifdef GRAIN
uniform mediump sampler2D _GrainTexture;
uniform highp vec4 _GrainParams1;
uniform highp vec4 _GrainParams2;
#endif
#ifdef DISTORT
uniform highp vec4 _DistortionCenterScale;
uniform highp vec4 _DistortionAmount;
#endif
#if defined(ABERRATION) || defined(ABERRATION_LOW)
uniform mediump sampler2D _SpectralLut;
uniform highp float _AberrationAmount;
#endif
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
// DISTORT: the lens bends the coordinates about its centre (_DistortionCenterScale.xy, per-axis
// strength .zw): barrel for a positive amount (_DistortionAmount.w), through the angle .x and its
// chord .y, pincushion for a negative one (.x is then 1 / angle); .z scales the screen.
highp vec2 Distort(highp vec2 uv)
{
#ifdef DISTORT
    uv = (uv - 0.5) * _DistortionAmount.z + 0.5;
    highp vec2 ruv = _DistortionCenterScale.zw * (uv - 0.5 - _DistortionCenterScale.xy);
    highp float ru = max(length(ruv), 1.0e-5);
    if (_DistortionAmount.w > 0.0)
        ru = tan(ru * _DistortionAmount.x) / (ru * _DistortionAmount.y);
    else
        ru = _DistortionAmount.x * atan(ru * _DistortionAmount.y) / ru;
    uv = uv + ruv * (ru - 1.0);
#endif
    return uv;
}
// ABERRATION (8 taps) and ABERRATION_LOW (3): the image read along the line from each pixel towards
// the centre, _AberrationAmount x its squared distance long, each tap tinted by the spectrum lookup at
// its place on the line and the sum divided by the tints.
mediump vec4 Source(highp vec2 uv)
{
#if defined(ABERRATION) || defined(ABERRATION_LOW)
#ifdef ABERRATION_LOW
    const int kTaps = 3;
#else
    const int kTaps = 8;
#endif
    highp vec2 coords = 2.0 * uv - 1.0;
    highp vec2 delta = -coords * dot(coords, coords) * _AberrationAmount / float(kTaps);
    highp vec2 pos = uv;
    mediump vec4 sum = vec4(0.0);
    mediump vec4 tints = vec4(0.0);
    for (int i = 0; i < kTaps; ++i)
    {
        mediump vec4 tint = vec4(texture(_SpectralLut, vec2((float(i) + 0.5) / float(kTaps), 0.5)).rgb, 1.0);
        sum += texture(_MainTex, Distort(pos)) * tint;
        tints += tint;
        pos += delta;
    }
    return sum / max(tints, vec4(1.0e-4));
#else
    return texture(_MainTex, Distort(uv));
#endif
}
void main()
{
    mediump vec4 color = Source(vUV);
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
