// The kernel port decides once per process which backend answers its calls.
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "backend.h"

namespace kport {
namespace {

struct Choice {
    pid_t process = 0;
    const Backend *backend = nullptr;
    std::string state_file;
};

std::mutex choice_mutex;
Choice choice;

// Under choice_mutex. Nothing changes when the state file's name cannot be copied.
void choose_locked()
{
    const Backend *chosen = &linux_backend;
    std::string state_file;
#ifdef STORALIS_SIMULATOR
    const char *named = std::getenv(KERNEL_SIM_STATE_ENV);
    if (named && *named) {
        chosen = &simulator_backend;
        state_file = named;
    }
#endif
    choice.state_file = std::move(state_file);
    choice.backend = chosen;
    choice.process = ::getpid();
}

}  // namespace

const Backend &backend()
{
    std::lock_guard lock(choice_mutex);
    if (!choice.backend || choice.process != ::getpid())
        choose_locked();
    return *choice.backend;
}

void choose_backend()
{
    std::lock_guard lock(choice_mutex);
    choose_locked();
}

std::string chosen_state_file()
{
    std::lock_guard lock(choice_mutex);
    return choice.state_file;
}

}  // namespace kport
