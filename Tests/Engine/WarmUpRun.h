#pragma once
// A warm-up made of a test fixture: Run gives the fixture's set-up, then Exercise unless the set-up
// failed fatally, then its tear-down, outside any test. A warm-up derives from WarmUpRun<ItsFixture>
// and fills Exercise; its function for enginetests::AddTestWarmUp makes one and runs it, so the
// engine's and the runtime's first-use state exists before the first test.
//
// Threads: main thread only.

namespace enginetests
{
template <class Fixture>
class WarmUpRun : public Fixture
{
public:
    void TestBody() override {}
    void Run()
    {
        this->SetUp();
        if (!this->HasFatalFailure())
            Exercise();
        this->TearDown();
    }

protected:
    virtual void Exercise() = 0;
};
} // namespace enginetests
