// The pages of bytes carried in the executable are let go once read, and
// nothing else is touched: the bytes read the same afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "resident_pages.hpp"

namespace {

constexpr std::size_t kBytes = 1 << 20;

// In the executable's read-only data: a file's bytes, as an embedded clip is.
alignas(4096) const unsigned char carried[kBytes] = {7, 1, 2, 3};

long resident_file_kb() {
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "RssFile:", 8) == 0) kb = std::atol(line + 8);
    std::fclose(f);
    return kb;
}

unsigned long sum(const unsigned char *p, std::size_t n) {
    unsigned long s = 0;
    for (std::size_t i = 0; i < n; ++i) s = s * 31 + p[i];
    return s;
}

TEST(ResidentPages, CarriedBytesAreLetGoAndReadTheSame) {
#if !defined(__linux__) || defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "Linux only";
#endif
    const unsigned long before = sum(carried, kBytes); // every page read
    const long resident = resident_file_kb();
    ASSERT_TRUE(release_read_only_pages(carried, kBytes));
    EXPECT_LE(resident_file_kb(), resident - static_cast<long>(kBytes / 1024) / 2) << "the pages stay resident";
    EXPECT_EQ(sum(carried, kBytes), before) << "the bytes read differently once let go";
}

TEST(ResidentPages, LeavesAnythingElseAlone) {
    std::vector<unsigned char> heap(kBytes, 5);
    heap[12345] = 9;
    EXPECT_FALSE(release_read_only_pages(heap.data(), heap.size()));
    EXPECT_EQ(heap[0], 5);
    EXPECT_EQ(heap[12345], 9);
    EXPECT_EQ(heap[kBytes - 1], 5);
    // Less than a whole page: nothing to let go.
    EXPECT_FALSE(release_read_only_pages(carried + 10, 100));
}

} // namespace
