/*
 * Test helpers shared across suites: a process-wide list of fatal-error texts, one-time console
 * setup, a capture of console prints, a fresh folder per test, and whole-file read and write.
 */
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/assert.h"
#include "core/console.h"
#include "core/registry.h"

std::vector<std::string>& FatalRecorder::Texts()
{
    // One list for the whole process, kept across tests until Reset.
    static std::vector<std::string> s_texts;
    return s_texts;
}

void FatalRecorder::Reset()
{
    Texts().clear();
    FatalError_Reset();
}

void TestInitConsole()
{
    // Commands are registered only on the first call.
    static bool s_registered = false;
    if (!Console().IsInitialized())
        Console().Initialize(65535, 255, 24, 64, 32);
    if (!s_registered) {
        Registry().RegisterCommands();
        Console().RegisterCommands();
        s_registered = true;
    }
}

CConsoleCapture::CConsoleCapture() : m_slot(NewSlot(this, &CConsoleCapture::OnPrint))
{
    Console().GetPrintSignal().Connect(m_slot);
}

CConsoleCapture::~CConsoleCapture()
{
    // The signal may outlive us: the slot forgets its target and is disconnected
    // at the next broadcast.
    m_slot->ClearTarget();
    Console().GetPrintSignal().Disconnect(m_slot);
    m_slot->Release();
}

void CConsoleCapture::OnPrint(const char* text)
{
    m_messages.push_back(text);
}

std::string CConsoleCapture::All() const
{
    std::string all;
    for (const std::string& message : m_messages)
        all += message;
    return all;
}

bool CConsoleCapture::Contains(const std::string& text) const
{
    return All().find(text) != std::string::npos;
}

std::string TestTempDir()
{
    const char* base = std::getenv("VORLUME_TEST_TMP");
    std::string root = base ? base : "/tmp/vorlume-test";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // One folder per test, named suite.test, such as /tmp/vorlume-test/WavReaderTest.TableOfFiles;
    // outside a running test it is named any.
    std::string dir = root + "/" + (info ? std::string(info->test_suite_name()) + "." + info->name() : "any");
    // The folder is removed and made again on every call, so a second call in the same test
    // empties it.
    std::string command = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "cannot make " << dir;
    return dir;
}

std::string ReadFileText(const std::string& path)
{
    // A missing or unreadable file gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFileText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    // An existing file is truncated; a failed write is not reported.
    out << text;
}
