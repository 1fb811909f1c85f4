// The engine's log in the pipeline commands (check, render).
//
// The engine writes its log to standard output: the console's echo, and the
// file system's and the shutdown's own lines. A pipeline command shows only
// its results, the warnings and the errors, so while a CCliLog is open the
// process's standard output goes to the log file (--log) or nowhere, and the
// command's results go to the real standard output. Warnings and errors stay
// on standard error, and are copied into the log file as well. With
// --verbose nothing is redirected: the log and the results share standard
// output as in the console command.
//
// Open before the engine starts; close (or destroy) after it stopped, so that
// its start-up and shutdown lines are caught too. Main thread only.
#pragma once

#include <cstdio>

#include "core/sigslot.h"

struct CliOptions;

class CCliLog {
public:
    CCliLog();
    ~CCliLog();
    CCliLog(const CCliLog&) = delete;
    CCliLog& operator=(const CCliLog&) = delete;

    // False, with the reason on standard error, when the log file cannot be
    // written; nothing is redirected then.
    bool Open(const CliOptions& options);
    // Restores standard output; the log file is complete afterwards.
    void Close();

    // One result of the command (printf-style, colour codes allowed): into
    // the engine's log like any message, and onto the real standard output.
    void Result(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // While on, every plain console message is a result too: check shows
    // what the effect loader says about each file.
    void SetMessagesAreResults(bool on) { m_messagesAreResults = on; }
    // Whether standard output is the log's (--verbose) rather than the results' alone.
    bool IsVerbose() const { return !m_redirected; }

private:
    void OnPrint(const char* message);
    void WriteResult(const char* message);

    bool m_redirected = false;         // standard output points at the log file or nowhere
    FILE* m_results = nullptr;         // the real standard output while redirected
    bool m_messagesAreResults = false;
    CMemberSlot<CCliLog, const char*>* m_slot;
};
