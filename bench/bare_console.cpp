// The smallest console program, to time what Wine itself takes to start one
// (bench/quillorc_bench.sh compares quillorc.exe with it).
int main() {
    return 0;
}
