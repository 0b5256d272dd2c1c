#ifndef KAVEL_CALLBACK_SCOPE_HPP
#define KAVEL_CALLBACK_SCOPE_HPP

class KavelEventListener;
class KavelEventSource;

// Marks the calling thread as running code on behalf of an event source (an
// emission to its listeners) or of a listener (a delivery into it) for as long as
// the scope lives. Scopes nest, one stack per thread.
//
// On the thread itself: a listener's code may do there whatever the library
// allows, including freeing the very object whose emission or delivery called it.
// So every frame of the library that calls out to a listener inside a scope looks
// at Gone() after the call, and returns at once without touching the object when
// it went meanwhile: the destructors of sources and listeners mark the scopes of
// theirs on the destroying thread. What would have to wait for the calling thread
// itself (a shutdown that frees everything under a delivery, a wait for a worker's
// end on that worker) asks Inside() or InsideAny() first and is refused instead.
//
// From other threads: a delivery scope is published where a thread that frees the
// listener looks (WaitForOtherThreads), in a record of the calling thread's own
// that only it writes. An emission takes its next listener from the source's list
// and publishes it under the source's guard, so a listener that has left every
// source and then waits sees every delivery into it that could still begin. A
// delivery that reaches a listener without a source's list (a direct call) is
// published before the listener's own flag is looked at; the freeing thread
// lowers that flag, calls FenceAfterFlag and then waits: either the delivery sees
// the flag down or the wait sees the delivery.
class KavelCallbackScope {
 public:
  // An emission of the source. Not published: nothing waits for emissions.
  explicit KavelCallbackScope(const KavelEventSource* source);
  // A delivery into the listener; null for an emission's delivery before its
  // first listener.
  explicit KavelCallbackScope(const KavelEventListener* listener);
  ~KavelCallbackScope();
  KavelCallbackScope(const KavelCallbackScope&) = delete;
  KavelCallbackScope& operator=(const KavelCallbackScope&) = delete;

  // A delivery scope goes on to the next listener of an emission.
  void Enter(const KavelEventListener* listener);
  // The object was destroyed on this thread while this scope was on it.
  bool Gone() const { return gone; }

  // The calling thread is inside a scope of the object that is not gone.
  static bool Inside(const KavelEventSource* source);
  static bool Inside(const KavelEventListener* listener);
  // The calling thread is inside any scope at all.
  static bool InsideAny();
  // Marks every scope of the object on the calling thread as gone, and stops
  // publishing those of a listener.
  static void MarkGone(const KavelEventSource* source);
  static void MarkGone(const KavelEventListener* listener);

  // For a teardown that lowers a flag the direct deliveries look at: between the
  // lowering and WaitForOtherThreads.
  static void FenceAfterFlag();
  // Returns once no other thread is inside a delivery into the listener. The
  // calling thread's own deliveries are not waited for: they are further up its
  // stack and return without touching what went. Holds no lock while it waits, so
  // the caller must hold none that a delivery takes. A thread object shows the
  // listener it waits for (KavelThread::AwaitedDeliveries), and a delivery into it
  // that would wait on that thread gives way instead.
  static void WaitForOtherThreads(const KavelEventListener* listener);

  // What a thread publishes of its deliveries; only the source file knows it.
  struct Record;

 private:
  enum class Kind { kEmission, kDelivery };
  void Publish(const void* published);
  void Unpublish();

  const void* object;
  const Kind kind;
  bool gone;
  KavelCallbackScope* const outer;
  // A delivery scope's place among the calling thread's published deliveries.
  const int depth;
  // The record it is published in, or null for the shared overflow list.
  Record* record;
};

#endif
