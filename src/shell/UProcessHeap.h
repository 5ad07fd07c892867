#pragma once
// How the editor's process sets up its heap before anything else runs.

namespace qm {

// Grows the heap by one large step that the kernel may back with 2 MiB pages, and keeps
// buffers of up to 8 MiB on the heap. Call first thing in main; a no-op under the sanitizers.
void PrepareEditorHeap();

} // namespace qm
