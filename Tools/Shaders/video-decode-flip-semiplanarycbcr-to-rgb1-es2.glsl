#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
varying highp vec2 v_UV;
void main()
{
    v_UV = _glesMultiTexCoord0.xy;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _SecondTex;
varying highp vec2 v_UV;
void main()
{
    highp vec2 uv = v_UV;
    uv.y = 1.0 - uv.y;
    highp float y = texture2D(_MainTex, vec2(uv.x, uv.y)).r * 255.0;
    highp vec2 uvc = texture2D(_SecondTex, uv).ra * 255.0;
    highp float u = uvc.x;
    highp float v = uvc.y;
    highp float c = 74.0 * y;
    highp vec3 rgb = vec3(c + 102.0 * v - 14240.0, c - 52.0 * v - 25.0 * u + 8672.0, c + 127.0 * u - 17440.0);
    mediump vec4 result = vec4(clamp(floor(rgb / 64.0), 0.0, 255.0) / 255.0, 1.0);
    gl_FragColor = result;
}
#endif
