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
uniform highp sampler2D _AutoExposureTexture;
#if defined(BLOOM) || defined(BLOOM_LOW)
uniform highp sampler2D _BloomTexture;
uniform mediump sampler2D _DirtTexture;
uniform highp vec4 _BloomSettings;
uniform highp vec4 _BloomColor;
uniform highp vec4 _DirtTileOffset;
uniform highp vec4 _BloomTexelSize;
#endif
#ifdef VIGNETTE
uniform mediump sampler2D _VignetteMask;
uniform highp vec4 _VignetteColor;
uniform highp vec4 _VignetteCenter;
uniform highp vec4 _VignetteParams;
uniform highp float _VignetteMode;
uniform highp float _VignetteOpacity;
#endif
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
#ifdef DISTORT
uniform highp vec4 _DistortionCenterScale;
uniform highp vec4 _DistortionAmount;
#endif
#if defined(ABERRATION) || defined(ABERRATION_LOW)
uniform mediump sampler2D _SpectralLut;
uniform highp float _AberrationAmount;
#endif
// Blue-noise dithering of the frame's last pass: the layer binds one of its 64 x 64 noise tiles
// (_DitherTexture, one texel a pixel: _DitherCoords.xy the screen in tiles, .zw this frame's random
// shift) and the noise, shaped to a triangular spread, moves each channel by at most one 8-bit step.
// _DitherCoords stays zero on a frame the layer does not dither.
uniform mediump sampler2D _DitherTexture;
uniform highp vec4 _DitherCoords;
mediump vec3 Dither(highp vec2 uv)
{
    if (_DitherCoords.x <= 0.0)
        return vec3(0.0);
    mediump float n = texture(_DitherTexture, uv * _DitherCoords.xy + _DitherCoords.zw).r * 2.0 - 1.0;
    n = sign(n) * (1.0 - sqrt(1.0 - abs(n)));
    return vec3(n / 255.0);
}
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
    // Bloom and the vignette follow the lens as the image does.
    highp vec2 uvDistorted = Distort(vUV);
    // Auto exposure's 1 x 1 exposure (solid white when it did not run).
    color.rgb *= texture(_AutoExposureTexture, vec2(0.5, 0.5)).r;
#if defined(BLOOM) || defined(BLOOM_LOW)
    // Bloom: the pyramid's top (_BloomSettings: sample scale, boost, dirt intensity, levels), through
    // a 9-tap tent (BLOOM) or a 4-tap box (BLOOM_LOW), tinted, with the lens dirt it lights.
    highp vec2 bt = _BloomTexelSize.xy * _BloomSettings.x;
#ifdef BLOOM
    highp vec4 bd = vec4(bt, -bt.x, 0.0);
    highp vec3 bloom = texture(_BloomTexture, uvDistorted - bd.xy).rgb + texture(_BloomTexture, uvDistorted - bd.wy).rgb * 2.0 +
                       texture(_BloomTexture, uvDistorted - bd.zy).rgb + texture(_BloomTexture, uvDistorted + bd.zw).rgb * 2.0 +
                       texture(_BloomTexture, uvDistorted).rgb * 4.0 + texture(_BloomTexture, uvDistorted + bd.xw).rgb * 2.0 +
                       texture(_BloomTexture, uvDistorted + bd.zy).rgb + texture(_BloomTexture, uvDistorted + bd.wy).rgb * 2.0 +
                       texture(_BloomTexture, uvDistorted + bd.xy).rgb;
    bloom *= 1.0 / 16.0;
#else
    highp vec4 bd = vec4(-bt, bt) * 0.5;
    highp vec3 bloom = (texture(_BloomTexture, uvDistorted + bd.xy).rgb + texture(_BloomTexture, uvDistorted + bd.zy).rgb +
                        texture(_BloomTexture, uvDistorted + bd.xw).rgb + texture(_BloomTexture, uvDistorted + bd.zw).rgb) * 0.25;
#endif
    bloom *= _BloomSettings.y;
    highp vec3 dirt = texture(_DirtTexture, vUV * _DirtTileOffset.xy + _DirtTileOffset.zw).rgb * _BloomSettings.z;
    color.rgb += bloom * _BloomColor.rgb + dirt * bloom;
#endif
#ifdef VIGNETTE
    if (_VignetteMode < 0.5)
    {
        // Classic: an ellipse around the centre (_VignetteParams: intensity x 3, smoothness x 5,
        // roundness, rounded), made round on screen when rounded.
        highp vec2 size = vec2(textureSize(_MainTex, 0));
        highp float aspect = size.x / max(size.y, 1.0);
        highp vec2 d = abs(uvDistorted - _VignetteCenter.xy) * _VignetteParams.x;
        d.x *= mix(1.0, aspect, _VignetteParams.w);
        d = pow(clamp(d, 0.0, 1.0), vec2(_VignetteParams.z));
        highp float f = pow(clamp(1.0 - dot(d, d), 0.0, 1.0), _VignetteParams.y);
        color.rgb *= mix(_VignetteColor.rgb, vec3(1.0), f);
        color.a = mix(1.0, color.a, f);
    }
    else
    {
        // Masked: the mask's red channel (white keeps the frame), at the given opacity.
        highp float f = texture(_VignetteMask, uvDistorted).r;
        highp vec3 tinted = color.rgb * mix(_VignetteColor.rgb, vec3(1.0), f);
        color.rgb = mix(color.rgb, tinted, _VignetteOpacity);
        color.a = mix(1.0, color.a, f);
    }
#endif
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
    color.rgb = clamp(color.rgb + Dither(vUV), 0.0, 1.0);
#else
    // For the final pass's edge smoothing, which reads luma from alpha when asked to.
    if (_LumaInAlpha > 0.5)
        color.a = dot(clamp(color.rgb, 0.0, 1.0), vec3(0.299, 0.587, 0.114));
#endif
    SV_Target0 = color;
}
#endif
