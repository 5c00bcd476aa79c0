#ifdef VERTEX
#version 300 es
// The screen triangle in clip space: (-1,-1), (-1,3), (3,-1).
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
// Pass 3: pixels holding a NaN or an infinity in magenta, the others as they are (clamped).
uniform highp sampler2D _MainTex;
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
bool Bad(highp float v)
{
    return !(v == v) || abs(v) > 65504.0;
}
void main()
{
    highp vec4 color = texture(_MainTex, vUV);
    bool bad = Bad(color.r) || Bad(color.g) || Bad(color.b) || Bad(color.a);
    SV_Target0 = bad ? vec4(1.0, 0.0, 1.0, 1.0) : vec4(clamp(color.rgb, 0.0, 1.0), 1.0);
}
#endif
