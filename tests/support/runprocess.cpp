/*
 * Runs child programs for tests through fork and execv, so argv[0] must be a path to the program;
 * a child that cannot start exits with 127. RunProcess feeds the input and drains both outputs in
 * one poll loop, then reaps the child. StartProcess leaves the child running with its output in a
 * log file. WaitProcess checks on it every 5 ms.
 */
#include "support/runprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input)
{
    ProcessResult result;
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err))
        return result;
    // Ignored for the rest of the process, so a write to a child that closed its standard input
    // fails instead of killing the test.
    std::signal(SIGPIPE, SIG_IGN);

    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The child keeps only 0, 1 and 2; a stray copy of in[1] would stop its own standard input
        // from ever reaching end of file.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    // Left open, out[1] and err[1] would stop the parent's reads from returning 0 after the child
    // exits.
    close(in[0]);
    close(out[1]);
    close(err[1]);

    size_t written = 0;
    // With empty input, standard input is closed at once, so the child reads end of file
    // immediately.
    if (input.empty()) {
        close(in[1]);
        in[1] = -1;
    }
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    // Counts the output pipes still open; the loop ends when both are done, whatever input is
    // left.
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        poll(fds, in[1] >= 0 ? 3 : 2, -1);
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
            // A read error is treated like end of file.
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            }
        }
        if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(in[1], input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<size_t>(n);
            // A failed write, such as to a child that closed its standard input, drops the rest of
            // the input.
            if (n <= 0 || written == input.size()) {
                close(in[1]);
                in[1] = -1;
            }
        }
    }
    if (in[1] >= 0)
        close(in[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

int StartProcess(const std::vector<std::string>& argv, const std::string& logPath)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The parent still gets the pid and sees exit code 127 when it waits.
        if (in < 0 || log < 0)
            _exit(127);
        dup2(in, 0);
        dup2(log, 1);
        dup2(log, 2);
        close(in);
        close(log);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

bool WaitProcess(int pid, int timeoutMs, int& status)
{
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return true;
        // An error, such as a pid that is not a child, also returns false.
        if (done < 0)
            return false;
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long elapsedMs = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsedMs >= timeoutMs)
            return false;
        const timespec pause = {0, 5 * 1000000};
        nanosleep(&pause, nullptr);
    }
}
