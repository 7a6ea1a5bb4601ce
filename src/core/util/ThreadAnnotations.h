// Clang's thread-safety annotations, so that the compiler checks which lock
// guards what. They do nothing under GCC; the clang pass of CI
// (JEX_SANITIZE=threadsafety) compiles the non-GUI libraries with
// -Wthread-safety -Werror=thread-safety.
//
// Re-entrant locks (cpMutex) take JEX_GUARDED_BY and JEX_REQUIRES only, never
// JEX_EXCLUDES: taking such a lock again on the thread that holds it is
// legitimate, and clang would report it.
#pragma once

#if defined(__clang__)
#define JEX_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define JEX_THREAD_ANNOTATION(x)
#endif

#define JEX_CAPABILITY(name) JEX_THREAD_ANNOTATION(capability(name))
#define JEX_SCOPED_CAPABILITY JEX_THREAD_ANNOTATION(scoped_lockable)
#define JEX_GUARDED_BY(lock) JEX_THREAD_ANNOTATION(guarded_by(lock))
#define JEX_PT_GUARDED_BY(lock) JEX_THREAD_ANNOTATION(pt_guarded_by(lock))
#define JEX_REQUIRES(...) JEX_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define JEX_EXCLUDES(...) JEX_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define JEX_ACQUIRE(...) JEX_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define JEX_RELEASE(...) JEX_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define JEX_RETURN_CAPABILITY(lock) JEX_THREAD_ANNOTATION(lock_returned(lock))
#define JEX_ASSERT_CAPABILITY(lock) JEX_THREAD_ANNOTATION(assert_capability(lock))
// For the few functions whose locking the analysis cannot follow (a lock
// released and taken again through a condition); say why where it is used.
#define JEX_NO_THREAD_SAFETY_ANALYSIS JEX_THREAD_ANNOTATION(no_thread_safety_analysis)

// A field that one thread alone touches is JEX_GUARDED_BY a ThreadRole named
// for that thread; each function through which that thread enters (a
// callback, a thread's loop) starts with role.Enter(), and the functions it
// calls from there are JEX_REQUIRES(role). The analysis then flags a touch of
// the field from a function that did not enter as that thread. It checks at
// compile time only: Enter() costs nothing and checks nothing at run time.
class JEX_CAPABILITY("thread") ThreadRole {
 public:
  // The calling thread is the role's thread from here to the end of the
  // function (or acts for it while that thread stands still: say so there).
  void Enter() const JEX_ASSERT_CAPABILITY(this) {}
};
