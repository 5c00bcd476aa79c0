#pragma once
// The device's processor count, as the application layer reports it to the engine. On this
// platform it is the number of processors the process may run on (its affinity mask), queried once
// and cached while positive. The job system sizes its worker pool from it. Any thread.

int GetProcessorCount();
// The platform runtime's entry for the same query.
int DurezAppLayerStub();
