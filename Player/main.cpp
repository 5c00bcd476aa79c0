// The player executable for Linux hosts. For now it brings the engine's lowest layers up and down
// again; it grows with every subsystem until the application layer takes over.
#include "Runtime/Logging/LogAssert.h"

int main(int, char**)
{
    LogString("vantorel: runtime foundation up");
    LogString("vantorel: shut down");
    return 0;
}
