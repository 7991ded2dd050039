#include "core/largeblocks.h"

#include <QtGlobal>

#include <cstdlib>
#include <new>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace corvantis {
namespace {

constexpr std::size_t LARGE_PAGE = std::size_t(2) << 20;

bool is_large(std::size_t bytes)
{
#ifdef Q_OS_LINUX
    return bytes >= LARGE_PAGE;
#else
    Q_UNUSED(bytes);
    return false;
#endif
}

}  // namespace

void* allocate_large_block(std::size_t bytes)
{
    if (!is_large(bytes))
        return ::operator new(bytes);
    const std::size_t rounded = (bytes + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
    void* block = std::aligned_alloc(LARGE_PAGE, rounded);
    if (!block)
        throw std::bad_alloc();
#ifdef Q_OS_LINUX
    // Only a hint: where large pages are off, the block simply fills page by page.
    ::madvise(block, rounded, MADV_HUGEPAGE);
#endif
    return block;
}

void free_large_block(void* block, std::size_t bytes) noexcept
{
    if (is_large(bytes))
        std::free(block);
    else
        ::operator delete(block);
}

}  // namespace corvantis
