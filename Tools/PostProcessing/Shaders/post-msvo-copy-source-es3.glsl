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
// Pass 4: the first channel of the draw's source (a depth map given to the generation, resolved when
// it is multisampled) into a single-channel float target the kernels can read, stretched over it as
// pass 0 does the camera's depth.
uniform highp sampler2D _MainTex;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    SV_Target0 = vec4(texture(_MainTex, vUV).r, 0.0, 0.0, 1.0);
}
#endif
