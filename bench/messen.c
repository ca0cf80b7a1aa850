/* Runs a command and prints its wall time and peak memory (maximum resident
 * set). Its output is discarded, or its standard output goes to the file
 * named by MESSEN_AUSGABE (the way a user keeps a run's result). */
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "Aufruf: messen BEFEHL [ARGUMENTE]\n");
        return 2;
    }
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    pid_t pid = fork();
    if (pid == 0) {
        /* The command's own output is not part of the figures. */
        int leer = open("/dev/null", O_WRONLY);
        const char* datei = getenv("MESSEN_AUSGABE");
        int aus = datei ? open(datei, O_WRONLY | O_CREAT | O_TRUNC, 0644) : leer;
        dup2(aus < 0 ? leer : aus, 1);
        dup2(leer, 2);
        execvp(argv[1], argv + 1);
        perror("execvp");
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    clock_gettime(CLOCK_MONOTONIC, &b);
    struct rusage ru;
    getrusage(RUSAGE_CHILDREN, &ru);
    double s = (double)(b.tv_sec - a.tv_sec) + (double)(b.tv_nsec - a.tv_nsec) / 1e9;
    fprintf(stderr, "messen: %.3f s, %.1f MB Spitze, Rückgabe %d\n", s, ru.ru_maxrss / 1024.0,
            WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    printf("%.6f %ld\n", s, ru.ru_maxrss);
    return 0;
}
