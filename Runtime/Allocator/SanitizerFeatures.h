#pragma once
// Which sanitizers instrument this build, read once from each compiler's own signal: g++ defines
// __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__, clang answers __has_feature(address_sanitizer) and
// __has_feature(thread_sanitizer) instead. Code that differs under a sanitizer tests
// ENGINE_ADDRESS_SANITIZER or ENGINE_THREAD_SANITIZER (defined as 1, or not at all), never the
// compilers' macros, so that both compilers build the same thing. Macros only, no includes.

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define ENGINE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ENGINE_THREAD_SANITIZER 1
#endif
#endif
