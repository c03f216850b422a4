#!/usr/bin/env bash
# A reinstall that reported success survives a power cut a few seconds later: on an ext4 loop
# image, install "old", make it durable, reinstall "new", wait past the journal commit but not
# past the kernel's write-back, then copy the image file as the device holds it. After e2fsck
# replays the copy's journal, the plug-in folder must hold the whole new copy: the run reported
# success, so its steps were on disk by then (never a mix, never files without their data).
#
#   power_cut_ext4.sh <engine_run_batch>
#
# Runs as root; exits 77 (skipped) when it cannot mount a loop image or when write-back would
# reach the device before the copy is taken, but fails when a try failed before.
set -u
run_batch=${1:?usage: power_cut_ext4.sh <engine_run_batch>}
. "$(dirname "$0")/../support/script_verdict.sh"

[ "$(id -u)" -eq 0 ] || skip "needs root (loop devices, mount)"
for tool in mkfs.ext4 e2fsck mount umount sha256sum; do
  command -v "$tool" >/dev/null || skip "$tool not found"
done
expire=$(cat /proc/sys/vm/dirty_expire_centisecs 2>/dev/null || echo 0)
[ "$expire" -ge 1500 ] || skip "vm.dirty_expire_centisecs is $expire: data reaches the disk too soon to show a missing flush"

# A private mount namespace: the mounts go away with this script, however it ends.
if [ -z "${VORNA_POWER_CUT_NS:-}" ] && command -v unshare >/dev/null; then
  VORNA_POWER_CUT_NS=1 exec unshare -m --propagation private bash "$0" "$@"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorna-power-cut.XXXXXX")
mounts=()
cleanup() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}"; done
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# "-o loop" gives an auto-clearing loop device: unmounting detaches it.
mount_image() {  # image, folder, extra options
  mkdir -p "$2"
  mount -t ext4 -o "loop${3:+,$3}" "$1" "$2" || return 1
  mounts+=("$2")
}
unmount() {
  umount "$1" && unset 'mounts[${#mounts[@]}-1]'
}

# Each entry with its size and hash, sorted: "path size hash" or "path type -".
manifest() {
  (cd "$1" && {
    find . -mindepth 1 ! -type f -printf '%P %y -\n'
    join <(find . -type f -printf '%P %s\n' | sort) \
      <(find . -type f -exec sha256sum {} + | awk '{ sub(/^\.\//, "", $2); print $2, $1 }' | sort)
  } | LC_ALL=C sort)
}

# Two versions of a plug-in of 605 files of 1 to 5 KB.
src=$scratch/src
filler=$(printf '%5000s' '' | tr ' ' x)
for v in old new; do
  for d in 0 1 2 3 4 5 6; do mkdir -p "$src/$v/plugin/vorna5.plugin/Contents/d$d"; done
  for ((i = 0; i < 602; i++)); do
    printf '%s %d\n%s\n' "$v" "$i" "${filler:0:$((1024 + i * 37 % 4096))}" \
      >"$src/$v/plugin/vorna5.plugin/Contents/d$((i % 7))/f$i"
  done
  printf '%s binary\n' "$v" >"$src/$v/plugin/vorna5.bin"
  mkdir -p "$src/$v/branches"
  printf 'BranchEntry 65536 "Varo5 Modeling"\r\nBranchEntry 2 "MENU_VORNA5_Start" "Start" \r\n' \
    >"$src/$v/branches/1_vorna.cfg"
  printf 'BranchEntry 65536 "Varo5 Tools"\r\nBranchEntry 2 "MENU_VORNA5_Tools" "Tools" \r\n' \
    >"$src/$v/branches/2_vorna_tools.cfg"
  printf '{ Entry\r\n  Module "%%PATH%%%%VORNA%%"\r\n}\r\n' >"$src/$v/LWEXT.CFG"
  mkdir -p "$scratch/expect-$v"
  cp -r "$src/$v/plugin/." "$src/$v/branches/." "$scratch/expect-$v/"
  manifest "$scratch/expect-$v" >"$scratch/$v.manifest"
done

# One reinstall cut off by a power loss; returns 1 when the cut left a broken plug-in.
try() {
  local n=$1 image=$scratch/disk$1.img mnt=$scratch/mnt$1 cut=$scratch/cut$1.img seen=$scratch/seen$1
  local plugin=cfg/plugins/Korvimo/Vorna5 begin took rc
  truncate -s 1G "$image"
  # Inode tables and journal zeroed now, so that no background write races the copy.
  mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 "$image" || { echo "mkfs.ext4 failed"; return 2; }
  mount_image "$image" "$mnt" || skip "cannot mount an ext4 loop image"
  cp -r "$src/old" "$src/new" "$mnt/"
  mkdir -p "$mnt/home" "$mnt/cfg"
  printf '{ Entry\r\n  Class "CommandSequence"\r\n  Module "/knife.plugin"\r\n}\r\n' >"$mnt/cfg/Extensions 2018.0"
  printf 'MenuSet 1\r\nMenuEntry 1 "Create"\r\nMenuEntry 0 .\r\nMenuEntry 65537\r\n' >"$mnt/cfg/Modeler 2018.0"
  HOME=$mnt/home "$run_batch" install "$mnt/old" "$mnt/cfg" >"$scratch/old$n.log" ||
    { echo "installing old failed:"; cat "$scratch/old$n.log"; return 2; }
  sync -f "$mnt"
  sleep 1

  begin=$EPOCHREALTIME
  HOME=$mnt/home "$run_batch" install "$mnt/new" "$mnt/cfg" >"$scratch/new$n.log"
  rc=$?
  took=$(awk "BEGIN { printf \"%.1f\", $EPOCHREALTIME - $begin }")
  [ "$rc" -eq 0 ] || { echo "reinstall exited $rc:"; cat "$scratch/new$n.log"; return 2; }
  # Past the journal's 5 s commit, well before write-back; nothing is synced before the copy.
  sleep 8
  cp --sparse=always "$image" "$cut"
  unmount "$mnt"
  rm -f "$image"

  e2fsck -fy "$cut" >"$scratch/fsck$n.log" 2>&1
  rc=$?
  if [ "$rc" -ge 4 ]; then echo "e2fsck exited $rc:"; tail -20 "$scratch/fsck$n.log"; return 1; fi
  mount_image "$cut" "$seen" ro || { echo "cannot mount the copy"; return 2; }

  echo "try $n: reinstall took ${took}s; e2fsck exit $rc"
  echo "  extension file names: $(grep -a 'Module' "$seen/cfg/Extensions 2018.0" | tr -d '\r' | sed 's/^ *//' | paste -sd ';')"
  local fail=0
  if [ ! -d "$seen/$plugin" ]; then
    echo "  FAIL: the plug-in folder is gone"
    fail=1
  else
    manifest "$seen/$plugin" >"$scratch/seen$n.manifest"
    if cmp -s "$scratch/seen$n.manifest" "$scratch/new.manifest"; then
      echo "  plug-in folder: the whole new copy"
    elif cmp -s "$scratch/seen$n.manifest" "$scratch/old.manifest"; then
      fail=1
      echo "  FAIL: the plug-in folder holds the whole old copy, although the reinstall reported success"
    else
      fail=1
      echo "  FAIL: the plug-in folder holds neither the whole new nor the whole old copy"
      awk -v prefix="$plugin/" '
        FILENAME == ARGV[1] { n[$1] = $2 " " $3; if ($3 != "-") ++files; next }
        FILENAME == ARGV[2] { o[$1] = $2 " " $3; next }
        { g[$1] = $2 " " $3; if ($2 == "0") ++empty }
        END {
          for (p in n) all[p]; for (p in g) all[p]
          for (p in all) {
            if (p in g && g[p] == n[p]) { if (g[p] !~ / -$/) ++asnew; continue }
            if (p in g && g[p] == o[p]) { ++asold; what = "old content" }
            else if (!(p in g)) { ++missing; what = "missing" }
            else if (!(p in n)) { ++extra; what = "not in the new copy" }
            else if (g[p] ~ /^0 /) what = "0 bytes"
            else { ++other; what = "other content" }
            if (shown++ < 8) print "    " prefix p ": " what
          }
          printf "  of the new copy'"'"'s %d files: %d as new, %d of 0 bytes, %d old content, %d other content, %d missing; %d extra entries\n",
            files, asnew, empty, asold, other, missing, extra
        }' "$scratch/new.manifest" "$scratch/old.manifest" "$scratch/seen$n.manifest"
    fi
  fi
  local leftover
  leftover=$(find "$seen/cfg/plugins/Korvimo" -mindepth 1 -maxdepth 1 -name '.*.vorna-staging' -printf '%f ')
  if [ -n "$leftover" ]; then echo "  FAIL: staging leftover beside the plug-in folder: $leftover"; fail=1; fi
  unmount "$seen"
  rm -f "$cut"
  return $fail
}

for n in 1 2; do
  try "$n"
  rc=$?
  [ "$rc" -eq 0 ] || note_failure
  [ "$rc" -eq 2 ] && break
done
[ "$failures" -eq 0 ] && echo "passed: a power cut after the reinstall left a whole plug-in"
end_script
