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
// Pass 4: deuteranopia simulated (a full deficiency, as a matrix over RGB), mixed in by _Params.x.
uniform mediump sampler2D _MainTex;
uniform mediump vec4 _Params;
varying highp vec2 vUV;
void main()
{
    mediump vec3 color = clamp(texture2D(_MainTex, vUV).rgb, 0.0, 1.0);
    mediump vec3 simulated = clamp(mat3(0.367322, 0.280085, -0.011820, 0.860646, 0.672501, 0.042940, -0.227968, 0.047413, 0.968881) * color, 0.0, 1.0);
    gl_FragColor = vec4(mix(color, simulated, clamp(_Params.x, 0.0, 1.0)), 1.0);
}
#endif
