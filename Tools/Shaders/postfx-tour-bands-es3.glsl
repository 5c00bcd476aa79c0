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
uniform mediump sampler2D _MainTex;
// Soft horizontal bands of shade: x bands over the frame's height, y the shade at their darkest.
uniform mediump vec4 _TourBands;
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    mediump vec4 color = texture(_MainTex, vUV);
    highp float wave = 0.5 - 0.5 * cos(6.2831853 * vUV.y * _TourBands.x);
    color.rgb *= 1.0 - clamp(_TourBands.y, 0.0, 1.0) * wave;
    SV_Target0 = color;
}
#endif
