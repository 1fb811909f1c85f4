// CTransportControls: the transport's menu items and tools in the main frame,
// and the status field of the runtime counters.
//
// Effect menu: Emit Particles (F3, the Emit tool's restart), Play/Pause (F4),
// Step Forward (F6), Slower (F7) and Faster (F8) through the speeds 0.1x,
// 0.25x, 0.5x, 1x, 2x and 4x. Toolbar, after the Emit tool: Play/Pause
// (pressed while playing), Step Forward, the speed choice, and the time
// slider, whose every move seeks. After each preview frame and transport
// change the controls show the transport as it is, and status field 4 the
// particle manager's counters.
//
// User-interface thread only.
#pragma once

#include <wx/event.h>

class CEffectPreview;
class CMainFrame;
class wxChoice;
class wxMenu;
class wxSlider;
class wxStaticText;
class wxToolBar;

#define TRANSPORT_SLIDER_SECONDS 10 // the time slider's length without a loop length
#define TRANSPORT_STATUS_FIELD 4    // status field of the runtime counters

// The speeds of the choice and of Slower and Faster, slowest first.
extern const double TRANSPORT_SPEEDS[6];

class CTransportControls : public wxEvtHandler {
public:
    explicit CTransportControls(CMainFrame* frame);

    void AppendMenuItems(wxMenu* effect);
    // Before the toolbar is realised.
    void AddTools(wxToolBar* tools);
    // Once the preview exists: the handlers reach it, and it tells the controls of changes.
    void SetPreview(CEffectPreview* preview);

    wxSlider* GetTimeSlider() const { return m_time; }
    wxChoice* GetSpeedChoice() const { return m_speed; }
    // Shows the transport's state in the controls and the counters in the status bar.
    void Update();

private:
    void OnPlayPause(wxCommandEvent& event);
    void OnStep(wxCommandEvent& event);
    void OnSlowerFaster(wxCommandEvent& event);
    void OnSpeedChoice(wxCommandEvent& event);
    void OnTimeSlider(wxCommandEvent& event);
    // The slider's length in milliseconds: the loop length, or TRANSPORT_SLIDER_SECONDS.
    long long SliderLength() const;

    CMainFrame* m_frame;
    CEffectPreview* m_preview = nullptr;
    wxToolBar* m_tools = nullptr;
    wxChoice* m_speed = nullptr;
    wxSlider* m_time = nullptr;       // milliseconds
    wxStaticText* m_timeText = nullptr;
};
