#!/usr/bin/env bash
# check_pe_exports.sh: the DLL exports exactly the four entry points, undecorated, and imports
# only DLLs that every Windows has. Usage: check_pe_exports.sh OBJDUMP DLL
set -euo pipefail
objdump=$1 dll=$2
dump=$("$objdump" -p "$dll")

expected=$'ORVXCalculateChecksum\nORVXGetChecksumInfo\nORVXGetChecksumPluginInfo\nORVXGetLastErrorMessage'
# Rows of the name pointer table: "	[   0] ORVXCalculateChecksum" (newer binutils add columns
# before the name, which stays last).
exported=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  { grep -E '^[[:space:]]*\[ *[0-9]+\]' || true; } | awk '{print $NF}' | sort)
status=0
if [ "$exported" != "$expected" ]; then
  printf 'exports differ from the four entry points:\n%s\n' "$exported" >&2
  status=1
fi

# System DLLs only: the C run time, the kernel, the RPC run time for UuidFromStringA.
while read -r imported; do
  case "${imported,,}" in
    kernel32.dll | msvcrt.dll | rpcrt4.dll | api-ms-win-crt-*.dll) ;;
    *) echo "imports a DLL that is not part of Windows: $imported" >&2; status=1 ;;
  esac
done < <(printf '%s\n' "$dump" | sed -n 's/^\s*DLL Name: //p')

characteristics=$(printf '%s\n' "$dump" | sed -n '/^DllCharacteristics/,/^[A-Z]/p')
for flag in DYNAMIC_BASE NX_COMPAT; do
  grep -q "$flag" <<<"$characteristics" || { echo "not marked $flag" >&2; status=1; }
done

[ $status -eq 0 ] && echo "exports and imports as a clean Windows needs them"
exit $status
