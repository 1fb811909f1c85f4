/*
 * Implements the console singleton: formatting and storing messages, wrapping the log into display
 * lines, and editing the input line. A print runs through VPrint, which sends the print signal,
 * calls Append into the bounded log, writes a colour-stripped copy to stdout or stderr, calls
 * RebuildDisplayLines and may call the draw hook. Key presses edit m_input through TypeCharacter,
 * Paste, CompleteInput and history browsing. Each of these ends in InputChanged, which recounts
 * the display length and clamps the cursor. Prints have effect only between Initialize and Free,
 * because both set the buffer flag that VPrint checks first.
 */
#include "core/console.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/clipboard.h"
#include "core/clocale.h"
#include "core/registry.h"

// Calling GetInstance during static initialisation creates the console before main; the bool only
// gives that expression a place to run.
[[maybe_unused]] static const bool s_created = (CEngineConsole::GetInstance(), true);

// Indexed by colour code, so an entry's position is the number after the caret that selects it.
const ConsoleColor g_consoleColors[CONSOLE_NUM_COLORS] = {
    {"Black", 0, 0, 0},          {"Red", 1, 0, 0},         {"Purple", 1, 0, 1},
    {"Blue", 0, 0, 1},           {"Teal", 0, 1, 1},        {"Green", 0, 1, 0},
    {"Yellow", 1, 1, 0},         {"Dark Red", 0.5f, 0, 0}, {"Dark Blue", 0, 0, 0.5f},
    {"Dark Green", 0, 0.5f, 0},  {"Dark Yellow", 0.5f, 0.5f, 0},
    {"Dark Teal", 0, 0.5f, 0.5f}, {"Dark Purple", 0.5f, 0, 0.5f},
    {"Grey", 0.75f, 0.75f, 0.75f}, {"Orange", 1, 0.5f, 0}, {"White", 1, 1, 1},
    {"Magenta", 1, 0, 0.5f},     {"Blue-Green", 0, 1, 0.5f}, {"Lime", 0.5f, 1, 0},
    {"Sky Blue", 0, 0.5f, 1},
};

// A caret followed by 1 and a digit is dropped together with both digits, so "^15" goes as one
// code rather than "^1" plus a literal 5. Example: "^15ab^^c^x^" gives "ab^c^x^": "^^" becomes one
// caret. A caret before a non-digit is kept as text, and so is a final caret.
std::string Console_StripColors(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '^' && p[1]) {
            char next = p[1];
            if (next == '1' && p[2] >= '0' && p[2] <= '9') {
                p += 2;
                continue;
            }
            if (next >= '0' && next <= '9') {
                p += 1;
                continue;
            }
            if (next == '^') {
                out += '^';
                p += 1;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

bool Console_IsProblem(const char* message)
{
    // Only the prefix's length is compared (sizeof minus the terminator), so any message that
    // begins with the prefix counts.
    return std::strncmp(message, CONSOLE_ERROR_PREFIX, sizeof(CONSOLE_ERROR_PREFIX) - 1) == 0 ||
           std::strncmp(message, CONSOLE_WARNING_PREFIX, sizeof(CONSOLE_WARNING_PREFIX) - 1) == 0;
}

CEngineConsole::CEngineConsole() = default;

CEngineConsole::~CEngineConsole()
{
    Free();
}

void CEngineConsole::Initialize(unsigned capacity, unsigned inputMaximum, int displayLines,
                                int lineWidthPlusOne, int historyMaximum)
{
    // A capacity of at least 2 keeps capacity - 1 positive in Append. The scratch gets one more
    // byte for the terminator.
    m_capacity = std::max(capacity, 2u);
    m_text.clear();
    m_text.reserve(m_capacity + 1);
    m_scratch.assign(m_capacity + 1, '\0');
    m_hasBuffers = true;

    m_inputMaximum = inputMaximum;
    m_input.clear();
    m_undo.clear();
    m_displayLength = 0;
    m_cursor = 0;
    m_insertMode = true;

    m_history.clear();
    m_historyMaximum = historyMaximum;
    m_historyIndex = 0;

    // A negative line count gives no display lines, which turns RebuildDisplayLines into a no-op.
    // A width argument of 0 or 1 still yields a width of 1.
    m_displayLines.assign(std::max(displayLines, 0), std::string());
    m_lineWidth = std::max(lineWidthPlusOne - 1, 1);
    // Offset 1 shows the newest text; an offset below 1 would leave the view empty.
    m_scrollOffset = 1;
    m_initialized = true;
}

void CEngineConsole::Free()
{
    // Memory is actually released (shrink_to_fit, swap with an empty vector), and m_hasBuffers
    // false makes every later VPrint return at once.
    m_text.clear();
    m_text.shrink_to_fit();
    std::vector<char>().swap(m_scratch);
    m_hasBuffers = false;
    m_input.clear();
    m_undo.clear();
    m_displayLength = 0;
    m_cursor = 0;
    m_scrollOffset = 0;
    m_displayLines.clear();
    m_initialized = false;
    // Disconnecting during a broadcast is caught by VPrint's recheck of m_hasBuffers after
    // Broadcast.
    m_printSignal.DisconnectAll();
}

void CEngineConsole::Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VPrint(STREAM_OUT, "", format, args);
    va_end(args);
}

void CEngineConsole::PrintError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VPrint(STREAM_ERR, CONSOLE_ERROR_PREFIX, format, args);
    va_end(args);
}

void CEngineConsole::PrintWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VPrint(STREAM_ERR, CONSOLE_WARNING_PREFIX, format, args);
    va_end(args);
}

void CEngineConsole::VPrint(EStream stream, const char* prefix, const char* format, va_list args)
{
    if (!m_hasBuffers)
        return;

    // Format into the scratch buffer; vsnprintf cuts what does not fit, so a
    // message never exceeds the capacity.
    size_t size = m_scratch.size();
    // The prefix is clipped to size - 1 so the terminator fits, and formatting gets only the room
    // left. Example: capacity 65535 gives 65536 bytes; after the 9-character error prefix, 65527
    // remain, so the whole message holds at most 65535 characters.
    size_t prefixLength = std::min(std::strlen(prefix), size - 1);
    std::memcpy(m_scratch.data(), prefix, prefixLength);
    m_scratch[prefixLength] = '\0';
    CLocale_VFormat(m_scratch.data() + prefixLength, size - prefixLength, format, args);
    // Listeners may print in turn, so work on a copy of the message.
    std::string message(m_scratch.data());
    // The message already lives in the copy, so a listener's nested print may reuse the scratch.
    m_scratch[0] = '\0';

    // Listeners run before Append, so any line a listener prints lands in the log ahead of this
    // one.
    m_printSignal.Broadcast(message.c_str());
    if (!m_hasBuffers) // a listener freed the console
        return;

    Append(message.data(), message.size());

    std::string plain = Console_StripColors(message.c_str());
    FILE* out = stream == STREAM_OUT ? stdout : stderr;
    std::fprintf(out, "%s", plain.c_str());
    std::fflush(out);

    // Rebuilding on every print keeps the view current. With immediate draw, the message is drawn
    // and swapped before VPrint returns, without waiting for a frame.
    RebuildDisplayLines();
    if (m_immediateDraw && m_drawAndSwap)
        m_drawAndSwap();
}

void CEngineConsole::Append(const char* message, size_t length)
{
    // Make room by dropping whole old lines: everything up to the first newline
    // at or after position length + 1.
    if (m_text.size() + length + 1 > m_capacity) {
        // Cutting at a newline at or after length + 1 frees at least length + 1 characters and
        // keeps line starts intact. Example: capacity 10, log "ab\ncd\nef" (8) and a 3-character
        // message: 12 > 10. The first newline from index 4 is at 5, so the log becomes "ef", and 2
        // + 3 + 1 fits. Afterwards the log stays shorter than the capacity.
        size_t newline = m_text.find('\n', length + 1);
        if (newline != std::string::npos)
            m_text.erase(0, newline + 1);
        else if (!m_text.empty())
            m_text.erase(0, m_text.size() - 1);
    }
    // A message as long as the whole buffer leaves no room for old text; like
    // the formatting step, it keeps its first capacity - 1 characters.
    if (m_text.size() + length + 1 > m_capacity) {
        m_text.clear();
        length = std::min<size_t>(length, m_capacity - 1);
    }
    m_text.append(message, length);
}

void CEngineConsole::RebuildDisplayLines()
{
    // Rows fill bottom-up from the log's end. skip starts at the offset, so when the log ends in a
    // newline, offset 1 hides only the empty line after it; each further step hides one more
    // wrapped piece.
    const int numLines = static_cast<int>(m_displayLines.size());
    for (;;) {
        for (std::string& line : m_displayLines)
            line.clear();
        if (numLines == 0 || m_scrollOffset < 1)
            return;

        int skip = m_scrollOffset; // wrapped lines still to hide at the bottom
        int row = numLines - 1;    // next display line to fill
        size_t end = m_text.size();
        bool done = false;
        while (!done && row >= 0) {
            // end is exclusive. After the first line it sits on the newline that ended the
            // previous text, so searching from end - 1 finds the newline before this line; finding
            // none means the line starts the log.
            size_t start = end == 0 ? 0 : m_text.rfind('\n', end - 1);
            start = (start == std::string::npos) ? 0 : start + 1;
            if (end == 0)
                start = 0;
            std::string logical = m_text.substr(start, end - start);

            // Wrap into pieces of at most W characters, cutting at the last blank.
            std::vector<std::string> pieces;
            size_t pos = 0;
            do {
                // rfind finds a blank at or before pos + W, so a piece is never longer than W and
                // the blank itself is dropped. Example: W 5, "hello world" gives "hello" and
                // "world". A blank at pos itself, or none at all, forces a hard cut of W
                // characters. After 200 pieces the rest of the line is not shown, though it stays
                // in the log.
                if (logical.size() - pos <= static_cast<size_t>(m_lineWidth)) {
                    pieces.push_back(logical.substr(pos));
                    break;
                }
                size_t cut = logical.rfind(' ', pos + m_lineWidth);
                if (cut != std::string::npos && cut > pos) {
                    pieces.push_back(logical.substr(pos, cut - pos));
                    pos = cut + 1;
                } else {
                    pieces.push_back(logical.substr(pos, m_lineWidth));
                    pos += m_lineWidth;
                }
            } while (pieces.size() < CONSOLE_MAX_WRAP_PIECES && pos < logical.size());

            // Pieces go newest first because rows fill upward, and skip uses up the newest pieces
            // before any row is filled.
            for (auto piece = pieces.rbegin(); piece != pieces.rend() && row >= 0; ++piece) {
                if (skip > 0)
                    --skip;
                else
                    m_displayLines[row--] = *piece;
            }
            if (start == 0)
                done = true;
            else
                end = start - 1;
        }

        // Ran out of text before the view was full: lower the offset by the
        // surplus so the oldest text sits at the top, and build again.
        int surplus = row + 1;
        // Example: 24 rows, 30 pieces, offset 50. Nothing is filled, so the surplus is 24 and the
        // offset becomes 26. The next pass fills 4 rows and leaves a surplus of 20, giving offset
        // 6. The last pass fills all 24 rows exactly.
        if (surplus > 0 && m_scrollOffset > 1) {
            m_scrollOffset = std::max(1, m_scrollOffset - surplus);
            continue;
        }
        return;
    }
}

void CEngineConsole::SetScrollOffset(int offset)
{
    // There is no upper clamp here; RebuildDisplayLines pulls a too-large offset back.
    m_scrollOffset = std::max(offset, 1);
    RebuildDisplayLines();
}

void CEngineConsole::ExecuteLine(const char* text, bool echo)
{
    if (!text)
        return;
    // The registry may print and the history may change while the line runs.
    std::string line(text);
    if (echo) {
        Print("^6>^15%s\n", line.c_str());
        // Duplicates are kept. The oldest entries are trimmed from the back, and a maximum of 0 or
        // less keeps none.
        m_history.push_front(line);
        while (static_cast<int>(m_history.size()) > m_historyMaximum && !m_history.empty())
            m_history.pop_back();
    }
    Registry().Execute(line.c_str(), echo);
}

void CEngineConsole::InputChanged()
{
    // Colour codes typed into the line do not count toward the display length. The clamp covers
    // edits that shorten the line, such as undo or history.
    m_displayLength = static_cast<int>(Console_StripColors(m_input.c_str()).size());
    m_cursor = std::clamp(m_cursor, 0, static_cast<int>(m_input.size()));
}

void CEngineConsole::SetInput(const std::string& text)
{
    // The cursor goes to the end of the new text.
    m_input = text.substr(0, m_inputMaximum);
    m_cursor = static_cast<int>(m_input.size());
    InputChanged();
}

void CEngineConsole::ShowHistoryEntry()
{
    // Index 1 is the newest entry; an index out of range leaves the input untouched.
    if (m_historyIndex >= 1 && m_historyIndex <= static_cast<int>(m_history.size()))
        SetInput(m_history[m_historyIndex - 1]);
}

void CEngineConsole::TypeCharacter(char c)
{
    // A full line ignores the key even in overwrite mode.
    if (m_input.size() >= m_inputMaximum)
        return;
    // m_undo holds one state, so Ctrl+Z reverts only the last edit.
    SaveUndo();
    if (m_insertMode || m_cursor >= static_cast<int>(m_input.size()))
        m_input.insert(m_input.begin() + m_cursor, c);
    else
        m_input[m_cursor] = c;
    ++m_cursor;
    InputChanged();
}

void CEngineConsole::Paste()
{
    if (!m_clipboard)
        return;
    std::string text;
    if (!m_clipboard->GetText(text))
        return;
    size_t room = m_inputMaximum > m_input.size() ? m_inputMaximum - m_input.size() : 0;
    // strlen cuts clipboard text at an embedded NUL character, and room is 0 when the line is
    // full.
    text = text.substr(0, std::min(room, std::strlen(text.c_str())));
    if (text.empty())
        return;
    SaveUndo();
    if (m_insertMode) {
        m_input.insert(m_cursor, text);
    } else {
        // Overwrite replaces as many characters as the text has or as remain after the cursor,
        // whichever is fewer; the remainder of the text extends the line.
        size_t overlap = std::min(text.size(), m_input.size() - m_cursor);
        m_input.replace(m_cursor, overlap, text);
        if (m_input.size() > m_inputMaximum)
            m_input.resize(m_inputMaximum);
    }
    m_cursor += static_cast<int>(text.size());
    InputChanged();
}

void CEngineConsole::CompleteInput()
{
    std::string line = m_input;
    // The registry completes a copy with a limit of maximum + 1, and the result is clipped back to
    // the maximum. The cursor goes to the end even when nothing changed.
    Registry().Complete(line, m_inputMaximum + 1);
    if (line != m_input) {
        m_input = line.substr(0, m_inputMaximum);
        InputChanged();
    }
    m_cursor = static_cast<int>(m_input.size());
}

void CEngineConsole::KeyEvent(const InputEvent& event)
{
    if (event.type != INPUTEVENT_KEY_PRESSED)
        return;
    const bool ctrl = (event.modifiers & KMOD_CTRL) != 0;
    const int numLines = static_cast<int>(m_displayLines.size());
    const int inputLength = static_cast<int>(m_input.size());

    switch (event.key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: {
        // Saving the executed line as undo lets Ctrl+Z bring it back. The line is cleared and
        // browsing reset before it runs.
        m_undo = m_input;
        std::string line = m_input;
        m_input.clear();
        m_cursor = 0;
        m_historyIndex = 0;
        InputChanged();
        ExecuteLine(line.c_str(), true);
        return;
    }
    case SDLK_TAB:
        CompleteInput();
        return;
    case SDLK_ESCAPE:
    // Both keys hide the console, so a backquote is never typed into the line.
    case SDLK_BACKQUOTE:
        Toggle();
        return;
    case SDLK_BACKSPACE:
        if (inputLength > 0 && m_cursor > 0) {
            SaveUndo();
            m_input.erase(m_cursor - 1, 1);
            --m_cursor;
            InputChanged();
        }
        return;
    case SDLK_DELETE:
        if (m_cursor >= 0 && m_cursor < inputLength) {
            SaveUndo();
            m_input.erase(m_cursor, 1);
            InputChanged();
        }
        return;
    case SDLK_LEFT:
        if (m_cursor > 0)
            --m_cursor;
        return;
    case SDLK_RIGHT:
        if (m_cursor < inputLength)
            ++m_cursor;
        return;
    case SDLK_INSERT:
        m_insertMode = !m_insertMode;
        return;
    case SDLK_UP:
        if (ctrl) {
            SetScrollOffset(m_scrollOffset + 1);
        } else {
            // Up stops at the oldest entry; Ctrl+Up and Ctrl+Down scroll one wrapped line.
            if (m_historyIndex < static_cast<int>(m_history.size()))
                ++m_historyIndex;
            ShowHistoryEntry();
        }
        return;
    case SDLK_DOWN:
        if (ctrl) {
            if (m_scrollOffset >= 2)
                SetScrollOffset(m_scrollOffset - 1);
        } else if (m_historyIndex < 2) {
            m_input.clear();
            m_cursor = 0;
            m_historyIndex = 0;
            InputChanged();
        } else {
            --m_historyIndex;
            ShowHistoryEntry();
        }
        return;
    case SDLK_HOME:
        // Ctrl+Home sets the offset to the capacity, and RebuildDisplayLines lowers it until the
        // oldest text sits at the top.
        if (ctrl)
            SetScrollOffset(static_cast<int>(m_capacity));
        else
            m_cursor = 0;
        return;
    case SDLK_END:
        if (ctrl)
            SetScrollOffset(1);
        else
            m_cursor = inputLength;
        return;
    case SDLK_PAGEUP:
        // Ctrl+PageUp moves one line less than a screen, so one line stays in view.
        SetScrollOffset(m_scrollOffset + (ctrl ? numLines - 1 : 1));
        return;
    case SDLK_PAGEDOWN:
        if (ctrl)
            SetScrollOffset(std::max(1, m_scrollOffset - (numLines - 1)));
        else if (m_scrollOffset >= 2)
            SetScrollOffset(m_scrollOffset - 1);
        return;
    default:
        break;
    }

    // Ctrl+Z swaps the line and the undo copy, so pressing it twice restores the edit. Other Ctrl
    // combinations do nothing.
    if (ctrl) {
        if (event.key == SDLK_v) {
            Paste();
        } else if (event.key == SDLK_z) {
            std::swap(m_input, m_undo);
            m_cursor = static_cast<int>(m_input.size());
            InputChanged();
        }
        return;
    }
    // A key without a translated character has nothing to insert.
    if (event.key >= 32 && event.key <= 255 && event.character != 0)
        TypeCharacter(static_cast<char>(event.character));
}

void CEngineConsole::Toggle()
{
    m_visible = !m_visible;
    if (m_visible) {
        // While visible, keys repeat after 500 ms every 30 ms. Hiding turns repeat off but leaves
        // Unicode translation on.
        SDL_EnableKeyRepeat(500, 30);
        SDL_EnableUNICODE(1);
    } else {
        SDL_EnableKeyRepeat(0, 0);
    }
}

void CEngineConsole::SetImmediateDraw(bool on)
{
    m_immediateDraw = on;
    // Turning immediate draw on runs the setup hook once; turning it off runs nothing.
    if (on && m_setupImmediate)
        m_setupImmediate();
}

void CEngineConsole::SetViewHooks(void (*setupImmediate)(), void (*drawAndSwap)())
{
    m_setupImmediate = setupImmediate;
    m_drawAndSwap = drawAndSwap;
}
