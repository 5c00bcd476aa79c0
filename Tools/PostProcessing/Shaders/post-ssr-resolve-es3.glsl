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
// The resolve: the frame's colour at the test's hit, its weight the hit faded towards the screen's
// edges (over _Params.x / 2 of the screen) and towards the end of the march (over the last
// _Params.y of it). A miss is transparent black.
uniform highp sampler2D _MainTex;
uniform highp sampler2D _SsrTest;
uniform highp vec4 _Params;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp vec4 test = texture(_SsrTest, vUV);
    if (test.w <= 0.0)
    {
        SV_Target0 = vec4(0.0);
        return;
    }
    highp vec2 edges = min(test.xy, 1.0 - test.xy);
    highp float edge = _Params.x > 0.0 ? clamp(min(edges.x, edges.y) / (_Params.x * 0.5), 0.0, 1.0) : 1.0;
    highp float far = _Params.y > 0.0 ? clamp((1.0 - test.z) / _Params.y, 0.0, 1.0) : 1.0;
    SV_Target0 = vec4(texture(_MainTex, test.xy).rgb, edge * far);
}
#endif
