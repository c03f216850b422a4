#!/usr/bin/env bash
# Makes a sandbox of sample hosts in a new folder and prints its path:
#   <sandbox>/home           a home folder (HOME) with a LightWave 2018.0 configuration folder
#                            ("Modeler 2018.0" and "Extensions 2018.0") and two Cinema 4D
#                            preference folders under Library/Preferences/MAXON
#   <sandbox>/Applications   an applications folder (VORNA_APPLICATIONS_DIR) holding a
#                            LightWave Modeler 2018.0.7 bundle whose program is a stub that
#                            notes its starts in Contents/MacOS/launches.log
# The samples come from Utility/Installer/SampleHosts. Usage: make_sample_hosts.sh [parent]
# (the sandbox is made inside `parent`, default $TMPDIR or /tmp). Nothing else is touched.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)/Utility/Installer/SampleHosts"
parent=${1:-${TMPDIR:-/tmp}}
sandbox=$(mktemp -d "$parent/vorna_sandbox_XXXXXX")
cp -R "$src/home" "$src/Applications" "$sandbox/"
chmod +x "$sandbox/Applications/LightWave 2018/Modeler.app/Contents/MacOS/Modeler"
echo "$sandbox"
