#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_WorldToObject;
uniform highp mat4 durez_MatrixVP;
out mediump vec3 vNormal;
void main()
{
    vNormal = normalize((vec4(in_NORMAL0, 0.0) * durez_WorldToObject).xyz);
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision mediump float;
uniform mediump float _Shininess;
in mediump vec3 vNormal;
layout(location = 0) out mediump vec4 SV_Target0;
// The light pass reads the world normal and the highlight's shininess from here.
void main()
{
    SV_Target0 = vec4(normalize(vNormal) * 0.5 + 0.5, _Shininess);
}
#endif
