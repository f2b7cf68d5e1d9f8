// The FIS directory record as the appliance's FIS entry request rewrites it: shared by the
// simulator and the stock kernel's stand-in, so both patch the same bytes.
#pragma once

#include <span>

#include <sdk/internal/toolkit.h>
#include <sdk/kernel.h>

namespace kport SLIB_HIDDEN {

enum class FisPatch {
    patched,  // the record of that name now holds the entry's values
    ended,    // the directory's end record came first: there is no such record
    absent,   // not among these records; the directory may go on after them
};

// Looks through whole records (a trailing part shorter than a record is ignored) for the
// first one whose name equals entry.name, case-insensitively, and writes the entry's flash
// address, length and data length into it; every other byte, its name too, stays as it was.
FisPatch patch_fis_record(std::span<char> records, const KernelFisEntryUpdate &entry);

}  // namespace kport
