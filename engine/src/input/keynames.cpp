/*
 * Builds, on first use, one table that gives each of the KEYNAMES_NUM_CODES control codes its
 * printable name, and answers lookups both ways. The KeyNameTable constructor fills it with single
 * assignments, counted loops and Fill over runs of consecutive codes. Any entry it does not write
 * stays an empty string. KeyNames_Get indexes the table directly, while KeyNames_Find scans it
 * from code 0 upward, so a name that appears twice resolves to its lowest code. Nothing changes
 * the table after construction, so the pointers KeyNames_Get returns stay valid.
 */
#include "input/keynames.h"

#include <string>

#include "input/inputmanager.h"

namespace {

// Indexed by direction 0..7, in the order the codes run within each stick's eight codes.
const char* const STICK_DIRECTIONS[8] = {"up", "down", "left", "right", "upleft", "upright", "downleft", "downright"};

struct KeyNameTable {
    std::string names[KEYNAMES_NUM_CODES];

    KeyNameTable()
    {
        names[8] = "backspace";
        names[9] = "tab";
        names[12] = "clear";
        names[13] = "return";
        names[19] = "pause";
        names[27] = "escape";
        names[32] = "spacebar";
        // Code 42 shows the quote too, but a lookup by name always stops at 39.
        names[39] = names[42] = "'";
        names[44] = ",";
        names[45] = "-";
        names[46] = ".";
        names[47] = "/";
        // Digits and letters take their own ASCII codes, so '0' is 48 and 'a' is 97.
        for (int digit = 0; digit <= 9; ++digit)
            names[48 + digit] = std::string(1, static_cast<char>('0' + digit));
        names[59] = ";";
        names[91] = "[";
        names[92] = "\\";
        names[93] = "]";
        names[96] = "`";
        for (int letter = 0; letter < 26; ++letter)
            names[97 + letter] = std::string(1, static_cast<char>('a' + letter));
        names[127] = "delete";

        // Keypad digits run from 256 ("keypad_0") to 265 ("keypad_9"), and the runs below continue
        // at 266, 273 and 277.
        for (int digit = 0; digit <= 9; ++digit)
            names[256 + digit] = "keypad_" + std::to_string(digit);
        const char* const keypad[] = {"keypad_.", "keypad_/", "keypad_*", "keypad_-", "keypad_+", "keypad_enter",
                                      "keypad_equals"};
        Fill(266, keypad, 7);
        const char* const arrows[] = {"arrow_up", "arrow_down", "arrow_right", "arrow_left"};
        Fill(273, arrows, 4);
        const char* const moves[] = {"insert", "home", "end", "page_up", "page_down"};
        Fill(277, moves, 5);
        // f1 lands on 282 and f15 on 296.
        for (int f = 1; f <= 15; ++f)
            names[281 + f] = "f" + std::to_string(f);
        const char* const locks[] = {"num_lock", "caps_lock", "scroll_lock"};
        Fill(300, locks, 3);
        const char* const modifiers[] = {"right_shift", "left_shift", "right_control", "left_control", "right_alt",
                                         "left_alt", "meta_right", "meta_left", "windows_left", "windows_right"};
        Fill(303, modifiers, 10);

        // Joystick 1 repeats joystick 0's names: they show, but never bind.
        for (int joystick = 0; joystick < 2; ++joystick) {
            // For example, joystick 1, stick 1, direction 2 is 512 + 50 + 8 + 2 = 572, named
            // "joy0_1_left".
            const int base = KEYNAMES_JOYSTICK_BASE + KEYNAMES_JOYSTICK_STRIDE * joystick;
            for (int stick = 0; stick < 2; ++stick)
                for (int direction = 0; direction < 8; ++direction)
                    names[base + KEYNAMES_STICK_STRIDE * stick + direction] =
                        "joy0_" + std::to_string(stick) + "_" + STICK_DIRECTIONS[direction];
            for (int button = 0; button < 8; ++button)
                names[base + INPUTMANAGER_JOYSTICK_BUTTON + button] = "joy0_button" + std::to_string(button);
        }

        const char* const mouse[] = {"mouse0", "mouse1", "mouse2", "mouse_wheel_up", "mouse_wheel_down",
                                     "mouse3", "mouse4", "mouse5"};
        Fill(KEYNAMES_MOUSE_BASE, mouse, 8);
    }

    // Writes count names from code first upward; list must hold at least count entries.
    void Fill(int first, const char* const* list, int count)
    {
        for (int i = 0; i < count; ++i)
            names[first + i] = list[i];
    }
};

// The table is built on the first call from either lookup, so it exists before any use whatever
// the static initialisation order across files, and the language constructs it only once.
const KeyNameTable& Table()
{
    static const KeyNameTable table;
    return table;
}

} // namespace

const char* KeyNames_Get(int code)
{
    // Out-of-range codes get a literal empty string instead of an index into the table.
    if (code < 0 || code >= KEYNAMES_NUM_CODES)
        return "";
    return Table().names[code].c_str();
}

int KeyNames_Find(const char* name)
{
    // Unnamed codes hold empty strings, so without this check an empty name would find code 0.
    if (!name || !name[0])
        return -1;
    const KeyNameTable& table = Table();
    for (int code = 0; code < KEYNAMES_NUM_CODES; ++code)
        if (table.names[code] == name)
            return code;
    return -1;
}
