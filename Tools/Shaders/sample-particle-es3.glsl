#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec4 in_TEXCOORD0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
uniform lowp vec4 _TintColor;
out lowp vec4 vColor;
out highp vec2 vUV;
void main()
{
    vColor = in_COLOR0 * _TintColor;
    vUV = in_TEXCOORD0.xy;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
#version 300 es
uniform lowp sampler2D _MainTex;
in lowp vec4 vColor;
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = texture(_MainTex, vUV) * vColor; }
#endif
