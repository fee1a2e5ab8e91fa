// resident_pages.hpp: lets go of the pages of bytes carried in the executable
// once they have been read (the embedded sound files, each decoded once).
//
// Only whole pages inside a read-only segment loaded from the executable or a
// library are released: reading them again brings them back from the file,
// so nothing is lost. Anything else (the heap, the stack, writable data) is
// left alone. Linux only; elsewhere nothing is done.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

namespace resident_pages_detail {
struct Range {
    std::uintptr_t from, to;
    bool inside_read_only;
};
inline int find_segment(dl_phdr_info *info, std::size_t, void *data) {
    auto *r = static_cast<Range *>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto &ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W)) continue;
        const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        if (r->from >= start && r->to <= start + ph.p_filesz) {
            r->inside_read_only = true;
            return 1;
        }
    }
    return 0;
}
} // namespace resident_pages_detail

// Releases the whole pages of [bytes, bytes + length); true when it did.
inline bool release_read_only_pages(const void *bytes, std::size_t length) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(bytes);
    resident_pages_detail::Range r{(at + page - 1) / page * page, (at + length) / page * page, false};
    if (r.to <= r.from) return false;
    dl_iterate_phdr(resident_pages_detail::find_segment, &r);
    return r.inside_read_only && madvise(reinterpret_cast<void *>(r.from), r.to - r.from, MADV_DONTNEED) == 0;
}
#else
inline bool release_read_only_pages(const void *, std::size_t) { return false; }
#endif
