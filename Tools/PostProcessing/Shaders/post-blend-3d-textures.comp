#version 310 es
// The 3D texture between _From and _To at _Params.w, one texel per invocation over
// _Params.xyz (width, height, depth); groups of 8 x 8 x 8.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 8) in;
uniform highp vec4 _Params;
uniform highp sampler3D _From;
uniform highp sampler3D _To;
layout(rgba16f, binding = 0) uniform writeonly highp image3D _Output;
void main()
{
    highp uvec3 id = gl_GlobalInvocationID;
    if (float(id.x) >= _Params.x || float(id.y) >= _Params.y || float(id.z) >= _Params.z)
        return;
    highp ivec3 texel = ivec3(id);
    imageStore(_Output, texel, mix(texelFetch(_From, texel, 0), texelFetch(_To, texel, 0), _Params.w));
}
