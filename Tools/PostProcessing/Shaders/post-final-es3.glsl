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
uniform lowp sampler2D _MainTex;
uniform highp vec4 _PostTexelSize;
#define SAMPLE texture

// The frame's last pass over the composite: a copy, or under FXAA (FXAA_LOW: a lighter blend) the
// edge smoothing: where the local luma contrast stands above the threshold, the pixel is blended
// with its neighbour across the edge by how far it stands from its neighbours' mean. Alpha is 1
// unless FXAA_KEEP_ALPHA keeps the source's. _PostTexelSize: (1 / width, 1 / height, width, height).
mediump float Luma(mediump vec3 c)
{
    return dot(c, vec3(0.299, 0.587, 0.114));
}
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
mediump vec4 Final(highp vec2 uv)
{
    mediump vec4 m = SAMPLE(_MainTex, uv);
#if defined(FXAA) || defined(FXAA_LOW)
    highp vec2 t = _PostTexelSize.xy;
    mediump float lm = Luma(m.rgb);
    mediump float ln = Luma(SAMPLE(_MainTex, uv + vec2(0.0, t.y)).rgb);
    mediump float ls = Luma(SAMPLE(_MainTex, uv - vec2(0.0, t.y)).rgb);
    mediump float le = Luma(SAMPLE(_MainTex, uv + vec2(t.x, 0.0)).rgb);
    mediump float lw = Luma(SAMPLE(_MainTex, uv - vec2(t.x, 0.0)).rgb);
    mediump float hi = max(max(max(ln, ls), max(le, lw)), lm);
    mediump float lo = min(min(min(ln, ls), min(le, lw)), lm);
    mediump float range = hi - lo;
    if (range >= max(0.0312, hi * 0.125))
    {
        bool horizontal = abs(ln + ls - 2.0 * lm) >= abs(le + lw - 2.0 * lm);
        highp vec2 across = horizontal ? vec2(0.0, t.y) : vec2(t.x, 0.0);
        mediump float towards = horizontal ? (abs(ln - lm) >= abs(ls - lm) ? 1.0 : -1.0)
                                           : (abs(le - lm) >= abs(lw - lm) ? 1.0 : -1.0);
        mediump float sub = clamp(abs((ln + ls + le + lw) * 0.25 - lm) / range, 0.0, 1.0);
#ifdef FXAA_LOW
        mediump float amount = sub * sub * 0.5;
#else
        mediump float amount = sub * sub * 0.75;
#endif
        mediump vec3 other = SAMPLE(_MainTex, uv + across * towards).rgb;
        m.rgb = mix(m.rgb, other, amount);
    }
#endif
#ifndef FXAA_KEEP_ALPHA
    m.a = 1.0;
#endif
    return m;
}
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    mediump vec4 color = Final(vUV);
    color.rgb += Dither(vUV);
    SV_Target0 = color;
}
#endif
