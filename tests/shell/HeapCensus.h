// Which heap (the C library allocator's arena) each thread of the test program takes its blocks
// from: the program's malloc is replaced by one that notes, per thread, whether its last block
// served from the thread's own heap lay in the main heap, the one the GUI thread uses.
#pragma once

#include <sys/types.h>

#include <vector>

namespace heapcensus {

// False in a sanitizer build, whose allocator is not the C library's: nothing is noted then.
bool available();

// Forgets what was noted so far.
void reset();

struct Count
{
    int noted = 0;      // living threads besides the caller noted since the last reset
    int inMainHeap = 0; // of those, the threads whose last block lay in the main heap
    std::vector<pid_t> sharing;
};

// The threads of this process alive now, the caller left out.
Count take();

} // namespace heapcensus
