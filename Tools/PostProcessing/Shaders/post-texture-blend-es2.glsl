#ifdef VERTEX
// The screen triangle is given in clip space: (-1,-1), (-1,3), (3,-1).
attribute vec4 _glesVertex;
varying highp vec2 vUV;
void main()
{
    vUV = _glesVertex.xy * 0.5 + 0.5;
    gl_Position = vec4(_glesVertex.xy, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
uniform highp sampler2D _BlendTargetTexture;
uniform highp float _BlendAmount;
varying highp vec2 vUV;
void main()
{
    // The texture between the source and the target texture at the blend amount.
    gl_FragColor = mix(texture2D(_MainTex, vUV), texture2D(_BlendTargetTexture, vUV), _BlendAmount);
}
#endif
