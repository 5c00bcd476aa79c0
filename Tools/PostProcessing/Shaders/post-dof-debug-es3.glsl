#ifdef VERTEX
#version 300 es
// The screen triangle is given in clip space: (-1,-1), (-1,3), (3,-1).
in highp vec4 in_POSITION0;
out highp vec2 vUV;
void main()
{
    vUV = in_POSITION0.xy * 0.5 + 0.5;
    gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
#version 300 es
// Depth of field, pass 9: the CoC over the image's grey: nearer than focus red, farther blue, in
// focus the grey itself.
uniform highp sampler2D _MainTex;
uniform highp sampler2D _DofCocTexture;
in highp vec2 vUV;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    highp float coc = texture(_DofCocTexture, vUV).r * 2.0 - 1.0;
    highp float grey = dot(clamp(texture(_MainTex, vUV).rgb, 0.0, 1.0), vec3(0.2126, 0.7152, 0.0722));
    highp vec3 tint = coc < 0.0 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 0.0, 1.0);
    SV_Target0 = vec4(mix(vec3(grey), tint, clamp(abs(coc), 0.0, 1.0) * 0.8), 1.0);
}
#endif
