#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in lowp vec4 in_COLOR0;
in highp vec4 in_TEXCOORD0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
uniform lowp vec4 _TintColor;
uniform highp vec4 _LightDirection;
out lowp vec4 vColor;
out highp vec2 vUV;
void main()
{
    highp vec3 normal = normalize((durez_ObjectToWorld * vec4(in_NORMAL0, 0.0)).xyz);
    lowp float light = abs(dot(normal, normalize(_LightDirection.xyz)));
    vColor = vec4(in_COLOR0.rgb * _TintColor.rgb * light, in_COLOR0.a * _TintColor.a);
    vUV = in_TEXCOORD0.xy;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
#version 300 es
in lowp vec4 vColor;
in highp vec2 vUV;
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = vColor; }
#endif
