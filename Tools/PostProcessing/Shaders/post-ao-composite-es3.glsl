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
// Pass 5: multiplied over the opaque image (blend destination colour, zero).
uniform mediump sampler2D _AoResult;
uniform mediump vec4 _AoColor;
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    // Occlusion tinted: white minus the tint colour darkens by each channel.
    mediump float occlusion = 1.0 - texture(_AoResult, vUV).r;
    mediump vec3 factor = 1.0 - occlusion * _AoColor.rgb;
    SV_Target0 = vec4(factor, 1.0);
}
#endif
