#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
varying highp vec3 v_Dir;
void main()
{
    v_Dir = _glesMultiTexCoord0.xyz;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * _glesVertex);
}
#endif
#ifdef FRAGMENT
uniform lowp samplerCube _MainTex;
uniform highp float _Texel;
uniform highp float _Scale;
uniform highp float _Radius;
varying highp vec3 v_Dir;
void main()
{
    highp vec3 n = normalize(v_Dir);
    highp vec3 up = abs(n.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    highp vec3 t = normalize(cross(up, n));
    highp vec3 b = cross(n, t);
    highp float spread = _Texel * _Scale * _Radius;
    mediump vec4 sum = vec4(0.0);
    highp float total = 0.0;
    for (int i = -2; i <= 2; ++i)
    {
        for (int j = -2; j <= 2; ++j)
        {
            highp float w = (3.0 - abs(float(i))) * (3.0 - abs(float(j)));
            sum += w * textureCube(_MainTex, n + (float(i) * t + float(j) * b) * spread);
            total += w;
        }
    }
    gl_FragColor = sum / total;
}
#endif
