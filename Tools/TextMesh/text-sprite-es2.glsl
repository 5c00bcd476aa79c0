#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
varying lowp vec4 vColor;
varying highp vec2 vUV;
varying highp vec2 vLocal;
void main()
{
    vColor = _glesColor;
    vUV = _glesMultiTexCoord0.xy;
    vLocal = _glesVertex.xy;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp vec4 _ClipRect;
varying lowp vec4 vColor;
varying highp vec2 vUV;
varying highp vec2 vLocal;
void main()
{
    // The sprite sheet times the vertex colour, premultiplied, inside the clip rectangle.
    lowp vec4 color = texture2D(_MainTex, vUV) * vColor;
    highp vec2 inside = step(_ClipRect.xy, vLocal) * step(vLocal, _ClipRect.zw);
    gl_FragColor = vec4(color.rgb * color.a, color.a) * (inside.x * inside.y);
}
#endif
