#ifdef VERTEX
// The screen triangle is given in clip space: (-1,-1), (-1,3), (3,-1).
uniform highp vec4 _UvTransform;
attribute vec4 _glesVertex;
varying highp vec2 vUV;
void main()
{
    highp vec2 uv = _glesVertex.xy * 0.5 + 0.5;
    vUV = uv * _UvTransform.xy + _UvTransform.zw;
    gl_Position = vec4(_glesVertex.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
// The built-in stack in one pass (see the ES 3.0 form for the keywords and values).
uniform lowp sampler2D _MainTex;
uniform mediump float _LumaInAlpha;
#ifdef GRAIN
uniform mediump sampler2D _GrainTexture;
uniform highp vec4 _GrainParams1;
uniform highp vec4 _GrainParams2;
#endif
varying highp vec2 vUV;
void main()
{
    mediump vec4 color = texture2D(_MainTex, vUV);
#ifdef GRAIN
    mediump vec3 grain = texture2D(_GrainTexture, vUV * _GrainParams2.xy + _GrainParams2.zw).rgb;
    grain = (grain - 0.5) * 2.0;
    mediump float luma = dot(clamp(color.rgb, 0.0, 1.0), vec3(0.2126, 0.7152, 0.0722));
    mediump float response = mix(1.0, 1.0 - sqrt(luma), _GrainParams1.x);
    color.rgb += color.rgb * grain * _GrainParams1.y * response * 0.05;
#endif
#ifdef FINALPASS
    color.rgb = clamp(color.rgb, 0.0, 1.0);
#else
    // For the final pass's edge smoothing, which reads luma from alpha when asked to.
    if (_LumaInAlpha > 0.5)
        color.a = dot(clamp(color.rgb, 0.0, 1.0), vec3(0.299, 0.587, 0.114));
#endif
    gl_FragColor = color;
}
#endif
