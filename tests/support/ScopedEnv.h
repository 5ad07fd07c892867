#pragma once
// An environment variable set for one scope, for every test program.

#include <cstdlib>
#include <optional>
#include <string>

namespace qm::test {

// Sets an environment variable for one scope and puts the old value back.
class TScopedEnv {
public:
    TScopedEnv(const char* AName, const std::string& AValue) : FName(AName)
    {
        if (const char* old = std::getenv(AName)) FOld = old;
        ::setenv(AName, AValue.c_str(), 1);
    }
    ~TScopedEnv()
    {
        if (FOld) ::setenv(FName, FOld->c_str(), 1);
        else ::unsetenv(FName);
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* FName;
    std::optional<std::string> FOld;
};

} // namespace qm::test
