#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec4 in_TEXCOORD0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
out lowp vec4 v_Color;
out highp vec2 v_UV;
void main() {
  gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
  v_Color = in_COLOR0;
  v_UV = in_TEXCOORD0.xy;
}
#endif
#ifdef FRAGMENT
#version 300 es
uniform lowp sampler2D _MainTex;
in lowp vec4 v_Color;
in highp vec2 v_UV;
layout(location = 0) out mediump vec4 SV_Target0;
void main() {
  lowp vec4 color = v_Color;
  color.a *= texture(_MainTex, v_UV).a;
  SV_Target0 = color;
}
#endif
