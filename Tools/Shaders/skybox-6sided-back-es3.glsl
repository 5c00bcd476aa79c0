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
uniform lowp sampler2D _BackTex;
uniform mediump vec4 _Tint;
uniform mediump float _Exposure;
in highp vec2 v_UV;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    mediump vec4 texel = texture(_BackTex, v_UV);
    SV_Target0 = vec4(texel.rgb * _Tint.rgb * (2.0 * _Exposure), 1.0);
}
#endif
