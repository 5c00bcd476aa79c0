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
// Motion blur, pass 4: the longest velocity of the tile and its eight neighbours.
uniform highp sampler2D _MainTex;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    highp vec2 longest = vec2(0.0);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
        {
            highp vec2 v = texture(_MainTex, vUV + vec2(float(x), float(y)) * texel).rg;
            if (dot(v, v) > dot(longest, longest))
                longest = v;
        }
    SV_Target0 = vec4(longest, 0.0, 0.0);
}
#endif
