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
uniform mediump float _AlphaParam;
in highp vec2 v_UV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    highp vec2 uv = v_UV;
    mediump vec4 c = texture(_MainTex, uv);
    c.a *= _AlphaParam;
    SV_Target0 = c;
}
#endif
