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
// One slice of a texture array, chosen by the global depth slice.
uniform lowp sampler2DArray _MainTex;
uniform highp float _DepthSlice;
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = texture(_MainTex, vec3(vUV, _DepthSlice));
}
#endif
