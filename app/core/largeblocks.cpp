/*
 * Hands out memory that Linux can back with large pages once a block reaches 2 MiB, and ordinary
 * operator new memory otherwise.
 */
#include "core/largeblocks.h"

#include <QtGlobal>

#include <new>

#ifdef Q_OS_LINUX
#include <sys/mman.h>

#include <cstdlib>
#endif

namespace corvantis {

#ifdef Q_OS_LINUX
namespace {

constexpr std::size_t LARGE_PAGE = std::size_t(2) << 20;

}  // namespace
#endif

void* allocate_large_block(std::size_t bytes)
{
#ifdef Q_OS_LINUX
    if (bytes >= LARGE_PAGE) {
        // aligned_alloc() wants a multiple of the alignment, so the size is rounded up: 3 MiB
        // becomes 4 MiB.
        const std::size_t rounded = (bytes + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
        void* block = std::aligned_alloc(LARGE_PAGE, rounded);
        if (!block)
            throw std::bad_alloc();
        // Only a hint: where large pages are off, the block simply fills page by page.
        ::madvise(block, rounded, MADV_HUGEPAGE);
        return block;
    }
#endif
    return ::operator new(bytes);
}

void free_large_block(void* block, std::size_t bytes) noexcept
{
#ifdef Q_OS_LINUX
    // The size alone selects the release function, so it must be the one given to
    // allocate_large_block().
    if (bytes >= LARGE_PAGE) {
        std::free(block);
        return;
    }
#endif
    Q_UNUSED(bytes);
    ::operator delete(block);
}

}  // namespace corvantis
