#ifdef VERTEX
// The screen triangle in clip space: (-1,-1), (-1,3), (3,-1).
attribute vec4 _glesVertex;
varying highp vec2 vUV;
void main()
{
    vUV = _glesVertex.xy * 0.5 + 0.5;
    gl_Position = vec4(_glesVertex.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
// Pass 5: protanopia simulated (a full deficiency, as a matrix over RGB), mixed in by _Params.x.
uniform mediump sampler2D _MainTex;
uniform mediump vec4 _Params;
varying highp vec2 vUV;
void main()
{
    mediump vec3 color = clamp(texture2D(_MainTex, vUV).rgb, 0.0, 1.0);
    mediump vec3 simulated = clamp(mat3(0.152286, 0.114503, -0.003882, 1.052583, 0.786281, -0.048116, -0.204868, 0.099216, 1.051998) * color, 0.0, 1.0);
    gl_FragColor = vec4(mix(color, simulated, clamp(_Params.x, 0.0, 1.0)), 1.0);
}
#endif
