#ifndef KAVEL_CALLBACK_SCOPE_HPP
#define KAVEL_CALLBACK_SCOPE_HPP

class KavelEventSource;

// Marks the calling thread as running code on behalf of an event source (an
// emission to its listeners, a delivery into a handler, or the source's own worker
// thread) for as long as the scope lives. Scopes nest, one stack per thread.
//
// A listener's code may do on that thread whatever the library allows there,
// including freeing the very object whose emission called it. So every frame of
// the library that is left with a scope of its own looks at Gone() after each call
// out to a listener, and returns at once without touching the object when it went
// meanwhile. The source's destructor marks every scope of it on the destroying
// thread. And what would have to wait for the calling thread itself (a shutdown
// that frees everything under a delivery, a wait for a worker's end on that worker)
// asks Inside() or InsideAny() first and is refused instead.
//
// Only the calling thread's own stack is ever read or written: no lock.
class KavelCallbackScope {
 public:
  // `tag` tells scopes of one source apart for a caller that counts its own.
  explicit KavelCallbackScope(const KavelEventSource* source, int tag = 0);
  ~KavelCallbackScope();
  KavelCallbackScope(const KavelCallbackScope&) = delete;
  KavelCallbackScope& operator=(const KavelCallbackScope&) = delete;

  // The source was destroyed on this thread while this scope lived.
  bool Gone() const { return gone; }

  // The calling thread is inside a scope of the source.
  static bool Inside(const KavelEventSource* source);
  // How many scopes of the source with the tag the calling thread is inside.
  static int Depth(const KavelEventSource* source, int tag);
  // The calling thread is inside any scope at all.
  static bool InsideAny();
  // Marks every scope of the source on the calling thread as gone.
  static void MarkGone(const KavelEventSource* source);

 private:
  const KavelEventSource* const source;
  const int tag;
  bool gone;
  KavelCallbackScope* const outer;
};

#endif
