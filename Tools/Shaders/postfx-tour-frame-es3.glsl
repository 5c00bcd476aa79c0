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
// xy: the border's width in texture coordinates; the border is drawn in _TourFrameColor.
uniform highp vec4 _TourFrame;
uniform mediump vec4 _TourFrameColor;
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    mediump vec4 color = texture(_MainTex, vUV);
    highp vec2 edge = min(vUV, 1.0 - vUV);
    if (edge.x < _TourFrame.x || edge.y < _TourFrame.y)
        color.rgb = mix(color.rgb, _TourFrameColor.rgb, _TourFrameColor.a);
    SV_Target0 = color;
}
#endif
