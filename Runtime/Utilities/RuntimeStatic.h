#pragma once
// Runtime statics: global state that units register before main and that engine start-up creates
// in ascending order (InitializeRuntimeStatics) and shutdown destroys in reverse order
// (ReleaseRuntimeStatics), possibly several times per process. Thread-local keys use order
// kRuntimeStaticOrderThreadLocal, most statics 0. Registration happens in static initialisers;
// the walks run on the main thread.

#include <cstdint>

inline constexpr int32_t kRuntimeStaticOrderThreadLocal = -1000000;

using RuntimeStaticCallback = void (*)(void* userData);

struct RuntimeStaticRecord
{
    int32_t order = 0;
    void* userData = nullptr;
    RuntimeStaticCallback create = nullptr;
    RuntimeStaticCallback destroy = nullptr;
    bool created = false;
    RuntimeStaticRecord* next = nullptr;
    RuntimeStaticRecord* previous = nullptr;
};

void RegisterRuntimeStatic(RuntimeStaticRecord* record, RuntimeStaticCallback create, RuntimeStaticCallback destroy,
                           int32_t order, void* userData);
void UnregisterRuntimeStatic(RuntimeStaticRecord* record);
void InitializeRuntimeStatics();
void ReleaseRuntimeStatics();
