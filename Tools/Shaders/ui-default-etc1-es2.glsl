#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
varying lowp vec4 v_Color;
varying highp vec2 v_UV;
varying highp vec2 v_Local;
void main() {
  gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
  v_Color = _glesColor;
  v_UV = _glesMultiTexCoord0.xy;
  v_Local = _glesVertex.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _AlphaTex;
uniform lowp vec4 _TextureSampleAdd;
uniform highp vec4 _ClipRect;
varying lowp vec4 v_Color;
varying highp vec2 v_UV;
varying highp vec2 v_Local;
void main() {
  lowp vec4 color = (vec4(texture2D(_MainTex, v_UV).rgb, texture2D(_AlphaTex, v_UV).r) + _TextureSampleAdd) * v_Color;
#ifdef DUREZ_UI_CLIP_RECT
  highp vec2 inside = step(_ClipRect.xy, v_Local) * step(v_Local, _ClipRect.zw);
  color.a *= inside.x * inside.y;
#endif
#ifdef DUREZ_UI_ALPHACLIP
  if (color.a < 0.001)
    discard;
#endif
  gl_FragColor = color;
}
#endif
