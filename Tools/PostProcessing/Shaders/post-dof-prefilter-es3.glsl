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
// Depth of field, pass 2: the half-size image. Four source texels, each weighted by how blurred it
// is, so that sharp edges do not bleed, give the colour; alpha holds the signed CoC (fraction of the
// screen height) of the texel with the largest one.
uniform highp sampler2D _MainTex;
uniform highp sampler2D _DofCocTexture;
uniform highp float _DofMaxCoc;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
highp float Coc(highp vec2 uv)
{
    return (texture(_DofCocTexture, uv).r * 2.0 - 1.0) * _DofMaxCoc;
}
void main()
{
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    highp vec2 o[4];
    o[0] = vec2(-0.5, -0.5);
    o[1] = vec2(0.5, -0.5);
    o[2] = vec2(-0.5, 0.5);
    o[3] = vec2(0.5, 0.5);
    highp vec3 sum = vec3(0.0);
    highp float weights = 0.0;
    highp float coc = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        highp vec2 uv = vUV + o[i] * texel;
        highp float c = Coc(uv);
        highp float w = abs(c) + 1.0e-4;
        sum += texture(_MainTex, uv).rgb * w;
        weights += w;
        if (abs(c) > abs(coc))
            coc = c;
    }
    SV_Target0 = vec4(sum / weights, coc);
}
#endif
