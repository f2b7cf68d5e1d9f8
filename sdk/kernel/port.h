// What every port function does around its backend's call.
#pragma once

#include <cerrno>
#include <optional>

#include <sdk/error.h>
#include <sdk/internal/toolkit.h>

#include "backend.h"

namespace kport SLIB_HIDDEN {

// -1 with errno err: an argument that both backends refuse.
inline int fail(int err)
{
    errno = err;
    return -1;
}

// The result of a guarded call: when SLIB_NO_THROW caught an exception (and set the error
// state), -1 with errno ENOMEM for exhausted memory, EIO for anything else.
template <class Result>
Result answer(const std::optional<Result> &result)
{
    if (result)
        return *result;
    errno = SLIBErrorGet() == ERR_OUT_OF_MEMORY ? ENOMEM : EIO;
    return -1;
}

}  // namespace kport

// The chosen backend's call (a member of kport::Backend with its arguments), returning
// Result; no C++ exception gets past it to the C caller.
#define KPORT_CALL(Result, ...)                                                               \
    ::kport::answer<Result>(SLIB_NO_THROW(std::optional<Result>(), [&]() -> std::optional<Result> { \
        return ::kport::backend().__VA_ARGS__;                                                 \
    }))
