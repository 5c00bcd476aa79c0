#ifdef VERTEX
#version 300 es
in highp vec4 in_POSITION0;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
uniform highp mat4 _PreviousM;
uniform highp mat4 _PreviousVP;
uniform highp mat4 _NonJitteredVP;
uniform highp float _MotionVectorDepthBias;
out highp vec4 vCurrent;
out highp vec4 vPrevious;
void main()
{
    highp vec4 world = durez_ObjectToWorld * in_POSITION0;
    gl_Position = durez_MatrixVP * world;
    // The object is drawn over the camera's depth: the bias keeps it from fighting itself.
    gl_Position.z += _MotionVectorDepthBias * gl_Position.w;
    vCurrent = _NonJitteredVP * world;
    vPrevious = _PreviousVP * (_PreviousM * in_POSITION0);
}
#endif
#ifdef FRAGMENT
#version 300 es
precision highp float;
uniform highp float _ForceNoMotion;
in highp vec4 vCurrent;
in highp vec4 vPrevious;
layout(location = 0) out highp vec4 SV_Target0;
void main()
{
    // Half the move in normalised device units: the move in viewport units.
    highp vec2 motion = (vCurrent.xy / vCurrent.w - vPrevious.xy / vPrevious.w) * 0.5;
    SV_Target0 = vec4(_ForceNoMotion > 0.5 ? vec2(0.0) : motion, 0.0, 1.0);
}
#endif
