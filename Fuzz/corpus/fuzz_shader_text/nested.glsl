#ifdef FRAGMENT
#ifdef LIGHTING
uniform vec4 _LightColor0;
#ifndef SHADOWS
#endif
#endif
#ifdef FRAGMENT_EXTRA
#endif
#endif
