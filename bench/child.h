#ifndef DRAGNDROP_BENCH_CHILD_H
#define DRAGNDROP_BENCH_CHILD_H

namespace bench {

// The first argument that makes the benchmark program run one measured
// operation in a process of its own ("dragndrop_bench --child MODE ARGS...").
inline constexpr const char childFlag[] = "--child";
// Options of a child run, before its mode: count the system calls of the
// call; make the progress dialog appear at once, or never.
inline constexpr const char childCountSyscalls[] = "--count-syscalls";
inline constexpr const char childShowDialog[] = "--show-dialog";
inline constexpr const char childHideDialog[] = "--hide-dialog";

// Runs one operation as the host application would: a QApplication on the
// offscreen platform with a window shown, the operation's own progress
// dialog, no confirmation. Prints one line "result key=value ..." with the
// time of the call, the resident set before it and its peak during it, and
// the longest stretch without a pass of event processing (and, when asked,
// the system calls the call made). Returns the exit code.
int runChild(int argc, char **argv);

} // namespace bench

#endif
