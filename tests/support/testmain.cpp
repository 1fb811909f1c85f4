/*
 * Routes fatal-error message boxes into FatalRecorder's list, so tests can check their text.
 */
#include <gtest/gtest.h>

#include "core/assert.h"
#include "support/testsupport.h"

static void RecordMessageBox(const char* text, const char* /*title*/)
{
    FatalRecorder::Texts().push_back(text);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    SetFatalMessageBoxHandler(RecordMessageBox);
    return RUN_ALL_TESTS();
}
