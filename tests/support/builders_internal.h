// Pieces shared by the builders' source files.
#pragma once

#include "builders.h"

namespace storalis::test::detail {

// The four release keys of a VERSION file, then the extra ones.
KeyValues version_pairs(const Release& release, const KeyValues& extra);

}  // namespace storalis::test::detail
