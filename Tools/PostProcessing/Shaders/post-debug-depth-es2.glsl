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
// Pass 0: the camera depth as grey; _Params.x = 1 shows the linear 0-to-1 depth instead.
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _Params;
varying highp vec2 vUV;
void main()
{
    highp float depth = texture2D(_CameraDepthTexture, vUV).r;
    if (_Params.x > 0.5)
        depth = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
    gl_FragColor = vec4(vec3(depth), 1.0);
}
#endif
