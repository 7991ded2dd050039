#pragma once

#include <cstddef>

namespace corvantis {

// An allocator for arrays of many megabytes that are filled once and then only read, such as a
// backup's folder map. On Linux a block of 2 MB or more is aligned to the system's large pages and
// marked for them, so that filling it costs one page fault every 2 MB instead of one every 4 kB;
// on a virtual machine those faults took longer than reading the map itself. Smaller blocks, and
// other systems, come from the ordinary heap. Any thread; an allocation that fails throws
// std::bad_alloc as the standard allocator does.

void* allocate_large_block(std::size_t bytes);
void free_large_block(void* block, std::size_t bytes) noexcept;

template <typename T>
class LargeBlockAllocator {
public:
    using value_type = T;

    LargeBlockAllocator() = default;
    template <typename U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count) { return static_cast<T*>(allocate_large_block(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) noexcept { free_large_block(block, count * sizeof(T)); }

    friend bool operator==(const LargeBlockAllocator&, const LargeBlockAllocator&) { return true; }
};

}  // namespace corvantis
