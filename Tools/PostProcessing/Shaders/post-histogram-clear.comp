#version 310 es
// Zeroes the 128 counters of the luminance histogram; groups of 16.
layout(local_size_x = 16) in;
layout(std430, binding = 0) buffer HistogramBuffer { uint _HistogramBuffer[]; };
void main()
{
    uint i = gl_GlobalInvocationID.x;
    if (i < 128u)
        _HistogramBuffer[i] = 0u;
}
