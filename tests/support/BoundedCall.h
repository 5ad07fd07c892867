#pragma once
// Runs a call that must come back on a thread of its own, for tests of code that once waited for
// ever (a read of a pipe, of the kernel's message log): a call that does not come back within the
// limit ends the test program with a message instead of holding the whole run, since its thread
// cannot be ended. The limit is far above any pause of a loaded machine: a hang is for ever.

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

namespace qm::test {

template <typename TResult>
TResult BoundedCall(const std::string& AWhat, std::function<TResult()> ACall,
                    std::chrono::seconds ALimit = std::chrono::seconds(60))
{
    auto task = std::make_shared<std::packaged_task<TResult()>>(std::move(ACall));
    std::future<TResult> result = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (result.wait_for(ALimit) != std::future_status::ready) {
        std::fprintf(stderr, "\nFAILED: %s did not come back in %lld s\n", AWhat.c_str(),
                     static_cast<long long>(ALimit.count()));
        std::fflush(stderr);
        ::_exit(1);
    }
    return result.get();
}

} // namespace qm::test
