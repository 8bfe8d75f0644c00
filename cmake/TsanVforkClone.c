/* Linked into every executable of a ThreadSanitizer build (see CMakeLists.txt); built without the
 * sanitizer. Not part of any other build.
 *
 * QProcess starts a program through clone(CLONE_VM | CLONE_VFORK): the child borrows the parent's
 * memory, thread and thread-local storage until it execs. The sanitizer's clone() treats every
 * clone as a fork, and what it does in the child for a fork lands in the parent's memory: from
 * then on the parent counts as "a multi-threaded process after fork" (its next new thread ends the
 * process: "starting new threads after multi-threaded fork is not supported") and the thread that
 * started the program is no longer checked at all (its accesses are ignored, its reports
 * dropped). Such a child only execs, so it needs none of that: a vfork-style clone (CLONE_VM and
 * CLONE_VFORK) goes straight to the C library's clone(); every other clone still goes through the
 * sanitizer. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <stdarg.h>
#include <stddef.h>
#include <sys/types.h>

typedef int (*CloneFunction)(int (*)(void*), void*, int, void*, ...);

int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
  /* The optional arguments are read as the C library reads them: three, whatever was passed. */
  va_list more;
  va_start(more, arg);
  pid_t* parentTid = va_arg(more, pid_t*);
  void* tls = va_arg(more, void*);
  pid_t* childTid = va_arg(more, pid_t*);
  va_end(more);

  static CloneFunction sanitizer, library;
  if (!sanitizer) sanitizer = (CloneFunction)dlsym(RTLD_NEXT, "clone");
  if (!library) {
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (libc) library = (CloneFunction)dlsym(libc, "clone");
  }
  const int vforkFlags = CLONE_VM | CLONE_VFORK;
  CloneFunction real = (flags & vforkFlags) == vforkFlags && library ? library : sanitizer;
  return real(fn, stack, flags, arg, parentTid, tls, childTid);
}
