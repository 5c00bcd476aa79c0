#pragma once

// Paths a test, tool or benchmark program gets from its build: a checked-in folder of data, a built
// program it runs. The compiler cache keys each compilation on its text, so a compile definition that
// held a checkout's absolute path would compile the program's sources afresh at every new checkout.
// Instead engine_build_paths (cmake/EngineArea.cmake) defines each name as a call, for example
// SAMPLE_SHADERS as EngineBuildPath("SAMPLE_SHADERS"), and writes one source per program that holds
// the values. This header reaches every source of such a program through the compiler's -include.
//
// The value is a null-terminated path that lives as long as the program; a name the program was not
// given yields "".
const char* EngineBuildPath(const char* name);
