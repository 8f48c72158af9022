// The native peers' link to our side: the benchmark program under wine as
// a child process that answers one line (milliseconds, or negative when it
// failed) per request line, until "quit". POSIX only: the peers run
// natively beside wine, never inside it.
#ifndef ZAR_BENCH_NATIVE_PEER_H
#define ZAR_BENCH_NATIVE_PEER_H

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

struct Ours {
    pid_t pid = -1;
    FILE *to = nullptr, *from = nullptr;

    // Starts argv[0] with argv; false when the pipes or the child cannot be made.
    bool Start(char **argv)
    {
        int in[2], out[2];
        if (pipe(in) || pipe(out)) return false;
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[0]), close(in[1]), close(out[0]), close(out[1]);
            execvp(argv[0], argv);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to = fdopen(in[1], "w");
        from = fdopen(out[0], "r");
        return to && from;
    }
    // The answer to one request line; negative when our side failed.
    double Ask(const char *request)
    {
        fprintf(to, "%s\n", request);
        fflush(to);
        char line[128];
        if (!fgets(line, sizeof line, from)) return -1;
        return atof(line);
    }
    void Stop()
    {
        if (to) {
            fputs("quit\n", to);
            fclose(to);
        }
        if (from) fclose(from);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
};

} // namespace bench

#endif
