#pragma once
// Makes large allocations fail, as they do when memory runs out: while a FailLargeAllocations
// lives, every operator new of at least its size throws std::bad_alloc (the nothrow forms
// return null). Compiled only into the test executables that use it, which then replace the
// global operator new and delete with a pass-through to malloc and free.

#include <cstddef>

namespace vt::test {

class FailLargeAllocations {
public:
    explicit FailLargeAllocations(std::size_t fromBytes);
    FailLargeAllocations(const FailLargeAllocations&) = delete;
    FailLargeAllocations& operator=(const FailLargeAllocations&) = delete;
    ~FailLargeAllocations();
};

}  // namespace vt::test
