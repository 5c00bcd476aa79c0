// The engine tests start the managed runtime (the player's start-up does). Its collector finds
// references on thread stacks; AddressSanitizer's fake stacks would move locals off them, so this
// executable keeps them on the real stack.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}
