#pragma once
// An allocator that keeps freed objects' memory for the next object of the same size on the same
// thread. A message layer builds a display object for every block and character of a page and drops
// them all when the page is cleared; handing that memory straight to the next page spares the
// general allocator its slow paths for thousands of objects per page.
#include <cstddef>
#include <new>
#include <vector>

namespace velorin {

namespace detail {

// Free chunks of one size on one thread. Never destroyed, so that an object freed while the thread
// ends finds it whole; the chunks it holds are few and stay reachable.
template <size_t Size>
std::vector<void*>& recycledChunks() {
    thread_local auto* chunks = new std::vector<void*>();
    return *chunks;
}

}  // namespace detail

template <typename T>
class CRecyclingAllocator {
public:
    using value_type = T;

    // Chunks kept per size and thread: about two full pages of characters.
    static constexpr size_t kKeep = 2048;

    CRecyclingAllocator() = default;
    template <typename U>
    CRecyclingAllocator(const CRecyclingAllocator<U>&) {}

    T* allocate(size_t n) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        if (n == 1) {
            std::vector<void*>& chunks = detail::recycledChunks<sizeof(T)>();
            if (!chunks.empty()) {
                void* chunk = chunks.back();
                chunks.pop_back();
                return static_cast<T*>(chunk);
            }
        }
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }

    void deallocate(T* pointer, size_t n) {
        if (n == 1) {
            std::vector<void*>& chunks = detail::recycledChunks<sizeof(T)>();
            if (chunks.size() < kKeep) {
                chunks.push_back(pointer);
                return;
            }
        }
        ::operator delete(pointer);
    }

    template <typename U>
    bool operator==(const CRecyclingAllocator<U>&) const {
        return true;
    }
};

}  // namespace velorin
