// A timeline of one Auto Apply batch, taken from the application's own calls and texts: a driver
// that stands between the queue and the browser's driver (and each of its workers), stamps every
// driving call the queue makes (open, prepare, save, the end of the batch) and samples the progress
// sentence each preparing browser shows (the tailoring wait, the pipeline wait, the fill…) every
// 20 ms. Printed per job after the batch, so that where parallel jobs wait on each other shows as
// the stretches in which each job's browser showed the same sentence.
// With TAVIX_BENCH_STALL_STACKS set, a watchdog thread takes the main thread's stack once whenever
// the main loop has not turned for 50 ms, and the stack is printed with the stall's length once
// the loop turns again (frames as module+offset: `addr2line -f -C -e <module> <offset>` names them),
// with the web view whose draw last went on to WebKit: where it is shown (a worker's hidden window
// or a window on screen), its address and whether it was loading.
#pragma once

#include <execinfo.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "queue/auto_apply_driving.h"

namespace tavix::bench {

class BatchTimeline {
 public:
  struct Mark {
    double at = 0;  // milliseconds since the batch started
    int worker = 0;
    std::string job;
    std::string what;
  };

  BatchTimeline() : start_(std::chrono::steady_clock::now()), lastTick_(start_) {
    ticker_ = g_timeout_add(10, &BatchTimeline::tick, this);
    if (g_getenv("TAVIX_BENCH_STALL_STACKS")) stallStacks_ = std::make_unique<StallStacks>();
  }
  ~BatchTimeline() { g_source_remove(ticker_); }
  BatchTimeline(const BatchTimeline&) = delete;
  BatchTimeline& operator=(const BatchTimeline&) = delete;

  // The main loop's stalls: a 10 ms timer that fired late by more than 50 ms.
  [[nodiscard]] double longestStallMs() const { return longestStall_; }
  [[nodiscard]] double stalledMs() const { return stalled_; }

  void mark(int worker, const std::string& job, const std::string& what) {
    marks_.push_back({std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count(),
                      worker, job, what});
  }
  [[nodiscard]] const std::vector<Mark>& marks() const { return marks_; }

  // The time each job's browser showed each kind of progress sentence, and each call's span.
  void print(std::FILE* out) const {
    std::map<std::string, std::vector<const Mark*>> byJob;
    for (const auto& mark : marks_) byJob[mark.job].push_back(&mark);
    for (const auto& [job, marks] : byJob) {
      std::fprintf(out, "  job %s (worker %d):", job.c_str(), marks.front()->worker);
      for (std::size_t i = 0; i < marks.size(); ++i) {
        const double until = i + 1 < marks.size() ? marks[i + 1]->at : marks[i]->at;
        std::fprintf(out, "\n    %8.0f ms  +%6.0f  %s", marks[i]->at, until - marks[i]->at, marks[i]->what.c_str());
      }
      std::fprintf(out, "\n");
    }
  }

  // The jobs' spans added up: each job from its first mark to its last (the batch's own marks left out).
  [[nodiscard]] double jobSpansMs() const {
    std::map<std::string, std::pair<double, double>> spans;
    for (const auto& mark : marks_) {
      if (mark.job.empty()) continue;
      auto [span, added] = spans.try_emplace(mark.job, mark.at, mark.at);
      span->second.first = std::min(span->second.first, mark.at);
      span->second.second = std::max(span->second.second, mark.at);
    }
    double total = 0;
    for (const auto& [job, span] : spans) total += span.second - span.first;
    return total;
  }

  // Milliseconds that the browsers of all jobs together showed a sentence that starts with `prefix`.
  [[nodiscard]] double timeShowing(const std::string& prefix) const {
    std::map<std::string, std::vector<const Mark*>> byJob;
    for (const auto& mark : marks_) byJob[mark.job].push_back(&mark);
    double total = 0;
    for (const auto& [job, marks] : byJob) {
      for (std::size_t i = 0; i + 1 < marks.size(); ++i) {
        if (marks[i]->what.rfind(prefix, 0) == 0) total += marks[i + 1]->at - marks[i]->at;
      }
    }
    return total;
  }

 private:
  static gboolean tick(gpointer self) {
    auto& timeline = *static_cast<BatchTimeline*>(self);
    const auto now = std::chrono::steady_clock::now();
    const double late = std::chrono::duration<double, std::milli>(now - timeline.lastTick_).count() - 10.0;
    if (late > 50.0) {
      timeline.stalled_ += late;
      timeline.longestStall_ = std::max(timeline.longestStall_, late);
    }
    timeline.lastTick_ = now;
    if (timeline.stallStacks_) {
      timeline.stallStacks_->turned(late, std::chrono::duration<double, std::milli>(now - timeline.start_).count());
    }
    return G_SOURCE_CONTINUE;
  }

  // The watchdog: the main thread's stack, taken by a signal to it when the loop has not turned for
  // 50 ms; one stack a stall, printed by the main thread itself after it.
  class StallStacks {
   public:
    StallStacks() : main_(pthread_self()) {
      void* warm[1];
      backtrace(warm, 1);  // loads the unwinder before any signal needs it
      struct sigaction action {};
      action.sa_handler = &StallStacks::take;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      sigaction(SIGUSR2, &action, nullptr);
      // GTK emits a widget's "draw" only when a handler is connected (it calls the class's draw
      // otherwise), so each web view gets one of its own: the views already in a window now, and
      // each view mapped later. Connected after the application's own handlers, it sees only the
      // draws that go on to WebKit.
      GList* toplevels = gtk_window_list_toplevels();
      for (GList* window = toplevels; window != nullptr; window = window->next) watchViewsIn(GTK_WIDGET(window->data));
      g_list_free(toplevels);
      mapSignal_ = g_signal_lookup("map", GTK_TYPE_WIDGET);
      mapHook_ = g_signal_add_emission_hook(mapSignal_, 0, &StallStacks::mapped, nullptr, nullptr);
      watchdog_ = std::thread([this] {
        while (!stop_) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          const auto idle = std::chrono::steady_clock::now().time_since_epoch().count() - lastTurn_.load();
          if (idle > 50'000'000 && !taken_.exchange(true)) pthread_kill(main_, SIGUSR2);
        }
      });
    }
    ~StallStacks() {
      g_signal_remove_emission_hook(mapSignal_, mapHook_);
      stop_ = true;
      watchdog_.join();
      signal(SIGUSR2, SIG_DFL);
    }
    StallStacks(const StallStacks&) = delete;
    StallStacks& operator=(const StallStacks&) = delete;

    void turned(double lateMs, double atMs) {
      if (taken_ && frameCount_ > 0) {
        std::fprintf(stderr, "main loop stalled %.0f ms until %.0f ms into the batch; its stack 50 ms in:\n", lateMs, atMs);
        backtrace_symbols_fd(frames_, frameCount_, STDERR_FILENO);
        std::fprintf(stderr, "the web view whose draw last went on to WebKit: %s\n", lastDraw_.c_str());
        frameCount_ = 0;
      }
      taken_ = false;
      lastTurn_ = std::chrono::steady_clock::now().time_since_epoch().count();
    }

   private:
    static void take(int) { frameCount_ = backtrace(frames_, kDepth); }

    static void watchViewsIn(GtkWidget* widget) {
      if (WEBKIT_IS_WEB_VIEW(widget)) {
        if (g_object_get_data(G_OBJECT(widget), "bench-draw-watched") != nullptr) return;
        g_object_set_data(G_OBJECT(widget), "bench-draw-watched", widget);
        g_signal_connect(widget, "draw", G_CALLBACK(&StallStacks::drawGoesOn), nullptr);
        return;
      }
      if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(GTK_CONTAINER(widget), +[](GtkWidget* child, gpointer) { watchViewsIn(child); }, nullptr);
      }
    }

    static gboolean mapped(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
      watchViewsIn(GTK_WIDGET(g_value_get_object(&values[0])));
      return TRUE;
    }

    static gboolean drawGoesOn(GtkWidget* widget, cairo_t*, gpointer) {
      auto* view = WEBKIT_WEB_VIEW(widget);
      const char* uri = webkit_web_view_get_uri(view);
      lastDraw_ = std::string(GTK_IS_OFFSCREEN_WINDOW(gtk_widget_get_toplevel(widget)) ? "in a worker's hidden window"
                                                                                      : "in a window on screen") +
                  ", " + (uri ? uri : "no address") + (webkit_web_view_is_loading(view) ? ", loading" : ", loaded");
      return FALSE;
    }

    static constexpr int kDepth = 64;
    static inline void* frames_[kDepth];
    static inline volatile sig_atomic_t frameCount_ = 0;
    pthread_t main_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> taken_{false};
    std::atomic<std::chrono::steady_clock::rep> lastTurn_{std::chrono::steady_clock::now().time_since_epoch().count()};
    std::thread watchdog_;
    guint mapSignal_ = 0;
    gulong mapHook_ = 0;
    static inline std::string lastDraw_ = "none";
  };

  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastTick_;
  guint ticker_ = 0;
  double longestStall_ = 0;
  double stalled_ = 0;
  std::vector<Mark> marks_;
  std::unique_ptr<StallStacks> stallStacks_;
};

// Passes every call on to `inner` and stamps it on the timeline under the job it concerns.
class TimedDriver : public AutoApplyDriving, public std::enable_shared_from_this<TimedDriver> {
 public:
  TimedDriver(std::shared_ptr<AutoApplyDriving> inner, int worker, std::shared_ptr<BatchTimeline> timeline)
      : inner_(std::move(inner)), worker_(worker), timeline_(std::move(timeline)) {
    sampler_ = g_timeout_add(20, &TimedDriver::sample, this);
  }
  ~TimedDriver() override { g_source_remove(sampler_); }
  TimedDriver(const TimedDriver&) = delete;
  TimedDriver& operator=(const TimedDriver&) = delete;

  [[nodiscard]] const std::shared_ptr<AutoApplyDriving>& inner() const { return inner_; }

  std::optional<std::string> autoApplyJobID() const override { return inner_->autoApplyJobID(); }
  bool autoApplyConfirmed() const override { return inner_->autoApplyConfirmed(); }
  std::string autoApplyMessage() const override { return inner_->autoApplyMessage(); }
  bool autoApplyNeedsPreparation() const override { return inner_->autoApplyNeedsPreparation(); }
  std::optional<std::string> autoApplyProgress() const override { return inner_->autoApplyProgress(); }
  bool autoApplyCanSubmit() const override { return inner_->autoApplyCanSubmit(); }
  bool autoApplyAwaitingConfirmation() const override { return inner_->autoApplyAwaitingConfirmation(); }

  Task<void> openForAutoApply(Job job) override {
    job_ = label(job.url);
    shown_.reset();
    return timed("open", inner_->openForAutoApply(std::move(job)));
  }
  Task<void> prepareForAutoApply() override { return timed("prepare", inner_->prepareForAutoApply()); }
  Task<void> submitForAutoApply() override { return inner_->submitForAutoApply(); }
  void cancelAutoApplyPreparation() override { inner_->cancelAutoApplyPreparation(); }
  Task<void> saveAutoApplyReview(Job job, std::string message) override {
    return timed("save review", inner_->saveAutoApplyReview(std::move(job), std::move(message)));
  }
  void beginAutoApplyBatch() override { inner_->beginAutoApplyBatch(); }
  void setAutoApplyPromptDeferral(bool deferred) override { inner_->setAutoApplyPromptDeferral(deferred); }
  Task<std::vector<AutoApplyBatchReview>> finishAutoApplyBatch() override {
    job_ = "(end of the batch)";
    timeline_->mark(worker_, job_, "finish batch");
    auto finishing = inner_->finishAutoApplyBatch();
    auto reviews = co_await std::move(finishing);
    timeline_->mark(worker_, job_, "finish batch done");
    co_return reviews;
  }
  std::vector<std::shared_ptr<AutoApplyDriving>> makeAutoApplyWorkers(int limit, const std::string& batchID) override {
    std::vector<std::shared_ptr<AutoApplyDriving>> timed;
    for (auto& worker : inner_->makeAutoApplyWorkers(limit, batchID)) {
      timed.push_back(std::make_shared<TimedDriver>(std::move(worker), static_cast<int>(timed.size()) + 1, timeline_));
    }
    return timed;
  }
  void retainAutoApplyWorkers(const std::vector<std::shared_ptr<AutoApplyDriving>>& workers) override {
    std::vector<std::shared_ptr<AutoApplyDriving>> inner;
    for (const auto& worker : workers) {
      auto timed = std::dynamic_pointer_cast<TimedDriver>(worker);
      inner.push_back(timed ? timed->inner_ : worker);
    }
    inner_->retainAutoApplyWorkers(inner);
  }
  void publishCompletedAutoApplyTabs() override { inner_->publishCompletedAutoApplyTabs(); }

 private:
  Task<void> timed(std::string what, Task<void> call) {
    const std::string job = job_;
    timeline_->mark(worker_, job, what);
    std::exception_ptr failure;
    try {
      co_await std::move(call);
    } catch (...) {
      failure = std::current_exception();
    }
    timeline_->mark(worker_, job, what + (failure ? " failed" : " done"));
    if (failure) std::rethrow_exception(failure);
  }

  // "host?job=…" of a batch application's address.
  static std::string label(std::string url) {
    if (const auto scheme = url.find("://"); scheme != std::string::npos) url.erase(0, scheme + 3);
    if (const auto path = url.find('/'), query = url.find('?'); path != std::string::npos && path < query) {
      url.erase(path, query == std::string::npos ? std::string::npos : query - path);
    }
    return url;
  }

  static gboolean sample(gpointer self) {
    auto& driver = *static_cast<TimedDriver*>(self);
    if (driver.job_.empty()) return G_SOURCE_CONTINUE;
    std::optional<std::string> progress = driver.inner_->autoApplyProgress();
    if (progress && progress != driver.shown_) driver.timeline_->mark(driver.worker_, driver.job_, "· " + *progress);
    if (progress) driver.shown_ = progress;
    return G_SOURCE_CONTINUE;
  }

  std::shared_ptr<AutoApplyDriving> inner_;
  int worker_;
  std::shared_ptr<BatchTimeline> timeline_;
  std::string job_;
  std::optional<std::string> shown_;
  guint sampler_ = 0;
};

}  // namespace tavix::bench
