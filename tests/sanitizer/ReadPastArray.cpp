// Reads one element past a heap array. Under AddressSanitizer this must end the process
// with a report; the test that runs it expects that failure.
#include <cstdio>
#include <cstdlib>

int main (int argc, char**)
{
    auto* values = new int[4] { 1, 2, 3, 4 };
    const int index = 3 + argc; // 4: one past the end, not known to the compiler
    const int past = values[index];
    std::printf ("read %d\n", past);
    delete[] values;
    return 0;
}
