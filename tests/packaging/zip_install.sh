#!/usr/bin/env bash
# The Windows zip in a fresh Wine prefix, as a user installs it on Windows.
#
#   zip_install.sh install     ROOT STATE ZIP  fresh prefix in STATE, the zip unpacked into
#                                              C:\Quillor, AppDLLs filled by get-dbghelp.cmd
#   zip_install.sh get-dbghelp ROOT STATE ZIP  get-dbghelp.cmd against stand-in system folders
#   zip_install.sh crash-report ROOT STATE ZIP DRIVER
#                                              the fault driver DRIVER crashes the unpacked
#                                              Quillor.exe on a machine without the build tree
set -euo pipefail
mode=$1 root=$2 state=$3 zip=$4
name=$(basename "$zip" .zip)
run=(bash "$root/tools/wine-run.sh" --state "$state")
drive_c="$state/prefix/drive_c"
top="$drive_c/Quillor/$name"
fail() { echo "zip_install: $*" >&2; exit 1; }

case "$mode" in
install)
    "${run[@]}" --stop >/dev/null 2>&1 || true
    rm -rf "$state"
    "${run[@]}" --start
    mkdir -p "$drive_c/Quillor"
    (cd "$drive_c/Quillor" && cmake -E tar xf "$zip")
    [ -f "$top/Quillor.exe" ] || fail "no Quillor.exe at the zip's top folder $name"
    [ ! -e "$top/AppDLLs/dbghelp.dll" ] || fail "the zip brings a dbghelp.dll of its own"
    # What README.txt asks a user to do once. Wine's System32 holds Wine's dbghelp.dll.
    "${run[@]}" --timeout 60 cmd /c "C:\\Quillor\\$name\\AppDLLs\\get-dbghelp.cmd" /q
    cmp "$top/AppDLLs/dbghelp.dll" "$drive_c/windows/system32/dbghelp.dll" \
        || fail "AppDLLs\\dbghelp.dll is not the system's"
    ;;
get-dbghelp)
    # SystemRoot pointed at stand-ins: 64-bit Windows (SysWOW64 and System32),
    # 32-bit Windows (System32 only), and a system without the library.
    script="$top/AppDLLs/get-dbghelp.cmd"
    [ -f "$script" ] || fail "no unpacked zip in $state"
    for case in windows64:0:SysWOW64 windows32:0:System32 nothing:1:; do
        IFS=: read -r system expected_status expected_source <<<"$case"
        fake="$drive_c/get-dbghelp-test/$system"
        rm -rf "$fake"
        mkdir -p "$fake/Windows" "$fake/AppDLLs"
        if [ "$system" = windows64 ]; then
            mkdir -p "$fake/Windows/SysWOW64" && echo "32-bit on 64-bit" >"$fake/Windows/SysWOW64/dbghelp.dll"
        fi
        if [ "$system" != nothing ]; then
            mkdir -p "$fake/Windows/System32" && echo "native $system" >"$fake/Windows/System32/dbghelp.dll"
        fi
        cp "$script" "$fake/AppDLLs/"
        win="C:\\get-dbghelp-test\\$system"
        status=0
        output=$("${run[@]}" --timeout 60 cmd /c "set SystemRoot=$win\\Windows&& $win\\AppDLLs\\get-dbghelp.cmd /q") || status=$?
        echo "$system: exit $status: $output"
        [ "$status" = "$expected_status" ] || fail "$system: exit code $status, expected $expected_status"
        if [ -n "$expected_source" ]; then
            cmp "$fake/AppDLLs/dbghelp.dll" "$fake/Windows/$expected_source/dbghelp.dll" \
                || fail "$system: AppDLLs\\dbghelp.dll is not the one from $expected_source"
            case "$output" in *"Windows\\$expected_source\\dbghelp.dll"*) ;; *) fail "$system: it does not say what it copied";; esac
        else
            [ ! -e "$fake/AppDLLs/dbghelp.dll" ] || fail "$system: a dbghelp.dll appeared from nowhere"
            case "$output" in *"Found no dbghelp.dll"*) ;; *) fail "$system: it does not say that nothing was found";; esac
        fi
    done
    ;;
crash-report)
    # The executable names its debugging information by the build tree's path,
    # which Wine's drive Z: (the host's /) would reach; without Z:, as on a
    # user's machine, only what the zip put beside the program can serve.
    driver=$5
    mkdir -p "$drive_c/Quillor-tests"
    cp "$driver" "$drive_c/Quillor-tests/fault_driver.exe"
    z="$state/prefix/dosdevices/z:"
    [ -L "$z" ] || fail "the prefix has no drive Z: to take away"
    mv "$z" "$z.away"
    trap 'mv "$z.away" "$z"' EXIT
    "${run[@]}" --timeout 150 'C:\Quillor-tests\fault_driver.exe' "--target=C:\\Quillor\\$name\\Quillor.exe" \
        --caption=Quillor '--gtest_filter=*UiThreadJumpToZero'
    ;;
*)
    echo "usage: zip_install.sh install|get-dbghelp|crash-report ROOT STATE ZIP [DRIVER]" >&2; exit 2 ;;
esac
