#!/bin/sh
# EXE is a 32-bit Windows console program that needs no DLL beyond the
# system's own (the C++ runtime, libgcc and winpthread are linked in).
# usage: check-exe.sh EXE OBJDUMP
set -eu
exe=$1
objdump=$2

kind=$(file -b "$exe")
case "$kind" in
  "PE32 executable (console) Intel 80386"*) ;;
  *) echo "not a 32-bit console program: $kind"; exit 1 ;;
esac
dlls=$("$objdump" -p "$exe" | sed -n 's/^.*DLL Name: //p' | sort | tr '\n' ' ')
case " $dlls" in
  *" lib"*) echo "needs DLLs besides the system's: $dlls"; exit 1 ;;
esac
echo "$kind; imports $dlls"
