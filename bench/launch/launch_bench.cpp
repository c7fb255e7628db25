// Launch-to-window of Quillor.exe beside a bare dialog, under the same system:
// each is started in turn, timed from CreateProcess until its top-level window
// with the expected caption is visible, then ended. The same bare dialog behind
// the crash guard (guarded_dialog.exe) shows the guard's own share.
//
//   launch_bench.exe [runs] [quillor.exe]
//
// Defaults: 10 runs each; Quillor.exe two folders up, the dialogs beside this program.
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

struct Subject {
    const char* Label;
    std::string Exe;
    const char* Caption;
    std::vector<double> Times;
};

int main(int argc, char** argv) {
    int runs = argc > 1 ? atoi(argv[1]) : 10;
    std::string folder = Folder();
    Subject subjects[] = {
        {"bare dialog", folder + "bare_dialog.exe", "Bare dialog", {}},
        {"guarded dialog", folder + "guarded_dialog.exe", "Bare dialog", {}},
        {"Quillor.exe", argc > 2 ? argv[2] : folder + "..\\..\\Quillor.exe", "Quillor", {}},
    };
    // One start of each first: the system's own first-start work is not what is measured.
    for (Subject& subject : subjects) {
        TimeLaunch(subject.Exe, subject.Caption);
    }
    for (int i = 0; i < runs; ++i) {
        for (Subject& subject : subjects) {
            double seconds = TimeLaunch(subject.Exe, subject.Caption);
            if (seconds < 0) {
                fprintf(stderr, "no window from %s\n", subject.Exe.c_str());
                return 1;
            }
            subject.Times.push_back(seconds);
        }
    }
    double bare = Median(subjects[0].Times);
    printf("launch to window, median of %d runs (ratio to the bare dialog)\n", runs);
    for (const Subject& subject : subjects) {
        double median = Median(subject.Times);
        printf("  %-15s %7.3f s  %5.2f x  (min %.3f, max %.3f)\n", subject.Label, median, bare > 0 ? median / bare : 0,
               *std::min_element(subject.Times.begin(), subject.Times.end()),
               *std::max_element(subject.Times.begin(), subject.Times.end()));
    }
    return 0;
}
