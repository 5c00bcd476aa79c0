#version 310 es
// Zeroes the waveform's cells, four counters (red, green, blue, luminance) each: _Params = (width,
// height, linear, 0); groups of 16 x 16 over width x height.
layout(local_size_x = 16, local_size_y = 16) in;
layout(std430, binding = 0) buffer _MonitorBuffer { uvec4 cells[]; };
uniform highp vec4 _Params;
void main()
{
    uvec2 cell = gl_GlobalInvocationID.xy;
    uint width = uint(_Params.x + 0.5);
    if (cell.x < width && float(cell.y) < _Params.y)
        cells[cell.y * width + cell.x] = uvec4(0u);
}
