#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec4 in_TEXCOORD0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
out lowp vec4 vColor;
out highp vec2 vUV;
out highp vec2 vLocal;
void main()
{
    vColor = in_COLOR0;
    vUV = in_TEXCOORD0.xy;
    vLocal = in_POSITION0.xy;
    gl_Position = durez_MatrixVP * (durez_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
#version 300 es
uniform lowp sampler2D _MainTex;
uniform highp vec4 _ClipRect;
in lowp vec4 vColor;
in highp vec2 vUV;
in highp vec2 vLocal;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    // The sprite sheet times the vertex colour, premultiplied, inside the clip rectangle.
    lowp vec4 color = texture(_MainTex, vUV) * vColor;
    highp vec2 inside = step(_ClipRect.xy, vLocal) * step(vLocal, _ClipRect.zw);
    SV_Target0 = vec4(color.rgb * color.a, color.a) * (inside.x * inside.y);
}
#endif
