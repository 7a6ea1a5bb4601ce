#include "core/pod/gui/PanelProcedures.h"

#include <utility>
#include <vector>
#include <wx/stattext.h>
#include <wx/window.h>

#include "core/util/LogWriter.h"
#include "platform/modal/ModalSeam.h"

void PanelProcedures::Context::Progress(const wxString& text) const {
  PanelProcedures* owner = owner_;
  Deliver([owner, text]() {
    owner->progress_ = text;
    owner->ShowStatus(text);
  });
}

void PanelProcedures::Context::Deliver(std::function<void()> what) const {
  PanelProcedures* owner = owner_;
  const uint64_t generation = generation_;
  owner->owner_->CallAfter([owner, generation, what = std::move(what)]() {
    if (generation == owner->generation_.load()) what();
  });
}

bool PanelProcedures::Context::IsCancelled() const {
  PodCancelToken* token = PodCancelToken::Current();
  return generation_ != owner_->generation_.load() || (token && token->IsCancelled());
}

namespace {
// Every live object, on the GUI thread.
std::vector<const PanelProcedures*>& Live() {
  static std::vector<const PanelProcedures*> live;
  return live;
}
}  // namespace

PanelProcedures::PanelProcedures(wxWindow* owner, const char* threadName)
    : owner_(owner), runner_(std::make_unique<PodProcedureRunner>(threadName)) {
  Live().push_back(this);
}

PanelProcedures::~PanelProcedures() {
  ++generation_;
  runner_.reset();  // cancels and joins
  std::erase(Live(), this);
}

bool PanelProcedures::AnyBusy() {
  for (const PanelProcedures* procedures : Live())
    if (procedures->IsBusy()) return true;
  return false;
}

wxStaticText* PanelProcedures::CreateStatusLine(wxWindow* parent) {
  status_ = new wxStaticText(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END, "procedureStatus");
  // Room for one line of text even while idle, so nothing moves when it fills.
  status_->SetMinSize(wxSize(-1, status_->GetCharHeight() + 4));
  status_->SetForegroundColour(wxColour(0, 0, 160));
  return status_;
}

void PanelProcedures::Post(const wxString& what, std::function<void(const Context&)> work, std::function<void()> done,
                           bool reading, bool sends, bool quiet) {
  const bool wasBusy = IsBusy();
  // A new command: what was noted of the earlier ones is past.
  if (!quiet) {
    note_.clear();
    ++posted_;
  }
  pending_.push_back({what, reading, sends, quiet});
  if (!quiet) ++busy_;
  ShowPending();
  UpdateRacingWindows();
  if (!wasBusy && IsBusy() && onBusyChanged) onBusyChanged(true);

  const uint64_t generation = generation_.load();
  runner_->Post([this, generation, quiet, work = std::move(work), done = std::move(done)]() {
    if (generation != generation_.load()) return;
    const Context context(this, generation);
    work(context);
    owner_->CallAfter([this, generation, done, quiet]() {
      if (generation != generation_.load()) return;
      // A quiet one is no longer pending when its result is heard: what
      // it read may be shown then.
      if (quiet) Finish();
      done();
      // `done` may have cancelled (and so emptied the list) itself.
      if (!quiet && generation == generation_.load()) Finish();
    });
  });
}

void PanelProcedures::Finish() {
  if (pending_.empty()) return;
  const bool quiet = pending_.front().quiet;
  pending_.pop_front();
  if (!quiet) --busy_;
  progress_.clear();
  ShowPending();
  UpdateRacingWindows();
  if (!IsSending()) GoOn(sentWaiters_);
  if (!quiet && !IsBusy()) BecameIdle();
}

void PanelProcedures::ShowPending() {
  for (const Pending& pending : pending_) {
    if (pending.quiet) continue;
    // The running one shows its progress.
    ShowStatus(&pending == &pending_.front() && !progress_.empty() ? progress_ : pending.what);
    return;
  }
  ShowStatus(note_);
}

void PanelProcedures::Cancel() {
  ++generation_;
  runner_->CancelAll();
  // What was noted concerns the procedures, or the unit, that go.
  note_.clear();
  ShowStatus(wxString());
  if (pending_.empty()) return;
  const bool wasBusy = IsBusy();
  pending_.clear();
  busy_ = 0;
  progress_.clear();
  UpdateRacingWindows();
  if (wasBusy) BecameIdle();
}

void PanelProcedures::BecameIdle() {
  if (onBusyChanged) onBusyChanged(false);
  GoOn(sentWaiters_);
  GoOn(idleWaiters_);
}

void PanelProcedures::GoOn(std::vector<std::function<void()>>& waiters) {
  // From the event loop: a waiter may take the unit away, which cancels
  // here, and must not do so inside the result that ended the last one.
  for (std::function<void()>& then : std::exchange(waiters, {})) owner_->CallAfter(std::move(then));
}

bool PanelProcedures::IsQuietlyPending() const {
  return std::any_of(pending_.begin(), pending_.end(), [](const Pending& pending) { return pending.quiet; });
}

bool PanelProcedures::IsSending() const {
  for (const Pending& pending : pending_)
    if (pending.sends) return true;
  return false;
}

std::vector<wxString> PanelProcedures::UnfinishedSends() const {
  std::vector<wxString> unfinished;
  for (const Pending& pending : pending_) {
    if (!pending.sends) continue;
    const bool running = &pending == &pending_.front();
    unfinished.push_back(running && !progress_.empty() && progress_ != pending.what
                             ? pending.what + " (" + progress_ + ")"
                             : pending.what);
  }
  return unfinished;
}

void PanelProcedures::WhenIdle(std::function<void()> then) { Await(IsBusy(), idleWaiters_, std::move(then)); }

void PanelProcedures::WhenSent(std::function<void()> then) { Await(IsSending(), sentWaiters_, std::move(then)); }

void PanelProcedures::Await(bool waits, std::vector<std::function<void()>>& waiters, std::function<void()> then) {
  if (!then) return;
  if (waits)
    waiters.push_back(std::move(then));
  else
    then();
}

void PanelProcedures::Tell(const wxString& message, const wxString& caption, long style, const wxString& logged) {
  LogWriter::Instance().WriteLogLineString(logged.utf8_string());
  // Dropped with the window, not with a cancel: the outcome stays told
  // over a window whose unit was let go meanwhile.
  jex::modal::MessageBoxInTurn(message, caption, style, owner_);
}

void PanelProcedures::Note(const wxString& text) {
  note_ = note_.empty() ? text : note_ + " " + text;
  if (!IsBusy()) ShowStatus(note_);
}

void PanelProcedures::ReplaceNote(const wxString& text, uint64_t since) {
  if (posted_ != since) return;
  note_ = text;
  if (!IsBusy()) ShowStatus(note_);
}

void PanelProcedures::ShowStatus(const wxString& text) {
  if (!status_ || status_->GetLabel() == text) return;
  status_->SetLabel(text);
  // The whole text, where a narrow window cuts the line short.
  status_->SetToolTip(text);
}

void PanelProcedures::UpdateRacingWindows() {
  bool reading = false;
  for (const Pending& pending : pending_) reading = reading || (pending.reading && !pending.quiet);
  if (reading == racingDisabled_) return;
  racingDisabled_ = reading;
  for (wxWindow* window : racing_) window->Enable(!reading);
}
