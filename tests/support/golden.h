// Golden files: the exact bytes of a fixed on-disk or packed layout, kept in tests/golden/ and
// shared by every build, so a layout written on armel reads back the same on x86-64 and the
// other way round. STORALIS_UPDATE_GOLDEN=1 writes the files anew from this build instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

namespace storalis::test {

inline std::string golden_path(std::string_view name)
{
    return std::string(STORALIS_SOURCE_DIR "/tests/golden/") + std::string(name);
}

inline std::string read_golden(std::string_view name)
{
    std::ifstream in(golden_path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes equal the golden file's; the first difference is named.
inline ::testing::AssertionResult matches_golden(std::string_view name, std::string_view bytes)
{
    if (const char *update = std::getenv("STORALIS_UPDATE_GOLDEN"); update && *update == '1') {
        std::ofstream(golden_path(name), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return ::testing::AssertionSuccess();
    }
    const std::string golden = read_golden(name);
    if (golden.empty())
        return ::testing::AssertionFailure() << "no golden file " << golden_path(name);
    size_t at = 0;
    while (at < golden.size() && at < bytes.size() && golden[at] == bytes[at])
        ++at;
    if (at == golden.size() && at == bytes.size())
        return ::testing::AssertionSuccess();
    std::ostringstream why;
    why << name << ": " << bytes.size() << " bytes against " << golden.size() << " golden; first difference at offset "
        << at;
    if (at < golden.size() && at < bytes.size()) {
        char detail[64];
        std::snprintf(detail, sizeof detail, " (0x%02X, golden 0x%02X)", static_cast<unsigned char>(bytes[at]),
                      static_cast<unsigned char>(golden[at]));
        why << detail;
    }
    return ::testing::AssertionFailure() << why.str();
}

} // namespace storalis::test
