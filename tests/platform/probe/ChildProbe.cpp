// The child process tests' probe: "args" prints its further arguments one a line, "pwd" its
// directory, "sleep" sleeps a minute, "flood N" writes N bytes, "status N" exits with N.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main (int argc, char* argv[])
{
    if (argc < 2)
        return 2;
    const std::string what = argv[1];
    if (what == "args")
        for (int i = 2; i < argc; ++i)
            std::printf ("%s\n", argv[i]);
    else if (what == "pwd")
    {
        char folder[4096];
        if (getcwd (folder, sizeof (folder)) == nullptr)
            return 3;
        std::printf ("%s\n", folder);
    }
    else if (what == "sleep")
        sleep (60);
    else if (what == "flood" && argc > 2)
    {
        const long bytes = std::atol (argv[2]);
        std::string line (1000, 'x');
        for (long written = 0; written < bytes; written += 1000)
            std::fwrite (line.data(), 1, (size_t) std::min (1000L, bytes - written), stderr);
    }
    else if (what == "status" && argc > 2)
        return std::atoi (argv[2]);
    return 0;
}
