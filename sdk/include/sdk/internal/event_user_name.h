// Where the event logs learn the account name of a user id. Until a program links the user
// database, the C library's account look-up answers; the user database installs its own
// look-up here, so that an event names the user as the appliance's own files know it.
#pragma once

#include <sys/types.h>

#include <string>

#include <sdk/internal/toolkit.h>

namespace slib::events {

// The account name of uid; "" when there is none. Must not throw.
using UserNameLookup = std::string (*)(uid_t uid);

// nullptr restores the C library's look-up.
SLIB_HIDDEN void set_user_name_lookup(UserNameLookup lookup) noexcept;

} // namespace slib::events
