#version 310 es
// The 3D texture between _From and the colour _Color at _Params.w, one texel per invocation
// over _Params.xyz (width, height, depth); groups of 4 x 4 x 4.
layout(local_size_x = 4, local_size_y = 4, local_size_z = 4) in;
uniform highp vec4 _Params;
uniform highp vec4 _Color;
uniform highp sampler3D _From;
layout(rgba16f, binding = 0) uniform writeonly highp image3D _Output;
void main()
{
    highp uvec3 id = gl_GlobalInvocationID;
    if (float(id.x) >= _Params.x || float(id.y) >= _Params.y || float(id.z) >= _Params.z)
        return;
    highp ivec3 texel = ivec3(id);
    imageStore(_Output, texel, mix(texelFetch(_From, texel, 0), _Color, _Params.w));
}
