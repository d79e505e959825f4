#pragma once

#include <QString>

// The decoder helper's confinement (Linux): what is left to a process that decodes pictures
// strangers sent, once it has loaded everything it needs.
namespace Confinement {

// What could be set up beyond the floor (the system-call filter), which kernels and their
// settings allow or not.
struct Layers {
    bool networkNamespace = false; // an empty one of its own
    int landlockAbi = 0;           // 0: no Landlock; otherwise the ABI of the ruleset in force
};

// First thing in main, while the process has one thread: an empty network namespace where the
// kernel lets unprivileged users make one; every descriptor but the channel closed; no core
// file and no attaching with a debugger (the process is not dumpable).
void detach(int channel, Layers* layers);

// Once the picture readers are loaded, while the process still has one thread (Landlock holds
// the threads started after it, not those before): no file access, where the kernel has
// Landlock.
void closeFiles(Layers* layers);

// Once warmed up: limits on address space, CPU time and descriptors, no new privileges, then the
// filter, on every thread, which ends the process (SIGSYS) on any system call outside a short
// list. Empty on success; otherwise why the filter is not in force, and the helper must not
// decode.
QString lockDown(int channel);

} // namespace Confinement
