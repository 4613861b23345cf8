// The program's entry point. The application window comes with the application shell;
// until then this reports what is built.
#include <cstdio>

int main()
{
    std::printf ("TAVv5 5.1.1\n"
                 "Built so far: the HNet link (frames, USB HID transport, protocol engine, commands,\n"
                 "measurement capture, node records), the device model interface with its filter band,\n"
                 "setup records and filter-text import, and the two-way second-generation model.\n"
                 "The application window is not built yet, so there is nothing to run beyond this message.\n");
    return 0;
}
