#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in highp vec4 in_TEXCOORD0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
out highp vec2 v_UV;
void main()
{
    v_UV = in_TEXCOORD0.xy;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
#version 300 es
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _SecondTex;
uniform lowp sampler2D _ThirdTex;
in highp vec2 v_UV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    highp vec2 uv = v_UV;
    highp float y = texture(_MainTex, vec2(uv.x * 0.5, uv.y)).r * 255.0;
    highp float u = texture(_SecondTex, uv).r * 255.0;
    highp float v = texture(_ThirdTex, uv).r * 255.0;
    highp float c = 74.0 * y;
    highp vec3 rgb = vec3(c + 102.0 * v - 14240.0, c - 52.0 * v - 25.0 * u + 8672.0, c + 127.0 * u - 17440.0);
    mediump vec4 result = vec4(clamp(floor(rgb / 64.0), 0.0, 255.0) / 255.0, 1.0);
    highp float a = texture(_MainTex, vec2(0.5 + uv.x * 0.5, uv.y)).r;
    result.a = clamp((a * 255.0 - 16.0) / 219.0, 0.0, 1.0);
    SV_Target0 = result;
}
#endif
