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
// Motion blur, pass 3: the longest velocity over the _TileMaxLoop x _TileMaxLoop tiles of 8 pixels
// that make one final tile, read from its centre at offsets _TileMaxOffset + (i, j) tiles.
uniform highp sampler2D _MainTex;
uniform highp vec4 _TileMaxOffset;
uniform highp float _TileMaxLoop;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    int loops = int(_TileMaxLoop + 0.5);
    highp vec2 longest = vec2(0.0);
    for (int i = 0; i < 64; ++i)
    {
        if (i >= loops)
            break;
        for (int j = 0; j < 64; ++j)
        {
            if (j >= loops)
                break;
            highp vec2 v = texture(_MainTex, vUV + (_TileMaxOffset.xy + vec2(float(i), float(j))) * texel).rg;
            if (dot(v, v) > dot(longest, longest))
                longest = v;
        }
    }
    SV_Target0 = vec4(longest, 0.0, 0.0);
}
#endif
