#pragma once

// Heap allocations made by the program so far: the global operator new is replaced in
// AllocationCounter.cpp to count them.
long long AllocationCount();
