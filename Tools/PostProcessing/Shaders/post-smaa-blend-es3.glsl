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
#define SAMPLE texture
// Morphological anti-aliasing, step 3 of 3: neighbourhood blending. Each pixel of the source
// (_MainTex) moves towards its neighbours by the weights the previous step left: its own (towards the
// pixel above, red; towards the one on the left, blue), the pixel below's (green: towards that one)
// and the pixel on the right's (alpha: towards that one). Weights that add up to more than 1 are
// scaled down to 1. The source's alpha is kept.
uniform highp sampler2D _MainTex;
uniform highp sampler2D _SmaaBlendWeights;
uniform highp vec4 _SmaaTexelSize;
highp vec4 Pass(highp vec2 uv)
{
    highp vec2 t = _SmaaTexelSize.xy;
    highp vec4 c = SAMPLE(_MainTex, uv);
    highp vec4 own = SAMPLE(_SmaaBlendWeights, uv);
    highp float toTop = own.r;
    highp float toLeft = own.b;
    highp float toBottom = SAMPLE(_SmaaBlendWeights, uv - vec2(0.0, t.y)).g;
    highp float toRight = SAMPLE(_SmaaBlendWeights, uv + vec2(t.x, 0.0)).a;
    highp float sum = toTop + toLeft + toBottom + toRight;
    if (sum < 0.00001)
        return c;
    highp float scale = sum > 1.0 ? 1.0 / sum : 1.0;
    highp vec3 mixed = c.rgb * (1.0 - sum * scale);
    mixed += scale * toTop * SAMPLE(_MainTex, uv + vec2(0.0, t.y)).rgb;
    mixed += scale * toLeft * SAMPLE(_MainTex, uv - vec2(t.x, 0.0)).rgb;
    mixed += scale * toBottom * SAMPLE(_MainTex, uv - vec2(0.0, t.y)).rgb;
    mixed += scale * toRight * SAMPLE(_MainTex, uv + vec2(t.x, 0.0)).rgb;
    return vec4(mixed, c.a);
}
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    SV_Target0 = Pass(vUV);
}
#endif
