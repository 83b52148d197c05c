#include "tests/support/AllocationFaults.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace vt::test {

namespace {

// 0: every allocation is served.
std::atomic<std::size_t> failFrom{0};

void* Allocate(std::size_t size) noexcept {
    const std::size_t limit = failFrom.load(std::memory_order_relaxed);
    if (limit != 0 && size >= limit) return nullptr;
    return std::malloc(size != 0 ? size : 1);
}

void* AllocateOrThrow(std::size_t size) {
    void* p = Allocate(size);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

FailLargeAllocations::FailLargeAllocations(std::size_t fromBytes) { failFrom.store(fromBytes); }
FailLargeAllocations::~FailLargeAllocations() { failFrom.store(0); }

}  // namespace vt::test

// Every unaligned form, so that nothing allocated here is freed by the runtime's own delete
// (the sanitizers check that pairs match). The aligned forms stay the runtime's.
void* operator new(std::size_t size) { return vt::test::AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return vt::test::AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return vt::test::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return vt::test::Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
