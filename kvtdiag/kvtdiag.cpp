// kvtdiag FILE...: reports on each diagnostics file in turn.
#include <cstdio>

int wmain(int argc, wchar_t **)
{
    if (argc < 2) {
        std::fputs("usage: kvtdiag FILE...\n", stderr);
        return 2;
    }
    return 0;
}
