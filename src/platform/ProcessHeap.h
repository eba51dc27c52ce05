#pragma once

namespace torvik {

/// How the process's heap gives memory back. The application runs for days and reads from
/// children on threads that come and go: a probe of a server that floods its output allocates
/// large buffers on its reader threads and frees them when it ends. Left to its defaults, the C
/// library keeps up to eight arenas per core, each holding on to what its threads freed, and
/// after the first large buffer is freed it serves later ones from those arenas instead of
/// mapping them, so the memory stays with the process.
namespace ProcessHeap {

/// Arenas the heap may use. Few threads allocate at once here, so two keep contention low.
inline constexpr int kArenas = 2;
/// Blocks of at least this size that the heap has no free room for are mapped on their own, and
/// unmapped when freed, however large a block freed before was.
inline constexpr int kMappedFrom = 128 * 1024;

/// Sets the heap up as above. Call first thing in main, before any thread starts.
void configure();

/// Hands the free pages of every arena back to the system. Any thread; costs about as much as a
/// walk over the free blocks.
void releaseFreeMemory();

} // namespace ProcessHeap

} // namespace torvik
