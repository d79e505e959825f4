// Large blocks straight from the system on Windows, so that they go back to it when freed.
//
// The C runtime's malloc serves every block from a Windows heap. Windows' own heap maps the
// largest blocks on their own and decommits free space, but Wine's maps only blocks of about
// 508 KiB and more and keeps every other freed page of a heap committed: pictures of tens or
// hundreds of KiB (a card's photograph, a frame shaped for it, a window's strip, a download's
// body) leave holes between the small blocks that stay, and each new size makes the heap
// bigger. The rule of glibc's with its threshold fixed (large_blocks.cpp) holds here, on Windows
// and under Wine alike, from a lower size: a block of 32 KiB or more is a mapping of its own,
// released when freed. Such a block spans eight pages and more, so the page its header adds
// and the rounding up to whole pages cost little; below it, a mapping would cost more than
// the heap's holes do.
//
// The linker sends every call to malloc, calloc, realloc and free in the executable (Qt's,
// the C++ runtime's, ours) here (--wrap, set by this library's link options); __real_* are
// the C runtime's own.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <malloc.h>

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);

void* __wrap_malloc(size_t size);
void* __wrap_calloc(size_t count, size_t size);
void* __wrap_realloc(void* block, size_t size);
void __wrap_free(void* block);
}

namespace {
constexpr size_t kThreshold = 32 * 1024;

// A mapping starts on a 64 KiB boundary with this header; the caller's block follows it, so
// its address is 16 past a boundary, which a heap block's rarely is, and then its header
// tells (it holds the mapping's own address, scrambled).
struct alignas(16) Header {
    size_t size; // the caller's
    uintptr_t check;
};
static_assert(sizeof(Header) == 16);
constexpr uintptr_t kScramble = uintptr_t(0x6c61726765626c6bULL);
constexpr uintptr_t kGranularity = 64 * 1024;

Header* headerOf(void* block)
{
    const auto address = reinterpret_cast<uintptr_t>(block);
    if (address % kGranularity != sizeof(Header))
        return nullptr;
    auto* header = reinterpret_cast<Header*>(address - sizeof(Header));
    return header->check == (reinterpret_cast<uintptr_t>(header) ^ kScramble) ? header : nullptr;
}

void* mapBlock(size_t size)
{
    if (size > SIZE_MAX - sizeof(Header))
        return nullptr;
    void* base =
        VirtualAlloc(nullptr, size + sizeof(Header), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!base)
        return nullptr;
    auto* header = static_cast<Header*>(base);
    header->size = size;
    header->check = reinterpret_cast<uintptr_t>(header) ^ kScramble;
    return header + 1; // the system's pages come zeroed
}
} // namespace

extern "C" void* __wrap_malloc(size_t size)
{
    return size >= kThreshold ? mapBlock(size) : __real_malloc(size);
}

extern "C" void* __wrap_calloc(size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    return count * size >= kThreshold ? mapBlock(count * size) : __real_calloc(count, size);
}

extern "C" void __wrap_free(void* block)
{
    if (!block)
        return;
    if (Header* header = headerOf(block)) {
        header->check = 0;
        VirtualFree(header, 0, MEM_RELEASE);
        return;
    }
    __real_free(block);
}

extern "C" void* __wrap_realloc(void* block, size_t size)
{
    if (!block)
        return __wrap_malloc(size);
    if (size == 0) {
        __wrap_free(block);
        return nullptr;
    }
    Header* header = headerOf(block);
    if (!header && size < kThreshold)
        return __real_realloc(block, size);
    const size_t old = header ? header->size : _msize(block);
    if (header && size >= kThreshold && size <= old) {
        header->size = size; // shrinking in place keeps the pages: rare, and freed with it
        return block;
    }
    void* moved = __wrap_malloc(size);
    if (!moved)
        return nullptr; // the old block stays the caller's, as realloc promises
    std::memcpy(moved, block, old < size ? old : size);
    __wrap_free(block);
    return moved;
}
