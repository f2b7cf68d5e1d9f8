// For harnesses of code that reads the appliance's fixed paths (/etc, /tmp, /var, /usr/kivo...):
// the process enters the test sandbox once, so every input is written to, and read back from,
// the sandbox's own files and never the host's.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include <sdk/internal/toolkit.h>

#include "sandbox.h"

namespace storalis::fuzz {

// Enters the sandbox (once; later calls do nothing). Call from LLVMFuzzerInitialize. The
// sandbox is left and removed when the process exits.
inline void enter_appliance()
{
    static std::unique_ptr<storalis::test::Sandbox> sandbox;
    if (sandbox)
        return;
    if (const char *problem = storalis::test::Sandbox::setup_problem()) {
        fprintf(stderr, "sandbox unavailable: %s\n", problem);
        abort();
    }
    sandbox = std::make_unique<storalis::test::Sandbox>();
    sandbox->enter();
}

// Writes text as the whole file at path, making its folders; aborts when it cannot.
inline void put_file(const std::string &path, std::string_view text, mode_t mode = 0644)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    slib::Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!fd.valid())
        abort();
    for (size_t done = 0; done < text.size();) {
        ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
        if (n <= 0)
            abort();
        done += static_cast<size_t>(n);
    }
}

// The whole file at path ("" when it is missing).
inline std::string get_file(const std::string &path)
{
    std::string out;
    slib::File f(fopen(path.c_str(), "rbe"));
    if (!f)
        return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f.get())) > 0;)
        out.append(buf, n);
    return out;
}

}  // namespace storalis::fuzz
