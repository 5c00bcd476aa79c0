#ifdef VERTEX
attribute highp vec4 _glesVertex;
attribute highp vec3 _glesNormal;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_WorldToObject;
uniform highp mat4 durez_MatrixVP;
varying mediump vec3 vNormal;
void main()
{
    vNormal = normalize((vec4(_glesNormal, 0.0) * durez_WorldToObject).xyz);
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump float _Shininess;
varying mediump vec3 vNormal;
// The light pass reads the world normal and the highlight's shininess from here.
void main()
{
    gl_FragColor = vec4(normalize(vNormal) * 0.5 + 0.5, _Shininess);
}
#endif
