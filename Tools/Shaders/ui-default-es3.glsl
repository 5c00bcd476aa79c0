#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec4 in_TEXCOORD0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
out lowp vec4 v_Color;
out highp vec2 v_UV;
out highp vec2 v_Local;
void main() {
  gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
  v_Color = in_COLOR0;
  v_UV = in_TEXCOORD0.xy;
  v_Local = in_POSITION0.xy;
}
#endif
#ifdef FRAGMENT
#version 300 es
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
uniform highp vec4 _ClipRect;
in lowp vec4 v_Color;
in highp vec2 v_UV;
in highp vec2 v_Local;
layout(location = 0) out mediump vec4 SV_Target0;
void main() {
  lowp vec4 color = (texture(_MainTex, v_UV) + _TextureSampleAdd) * v_Color;
#ifdef DUREZ_UI_CLIP_RECT
  highp vec2 inside = step(_ClipRect.xy, v_Local) * step(v_Local, _ClipRect.zw);
  color.a *= inside.x * inside.y;
#endif
#ifdef DUREZ_UI_ALPHACLIP
  if (color.a < 0.001)
    discard;
#endif
  SV_Target0 = color;
}
#endif
