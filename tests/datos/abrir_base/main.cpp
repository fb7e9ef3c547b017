// Test-only program: the start-up of one copy of the program. It waits until the given moment
// (milliseconds since the epoch), so several copies open the file together, then opens it and
// ends; the exit code says whether the open succeeded.
#include "datos/database.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "uso: abrir_base <archivo> <momento en ms desde la época>\n");
        return 2;
    }
    const std::chrono::system_clock::time_point momento{std::chrono::milliseconds(std::atoll(argv[2]))};
    std::this_thread::sleep_until(momento);
    try {
        velmora::Database db(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
