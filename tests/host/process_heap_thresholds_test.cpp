#include "process_heap_thresholds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

struct EnvironmentRow {
    const char *name;
    std::map<std::string, std::string> variables;
    bool chosen;
};

class ProcessHeapEnvironmentTest : public testing::TestWithParam<EnvironmentRow> {};

TEST_P(ProcessHeapEnvironmentTest, TheUsersChoiceStands)
{
    const EnvironmentRow &row = GetParam();
    const auto variable = [&row](const char *name) -> const char * {
        const auto found = row.variables.find(name);
        return found == row.variables.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(ProcessHeapThresholds::chosenByEnvironment(variable), row.chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProcessHeapEnvironmentTest,
    testing::Values(EnvironmentRow{"nothing", {}, false},
                    EnvironmentRow{"other_variables", {{"MALLOC_ARENA_MAX", "2"}, {"HOME", "/home/a"}}, false},
                    EnvironmentRow{"trim_variable", {{"MALLOC_TRIM_THRESHOLD_", "1048576"}}, true},
                    EnvironmentRow{"mmap_variable", {{"MALLOC_MMAP_THRESHOLD_", "65536"}}, true},
                    EnvironmentRow{"trim_tunable", {{"GLIBC_TUNABLES", "glibc.malloc.trim_threshold=0"}}, true},
                    EnvironmentRow{"mmap_tunable_after_another",
                                   {{"GLIBC_TUNABLES", "glibc.malloc.tcache_count=0:glibc.malloc.mmap_threshold=4096"}},
                                   true},
                    EnvironmentRow{"other_tunables",
                                   {{"GLIBC_TUNABLES", "glibc.malloc.arena_max=2:glibc.malloc.trim_thresholds=1"}},
                                   false},
                    EnvironmentRow{"empty_tunables", {{"GLIBC_TUNABLES", ""}}, false}),
    [](const testing::TestParamInfo<EnvironmentRow> &row) { return std::string(row.param.name); });

// glibc's own heap: under AddressSanitizer the sanitizer allocates instead.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)

constexpr std::size_t mebibyte = 1024 * 1024;

// The block's address leaves the function, so the compiler keeps the
// allocation (a block freed unused may be left out altogether).
void *volatile lastBlock = nullptr;

// Touches every page, so the block is resident as a used one would be.
void *usedBlock(std::size_t size)
{
    void *block = std::malloc(size);
    std::memset(block, 1, size);
    lastBlock = block;
    return lastBlock;
}

// Once held, freeing a big block mapped on its own no longer moves the
// limits: later big blocks are still mapped on their own, and another
// thread's heap gives back what it freed at its end.
TEST(ProcessHeapThresholdsTest, FreedMemoryGoesBackAfterABigBlockWasFreed)
{
    ProcessHeapThresholds::hold();
    // A big picture, mapped on its own and freed: unheld, this lifts glibc's
    // limits to 16 MiB and 32 MiB.
    std::free(usedBlock(16 * mebibyte));

    const std::size_t mappedBefore = mallinfo2().hblks;
    void *big = usedBlock(2 * ProcessHeapThresholds::limit);
    EXPECT_EQ(mallinfo2().hblks, mappedBefore + 1) << "a block above the limit came out of a heap";
    std::free(big);
    EXPECT_EQ(mallinfo2().hblks, mappedBefore);

    // 20 MiB in blocks below the limit, in a thread's own heap, then freed
    // (the thread lives on, as the media player's decoders do).
    std::size_t heapsBefore = 0;
    std::size_t heapsHeld = 0;
    std::size_t heapsAfter = 0;
    std::thread worker([&] {
        // The list first: nothing of it lies between the blocks.
        std::vector<void *> blocks;
        blocks.reserve(200);
        heapsBefore = mallinfo2().arena;
        for (int i = 0; i < 200; ++i)
            blocks.push_back(usedBlock(100 * 1024));
        heapsHeld = mallinfo2().arena;
        for (void *block : blocks)
            std::free(block);
        heapsAfter = mallinfo2().arena;
    });
    worker.join();
    ASSERT_GE(heapsHeld, heapsBefore + 19 * mebibyte);
    EXPECT_LE(heapsAfter, heapsBefore + ProcessHeapThresholds::limit + mebibyte)
        << "the thread's heap kept " << (heapsAfter - heapsBefore) << " bytes it had freed";
}

#endif

} // namespace
