/*
 * Checks how the animation thread advances documents and hands repaints to the main thread.
 * Install() puts in a thread that posts to the test's dispatcher; RunPass() then does one pass on
 * the calling thread, and Drain() or RunUntil() runs what was posted. Most tests leave the thread
 * unstarted so that the number of passes is exact, while those about races and image frames start
 * it. Probe animations and images record what was done to them.
 */
#include "document/animation_thread.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "canvas/image.h"
#include "document/animation.h"
#include "document_fixture.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/log.h"

namespace ht::testing {
namespace {

using namespace std::chrono_literals;

// Replaces the log sink for its lifetime and puts the previous one back at the end. The sink
// captures this object, and the lock covers lines that arrive from another thread while the test
// reads.
struct LogCapture {
  std::mutex lock;
  std::vector<String> lines;
  TLogSink previous;
  LogCapture() {
    previous = SetLogSink([this](StringView m) {
      std::lock_guard<std::mutex> hold(lock);
      lines.emplace_back(m);
    });
  }
  ~LogCapture() { SetLogSink(std::move(previous)); }
  // Returns a copy made under the lock, so the caller can compare it while more lines arrive.
  std::vector<String> Lines() {
    std::lock_guard<std::mutex> hold(lock);
    return lines;
  }
};

// An animation the test controls: it counts its steps and may throw or
// dawdle inside the pass.
struct TProbeAnimation : TAbstractAnimation {
  // The counter lives outside the probe, so a test can still read it once the probe is gone, and
  // it is atomic because a started thread raises it.
  std::atomic<int>* steps = nullptr;
  // The default is high enough that a probe does not end by itself during a test.
  int life = 1 << 30;  // steps until it ends
  bool throws = false;
  std::chrono::milliseconds dawdle{0};
  bool Active() const override { return life > 0; }
  // A throwing step leaves before it is counted or costs any life. The step that brings life down
  // to 0 returns false: with life 1 the first step is also the last.
  bool NextStep(int32_t) override {
    if (throws) throw Exception(u"bad step");
    if (steps) ++*steps;
    if (dawdle.count()) std::this_thread::sleep_for(dawdle);
    return --life > 0;
  }
};

// An animated image with a new frame every second step of 10 ms; it notes
// the thread its frame is selected on.
struct TProbeImage : THtImage {
  // `frame` moves when time passes and `shown` follows when the frame is selected, so a test can
  // tell the two stages apart.
  int elapsed = 0, frame = 0, shown = 0;
  std::thread::id selectedOn;
  bool NextFrame(int ElapsedMs) override {
    elapsed += ElapsedMs;
    if (elapsed < 20) return false;
    elapsed = 0;
    ++frame;
    return true;
  }
  void SelectFrame() override {
    shown = frame;
    selectedOn = std::this_thread::get_id();
  }
};

// Installs a thread of the test's own, driven by RunPass unless started,
// posting to the test's dispatcher.
class AnimationThreadTest : public DocumentTest {
 protected:
  TDispatcher dispatcher;

  // Without Start no pass happens until the test calls RunPass. The reference is good until the
  // next SetAnimationThread, which replaces the thread.
  TAnimationThread& Install(bool Start = false) {
    SetAnimationThread(std::make_unique<TAnimationThread>(Start, TAnimationClock{}, &dispatcher));
    return AnimationThread();
  }
  // The installed thread holds the address of `dispatcher`, so it has to be replaced before the
  // fixture's members are destroyed.
  void TearDown() override { SetAnimationThread(std::make_unique<TAnimationThread>(false)); }

  // NeedRecalc is cleared so that a test sees it set just by its own animations. The counter
  // behind `repaints` must outlive the document.
  std::unique_ptr<THtDocument> QuietDocument(int* repaints) {
    auto doc = NewDocument();
    doc->NeedRecalc = false;
    doc->OnRepaint = [repaints](THtObject*) { ++*repaints; };
    return doc;
  }
};

// 1000 ms in steps of 10 ms makes 100 steps, which is where the expected counts come from.
TEST_F(AnimationThreadTest, OneSecondLinearTransitionTakesAboutAHundredPassesThenTheDocumentLeaves) {
  TAnimationThread& thread = Install();
  int repaints = 0;
  auto doc = QuietDocument(&repaints);
  std::atomic<float> slot{0};
  auto* a = new TAnimatedFloat;
  a->Timing = tmLinear;
  a->Start(0, 100, 1000, 0, &slot);
  doc->AddAnimation(a);
  EXPECT_TRUE(thread.IsRegistered(doc.get()));

  int passes = 0;
  // The limit of 1000 passes turns a document that never leaves into a failed check instead of an
  // endless loop.
  while (thread.IsRegistered(doc.get()) && passes < 1000) {
    thread.RunPass(10);
    // Draining after each pass lets its repaint run before the next one, so repaints can be
    // counted against steps.
    dispatcher.Drain();
    ++passes;
  }
  EXPECT_NEAR(passes, 101, 2);  // 100 steps and one pass that finds nothing left
  EXPECT_NEAR(repaints, 100, 2);
  EXPECT_EQ(slot.load(), 100.0f);
  EXPECT_FALSE(doc->SubscribedtoAnimation);
  EXPECT_EQ(doc->ElementEvents().size(), 0u);  // no element: no transitionend

  // The next animation subscribes the document again.
  auto* b = new TAnimatedFloat;
  b->Start(0, 1, 1000, 0, &slot);
  doc->AddAnimation(b);
  EXPECT_TRUE(thread.IsRegistered(doc.get()));
}

TEST_F(AnimationThreadTest, AnInvisibleDocumentStaysRegisteredButFrozen) {
  TAnimationThread& thread = Install();
  int repaints = 0;
  auto doc = QuietDocument(&repaints);
  std::atomic<int> steps{0};
  auto* a = new TProbeAnimation;
  a->steps = &steps;
  // Hidden before it gets an animation. The passes then neither step the probe nor queue a
  // repaint, but the document is not dropped either.
  doc->FVisible = false;
  doc->AddAnimation(a);
  for (int i = 0; i < 5; ++i) thread.RunPass(10);
  EXPECT_EQ(steps, 0);
  EXPECT_TRUE(thread.IsRegistered(doc.get()));
  EXPECT_EQ(dispatcher.Pending(), 0u);
}

TEST_F(AnimationThreadTest, AnimatedImagesAdvanceOnTheThreadAndShowTheirFrameOnTheMainThread) {
  TAnimationThread& thread = Install(true);
  int repaints = 0;
  auto doc = QuietDocument(&repaints);
  auto* image = new TProbeImage;
  image->Animated = true;
  doc->GetImage(u"x.gif", nullptr, true);  // the cache exists
  {
    // The thread is already running, so the image list is changed under the document's animation
    // lock.
    std::lock_guard<std::recursive_mutex> guard(doc->FAnimationLock);
    doc->FImages->AddObject(u"probe", image);
  }
  doc->SetHasAnimatedImages(true);
  // With no AddAnimation to do it, the document has to be subscribed by hand.
  doc->SubscribetoAnimation();
  // The running thread advances the frame and hands the repaint over.
  ASSERT_TRUE(dispatcher.RunUntil([&] { return repaints > 0; }, 5s));
  // `shown` and `selectedOn` are written while the dispatcher runs on this thread, so they can be
  // read while the animation thread goes on.
  EXPECT_GT(image->shown, 0);
  EXPECT_EQ(image->selectedOn, std::this_thread::get_id());
  // Without animations the document stays on the thread for its images.
  EXPECT_TRUE(thread.IsRegistered(doc.get()));
  thread.Terminate();
  doc->SetHasAnimatedImages(false);
}

TEST_F(AnimationThreadTest, TwoEndingInOnePassWhereTheEarlierChangesLayoutLeaveNeedRecalc) {
  TAnimationThread& thread = Install();
  int repaints = 0;
  auto doc = QuietDocument(&repaints);
  std::vector<String> ended;
  doc->OnAnimationEnd = [&](THtDocument*, TAbstractAnimation* A) { ended.push_back(A->AsString()); };
  // The order matters: the animation that changes layout ends first, so the flag would be lost if
  // the second one overwrote it instead of adding to it.
  for (bool layout : {true, false}) {
    auto* a = new TProbeAnimation;
    a->life = 0;  // ends at its first step
    a->NeedRecalc = layout;
    doc->AddAnimation(a);
  }
  thread.RunPass(10);
  EXPECT_TRUE(doc->NeedRecalc);
  EXPECT_TRUE(doc->NeedRepaint);
  EXPECT_EQ(doc->AnimationCount(), 0u);
  EXPECT_EQ(ended.size(), 2u);
  EXPECT_EQ(dispatcher.Pending(), 1u);  // the hand-off, once
}

TEST_F(AnimationThreadTest, TheThreadListsElementsToRestyleAndTheMainThreadClearsTheirFlags) {
  TAnimationThread& thread = Install();
  int repaints = 0;
  auto doc = QuietDocument(&repaints);
  auto* kept = static_cast<TElement*>(doc->Add(new TElement()));
  auto* deleted = static_cast<TElement*>(doc->Add(new TElement()));
  for (TElement* E : {kept, deleted}) {
    // Set by hand so that the test can see when the flag is cleared: not during the pass, but in
    // ApplyAnimatedStyles.
    E->SetStyleCalculated(true);
    auto* a = new TProbeAnimation;
    a->ChangeStyle = true;
    a->Element = E;
    doc->AddAnimation(a);
  }
  // Cleared after the set-up, so that the check below shows what the pass did.
  doc->Changed = false;
  thread.RunPass(10);
  EXPECT_TRUE(doc->Changed);
  EXPECT_TRUE(kept->StyleCalculated());  // the flag word is not the thread's
  doc->DeleteChild(deleted);               // leaves the list with its animation
  EXPECT_EQ(doc->AnimationCount(), 1u);
  doc->ApplyAnimatedStyles();
  EXPECT_FALSE(kept->StyleCalculated());
}

// The last frame of a keyframe animation goes when it ends: the element is
// listed for a restyle with its own width, with no other change needed.
TEST_F(AnimationThreadTest, AFinishedKeyframeAnimationGivesBackTheElementsOwnStyle) {
  TAnimationThread& thread = Install();
  int repaints = 0;
  auto doc = QuietDocument(&repaints);
  doc->Parse(u"<style>@keyframes grow { from { width: 100px } to { width: 200px } }"
             u" #a { width: 50px; height: 10px; animation: grow 1s linear }</style><div id=a></div>");
  doc->CalcSize(800, 600);
  TElement* a = doc->GetElementbyId(u"a");
  ASSERT_NE(a, nullptr);
  // The first keyframe already applies before any pass, in place of the element's own 50px.
  EXPECT_EQ(a->CalcWidth(), 100);
  int passes = 0;
  while (doc->AnimationCount() > 0 && passes < 1000) {
    thread.RunPass(10);
    doc->ApplyAnimatedStyles();
    doc->CalcSize(800, 600);
    ++passes;
    // After more than 50 passes of 10 ms about half of the second is gone, so a linear change from
    // 100 to 200 stands near 150.
    if (doc->AnimationCount() > 0 && passes > 50) {
      EXPECT_GT(a->CalcWidth(), 100);
    }
  }
  EXPECT_EQ(doc->AnimationCount(), 0u);
  // Another round without a pass must leave the element at its own width.
  doc->ApplyAnimatedStyles();
  doc->CalcSize(800, 600);
  EXPECT_EQ(a->CalcWidth(), 50);
}

TEST_F(AnimationThreadTest, SubscribedProceduresCountEachSubscriptionAndAThrowingOneIsDropped) {
  LogCapture log;
  TAnimationThread& thread = Install();
  std::vector<int32_t> steps;
  auto proc = [&](int32_t s) { steps.push_back(s); };
  const uint64_t first = thread.Subscribe(proc);
  // The same procedure subscribed twice is called twice in a pass, and its two ids are separate.
  thread.Subscribe(proc);
  int throws = 0;
  thread.Subscribe([&](int32_t) {
    ++throws;
    throw Exception(u"broken %d", 1);
  });
  // A pass of 4 ms is raised to the step of 10, while the 25 further down is passed on as it is.
  thread.RunPass(4);  // handed at least Step
  EXPECT_EQ(steps, (std::vector<int32_t>{10, 10}));
  // Ends one of the two subscriptions. With the throwing one dropped as well, one of three is
  // left.
  thread.Unsubscribe(first);
  thread.RunPass(25);
  EXPECT_EQ(steps, (std::vector<int32_t>{10, 10, 25}));
  EXPECT_EQ(throws, 1);
  EXPECT_EQ(thread.ProcCount(), 1u);
  EXPECT_EQ(log.Lines(), (std::vector<String>{u"HtAnimationThread: broken 1"}));
}

TEST_F(AnimationThreadTest, AThrowingPassIsLoggedAndThePassesGoOn) {
  LogCapture log;
  TAnimationThread& thread = Install();
  int repaints = 0;
  auto doc = QuietDocument(&repaints);
  auto* a = new TProbeAnimation;
  a->throws = true;
  doc->AddAnimation(a);
  thread.RunPass(10);
  // The document still holds the probe after the failed pass, so it can be mended and stepped
  // again; unlike a throwing procedure it is not dropped.
  a->throws = false;
  thread.RunPass(10);
  EXPECT_EQ(log.Lines(), (std::vector<String>{u"HtAnimationThread: bad step"}));
  EXPECT_EQ(dispatcher.Pending(), 1u);
}

TEST_F(AnimationThreadTest, AHandOffQueuedBeforeTheThreadWasFreedIsSkipped) {
  TAnimationThread& thread = Install();
  int repaints = 0;
  auto doc = QuietDocument(&repaints);
  doc->AddAnimation(new TProbeAnimation);
  thread.RunPass(10);
  ASSERT_EQ(dispatcher.Pending(), 1u);
  // Frees the thread while its hand-off still waits in the dispatcher; `thread` must not be used
  // after this. Drain then reports that nothing ran.
  SetAnimationThread(std::make_unique<TAnimationThread>(false));
  EXPECT_EQ(dispatcher.Drain(), 0);
  EXPECT_EQ(repaints, 0);
}

TEST_F(AnimationThreadTest, ADocumentDestroyedMidPassWaitsForThePass) {
  Install(/*Start=*/true);
  int repaints = 0;
  auto doc = QuietDocument(&repaints);
  std::atomic<int> steps{0};
  auto* a = new TProbeAnimation;
  a->steps = &steps;
  // A slow step makes it likely that the document is destroyed in the middle of a pass.
  a->dawdle = 3ms;
  doc->AddAnimation(a);
  while (steps == 0) std::this_thread::yield();
  doc.reset();  // ASan reports a pass still reaching the freed document
  const int after = steps;
  // Long enough for several passes, so a thread still stepping the probe would move the counter.
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(steps, after);
}

TEST_F(AnimationThreadTest, AnAnimationAddedWhileTheThreadDropsTheDocumentIsNeverStranded) {
  TAnimationThread& thread = Install(/*Start=*/true);
  // Short steps make the thread find the document without animations far more often.
  thread.Step = 1;
  int repaints = 0;
  auto doc = QuietDocument(&repaints);
  for (int i = 0; i < 200; ++i) {
    auto* a = new TProbeAnimation;
    // Ends at its first step, so the thread is about to drop the document again and again while
    // new animations arrive.
    a->life = 1;
    doc->AddAnimation(a);
    // A pause at every eighth turn gives the thread time to run out of animations, so that the
    // next one has to subscribe the document again.
    if (i % 8 == 0) std::this_thread::sleep_for(1ms);
  }
  // A stranded document keeps its animation for good.
  EXPECT_TRUE(dispatcher.RunUntil([&] { return doc->AnimationCount() == 0; }, 10s));
}

}  // namespace
}  // namespace ht::testing
