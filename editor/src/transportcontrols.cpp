/*
 * Keeps the transport's menu items, toolbar tools, speed choice, time slider, time text and the
 * status bar's particle counters in step with the preview's transport. User commands reach the
 * handlers bound on the main frame and go on to the preview as TogglePlaying, StepForward,
 * SetSpeed or Seek. The preview calls Update whenever its transport changes, and Update rereads
 * the transport and changes only the controls whose shown state differs. The handlers act only
 * once SetPreview has given a preview, and the toolbar controls exist only after AddTools.
 */
#include "transportcontrols.h"

#include <cmath>

#include <wx/bitmap.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "core/clocale.h"
#include "editorimages.h"
#include "effectpreview.h"
#include "frame.h"
#include "particle/particlemanager.h"

// In ascending order, and in the same order as the choice's items, so a choice selection is an
// index into this array; Slower and Faster step one place along it.
const double TRANSPORT_SPEEDS[6] = {0.1, 0.25, 0.5, 1.0, 2.0, 4.0};

namespace {

// Must equal the length of TRANSPORT_SPEEDS, because every loop and range check over the speeds
// uses it.
const int SPEED_COUNT = 6;
const int NORMAL_SPEED = 3; // 1x
// Pixels. Narrow enough that the whole main toolbar fits a 1024-pixel window.
const int TIME_SLIDER_WIDTH = 90;
const int TIME_TEXT_WIDTH = 60; // "999.999 s"

// The nearest speed of the list.
int SpeedIndex(double speed)
{
    // A strict comparison keeps the lower speed on a tie: 3.0 is 1 away from both 2.0 and 4.0, so
    // it maps to index 4 (2x), and 0.3 maps to index 1 (0.25x).
    int best = 0;
    for (int i = 1; i < SPEED_COUNT; ++i)
        if (std::fabs(TRANSPORT_SPEEDS[i] - speed) < std::fabs(TRANSPORT_SPEEDS[best] - speed))
            best = i;
    return best;
}

// The tools' pictures, drawn here: a play triangle, and a triangle against a bar.
wxBitmap TransportPicture(bool bar)
{
    // A 32-bit bitmap with alpha, so that clearing to a colour of alpha 0 leaves the background
    // transparent around the shapes.
    wxBitmap bitmap(EDITOR_IMAGE_SIZE, EDITOR_IMAGE_SIZE, 32);
    bitmap.UseAlpha();
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(0, 0, 0, 0)));
        dc.Clear();
        dc.SetPen(wxPen(wxColour(20, 90, 30)));
        dc.SetBrush(wxBrush(wxColour(40, 170, 60)));
        // Without the bar the tip reaches x 13; with it the tip stops at 10, so the rectangle from
        // x 11 sits just right of it.
        const wxPoint triangle[3] = {wxPoint(3, 2), wxPoint(bar ? 10 : 13, 8), wxPoint(3, 14)};
        dc.DrawPolygon(3, triangle);
        if (bar)
            dc.DrawRectangle(11, 2, 3, 13);
    }
    return bitmap;
}

} // namespace

CTransportControls::CTransportControls(CMainFrame* frame) : m_frame(frame)
{
    m_frame->Bind(wxEVT_MENU, &CTransportControls::OnPlayPause, this, ID_PLAY_PAUSE);
    m_frame->Bind(wxEVT_MENU, &CTransportControls::OnStep, this, ID_STEP_FORWARD);
    // A range binding: every id from ID_SLOWER to ID_FASTER comes here, and OnSlowerFaster treats
    // any id other than ID_FASTER as Slower.
    m_frame->Bind(wxEVT_MENU, &CTransportControls::OnSlowerFaster, this, ID_SLOWER, ID_FASTER);
    m_frame->Bind(wxEVT_CHOICE, &CTransportControls::OnSpeedChoice, this, ID_SPEED);
    m_frame->Bind(wxEVT_SLIDER, &CTransportControls::OnTimeSlider, this, ID_TIME);
}

void CTransportControls::AppendMenuItems(wxMenu* effect)
{
    effect->Append(ID_EMIT, "&Emit Particles\tF3", "Start the effect again from its beginning");
    // Starts checked because the transport starts playing; Update corrects it afterwards if the
    // two differ.
    effect->AppendCheckItem(ID_PLAY_PAUSE, "&Play\tF4", "Play or pause the effect")->Check(true);
    effect->Append(ID_STEP_FORWARD, "S&tep Forward\tF6", "Pause and advance the effect by one step");
    effect->Append(ID_SLOWER, "S&lower\tF7", "Play the effect at the next lower speed");
    effect->Append(ID_FASTER, "&Faster\tF8", "Play the effect at the next higher speed");
}

void CTransportControls::AddTools(wxToolBar* tools)
{
    m_tools = tools;
    tools->AddTool(ID_PLAY_PAUSE, "Play", TransportPicture(false), wxNullBitmap, wxITEM_CHECK, "Play/Pause (F4)",
                   "Play or pause the effect (F4, or Space in the preview)");
    tools->AddTool(ID_STEP_FORWARD, "Step Forward", TransportPicture(true), wxNullBitmap, wxITEM_NORMAL,
                   "Step Forward (F6)", "Pause and advance the effect by one step (F6, or . in the preview)");
    wxArrayString speeds;
    for (double speed : TRANSPORT_SPEEDS) {
        char text[16];
        // %g drops trailing zeros, so the items read "0.1x", "0.25x", "1x" and so on.
        CLocale_Format(text, sizeof(text), "%gx", speed);
        speeds.Add(text);
    }
    // As wide as its longest speed: narrower, the toolkit cuts "0.25x" short.
    m_speed = new wxChoice(tools, ID_SPEED, wxDefaultPosition, wxDefaultSize, speeds, 0, wxDefaultValidator, "speed");
    m_speed->SetSelection(NORMAL_SPEED);
    m_speed->SetToolTip("Speed of the effect");
    tools->AddControl(m_speed, "Speed");
    // The slider's values are milliseconds of effect time; Update narrows the range to the loop
    // length when a loop is set.
    m_time = new wxSlider(tools, ID_TIME, 0, 0, TRANSPORT_SLIDER_SECONDS * 1000, wxDefaultPosition,
                          wxSize(TIME_SLIDER_WIDTH, -1), wxSL_HORIZONTAL, wxDefaultValidator, "time");
    m_time->SetToolTip("Time of the effect: drag to go to a moment");
    tools->AddControl(m_time, "Time");
    m_timeText = new wxStaticText(tools, ID_TIME_TEXT, "0.000 s", wxDefaultPosition,
                                  wxSize(TIME_TEXT_WIDTH, -1), 0, "timeText");
    tools->AddControl(m_timeText, "Time Text");
    tools->ToggleTool(ID_PLAY_PAUSE, true);
}

void CTransportControls::SetPreview(CEffectPreview* preview)
{
    m_preview = preview;
    // From here on, every change to the transport refreshes these controls through Update.
    m_preview->SetTransportChangedHandler([this] { Update(); });
}

long long CTransportControls::SliderLength() const
{
    const long long loop = m_preview ? m_preview->GetTransport().GetLoopLength() : 0;
    // A 2500 ms loop gives a slider from 0 to 2500; with no loop, the range is
    // TRANSPORT_SLIDER_SECONDS whole seconds.
    return loop > 0 ? loop : TRANSPORT_SLIDER_SECONDS * 1000LL;
}

void CTransportControls::Update()
{
    if (!m_preview)
        return;
    const CTransport& transport = m_preview->GetTransport();
    const bool playing = transport.IsPlaying();
    // Each control is set only when its state differs from the transport, so an Update that
    // changes nothing leaves every control untouched.
    if (m_tools && m_tools->GetToolState(ID_PLAY_PAUSE) != playing)
        m_tools->ToggleTool(ID_PLAY_PAUSE, playing);
    if (wxMenuItem* item = m_frame->GetMenuBar() ? m_frame->GetMenuBar()->FindItem(ID_PLAY_PAUSE) : nullptr)
        if (item->IsChecked() != playing)
            item->Check(playing);
    const int speed = SpeedIndex(transport.GetSpeed());
    if (m_speed && m_speed->GetSelection() != speed)
        m_speed->SetSelection(speed);

    // The time of the current step: at rate 60, step 7 is 7 x 1000 / 60 = 116 ms, shown as "0.116
    // s".
    const long long time = transport.GetTime();
    const long long length = SliderLength();
    if (m_time) {
        if (m_time->GetMax() != length)
            m_time->SetRange(0, static_cast<int>(length));
        // Past the slider's end the thumb rests there.
        const int value = static_cast<int>(time < length ? time : length);
        if (m_time->GetValue() != value)
            m_time->SetValue(value);
    }
    char text[160];
    if (m_timeText) {
        CLocale_Format(text, sizeof(text), "%.3f s", static_cast<double>(time) / 1000.0);
        if (m_timeText->GetLabel() != text)
            m_timeText->SetLabel(text);
    }
    const CParticleManager& particles = ParticleManager();
    const ParticleFrameCounters& counters = particles.GetCounters();
    CLocale_Format(text, sizeof(text), "Particles %i | Vertices %i | Update %.2f ms | Draw %.2f ms",
                   counters.particles, counters.vertices, counters.updateMs, counters.drawMs);
    // A status bar with too few fields, or no status bar at all, gets no counters.
    if (m_frame->GetStatusBar() && m_frame->GetStatusBar()->GetFieldsCount() > TRANSPORT_STATUS_FIELD &&
        m_frame->GetStatusBar()->GetStatusText(TRANSPORT_STATUS_FIELD) != text)
        m_frame->SetStatusText(text, TRANSPORT_STATUS_FIELD);
}

void CTransportControls::OnPlayPause(wxCommandEvent&)
{
    if (m_preview)
        m_preview->TogglePlaying();
}

void CTransportControls::OnStep(wxCommandEvent&)
{
    if (m_preview)
        m_preview->StepForward();
}

void CTransportControls::OnSlowerFaster(wxCommandEvent& event)
{
    if (!m_preview)
        return;
    // At either end the index leaves the list and nothing changes: Faster at 4x gives 6, which is
    // ignored.
    const int index = SpeedIndex(m_preview->GetTransport().GetSpeed()) + (event.GetId() == ID_FASTER ? 1 : -1);
    if (index >= 0 && index < SPEED_COUNT)
        m_preview->SetSpeed(TRANSPORT_SPEEDS[index]);
}

void CTransportControls::OnSpeedChoice(wxCommandEvent&)
{
    const int index = m_speed->GetSelection();
    if (m_preview && index >= 0 && index < SPEED_COUNT)
        m_preview->SetSpeed(TRANSPORT_SPEEDS[index]);
}

void CTransportControls::OnTimeSlider(wxCommandEvent&)
{
    // The slider's value, in milliseconds, is the time to seek to.
    if (m_preview)
        m_preview->Seek(m_time->GetValue());
}
