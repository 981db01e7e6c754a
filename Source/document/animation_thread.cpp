/*
 * Steps registered documents and calls subscribed procedures from a sleeping loop, then hands
 * visible changes to the main thread. A pass first merges pending removals and registrations, then
 * steps the documents, runs the procedures and posts RepaintDocs if a document asked for it.
 * THtDocument::Animate advances values under the document's animation lock and records which
 * elements and images changed; RepaintDoc later applies those records and repaints. FDocsLock is
 * taken before FAddLock or a document's animation lock, and that order must be kept.
 */
#include "document/animation_thread.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <exception>

#include "canvas/image.h"
#include "document/animation.h"
#include "document/document.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/log.h"

namespace ht {

namespace {

int64_t steadyMicroseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Rethrows to find the type, so e must hold an exception; the callers pass
// std::current_exception() from inside a catch block.
String messageOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const Exception& x) {
    return x.Message();
  } catch (const std::exception& x) {
    return Utf8ToString(x.what());
  } catch (...) {
    return u"unknown exception";
  }
}

// The coalescing key of the hand-off: one RepaintDocs pending at a time.
const char repaintDocsKey = 0;

}  // namespace

// --- The thread --------------------------------------------------------------------------------

TBaseAnimationThread::TBaseAnimationThread(bool AStart, TAnimationClock AClock, TDispatcher* ADispatcher)
    : FClock(AClock ? std::move(AClock) : TAnimationClock(steadyMicroseconds)), FDispatcher(ADispatcher) {
  // Started in the body, once the members exist. The derived part may not exist yet, but a pass
  // calls AnimateDoc just for registered documents, and there are none before construction ends.
  if (AStart) FThread = std::thread([this] { Execute(); });
}

TBaseAnimationThread::~TBaseAnimationThread() { Terminate(); }

void TBaseAnimationThread::Terminate() {
  FTerminated = true;
  {
    // Taking the lock for a moment closes a gap: a loop that has tested FTerminated but is not yet
    // waiting still holds it, so the notification cannot fall between the two and be lost.
    std::lock_guard<std::mutex> hold(FSleepLock);
  }
  FWake.notify_all();
  // Terminate must not run on the animation thread, which cannot join itself, nor under a lock
  // that a running pass needs.
  if (FThread.joinable()) FThread.join();
  // Comes after the join, when the loop can post no further calls.
  FLiveness.Kill();
}

// Duplicates within FAdded are stopped here; a document already in Docs is filtered out when the
// pass merges the lists.
void TBaseAnimationThread::RegisterDoc(THtObject* Doc) {
  std::lock_guard<std::mutex> hold(FAddLock);
  if (std::find(FAdded.begin(), FAdded.end(), Doc) == FAdded.end()) FAdded.push_back(Doc);
}

void TBaseAnimationThread::UnregisterDoc(THtObject* Doc) {
  std::lock_guard<std::recursive_mutex> docs(FDocsLock);
  {
    std::lock_guard<std::mutex> hold(FAddLock);
    std::erase(FAdded, Doc);
  }
  // Only marked, because the call may come from inside pass or RepaintDocs on the same thread, and
  // both walk Docs by index. They skip marked documents, and the next pass erases them before it
  // steps anything.
  if (std::find(Docs.begin(), Docs.end(), Doc) != Docs.end() && !inUnr(Doc)) Unr.push_back(Doc);
}

bool TBaseAnimationThread::IsRegistered(THtObject* Doc) {
  std::lock_guard<std::recursive_mutex> docs(FDocsLock);
  {
    std::lock_guard<std::mutex> hold(FAddLock);
    // Tested before Unr: a document unregistered and then registered again is in both lists and
    // counts as registered.
    if (std::find(FAdded.begin(), FAdded.end(), Doc) != FAdded.end()) return true;
  }
  return std::find(Docs.begin(), Docs.end(), Doc) != Docs.end() && !inUnr(Doc);
}

bool TBaseAnimationThread::inUnr(THtObject* Doc) const { return std::find(Unr.begin(), Unr.end(), Doc) != Unr.end(); }

// FProcsLock is held while procedures run, so a call from another thread waits until they have
// returned.
uint64_t TBaseAnimationThread::Subscribe(THtAnimationProc Proc) {
  std::lock_guard<std::recursive_mutex> hold(FProcsLock);
  const uint64_t token = FNextToken++;
  Procs.push_back({token, std::move(Proc)});
  return token;
}

void TBaseAnimationThread::Unsubscribe(uint64_t Token) {
  // A procedure may unsubscribe itself while the pass walks the list: the
  // removal waits for the next pass, before any procedure is called.
  std::lock_guard<std::recursive_mutex> hold(FProcsLock);
  Unp.push_back(Token);
}

size_t TBaseAnimationThread::ProcCount() {
  std::lock_guard<std::recursive_mutex> hold(FProcsLock);
  // Removals still waiting in Unp are counted as done: three procedures with one token pending
  // give 2.
  size_t n = Procs.size();
  for (uint64_t t : Unp)
    if (std::any_of(Procs.begin(), Procs.end(), [&](const TProcRecord& r) { return r.Token == t; })) --n;
  return n;
}

void TBaseAnimationThread::Execute() {
  pthread_setname_np(pthread_self(), "HTAnimation");
  int64_t last = FClock();
  while (!FTerminated) {
    const int64_t now = FClock();
    // Whole milliseconds, at least 1: 1500 microseconds give 1, and so do 200.
    const int32_t elapsed = int32_t(std::clamp<int64_t>((now - last) / 1000, 1, INT32_MAX));
    if (!Disabled) {
      RunPass(elapsed);
      // Not moved while Disabled is set, so the first pass afterwards gets the whole pause as its
      // elapsed time.
      last = now;
    }
    std::unique_lock<std::mutex> hold(FSleepLock);
    // The predicate ends the wait at once if FTerminated is already set and ignores spurious
    // wake-ups.
    FWake.wait_for(hold, std::chrono::milliseconds(Step.load()), [&] { return FTerminated.load(); });
  }
}

// An exception leaving the thread's function would end the process, so it is logged here. One
// thrown while stepping a document abandons the rest of that pass, procedures included; the loop
// goes on with the next.
void TBaseAnimationThread::RunPass(int32_t Elapsed) {
  try {
    pass(std::max(Elapsed, 1));
  } catch (...) {
    HtLog(u"HtAnimationThread: " + messageOf(std::current_exception()));
  }
}

void TBaseAnimationThread::pass(int32_t Elapsed) {
  bool repaint = false;
  {
    std::lock_guard<std::recursive_mutex> docs(FDocsLock);
    // Removals go before additions, so a document unregistered and registered again since the last
    // pass stays in Docs.
    for (THtObject* d : Unr) std::erase(Docs, d);
    Unr.clear();
    {
      std::lock_guard<std::mutex> hold(FAddLock);
      for (THtObject* d : FAdded)
        if (std::find(Docs.begin(), Docs.end(), d) == Docs.end()) Docs.push_back(d);
      FAdded.clear();
    }
    for (size_t i = 0; i < Docs.size();) {
      THtObject* d = Docs[i];
      // A document may be unregistered while this loop runs, so the mark is tested again for each
      // one. After an erase, i already names the next document.
      if (!inUnr(d) && !AnimateDoc(d, Elapsed, repaint)) {
        Docs.erase(Docs.begin() + ptrdiff_t(i));
        continue;
      }
      ++i;
    }
  }
  {
    std::lock_guard<std::recursive_mutex> procs(FProcsLock);
    for (uint64_t t : Unp) {
      auto it = std::find_if(Procs.begin(), Procs.end(), [&](const TProcRecord& r) { return r.Token == t; });
      if (it != Procs.end()) Procs.erase(it);
    }
    Unp.clear();
    // With Step 10, an elapsed time of 4 is passed on as 10 and one of 35 as 35.
    const int32_t step = std::max(Elapsed, Step.load());
    // By index: a procedure may subscribe another one while it runs.
    for (size_t i = 0; i < Procs.size();) {
      // Called through a copy, since a Subscribe made inside it can reallocate Procs.
      THtAnimationProc proc = Procs[i].Proc;
      try {
        proc(step);
        ++i;
      } catch (...) {
        HtLog(u"HtAnimationThread: " + messageOf(std::current_exception()));
        // A procedure that throws is dropped. Index i still names it, because subscriptions append
        // at the end and removals wait in Unp.
        Procs.erase(Procs.begin() + ptrdiff_t(i));
      }
    }
  }
  // Posted after both locks are released; the key keeps a single call pending however many passes
  // ask for it.
  if (repaint)
    FDispatcher->Post([this] { RepaintDocs(); }, FLiveness.Token(), reinterpret_cast<TDispatcher::TKey>(&repaintDocsKey));
}

void TBaseAnimationThread::RepaintDocs() {
  std::lock_guard<std::recursive_mutex> docs(FDocsLock);
  // RepaintDoc may register or unregister documents on this thread; that changes FAdded and Unr
  // but not Docs, so the index stays valid.
  for (size_t i = 0; i < Docs.size(); ++i) {
    if (FTerminated) break;
    if (inUnr(Docs[i])) continue;
    try {
      RepaintDoc(Docs[i]);
    } catch (...) {
      // A document that cannot repaint must not keep the others stale.
    }
  }
}

// --- THtDocument's thread ----------------------------------------------------------------------

TAnimationThread::~TAnimationThread() {
  // The loop calls this class's operations: stop it before they go.
  Terminate();
}

bool TAnimationThread::AnimateDoc(THtObject* Doc, int32_t AStep, bool& NeedRepaint) {
  auto* doc = static_cast<THtDocument*>(Doc);
  // A hidden document stays registered without being stepped, so its animations resume where they
  // stood.
  if (!doc->FVisible) return true;
  doc->Animate(AStep);
  // Also true for a change from an earlier pass that has not been painted yet, which asks for the
  // repaint again.
  if (doc->NeedRepaint || doc->Changed) {
    NeedRepaint = true;
    return true;
  }
  // Decided under the animation lock, which AddAnimation also holds while it
  // appends and reads SubscribedtoAnimation: an animation added now either
  // keeps the document here or subscribes it again.
  std::lock_guard<std::recursive_mutex> guard(doc->FAnimationLock);
  if (doc->Animations().empty() && !doc->HasAnimatedImages()) {
    doc->SubscribedtoAnimation = false;
    return false;
  }
  return true;
}

void TAnimationThread::RepaintDoc(THtObject* Doc) {
  auto* doc = static_cast<THtDocument*>(Doc);
  if (!doc->NeedRepaint) return;
  // The order matters: marking the listed elements comes before the restyle, the restyle before
  // the layout, and painting last.
  doc->ApplyAnimatedStyles();
  if (doc->Changed) doc->CalcStyle(doc->Styles.get());
  if (doc->NeedRecalc) doc->Recalc();
  doc->Repaint();
}

// --- The process's thread ----------------------------------------------------------------------

namespace {

std::mutex& threadLock() {
  static std::mutex lock;
  return lock;
}

// To be used only with threadLock held, as the three functions below do.
std::unique_ptr<TAnimationThread>& theThread() {
  static std::unique_ptr<TAnimationThread> thread;
  return thread;
}

}  // namespace

// The reference stays valid only until SetAnimationThread replaces the thread, so it should not be
// kept.
TAnimationThread& AnimationThread() {
  std::lock_guard<std::mutex> hold(threadLock());
  if (!theThread()) theThread() = std::make_unique<TAnimationThread>();
  return *theThread();
}

bool AnimationThreadExists() {
  std::lock_guard<std::mutex> hold(threadLock());
  return theThread() != nullptr;
}

void SetAnimationThread(std::unique_ptr<TAnimationThread> AThread) {
  std::unique_ptr<TAnimationThread> old;
  {
    std::lock_guard<std::mutex> hold(threadLock());
    // The old thread is destroyed on return from this function, which joins its loop; the call
    // therefore waits for a pass still running.
    old = std::exchange(theThread(), std::move(AThread));
  }
  // Freed outside the lock: its last pass may still ask for the thread.
}

// --- The document's side -----------------------------------------------------------------------

void THtDocument::SubscribetoAnimation() {
  std::lock_guard<std::recursive_mutex> guard(FAnimationLock);
  if (SubscribedtoAnimation) return;
  AnimationThread().RegisterDoc(this);
  // Set last, so that an exception while registering leaves the document free to try again.
  SubscribedtoAnimation = true;
}

void THtDocument::Animate(int32_t AStep) {
  if (Paged) return;
  bool changed = false, layout = false;
  {
    std::lock_guard<std::recursive_mutex> guard(FAnimationLock);
    if (FAnimations.empty() && !FHasAnimatedImages) return;
    // An image only advances its frame here; painting reads the frame it
    // shows, so the main thread selects it (ApplyAnimatedStyles).
    if (FHasAnimatedImages && FImages)
      for (int32_t i = 0; i < FImages->Count(); ++i) {
        auto* image = static_cast<THtImage*>(FImages->GetObject(i));
        if (image && !image->InLoader() && image->Animated && image->NextFrame(AStep)) {
          FNewImageFrames = true;
          changed = true;
        }
      }
    for (size_t i = 0; i < FAnimations.size();) {
      TAbstractAnimation* a = FAnimations[i].get();
      // A step that changed something keeps the animation, even if it was the final one; the next
      // pass then finds NextStep false and Active false and removes it. One waiting out its delay
      // also returns false but is still Active.
      if (a->NextStep(AStep)) {
        changed = true;
        if (a->NeedRecalc) layout = true;
        listForRestyle(a);
        ++i;
      } else if (a->Active()) {
        ++i;
      } else {
        // The last frame goes with the animation: the element's style is
        // worked out again without it.
        listForRestyle(a);
        // Must precede the erase, which frees the animation. OnAnimationEnd thus runs on the
        // stepping thread with the animation lock held.
        AnimationFinished(a);
        if (a->NeedRecalc) layout = true;
        FAnimations.erase(FAnimations.begin() + ptrdiff_t(i));
        changed = true;
      }
    }
  }
  if (changed) {
    NeedRepaint = true;
    if (layout) NeedRecalc = true;
    else ResetCache();
  }
}

void THtDocument::listForRestyle(TAbstractAnimation* A) {
  // The element's flag word belongs to the main thread: list the element
  // for the hand-off instead of clearing its flag here.
  if (!A->ChangeStyle || !A->Element) return;
  // An element with several running animations is listed once. The caller holds FAnimationLock,
  // which guards this list.
  if (std::find(FAnimatedStyleElements.begin(), FAnimatedStyleElements.end(), A->Element) ==
      FAnimatedStyleElements.end())
    FAnimatedStyleElements.push_back(A->Element);
  Changed = true;
}

void THtDocument::SetHasAnimatedImages(bool Value) {
  if (Value) IncludeFlag(efHasAnimatedImages);
  else ExcludeFlag(efHasAnimatedImages);
  // A second copy of the flag, which Animate reads instead of the element's flag word.
  FHasAnimatedImages = Value;
}

void THtDocument::AnimationFinished(TAbstractAnimation* Animation) {
  if (OnAnimationEnd) OnAnimationEnd(this, Animation);
  if (Animation->Element) QueueElementEvent(Animation->Element, u"transitionend", TShiftState());
  if (Animation->Transition) {
    // The transition outlives the animation, so its link is cleared before Animate frees the
    // object.
    Animation->Transition->Active = false;
    Animation->Transition->Animation = nullptr;
  }
}

void THtDocument::ApplyAnimatedStyles() {
  std::vector<TElement*> listed;
  {
    std::lock_guard<std::recursive_mutex> guard(FAnimationLock);
    // Taking the list by swap lets StyleChanged run after the lock is released, while newly listed
    // elements go into an empty list.
    listed.swap(FAnimatedStyleElements);
    if (FNewImageFrames && FImages)
      for (int32_t i = 0; i < FImages->Count(); ++i)
        if (auto* image = static_cast<THtImage*>(FImages->GetObject(i)); image && !image->InLoader() && image->Animated)
          image->SelectFrame();
    FNewImageFrames = false;
  }
  for (TElement* E : listed) E->StyleChanged(false);
}

}  // namespace ht
