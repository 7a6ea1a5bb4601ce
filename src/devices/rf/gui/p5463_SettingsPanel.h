// The settings panel of the wireless receiver (device types 17 and 25): the
// receiver's firmware version above a notebook of three pages, "Channels"
// (the streams of transceivers A and B), "Config" (RF channels and the RF
// pod) and "LCD/RSSI" (the LCD switch and the signal strengths). It attaches
// the receiver to its pages, chooses the channel lists' band from the
// receiver's type and passes lock states on. The receiver is not owned.
#pragma once

#include "core/pod/gui/PanelProcedures.h"
#include "core/pod/gui/PodControlPanel.h"

class p5463;
class p5463_PodConfigPanel;
class p5463_PodLCDPanel;
class p5463_ReceiverControlPanel;
class wxBookCtrlEvent;
class wxNotebook;
class wxStaticText;

class p5463_SettingsPanel : public PodControlPanel {
 public:
  enum { kNotebookId = 0 };
  enum Page { kChannelsPage = 0, kConfigPage = 1, kLcdPage = 2 };

  explicit p5463_SettingsPanel(wxWindow* parent, const wxString& name = "Wireless EEG/EMG/BIO Settings Panel");
  // The signal-strength callbacks leave the receiver before the pages go.
  ~p5463_SettingsPanel() override;

  // Attaches the pages (ending what ran on the receiver before), then reads
  // the firmware version and the device type on the panel's worker (a type
  // other than 17 and 25 is told and taken as 17; one that cannot be read is
  // taken as the type the receiver was built with) and attaches the
  // "Config" page with the band of that type.
  void SetDevice(p5463* receiver);
  p5463* GetDevice() const { return receiver_; }

  // ---- PodControlPanel
  void UpdateFromDevice() override;
  void SetState(int state) override;
  int GetState() override { return state_; }

  wxStaticText* GetFirmwareLabelForTesting() const { return firmware_; }
  // This panel or one of its pages runs or waits for a procedure.
  bool IsBusy() const override;
  wxNotebook* GetNotebook() const { return notebook_; }
  p5463_ReceiverControlPanel* GetReceiverPanelForTesting(int transceiver) const {
    return transceiver ? panelB_ : panelA_;
  }
  p5463_PodConfigPanel* GetConfigPanelForTesting() const { return config_; }
  p5463_PodLCDPanel* GetLcdPanelForTesting() const { return lcd_; }

  void OnPageChanged(wxBookCtrlEvent& event);

 private:
  p5463* receiver_ = nullptr;
  int state_ = 0;
  wxStaticText* firmware_;
  wxNotebook* notebook_;
  p5463_ReceiverControlPanel* panelA_;
  p5463_ReceiverControlPanel* panelB_;
  p5463_PodConfigPanel* config_;
  p5463_PodLCDPanel* lcd_;
  // Last: its worker is stopped before anything it reports to goes.
  PanelProcedures procedures_{this, "5463-settings"};
};
