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
// Pass 4, the second blur at GLSL ES 1.00: the blur of post-ao-blur-v-es3.glsl; one source texel is one
// target pixel (the derivative of the screen position) over the estimate's scale (_AoParams.z).
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 durez_CameraProjection;
highp float EyeDepth(highp vec2 uv)
{
    highp float d = texture2D(_CameraDepthTexture, clamp(uv, 0.0, 1.0)).r;
    return 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);
}
highp vec3 ViewPoint(highp vec2 uv, highp float z)
{
    highp vec2 scale = vec2(durez_CameraProjection[0][0], durez_CameraProjection[1][1]);
    return vec3((uv * 2.0 - 1.0) / scale * z, z);
}
uniform mediump sampler2D _MainTex;
uniform highp vec4 _AoParams;
varying highp vec2 vUV;
void main()
{
    highp vec2 pixel = vec2(dFdx(vUV.x), dFdy(vUV.y));
    highp vec2 texel = pixel / 1.0;
    highp vec2 stepUv = vec2(0.0, texel.y);
    highp float z = EyeDepth(vUV);
    highp float sum = 0.0;
    highp float weights = 0.0;
    for (int i = -3; i <= 3; ++i)
    {
        highp vec2 uv = vUV + stepUv * float(i);
        highp float dz = abs(EyeDepth(uv) - z) / max(z, 0.0001);
        highp float w = (4.0 - abs(float(i))) * (1.0 - smoothstep(0.05, 0.1, dz));
        sum += texture2D(_MainTex, uv).r * w;
        weights += w;
    }
    gl_FragColor = vec4(sum / max(weights, 0.0001), 0.0, 0.0, 1.0);
}
#endif
