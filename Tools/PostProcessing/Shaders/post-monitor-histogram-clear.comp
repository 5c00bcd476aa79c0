#version 310 es
// Zeroes the channel histogram's 256 counters; groups of 16.
layout(local_size_x = 16) in;
layout(std430, binding = 0) buffer _MonitorBuffer { uint counts[]; };
void main()
{
    uint i = gl_GlobalInvocationID.x;
    if (i < 256u)
        counts[i] = 0u;
}
