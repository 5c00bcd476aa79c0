#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
void main()
{
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform mediump vec4 durez_Ambient;
layout(location = 0) out mediump vec4 SV_Target0;
// The surface shows the ambient colour alone, as the loop hands it over.
void main()
{
    SV_Target0 = vec4(durez_Ambient.rgb, 1.0);
}
#endif
