#pragma once
// The collector scans thread stacks conservatively, so a dead frame that still holds a managed
// object's address keeps the object alive. ClobberDeadStack overwrites the stack below its caller
// (where the frames of the calls the caller made have lain), so what the caller does next (a
// collection) finds no stale copies there. It clears nothing in the caller's own frame or above.
#include <cstddef>
#include <cstring>

__attribute__((noinline)) inline void ClobberDeadStack()
{
    constexpr std::size_t kBytes = 256 * 1024;
    unsigned char area[kBytes];
    std::memset(area, 0, kBytes);
    // Keeps the stores: the area is never read, so they would otherwise be dropped.
    asm volatile("" : : "r"(area) : "memory");
}

// CallWithScrubbedRegisters(fn) calls fn (a collection) with every general and vector register
// cleared: the collector takes the registers of the thread that collects as roots (it saves them on
// the stack it scans), and a register the caller's code last filled long ago can still hold a
// managed object's address. The caller's callee-saved registers are kept on the stack in complement
// form meanwhile (no longer a reference) and put back afterwards. Elsewhere than x86-64 it only
// calls fn.
__attribute__((noinline)) inline void CallWithScrubbedRegisters(void (*fn)())
{
#if defined(__x86_64__)
    asm volatile("mov %[fn], %%r10\n\t"
                 "mov %%rsp, %%rax\n\t"
                 "sub $128, %%rsp\n\t" // past the red zone
                 "and $-16, %%rsp\n\t"
                 "push %%rax\n\t" // the stack pointer to return to
                 "push %%rbx\n\t"
                 "push %%rbp\n\t"
                 "push %%r12\n\t"
                 "push %%r13\n\t"
                 "push %%r14\n\t"
                 "push %%r15\n\t"
                 "sub $8, %%rsp\n\t" // eight words: aligned for the call
                 "notq 8(%%rsp)\n\t"
                 "notq 16(%%rsp)\n\t"
                 "notq 24(%%rsp)\n\t"
                 "notq 32(%%rsp)\n\t"
                 "notq 40(%%rsp)\n\t"
                 "notq 48(%%rsp)\n\t"
                 "xor %%eax, %%eax\n\t"
                 "xor %%ebx, %%ebx\n\t"
                 "xor %%ecx, %%ecx\n\t"
                 "xor %%edx, %%edx\n\t"
                 "xor %%esi, %%esi\n\t"
                 "xor %%edi, %%edi\n\t"
                 "xor %%ebp, %%ebp\n\t"
                 "xor %%r8d, %%r8d\n\t"
                 "xor %%r9d, %%r9d\n\t"
                 "xor %%r11d, %%r11d\n\t"
                 "xor %%r12d, %%r12d\n\t"
                 "xor %%r13d, %%r13d\n\t"
                 "xor %%r14d, %%r14d\n\t"
                 "xor %%r15d, %%r15d\n\t"
                 "pxor %%xmm0, %%xmm0\n\t"
                 "pxor %%xmm1, %%xmm1\n\t"
                 "pxor %%xmm2, %%xmm2\n\t"
                 "pxor %%xmm3, %%xmm3\n\t"
                 "pxor %%xmm4, %%xmm4\n\t"
                 "pxor %%xmm5, %%xmm5\n\t"
                 "pxor %%xmm6, %%xmm6\n\t"
                 "pxor %%xmm7, %%xmm7\n\t"
                 "pxor %%xmm8, %%xmm8\n\t"
                 "pxor %%xmm9, %%xmm9\n\t"
                 "pxor %%xmm10, %%xmm10\n\t"
                 "pxor %%xmm11, %%xmm11\n\t"
                 "pxor %%xmm12, %%xmm12\n\t"
                 "pxor %%xmm13, %%xmm13\n\t"
                 "pxor %%xmm14, %%xmm14\n\t"
                 "pxor %%xmm15, %%xmm15\n\t"
                 "call *%%r10\n\t"
                 "notq 8(%%rsp)\n\t"
                 "notq 16(%%rsp)\n\t"
                 "notq 24(%%rsp)\n\t"
                 "notq 32(%%rsp)\n\t"
                 "notq 40(%%rsp)\n\t"
                 "notq 48(%%rsp)\n\t"
                 "add $8, %%rsp\n\t"
                 "pop %%r15\n\t"
                 "pop %%r14\n\t"
                 "pop %%r13\n\t"
                 "pop %%r12\n\t"
                 "pop %%rbp\n\t"
                 "pop %%rbx\n\t"
                 "pop %%rsp\n\t"
                 :
                 : [fn] "r"(fn)
                 : "rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "xmm0", "xmm1", "xmm2",
                   "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13",
                   "xmm14", "xmm15", "memory", "cc");
#else
    fn();
#endif
}
