#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in mediump vec4 in_COLOR0;
in highp vec4 in_TEXCOORD1;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
uniform highp vec4 _ScreenParams;
out mediump vec4 v_Id;
void main() {
  highp vec4 position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
  // Each corner moves 4 pixels out from the point: an 8-pixel square whatever the distance.
  position.xy += in_TEXCOORD1.xy * (8.0 / _ScreenParams.xy) * position.w;
  position.z -= 0.001 * position.w;
  gl_Position = position;
  v_Id = in_COLOR0;
}
#endif
#ifdef FRAGMENT
#version 300 es
in mediump vec4 v_Id;
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = v_Id; }
#endif
