#!/usr/bin/env bash
# The host installed under a path of more than 260 characters, started as a user starts it (the
# system's process start within a program cannot take such a path): the plug-in's workspace
# lies beside the host's own folder, and no workspace further up is created or emptied.
# Arguments: the build's bin folder, the examples' drawings folder.
set -eu
bin=$1
drawings=$2
root=$(mktemp -d)
lists=$(mktemp -d)
trap 'rm -rf "$root" "$lists"' EXIT

# Each folder on the way holds a file where a workspace of its own would lie.
host=$root
for i in 0 1 2 3 4 5; do
  host=$host/a-rather-long-folder-name-of-forty-chars-$i
  mkdir -p "$host/vek_ap/Tmp"
  echo keep >"$host/vek_ap/Tmp/keep.txt"
done
host=$host/host
mkdir -p "$host/bin"
cp "$bin/vekhost.exe" "$bin/VekLib.dll" "$bin/Tilomer.dll" "$host/bin/"
cp "$drawings/bracket-a4.pls" "$root/a.pls"
printf 'new\nstart\nend\ndialog delete-all\ndialog add a.pls\ndialog policy 2\ndialog arrange 0\ndialog ok\npoint 0 0\n' \
  >"$root/session.vks"
find "$root" | sort >"$lists/before"

cd "$root"
: "${WINEPREFIX:=$(dirname "$bin")/wineprefix}"
export WINEPREFIX
"$(dirname "$0")/../../scripts/wine-run" "$host/bin/vekhost.exe" session.vks --log transcript.txt

fail() { echo "FAILED: $*"; cat "$root/transcript.txt"; exit 1; }
grep -qx 'done' transcript.txt || fail "the batch did not end"
! grep -q '^error: \|^box: ' transcript.txt || fail "a message was shown"
[ -f "$host/vek_ap/Tmp/a.pls" ] || fail "no copy in the host's workspace"
find "$root" | sort | grep -v "^$host/vek_ap" | grep -vx "$root/transcript.txt" >"$lists/after"
diff "$lists/before" "$lists/after" || fail "files outside the workspace were created or deleted"
echo "passed: the workspace is $host/vek_ap/Tmp (${#host} characters to the host folder)"
