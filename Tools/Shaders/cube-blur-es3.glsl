#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
out highp vec3 v_Dir;
void main()
{
    v_Dir = in_TEXCOORD0.xyz;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
#version 300 es
uniform lowp samplerCube _MainTex;
uniform highp float _Level;
uniform highp float _Texel;
uniform highp float _Scale;
uniform highp float _Radius;
in highp vec3 v_Dir;
layout(location = 0) out mediump vec4 SV_Target0;
// A tent filter over a 5 x 5 grid of directions around the texel's, spread over _Radius texels of
// the destination level (a face spans two units of the cube).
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
            highp vec3 d = n + (float(i) * t + float(j) * b) * spread;
            sum += w * textureLod(_MainTex, d, _Level);
            total += w;
        }
    }
    SV_Target0 = sum / total;
}
#endif
