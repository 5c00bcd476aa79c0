#ifdef VERTEX
attribute highp vec4 _glesVertex;
uniform highp mat4 durez_ObjectToWorld;
uniform highp mat4 durez_MatrixVP;
uniform highp mat4 _PreviousM;
uniform highp mat4 _PreviousVP;
uniform highp mat4 _NonJitteredVP;
uniform highp float _MotionVectorDepthBias;
varying highp vec4 vCurrent;
varying highp vec4 vPrevious;
void main()
{
    highp vec4 world = durez_ObjectToWorld * _glesVertex;
    gl_Position = durez_MatrixVP * world;
    // The object is drawn over the camera's depth: the bias keeps it from fighting itself.
    gl_Position.z += _MotionVectorDepthBias * gl_Position.w;
    vCurrent = _NonJitteredVP * world;
    vPrevious = _PreviousVP * (_PreviousM * _glesVertex);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp float _ForceNoMotion;
varying highp vec4 vCurrent;
varying highp vec4 vPrevious;
void main()
{
    // Half the move in normalised device units: the move in viewport units.
    highp vec2 motion = (vCurrent.xy / vCurrent.w - vPrevious.xy / vPrevious.w) * 0.5;
    gl_FragColor = vec4(_ForceNoMotion > 0.5 ? vec2(0.0) : motion, 0.0, 1.0);
}
#endif
