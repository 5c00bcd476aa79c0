#include "Modules/Physics2D/Solver/SolverSettings.h"

namespace Solver2D
{

namespace
{
constinit b2SolverSettings s_SolverSettings{};
}

b2SolverSettings& GetSolverSettings()
{
    return s_SolverSettings;
}

} // namespace Solver2D
