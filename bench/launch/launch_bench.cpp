// Launch-to-window of Quillor.exe beside a bare dialog, under the same system:
// each is started in turn, timed from CreateProcess until its top-level window
// with the expected caption is visible, then ended.
//
//   launch_bench.exe [runs] [quillor.exe]
//
// Defaults: 10 runs each; Quillor.exe two folders up, bare_dialog.exe beside this program.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD WindowWaitMs = 60000;

struct Search {
    DWORD ProcessId;
    const char* Caption;
    bool Found;
};

BOOL CALLBACK Match(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char caption[128] = "";
    if (owner == search->ProcessId && IsWindowVisible(window) && GetWindowTextA(window, caption, sizeof caption) > 0 &&
        strcmp(caption, search->Caption) == 0) {
        search->Found = true;
        return FALSE;
    }
    return TRUE;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Seconds from start to window, or a negative value when it did not come in time.
double TimeLaunch(const std::string& exe, const char* caption) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::string commandLine = "\"" + exe + "\"";
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        fprintf(stderr, "cannot start %s (error %lu)\n", exe.c_str(), GetLastError());
        return -1;
    }
    double elapsed = -1;
    for (DWORD begun = GetTickCount(); GetTickCount() - begun < WindowWaitMs; Sleep(2)) {
        Search search = {info.dwProcessId, caption, false};
        EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
        if (search.Found) {
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            elapsed = Seconds(start, now);
            break;
        }
        if (WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0) {
            break;
        }
    }
    TerminateProcess(info.hProcess, 0);
    WaitForSingleObject(info.hProcess, 10000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return elapsed;
}

std::string Folder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    path[length < sizeof path ? length : sizeof path - 1] = '\0';
    char* slash = strrchr(path, '\\');
    if (slash != nullptr) {
        slash[1] = '\0';
    }
    return path;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? atoi(argv[1]) : 10;
    std::string folder = Folder();
    std::string quillor = argc > 2 ? argv[2] : folder + "..\\..\\Quillor.exe";
    std::string bare = folder + "bare_dialog.exe";

    // One start of each first: the system's own first-start work is not what is measured.
    TimeLaunch(bare, "Bare dialog");
    TimeLaunch(quillor, "Quillor");
    std::vector<double> bareTimes;
    std::vector<double> quillorTimes;
    for (int i = 0; i < runs; ++i) {
        double b = TimeLaunch(bare, "Bare dialog");
        double q = TimeLaunch(quillor, "Quillor");
        if (b < 0 || q < 0) {
            fprintf(stderr, "a window did not appear\n");
            return 1;
        }
        bareTimes.push_back(b);
        quillorTimes.push_back(q);
    }
    double bareMedian = Median(bareTimes);
    double quillorMedian = Median(quillorTimes);
    printf("launch to window, median of %d runs\n", runs);
    printf("  bare dialog  %7.3f s (min %.3f, max %.3f)\n", bareMedian,
           *std::min_element(bareTimes.begin(), bareTimes.end()), *std::max_element(bareTimes.begin(), bareTimes.end()));
    printf("  Quillor.exe  %7.3f s (min %.3f, max %.3f)\n", quillorMedian,
           *std::min_element(quillorTimes.begin(), quillorTimes.end()),
           *std::max_element(quillorTimes.begin(), quillorTimes.end()));
    printf("  ratio        %7.2f x\n", bareMedian > 0 ? quillorMedian / bareMedian : 0);
    return 0;
}
