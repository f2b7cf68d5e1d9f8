// No C++ exception leaves a port function: memory running out anywhere in a call,
// also while its journal text is built, is -1 with errno ENOMEM and the error state.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#include <sdk/error.h>

#include "sim_fixture.h"

namespace {

// When positive, the allocation that brings it to zero fails.
std::atomic<long> allocations_until_failure{0};

}  // namespace

// This test program's allocator: malloc, failing one chosen allocation on request.
void *operator new(std::size_t size)
{
    if (allocations_until_failure.load() > 0 && allocations_until_failure.fetch_sub(1) == 1)
        throw std::bad_alloc();
    if (void *block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void *operator new[](std::size_t size)
{
    return ::operator new(size);
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept
{
    return ::operator new(size, tag);
}

// Not inlined, so the compiler does not pair the free with a new it sees elsewhere.
__attribute__((noinline)) void operator delete(void *block) noexcept
{
    std::free(block);
}

__attribute__((noinline)) void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}

__attribute__((noinline)) void operator delete[](void *block) noexcept
{
    std::free(block);
}

__attribute__((noinline)) void operator delete[](void *block, std::size_t) noexcept
{
    std::free(block);
}

__attribute__((noinline)) void operator delete(void *block, const std::nothrow_t &) noexcept
{
    std::free(block);
}

__attribute__((noinline)) void operator delete[](void *block, const std::nothrow_t &) noexcept
{
    std::free(block);
}

namespace kernel_test {
namespace {

TEST_F(FisFlashTest, EveryAllocationFailureOfACallIsOutOfMemory)
{
    ASSERT_EQ(KernelSimSync(), 0);
    Fd rd = open("/dev/mtd2");
    ASSERT_GE(rd.get(), 0);
    long failing = 1;
    for (;; ++failing) {
        SLIBErrorSetCode(0);
        allocations_until_failure = failing;
        errno = 0;
        int result = KernelMtdErase(rd.get(), 0x1000, 0x1000);
        int err = errno;
        bool failed_one = allocations_until_failure.exchange(0) <= 0;
        if (!failed_one) {
            EXPECT_EQ(result, 0) << "with no allocation failing";
            break;
        }
        EXPECT_EQ(result, -1) << "allocation " << failing;
        EXPECT_EQ(err, ENOMEM) << "allocation " << failing;
        EXPECT_EQ(SLIBErrorGet(), ERR_OUT_OF_MEMORY) << "allocation " << failing;
        ASSERT_LT(failing, 10000);
    }
    EXPECT_GT(failing, 1);
    EXPECT_EQ(last_journal(), "mtd-erase /dev/mtd2 start=0x1000 length=0x1000 -> 0");
}

}  // namespace
}  // namespace kernel_test
