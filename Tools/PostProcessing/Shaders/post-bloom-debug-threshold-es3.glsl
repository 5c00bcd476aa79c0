#ifdef VERTEX
#version 300 es
// The screen triangle is given in clip space: (-1,-1), (-1,3), (3,-1).
in highp vec4 in_POSITION0;
out highp vec2 vUV;
void main()
{
    vUV = in_POSITION0.xy * 0.5 + 0.5;
    gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
// Bloom. Debug overlay: the exposed, clamped and thresholded frame.
// _BloomTexelSize: (1 / width, 1 / height) of _MainTex.
#define SAMPLE texture
uniform highp sampler2D _MainTex;
uniform highp sampler2D _BloomTexture;
uniform highp sampler2D _AutoExposureTexture;
uniform highp vec4 _BloomThreshold;
uniform highp vec4 _Params;
uniform highp float _SampleScale;
uniform highp vec4 _ColorIntensity;
uniform highp vec4 _BloomTexelSize;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;

// Threshold with a soft knee: _BloomThreshold = (threshold, threshold - knee, 2 knee, 0.25 / knee).
highp vec3 Threshold(highp vec3 c)
{
    highp float br = max(c.r, max(c.g, c.b));
    highp float rq = clamp(br - _BloomThreshold.y, 0.0, _BloomThreshold.z);
    rq = _BloomThreshold.w * rq * rq;
    return c * max(rq, br - _BloomThreshold.x) / max(br, 1.0e-4);
}
highp vec3 Box4(highp vec2 uv, highp vec2 texel)
{
    highp vec4 d = texel.xyxy * vec4(-1.0, -1.0, 1.0, 1.0);
    return (SAMPLE(_MainTex, uv + d.xy).rgb + SAMPLE(_MainTex, uv + d.zy).rgb +
            SAMPLE(_MainTex, uv + d.xw).rgb + SAMPLE(_MainTex, uv + d.zw).rgb) * 0.25;
}
highp vec3 Box13(highp vec2 uv, highp vec2 texel)
{
    highp vec3 A = SAMPLE(_MainTex, uv + texel * vec2(-1.0, -1.0)).rgb;
    highp vec3 B = SAMPLE(_MainTex, uv + texel * vec2(0.0, -1.0)).rgb;
    highp vec3 C = SAMPLE(_MainTex, uv + texel * vec2(1.0, -1.0)).rgb;
    highp vec3 D = SAMPLE(_MainTex, uv + texel * vec2(-0.5, -0.5)).rgb;
    highp vec3 E = SAMPLE(_MainTex, uv + texel * vec2(0.5, -0.5)).rgb;
    highp vec3 F = SAMPLE(_MainTex, uv + texel * vec2(-1.0, 0.0)).rgb;
    highp vec3 G = SAMPLE(_MainTex, uv).rgb;
    highp vec3 H = SAMPLE(_MainTex, uv + texel * vec2(1.0, 0.0)).rgb;
    highp vec3 I = SAMPLE(_MainTex, uv + texel * vec2(-0.5, 0.5)).rgb;
    highp vec3 J = SAMPLE(_MainTex, uv + texel * vec2(0.5, 0.5)).rgb;
    highp vec3 K = SAMPLE(_MainTex, uv + texel * vec2(-1.0, 1.0)).rgb;
    highp vec3 L = SAMPLE(_MainTex, uv + texel * vec2(0.0, 1.0)).rgb;
    highp vec3 M = SAMPLE(_MainTex, uv + texel * vec2(1.0, 1.0)).rgb;
    highp vec2 div = (1.0 / 4.0) * vec2(0.5, 0.125);
    highp vec3 o = (D + E + I + J) * div.x;
    o += (A + B + G + F) * div.y;
    o += (B + C + H + G) * div.y;
    o += (F + G + L + K) * div.y;
    o += (G + H + M + L) * div.y;
    return o;
}
highp vec3 Tent9(highp vec2 uv, highp vec2 texel, highp float scale)
{
    highp vec4 d = texel.xyxy * vec4(1.0, 1.0, -1.0, 0.0) * scale;
    highp vec3 s = SAMPLE(_MainTex, uv - d.xy).rgb;
    s += SAMPLE(_MainTex, uv - d.wy).rgb * 2.0;
    s += SAMPLE(_MainTex, uv - d.zy).rgb;
    s += SAMPLE(_MainTex, uv + d.zw).rgb * 2.0;
    s += SAMPLE(_MainTex, uv).rgb * 4.0;
    s += SAMPLE(_MainTex, uv + d.xw).rgb * 2.0;
    s += SAMPLE(_MainTex, uv + d.zy).rgb;
    s += SAMPLE(_MainTex, uv + d.wy).rgb * 2.0;
    s += SAMPLE(_MainTex, uv + d.xy).rgb;
    return s * (1.0 / 16.0);
}
highp vec3 BoxUp(highp vec2 uv, highp vec2 texel, highp float scale)
{
    highp vec4 d = texel.xyxy * vec4(-1.0, -1.0, 1.0, 1.0) * (scale * 0.5);
    return (SAMPLE(_MainTex, uv + d.xy).rgb + SAMPLE(_MainTex, uv + d.zy).rgb +
            SAMPLE(_MainTex, uv + d.xw).rgb + SAMPLE(_MainTex, uv + d.zw).rgb) * 0.25;
}
highp vec3 Prefiltered(highp vec3 c)
{
    c *= SAMPLE(_AutoExposureTexture, vec2(0.5, 0.5)).r;
    c = min(vec3(_Params.x), c);
    return Threshold(c);
}
void main()
{
    highp vec3 c = Prefiltered(SAMPLE(_MainTex, vUV).rgb);
    SV_Target0 = vec4(c, 1.0);
}
#endif
