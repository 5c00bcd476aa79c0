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
// Pass 6: tritanopia simulated (a full deficiency, as a matrix over RGB), mixed in by _Params.x.
uniform mediump sampler2D _MainTex;
uniform mediump vec4 _Params;
varying highp vec2 vUV;
void main()
{
    mediump vec3 color = clamp(texture2D(_MainTex, vUV).rgb, 0.0, 1.0);
    mediump vec3 simulated = clamp(mat3(1.255528, -0.078411, 0.004733, -0.076749, 0.930809, 0.691367, -0.178779, 0.147602, 0.303900) * color, 0.0, 1.0);
    gl_FragColor = vec4(mix(color, simulated, clamp(_Params.x, 0.0, 1.0)), 1.0);
}
#endif
