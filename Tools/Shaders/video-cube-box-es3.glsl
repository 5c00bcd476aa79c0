#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
out highp vec3 v_Dir;
void main()
{
    v_Dir = in_POSITION0.xyz;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
#version 300 es
uniform lowp samplerCube _Cube;
in highp vec3 v_Dir;
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = texture(_Cube, v_Dir); }
#endif
