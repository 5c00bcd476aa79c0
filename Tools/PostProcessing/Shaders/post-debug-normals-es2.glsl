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
#extension GL_OES_standard_derivatives : enable
// Pass 1: the surface normals as colour (x, y, z to red, green, blue, 0.5 for 0). With
// SOURCE_GBUFFER the deferred path's world normals; otherwise the view normals worked out from the
// camera depth's slopes on the screen.
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _ZBufferParams;
varying highp vec2 vUV;
void main()
{
#ifdef SOURCE_GBUFFER
    mediump vec3 normal = texture2D(_CameraGBufferTexture2, vUV).rgb * 2.0 - 1.0;
#else
    highp float depth = texture2D(_CameraDepthTexture, vUV).r;
    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    highp vec3 position = vec3((vUV * 2.0 - 1.0) * eye * 0.577, eye);
    highp vec3 normal = -normalize(cross(dFdx(position), dFdy(position)));
#endif
    gl_FragColor = vec4(normalize(normal) * 0.5 + 0.5, 1.0);
}
#endif
