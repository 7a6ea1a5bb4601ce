// The main window: a video panel above a notebook of three pages (the live
// plots with their read-outs, the acquisition unit's settings, and the
// deprivation controls with the motor, schedule, rules and TTL pages), a menu
// bar and a tool bar. The frame owns the experiment engine and drives it: the
// epoch cycle, the deprivation rules and the motor and TTL outputs are the
// engine's; what the frame adds is what the researcher sees and sets.
//
// Threads: everything here runs on the GUI thread, except the start and the
// end of an experiment, and the end of a playback that drove a 5790: the
// engine's NewExperiment and EndExperiment wait for the units and prepare
// the epochs, and a unit let go is waited for until its motor is off, so they
// run on the frame's course worker while the window goes on (it says
// "Starting the experiment...", "Ending the experiment..." or "Ending the
// playback..." and disables what would race with them; meanwhile the GUI
// thread leaves the engine alone). Their results come back by CallAfter.
// The course (idle, starting, running, ending) and a close asked during it
// are carried on in one place (ContinueCourse): a close waits for what runs
// to end and for every pop-up open over the window to return (one that
// cannot be refused ends the pop-ups before anything else); what a start
// still has to ask or tell waits until "End the running experiment?" is
// answered, and the dialog that follows an end (New Experiment's, Play
// Back's) waits until no pop-up is open over the window: one that a unit's
// page opened while the end ran stays over the ended run until answered.
// The engine reaches the frame from its device threads only through
// FrameEngineView, which feeds the
// plot objects (they have their own locks) and hands every window update to
// the GUI thread. Values the device threads need from controls (the TTL pulse
// settings, the wake-off delay, the dip switch, the motor mode) are mirrored
// into the engine from the controls' own events.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>

#include "app/engine/BaselineThresholds.h"
#include "app/engine/ExperimentPlayback.h"
#include "app/gui/FrameEngineView.h"
#include "app/gui/FrameIds.h"
#include "app/gui/FramePlotObjects.h"
#include "video/VideoCaptureSettings.h"

class AboutDialog;
class DefaultPlotter;
class EDFSettingsPanel;
class ExperimentEngine;
struct EngineOptions;
struct ExperimentSetup;
class NewExperimentDialog;
class PlaybackDialog;
class PodProcedureRunner;
struct StartResult;
class RadioButtons;
class Rotavex;
class RotavexSettingsPanel;
class SchedulePanel;
class ScoreRuleSetPanel;
class Tamsel_1740_SettingsPanel;
class pwxAuiPopoutNotebook;
class wxAuiNotebook;
class wxCheckBox;
class wxDateTime;
class wxDipSwitch;
class wxPanel;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class wxToolBar;
class wxVideoPreviewCapturePlayCtrl;

// The read-outs above the plots, each a caption and a value.
enum FrameReadout { kReadoutScore, kReadoutEpoch, kReadoutTime, kReadoutRule, kReadoutMotor, kReadoutReverse };
inline constexpr int kReadoutCount = 6;

// The frame's windows (they belong to the window tree).
struct FrameWindows {
  pwxAuiPopoutNotebook* notebook = nullptr;
  wxPanel* videoPanel = nullptr;
  wxVideoPreviewCapturePlayCtrl* videoControl = nullptr;
  wxToolBar* toolBar = nullptr;

  // "Data Plot"
  wxPanel* dataPlotPage = nullptr;
  wxPanel* readoutPanel = nullptr;
  std::array<wxStaticText*, kReadoutCount> captions{};
  std::array<wxStaticText*, kReadoutCount> values{};
  std::array<DefaultPlotter*, frame::kChannelCount> plots{};

  // "5730 Settings"
  wxPanel* acquisitionPage = nullptr;
  wxStaticText* connectionText = nullptr;
  Tamsel_1740_SettingsPanel* acquisitionPanel = nullptr;
  EDFSettingsPanel* edfPanel = nullptr;

  // "Razoz Ivirivation Controls" and its sub-pages
  wxPanel* deprivationPage = nullptr;
  RadioButtons* modeSelector = nullptr;
  wxAuiNotebook* controlNotebook = nullptr;
  wxScrolledWindow* motorControlPage = nullptr;  // scrolls the unit's panel
  wxPanel* ttlPanel = nullptr;
  wxDipSwitch* dipSwitch = nullptr;
  RotavexSettingsPanel* deprivationPanel = nullptr;
  wxWindow* schedulePage = nullptr;
  SchedulePanel* schedulePanel = nullptr;  // the "PC Schedule" page itself
  wxPanel* rulesPage = nullptr;
  ScoreRuleSetPanel* ruleSetPanel = nullptr;
  wxSpinCtrl* wakeOffSpin = nullptr;
  wxPanel* ttlPulsePage = nullptr;
  wxCheckBox* pulseEnable = nullptr;
  wxSpinCtrl* pulseWidth = nullptr;
  wxCheckBox* idlesHigh = nullptr;
};

class SleepDep_wxFrame : public wxFrame {
 public:
  SleepDep_wxFrame();
  // The engine made with these options (tests give it their clock).
  explicit SleepDep_wxFrame(const EngineOptions& engineOptions);
  // Ends a running experiment (its last record written), stops the timers
  // and switches the outputs off before the windows go. A close (Close) is
  // carried out only once what runs has ended and no pop-up is open over
  // the window; one that cannot be refused ends the pop-ups first.
  ~SleepDep_wxFrame() override;

  ExperimentEngine& GetEngine() { return *engine_; }
  const FrameWindows& GetWindows() const { return windows_; }
  FramePlotObjects& GetPlotObjects() { return plots_; }
  // Built once, at their first use (start-up need not wait for them); they
  // keep their units and settings from one showing to the next.
  AboutDialog* GetAboutDialog();
  NewExperimentDialog* GetNewExperimentDialog();
  PlaybackDialog* GetPlaybackDialog();
  wxTimer& GetDisplayTimer() { return displayTimer_; }
  wxTimer& GetPlaybackTimer() { return playbackTimer_; }

  // ---- what the experiment's course changes
  // The motor mode: 22 "User Set", 23 "Rule Trigger", 24 "PC Schedule"
  // (others are ignored). The selector shows it; the engine applies it.
  void ApplyMotorMode(int mode);
  // While an experiment runs, the acquisition settings (the "5730 Settings"
  // page) cannot be changed: the file's header is fixed at its start.
  void LockAcquisitionSettings(bool locked);
  // The deprivation unit's panel when a unit is attached, the TTL dip switch otherwise.
  void ShowDeprivationUnitPanel(bool attached);
  // The video above the notebook, while a capture or a played video runs.
  void ShowVideo(bool shown);
  // The unit's own motor button and direction choice ("User Set" with a unit).
  void EnableDeprivationPanelControls(bool enabled);

  // ---- the display (the display timer's work)
  // The read-outs from the engine's last decision, the clock, and the plots repainted.
  void UpdateReadouts();
  void RefreshPlots();
  // Tells the user what went wrong with the recording (one message at a time).
  void ReportProblem(const wxString& message);

  // ---- the experiment's course (the menu and tool-bar commands)
  // Ends what runs, asks for the units and the file, and starts an experiment.
  void NewExperiment();
  // What New Experiment does once the dialog has given the units and the
  // file (taken from `setup`): ends what runs, then starts the experiment on
  // the course worker (with video capture when `video` is given) and returns
  // at once. Once it runs, the window shows it and `onStarted` runs (GUI
  // thread); a start refused is said in a message. Ignored (the units
  // released) while a start or an end is on its way.
  void StartExperiment(ExperimentSetup& setup, const VideoCaptureSettings* video = nullptr,
                       std::function<void()> onStarted = nullptr);
  // Stops a playback, ends a running experiment (its last record written
  // when recording) and releases its units and video. Harmless when idle.
  // `how` (the command that ended it) goes into the run log. A running
  // experiment ends on the course worker: this returns at once and `then`
  // runs on the GUI thread once it has ended (at once when nothing ran).
  // Ignored while a start or an end is on its way; once a close is asked,
  // `then` does not run (the window closes instead). What the 5790's page
  // still sends the unit (a setting, the weekly plan) gets there first: the
  // end waits for it, unless the close cannot be refused (the run log then
  // names that close as what ended it). A playback that drove a 5790 ends
  // on the course worker too: its unit's motor off is waited for, and the
  // run log says what it came to.
  void EndExperiment(const std::string& how = "End Experiment", std::function<void()> then = nullptr);
  // A start or an end runs on the course worker (or an end waits for the
  // 5790's page); the commands that would race with it are disabled meanwhile.
  bool IsStartingOrEnding() const { return onWorker_ != Course::kIdle; }
  // "Record": false, with a message, when no experiment with a file runs.
  bool StartRecording();

  // ---- playback
  // Ends what runs, asks for the recorded file, its video and a 5790, and plays.
  void PlayBackExperiment();
  // "Play" and "Pause" act only on a loaded playback while no acquisition unit is attached.
  bool StartPlayback();
  bool PausePlayback();
  // One 250 ms step of the playback (the playback timer's work); at the
  // wrap to the first record the video goes back with the traces.
  void PlaybackTick();
  bool IsPlaybackLoaded() const { return GetPlayback().IsOpen(); }
  const ExperimentPlayback& GetPlayback() const;

  // ---- baseline
  // Asks for a baseline file and analyses it.
  void OpenBaseline();
  // Sets the delta rules' thresholds from the recording at `path`; false
  // (with a message, the rules unchanged) when it cannot be used.
  bool AnalyzeBaseline(const wxString& path);
  void SetBaselineThreshold(int channel, double value);
  double GetBaselineThreshold(int channel) const { return baselineThresholds_[static_cast<size_t>(channel)]; }

 private:
  void BuildNotebook();
  void BuildDataPlotPage();
  void BuildAcquisitionPage();
  void BuildDeprivationPage();
  void BuildRulesPage();
  void BuildMotorControlPage();
  void BuildSchedulePage();
  void BuildTTLPulsePage();
  void BuildVideoPanel();
  void BuildMenus();
  void BuildToolBar();
  void BindEvents();

  void SetReadout(FrameReadout which, const wxString& text);
  // "Time:": the live clock, or the recorded time of what a playback shows.
  void ShowClock(const wxDateTime& time);
  // "Motor:", "Score:", "Rule:" and the count-down blank: nothing runs.
  // "Epoch #:" and "Time:" as well (ShowNoRunEpochAndTime).
  void ClearReadouts();
  // "Epoch #:" and "Time:" back to their first texts: one run's epoch is
  // never shown beside another run's time.
  void ShowNoRunEpochAndTime();
  void MirrorPulseSettings();

  void OnCommand(wxCommandEvent& event);
  void OnModeSelected(wxCommandEvent& event);
  void OnDipSwitch(wxCommandEvent& event);
  void OnPlotMenu(wxCommandEvent& event);
  // The zoom tool of all three plots, pressed on the tool bar (none there
  // when the bar lacks it).
  void UsePlotTool(int tool);
  void OnDisplayTimer(wxTimerEvent& event);
  void OnPlaybackTimer(wxTimerEvent& event);
  void OnWakeOffDelay(wxSpinEvent& event);
  void OnClose(wxCloseEvent& event);
  // New Experiment once nothing runs: the dialog, then the start.
  void AskForNewExperiment();
  // Play Back Experiment once nothing runs: the dialog, then the playback.
  void AskForPlayback();
  enum class Course { kIdle, kStarting, kRunning, kEnding };
  // How a close not yet carried out was asked: by the user (it waits for
  // the pop-ups open over the window), or so that it cannot be refused (a
  // signal, the session's end: it ends them).
  enum class CloseAsked { kNo, kByUser, kCannotBeRefused };
  // The course as it is now: the worker's start or end, else whether an experiment runs.
  Course GetCourse() const;
  // Runs `work` on the course worker, then `done` on the GUI thread, and the course goes on.
  void RunCourse(Course course, std::function<void()> work, std::function<void()> done);
  // "End the running experiment?": true for Yes.
  bool AskWhetherToClose();
  // A close asked: it stays asked (one that cannot be refused outranks the user's).
  void AskToClose(CloseAsked asked, const std::string& how);
  // A close is asked, or the program's end has begun: it ends the pop-ups
  // first and closes the window once they have returned. Whatever starts
  // looks here: nothing new starts and nothing of a start goes on.
  bool IsCloseUnderWay() const;
  // Carries the course on from the state it is in now: a close asked ends
  // what runs, then closes the window once no pop-up is open over it (one
  // that cannot be refused ends them before anything else); the started
  // experiment's video capture begins once no close question is open; a
  // refused start's message is shown once no pop-up is. Neither comes once
  // a close is under way.
  void ContinueCourse();
  // True while a pop-up (or a menu of the menu bar) is open over the window,
  // and the course is looked at again soon; `end` ends the innermost first
  // and has every pop-up asked for from then on answered as cancelled.
  bool WaitForPopUps(bool end);
  // The status bar's text and the commands that would race, as the course is.
  void ShowCourse();
  // On the GUI thread once the engine has started (or refused) the
  // experiment: what asks nothing; the video capture is left to the course.
  void FinishStart(const StartResult& started, double epochLength, const VideoCaptureSettings* video,
                   const std::function<void()>& onStarted);
  // The started experiment's video capture, with the questions it may ask;
  // stopped again when the course moved on while they were open.
  void StartVideoCapture(const VideoCaptureSettings& video);
  // The window's part of a playback's end: the timer stopped, the panel's
  // unit let go of (the end lets the engine's go), the video hidden, the
  // played file closed (never written).
  void StopPlayback();
  // The window once the engine has ended an experiment that ran.
  void FinishEnd(bool wasRunning, bool wasPlaying, const std::string& how);
  // New Experiment's or Play Back's dialog, asked for once no pop-up is open
  // over the window (now when none is); a later one replaces it, and a
  // close drops it.
  void AskOnceNoPopUpIsOpen(std::function<void()> ask);
  // While an experiment runs, asks whether to end it for `command`; true
  // when nothing runs or the user agrees.
  bool ConfirmEndOfRunningExperiment(const wxString& command);
  // The deprivation unit's own panel gets the attached unit (null: none).
  // Called before the engine lets the unit go, never after.
  void SetPanelUnit(Rotavex* unit);
  // While the 5790's page still sends its unit something, the course waits
  // (as an end, the commands that race disabled) and `then` runs once the
  // page has sent it, followed by the course; true then. False when nothing
  // waits: nothing is sent (what only reads is cut short), or the close
  // cannot be refused (the page is cut short and says so).
  bool WaitForDeprivationPage(std::function<void()> then);
  // The wait is over (the page is done, or a close that cannot be refused
  // came): what waited goes on, then the course.
  void GoOnAfterDeprivationPage();
  // Outside "User Set" the unit's panel shows the motor state the unit was
  // told, as the "Motor:" read-out does.
  void ShowMotorOnPanel(bool on);
  // The plots span one epoch (or one played record) of `seconds`.
  void SetPlotSpan(double seconds);
  // The played video to the picture taken at the playback cursor's time.
  void SeekVideoToCursor();

  FrameWindows windows_;
  FramePlotObjects plots_;
  FrameEngineView view_;
  std::unique_ptr<ExperimentEngine> engine_;
  wxTimer displayTimer_;
  wxTimer playbackTimer_;
  NewExperimentDialog* newExperimentDialog_ = nullptr;
  AboutDialog* aboutDialog_ = nullptr;
  PlaybackDialog* playbackDialog_ = nullptr;
  bool showingProblem_ = false;

  // The start or end on the worker (kStarting, kEnding), or an end that
  // waits for the 5790's page (kEnding), else kIdle; and whether what ends
  // is a playback.
  Course onWorker_ = Course::kIdle;
  bool endingPlayback_ = false;
  // A close asked and not yet carried out, and how the run log tells it.
  CloseAsked closeAsked_ = CloseAsked::kNo;
  std::string closeHow_;
  // The close is carried out: the window is on its way out, and what still
  // comes for it opens nothing over it.
  bool closing_ = false;
  // Why the last start was refused, until it can be shown.
  std::optional<wxString> refusal_;
  // "End the running experiment?" is open: what may ask or tell waits for the answer.
  bool closeQuestionOpen_ = false;
  // The video capture of the experiment just started, until the course begins it.
  std::optional<VideoCaptureSettings> captureToStart_;
  // The dialog that follows an end, until no pop-up is open.
  std::function<void()> toAsk_;
  // Looks at the course again while a pop-up is open over the window.
  wxTimer courseTimer_;
  // What goes on once the 5790's page is done (WaitForDeprivationPage), and
  // which wait is the current one (an ended one's notice is dropped).
  std::function<void()> afterDeprivationPage_;
  uint64_t deprivationPageWait_ = 0;
  // Starts and ends experiments off the GUI thread; stopped before the engine goes.
  std::unique_ptr<PodProcedureRunner> courseWorker_;

  Rotavex* panelUnit_ = nullptr;  // the engine's unit, shown on the deprivation panel
  int plotTool_ = 0;              // the plots' zoom tool (UsePlotTool)
  bool playbackVideo_ = false;    // the playback shows its video
  std::array<double, kBaselineChannels> baselineThresholds_{};
};
