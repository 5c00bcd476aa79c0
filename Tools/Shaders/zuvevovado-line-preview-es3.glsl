#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
uniform lowp vec4 _Color;
out lowp vec4 v_Color;
void main() {
  gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
  v_Color = in_COLOR0 * _Color;
}
#endif
#ifdef FRAGMENT
#version 300 es
in lowp vec4 v_Color;
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = v_Color; }
#endif
