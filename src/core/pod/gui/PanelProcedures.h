// The device procedures of one window: each runs on the window's own worker
// thread, and its progress and result come back to the window on the GUI
// thread (CallAfter), so the window never waits for a unit. While any runs or
// waits its turn, the window shows it: the status line names the procedure,
// and the windows that would race with a reading procedure are disabled.
// Once idle it shows what the window noted of a command the unit did not
// take, until the next procedure is posted. What a result tells in a box
// opens once that result is delivered, in its turn (Tell), so nobody who
// waits for the window to be done waits for the user's answer.
//
// Lifetime: Cancel() (which the holder of the unit calls before it takes the
// unit away, and the destructor calls) ends the running procedure at once,
// drops the queued ones and returns once none runs; no result of theirs is
// delivered after it. Make this object a member of the window, so it is
// destroyed before the window's own event handler: results already posted
// then go with the window's pending events.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <wx/string.h>

#include "core/pod/PodProcedureRunner.h"
#include "core/pod/PodResult.h"

class wxStaticText;
class wxWindow;

class PanelProcedures {
 public:
  // What a procedure's work gets on the worker thread.
  class Context {
   public:
    // Shown in the status line (from any thread).
    void Progress(const wxString& text) const;
    // Runs `what` on the GUI thread, unless the procedure is cancelled first.
    void Deliver(std::function<void()> what) const;
    bool IsCancelled() const;

   private:
    friend class PanelProcedures;
    Context(PanelProcedures* owner, uint64_t generation) : owner_(owner), generation_(generation) {}
    PanelProcedures* owner_;
    uint64_t generation_;
  };

  // `owner` receives the results; `threadName` names the worker (15 characters at most).
  PanelProcedures(wxWindow* owner, const char* threadName);
  ~PanelProcedures();
  PanelProcedures(const PanelProcedures&) = delete;
  PanelProcedures& operator=(const PanelProcedures&) = delete;

  // The status line, made in `parent`: the running procedure's name and
  // progress; when idle, what was noted, or nothing.
  wxStaticText* CreateStatusLine(wxWindow* parent);
  wxStaticText* GetStatusLine() const { return status_; }
  // A window that a reading procedure disables while it runs (a section, so
  // that the states the panel gives its controls come back afterwards).
  void AddRacingWindow(wxWindow* window) { racing_.push_back(window); }

  // Runs `work` on the worker after the procedures posted before, then
  // `done` with its result on the GUI thread (never after a Cancel). With
  // `reading` set the racing windows are disabled until it is done.
  // `sends`: whether it tells the unit something that a cancel would keep
  // from it (UnfinishedSends); unless given, whatever does not read does.
  template <typename Result>
  void Run(const wxString& what, std::function<Result(const Context&)> work,
           std::function<void(const Result&)> done = nullptr, bool reading = false,
           std::optional<bool> sends = std::nullopt) {
    auto result = std::make_shared<Result>();
    Post(
        what, [work = std::move(work), result](const Context& context) { *result = work(context); },
        [done = std::move(done), result]() {
          if (done) done(*result);
        },
        reading, sends.value_or(!reading));
  }

  // A reading that holds nothing up: it runs in turn as any other, but the
  // window does not count as busy for it (IsBusy, WhenIdle), shows nothing
  // of it and keeps what it noted; it sends nothing a cancel would keep
  // from the unit. A read-back after a silence, say. It counts as pending
  // (IsQuietlyPending) until just before `done` hears its result.
  template <typename Result>
  void RunQuietly(const wxString& what, std::function<Result(const Context&)> work,
                  std::function<void(const Result&)> done) {
    auto result = std::make_shared<Result>();
    Post(
        what, [work = std::move(work), result](const Context& context) { *result = work(context); },
        [done = std::move(done), result]() {
          if (done) done(*result);
        },
        false, false, true);
  }

  // One command (or a short series) on `device` (nothing without one); `done`
  // hears its result on the GUI thread.
  template <typename Device>
  void RunOn(Device* device, const wxString& what, std::function<PodResult(Device&)> command,
             std::function<void(PodResult)> done = nullptr, bool reading = false,
             std::optional<bool> sends = std::nullopt) {
    if (!device) return;
    Run<PodResult>(
        what, [device, command = std::move(command)](const Context&) { return command(*device); },
        [done = std::move(done)](const PodResult& result) {
          if (done) done(result);
        },
        reading, sends);
  }

  // Cancels the running procedure and drops the queued ones; returns once
  // none runs. Their results never arrive; the window is idle afterwards.
  void Cancel();
  // A procedure runs or waits, or its result is not yet delivered (GUI
  // thread); quiet ones do not count.
  bool IsBusy() const { return busy_ > 0; }
  // A quiet one runs or waits (GUI thread); a Cancel drops it.
  bool IsQuietlyPending() const;
  // Of those, one that sends (UnfinishedSends is not empty).
  bool IsSending() const;
  // What a Cancel now would keep from the unit: the procedures that send,
  // the running one with the progress it last showed (GUI thread).
  std::vector<wxString> UnfinishedSends() const;
  // Runs `then` on the GUI thread once no procedure runs or waits: at once
  // when none does, else from the event loop after the last result was
  // delivered or after a Cancel. Dropped with the window.
  void WhenIdle(std::function<void()> then);
  // The same once no procedure that sends runs or waits: what only reads
  // may still run then.
  void WhenSent(std::function<void()> then);
  // Called on the GUI thread whenever the window becomes busy or idle.
  std::function<void(bool busy)> onBusyChanged;
  // Whether any window's procedures are busy (GUI thread): tests and
  // benchmarks wait for the windows to be done.
  static bool AnyBusy();

  // What the unit did not take, said in the status line once the window is
  // idle; notes made before the next procedure is posted go together. The
  // next procedure posted, or a Cancel, ends them (GUI thread).
  void Note(const wxString& text);
  // A result's word to the user in a message box (as jex::modal::MessageBox
  // takes it, over the window): `logged` goes to the run log at once, and
  // the box opens from the event loop, after the result that tells it is
  // delivered, once no other pop-up than the dialog the window is in is
  // open (jex::modal::MessageBoxInTurn). The window is then no longer busy
  // with that procedure: what waits for it (WhenIdle, WhenSent) goes on
  // while the box waits or is open. A box that the program's end drops,
  // answers unshown, or ends, loses nothing: the log has it. GUI thread.
  void Tell(const wxString& message, const wxString& caption, long style, const wxString& logged);
  // What is noted now gives way to this text (a later reading showed it
  // untrue), unless a procedure that is not quiet was posted since the
  // count `since` of Posted: its own outcome, or nothing, is then what the
  // status line says (a reading queued before a command says nothing over
  // the command's outcome).
  void ReplaceNote(const wxString& text, uint64_t since);
  // How many procedures that are not quiet were posted so far (GUI thread).
  uint64_t Posted() const { return posted_; }

  // The commands of one kind sent on the worker (a slider sends one per
  // step): of several on their way, only the outcome of the last sent
  // decides what the control shows (GUI thread).
  class Turns {
   public:
    // A command of this kind is sent: its turn.
    uint64_t Next() { return ++last_; }
    bool IsLast(uint64_t turn) const { return turn == last_; }
    uint64_t Last() const { return last_; }
    // Its outcome came (they come in the order they were sent).
    void Answered(uint64_t turn) { answered_ = std::max(answered_, turn); }
    // None will come: the procedures were cancelled.
    void Dropped() { answered_ = last_; }
    // A command is on its way: its control shows what the user asked for
    // until that outcome comes, not what the unit held before.
    bool Waiting() const { return answered_ < last_; }

   private:
    uint64_t last_ = 0;
    uint64_t answered_ = 0;
  };

 private:
  struct Pending {
    wxString what;
    bool reading;
    bool sends;
    bool quiet;
  };

  void Post(const wxString& what, std::function<void(const Context&)> work, std::function<void()> done, bool reading,
            bool sends, bool quiet = false);
  // The status line as the list is: the first procedure that shows, else what was noted.
  void ShowPending();
  // The list emptied: the waiters for an idle window go on.
  void BecameIdle();
  // `then` joins `waiters` while the window `waits`, else runs now.
  static void Await(bool waits, std::vector<std::function<void()>>& waiters, std::function<void()> then);
  // Each of `waiters` from the event loop.
  void GoOn(std::vector<std::function<void()>>& waiters);
  // On the GUI thread: the oldest pending procedure delivered its result.
  void Finish();
  void ShowStatus(const wxString& text);
  void UpdateRacingWindows();

  wxWindow* owner_;
  std::atomic<uint64_t> generation_{0};
  std::deque<Pending> pending_;  // GUI thread
  size_t busy_ = 0;              // the pending ones that are not quiet (GUI thread)
  uint64_t posted_ = 0;          // the ones that are not quiet posted so far (GUI thread)
  wxString progress_;            // the running procedure's last progress (GUI thread)
  std::vector<std::function<void()>> idleWaiters_;  // GUI thread
  std::vector<std::function<void()>> sentWaiters_;  // GUI thread
  wxStaticText* status_ = nullptr;
  wxString note_;  // GUI thread
  std::vector<wxWindow*> racing_;
  bool racingDisabled_ = false;
  // Last: it goes first, so no worker runs while the fields above go.
  std::unique_ptr<PodProcedureRunner> runner_;
};
