#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
uniform lowp vec4 _TintColor;
uniform highp vec4 _LightDirection;
varying lowp vec4 vColor;
varying highp vec2 vUV;
void main()
{
    highp vec3 normal = normalize((durez_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz);
    lowp float light = abs(dot(normal, normalize(_LightDirection.xyz)));
    vColor = vec4(_glesColor.rgb * _TintColor.rgb * light, _glesColor.a * _TintColor.a);
    vUV = _glesMultiTexCoord0.xy;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
}
#endif
#ifdef FRAGMENT
varying lowp vec4 vColor;
varying highp vec2 vUV;
void main() { gl_FragColor = vColor; }
#endif
