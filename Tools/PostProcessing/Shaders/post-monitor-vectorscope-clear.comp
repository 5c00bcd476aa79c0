#version 310 es
// Zeroes the vectorscope's size x size counters: _Params = (width, height, size, linear); groups of
// 16 x 16 over the grid.
layout(local_size_x = 16, local_size_y = 16) in;
layout(std430, binding = 0) buffer _MonitorBuffer { uint counts[]; };
uniform highp vec4 _Params;
void main()
{
    uint size = uint(_Params.z + 0.5);
    uvec2 cell = gl_GlobalInvocationID.xy;
    if (cell.x < size && cell.y < size)
        counts[cell.y * size + cell.x] = 0u;
}
