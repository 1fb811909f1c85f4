// The engine console: the single log and command line.
//
// Every subsystem prints through Print, PrintError ("^1Error: " prefix) and
// PrintWarning ("^14Warning: " prefix). A message is formatted printf-style in
// the C locale, emitted on the print signal, appended to one text buffer
// (colour codes kept; the oldest lines are dropped when it is full) and echoed
// without colour codes to standard output (Print) or standard error.
//
// Colour codes: "^0".."^9", and "^1" followed by a digit is a two-digit code
// "^10".."^19"; "^^" is one literal caret.
//
// The console also owns the input line with its editing keys, a history of
// executed lines (newest first), and the wrapped display lines of the
// in-engine view with its scroll offset. Printing does nothing before
// Initialize and after Free. Main thread only.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/inputevent.h"
#include "core/sigslot.h"
#include "core/singleton.h"

class CClipboard;

#define CONSOLE_NUM_COLORS 20
#define CONSOLE_MAX_WRAP_PIECES 200 // pieces one logical line may wrap into

struct ConsoleColor {
    const char* name;
    float r, g, b;
};
// The colour of each code 0..19, as the text drawer uses them.
extern const ConsoleColor g_consoleColors[CONSOLE_NUM_COLORS];

// Removes colour codes from text (the rule of the echo streams).
std::string Console_StripColors(const char* text);

// The prefixes PrintError and PrintWarning put before their messages.
#define CONSOLE_ERROR_PREFIX "^1Error: "
#define CONSOLE_WARNING_PREFIX "^14Warning: "
// Whether a message of the print signal is an error or a warning (one that
// was echoed to standard error): it starts with one of the prefixes above.
bool Console_IsProblem(const char* message);

class CEngineConsole : public CSingleton<CEngineConsole> {
public:
    CEngineConsole();
    ~CEngineConsole();

    // Allocates the buffers; lineWidthPlusOne - 1 characters per display line.
    void Initialize(unsigned capacity, unsigned inputMaximum, int displayLines, int lineWidthPlusOne,
                    int historyMaximum);
    // Releases the buffers and disconnects every print listener.
    void Free();
    bool IsInitialized() const { return m_initialized; }

    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Runs one command line; with echo the line is printed and kept in the history.
    void ExecuteLine(const char* text, bool echo);
    // One keyboard event; only key presses are handled.
    void KeyEvent(const InputEvent& event);
    void Toggle();
    bool IsVisible() const { return m_visible; }
    void SetImmediateDraw(bool on);
    bool GetImmediateDraw() const { return m_immediateDraw; }
    // Writes the whole text buffer, colour codes included, to an operating-system file.
    void SaveBuffer(const char* path);
    // Registers Echo, ColorTable and SaveBuffer.
    void RegisterCommands();

    // Listeners receive every printed message with its colour codes.
    CSignal<const char*>& GetPrintSignal() { return m_printSignal; }
    // The clipboard that Ctrl+V reads; null for none. Not owned.
    void SetClipboard(CClipboard* clipboard) { m_clipboard = clipboard; }

    // The in-engine view is drawn by the renderer; it installs these hooks.
    // setupImmediate: an orthographic projection covering the console, depth off.
    // drawAndSwap: draws the console and swaps the window buffers.
    void SetViewHooks(void (*setupImmediate)(), void (*drawAndSwap)());

    const char* GetText() const { return m_text.c_str(); }
    int GetLength() const { return static_cast<int>(m_text.size()); }
    unsigned GetCapacity() const { return m_capacity; }
    const std::string& GetInput() const { return m_input; }
    const std::string& GetUndo() const { return m_undo; }
    int GetInputDisplayLength() const { return m_displayLength; }
    int GetCursor() const { return m_cursor; }
    bool GetInsertMode() const { return m_insertMode; }
    unsigned GetInputMaximum() const { return m_inputMaximum; }
    const std::deque<std::string>& GetHistory() const { return m_history; }
    int GetHistoryIndex() const { return m_historyIndex; }
    int GetNumDisplayLines() const { return static_cast<int>(m_displayLines.size()); }
    const std::string& GetDisplayLine(int index) const { return m_displayLines[index]; }
    int GetLineWidth() const { return m_lineWidth; }
    int GetScrollOffset() const { return m_scrollOffset; }
    void SetScrollOffset(int offset);
    int GetCharWidth() const { return m_charWidth; }
    int GetLineHeight() const { return m_lineHeight; }

private:
    enum EStream { STREAM_OUT, STREAM_ERR };
    void VPrint(EStream stream, const char* prefix, const char* format, va_list args);
    void Append(const char* message, size_t length);
    void RebuildDisplayLines();
    void SaveUndo() { m_undo = m_input; }
    void InputChanged();
    void SetInput(const std::string& text);
    void TypeCharacter(char c);
    void Paste();
    void CompleteInput();
    void ShowHistoryEntry();

    bool m_initialized = false;
    std::string m_text;          // the log; length < capacity
    bool m_hasBuffers = false;   // Initialize allocated, Free released
    unsigned m_capacity = 0;     // characters the log may hold (65535)
    std::vector<char> m_scratch; // formatting area, capacity + 1

    std::string m_input;         // the line being typed, <= input maximum characters
    std::string m_undo;          // the input line before the last edit
    unsigned m_inputMaximum = 0; // 255
    int m_displayLength = 0;     // input length without colour codes
    int m_cursor = 0;            // 0 .. input length
    bool m_insertMode = true;

    std::deque<std::string> m_history; // newest first
    int m_historyMaximum = 0;          // 32
    int m_historyIndex = 0;            // 0 not browsing, k = entry k (1 newest)

    std::vector<std::string> m_displayLines; // N lines, the last shows the newest text
    int m_lineWidth = 0;                     // W characters per display line
    int m_scrollOffset = 1;                  // >= 1; 1 shows the newest text
    int m_charWidth = 10;                    // pixels
    int m_lineHeight = 10;                   // pixels

    bool m_visible = false;
    bool m_immediateDraw = false;
    CClipboard* m_clipboard = nullptr;
    void (*m_setupImmediate)() = nullptr;
    void (*m_drawAndSwap)() = nullptr;

    CSignal<const char*> m_printSignal;
};

inline CEngineConsole& Console()
{
    return CEngineConsole::GetInstance();
}
