// The control-code name table: the first and last code of every named run and
// the unnamed codes around them, and lookup by name over the whole table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "input/keybindings.h"
#include "input/keynames.h"

TEST(KeyNamesTest, BoundaryRowsOfTheTable)
{
    const struct {
        int code;
        const char* name;
    } rows[] = {
        {-1, ""}, {0, ""}, {7, ""}, {8, "backspace"}, {9, "tab"}, {10, ""}, {11, ""}, {12, "clear"}, {13, "return"},
        {14, ""}, {19, "pause"}, {27, "escape"}, {31, ""}, {32, "spacebar"}, {33, ""}, {39, "'"}, {40, ""},
        {42, "'"}, {43, ""}, {44, ","}, {45, "-"}, {46, "."}, {47, "/"}, {48, "0"}, {57, "9"}, {58, ""},
        {59, ";"}, {60, ""}, {90, ""}, {91, "["}, {92, "\\"}, {93, "]"}, {94, ""}, {95, ""}, {96, "`"}, {97, "a"},
        {122, "z"}, {123, ""}, {126, ""}, {127, "delete"}, {128, ""}, {255, ""}, {256, "keypad_0"},
        {265, "keypad_9"}, {266, "keypad_."}, {267, "keypad_/"}, {268, "keypad_*"}, {269, "keypad_-"},
        {270, "keypad_+"}, {271, "keypad_enter"}, {272, "keypad_equals"}, {273, "arrow_up"}, {274, "arrow_down"},
        {275, "arrow_right"}, {276, "arrow_left"}, {277, "insert"}, {278, "home"}, {279, "end"}, {280, "page_up"},
        {281, "page_down"}, {282, "f1"}, {290, "f9"}, {291, "f10"}, {296, "f15"}, {297, ""}, {299, ""},
        {300, "num_lock"}, {301, "caps_lock"}, {302, "scroll_lock"}, {303, "right_shift"}, {304, "left_shift"},
        {305, "right_control"}, {306, "left_control"}, {307, "right_alt"}, {308, "left_alt"}, {309, "meta_right"},
        {310, "meta_left"}, {311, "windows_left"}, {312, "windows_right"}, {313, ""}, {511, ""},
        {512, "joy0_0_up"}, {513, "joy0_0_down"}, {514, "joy0_0_left"}, {515, "joy0_0_right"},
        {516, "joy0_0_upleft"}, {517, "joy0_0_upright"}, {518, "joy0_0_downleft"}, {519, "joy0_0_downright"},
        {520, "joy0_1_up"}, {527, "joy0_1_downright"}, {528, ""}, {549, ""}, {550, "joy0_button0"},
        {557, "joy0_button7"}, {558, ""}, {561, ""}, {562, "joy0_0_up"}, {569, "joy0_0_downright"},
        {570, "joy0_1_up"}, {577, "joy0_1_downright"}, {578, ""}, {599, ""}, {600, "joy0_button0"},
        {607, "joy0_button7"}, {608, ""}, {611, ""}, {612, "mouse0"}, {613, "mouse1"}, {614, "mouse2"},
        {615, "mouse_wheel_up"}, {616, "mouse_wheel_down"}, {617, "mouse3"}, {618, "mouse4"}, {619, "mouse5"},
        {620, ""}, {1023, ""}, {1024, ""}, {100000, ""},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(KeyBindings().GetKeyName(row.code), row.name) << "code " << row.code;
}

TEST(KeyNamesTest, LookupFindsTheFirstCodeOfAName)
{
    const struct {
        const char* name;
        int code;
    } rows[] = {
        {"backspace", 8}, {"'", 39}, {"a", 97}, {"z", 122}, {"`", 96}, {"\\", 92}, {"keypad_equals", 272},
        {"f15", 296}, {"windows_right", 312}, {"joy0_0_up", 512}, {"joy0_1_downright", 527},
        {"joy0_button7", 557}, {"mouse0", 612}, {"mouse5", 619},
        // Exact text only: no case folding, no trimming, no partial names.
        {"F1", -1}, {"A", -1}, {" a", -1}, {"mouse", -1}, {"joy1_0_up", -1}, {"", -1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(KeyBindings().FindKey(row.name), row.code) << "'" << row.name << "'";
    EXPECT_EQ(KeyBindings().FindKey(nullptr), -1);
}

TEST(KeyNamesTest, EveryNameLeadsBackToItsFirstCode)
{
    // Only the second quote and joystick 1's codes share a name with an
    // earlier code; every other named code is found by its own name.
    std::set<int> shadowed = {42};
    for (int code = 562; code <= 577; ++code)
        shadowed.insert(code);
    for (int code = 600; code <= 607; ++code)
        shadowed.insert(code);

    int named = 0;
    for (int code = 0; code < KEYNAMES_NUM_CODES; ++code) {
        const std::string name = KeyBindings().GetKeyName(code);
        if (name.empty())
            continue;
        ++named;
        const int found = KeyBindings().FindKey(name.c_str());
        if (shadowed.count(code)) {
            EXPECT_LT(found, code) << name;
            EXPECT_EQ(KeyBindings().GetKeyName(found), name);
        } else {
            EXPECT_EQ(found, code) << name;
        }
    }
    // 7 single keys, 2 quotes, 4 punctuation, 10 digits, 5 more signs, 26
    // letters, delete; 17 keypad, 4 arrows, 5 moves, 15 function keys, 3
    // locks, 10 modifiers; 2 x (16 directions + 8 buttons); 8 mouse buttons.
    EXPECT_EQ(named, 7 + 2 + 4 + 10 + 5 + 26 + 1 + 17 + 4 + 5 + 15 + 3 + 10 + 2 * (16 + 8) + 8);
}
